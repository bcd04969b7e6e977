#!/usr/bin/env bash
# A whole result list in one step against aria2c's: `tunelark-cli get 练习曲 all` (search, 40
# address requests with resolve_interval 0, 40 songs checked and saved at max_active 3, the
# playlist) from the stand-in behind tunelark-shaper (30 ms round trip, 40 MB/s per connection),
# against `aria2c -i LIST -j 3 -x 1` given the 40 resolved addresses, interleaved rounds,
# medians. Not a test: it prints figures and checks only that both saved every file whole.
#
#   bench/batch-get.sh [ROUNDS]        (default 3)
set -euo pipefail

rounds=${1:-3}
files=40
root=$(cd "$(dirname "$0")/.." && pwd)
standin=${TUNELARK_STANDIN:-$root/build/standin/tunelark-standin}
[[ -x $standin ]] || { echo "build it first: $standin" >&2; exit 1; }

source "$root/bench/nginx.sh"
bench_shaped_setup tunelark-batchbench
standin_pid=""
cleanup() {
    bench_stop_shaper
    if [[ -n $standin_pid ]]; then kill "$standin_pid" 2>/dev/null; wait "$standin_pid" 2>/dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

# The stand-in on a port of its choosing, with pages of forty; it says where it listens once it
# does, and the shaper goes in front of it.
coproc STANDIN { exec "$standin" --port 0 --media-dir "$root/build/standin-media" 2>"$work/standin.log"; }
standin_pid=$STANDIN_PID
read -r listening <&"${STANDIN[0]}" || { cat "$work/standin.log" >&2; exit 1; }
port=${listening##*:}
curl -sf "http://127.0.0.1:$port/control/music-rows?value=$files" >/dev/null
rtt=30 cap=40000000
bench_start_shaper "$rtt" "$cap"
base="http://127.0.0.1:$shaped"

# The resolved addresses for aria2c (the stand-in's addresses do not expire by default); the
# first request also makes the media.
for id in $(seq 229001 $((229000 + files))); do
    address=$(curl -sf "$base/tool/song/ajax/api.php?callback=c&kwId=$id&_=1" |
        sed -n 's/.*"hcVideoUrl":"\([^"]*\)".*/\1/p')
    echo "$address"
    echo "  out=$id.mp3"
done > "$work/aria.txt"
grep -c '^http' "$work/aria.txt" | grep -qx "$files" || { echo "resolving failed" >&2; exit 1; }
curl -sf "$base/media/song/229001.mp3" >/dev/null

export XDG_CONFIG_HOME=$work/config XDG_STATE_HOME=$work/state HOME=$work
export TUNELARK_MUSIC_BASE=$base TUNELARK_MV_BASE=$base TUNELARK_RESOLVE_INTERVAL=0
export TUNELARK_MAX_ACTIVE=3

now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
total_bytes() { find "$1" -name '*.mp3' -o -name '*.MP3' | xargs -d '\n' stat -c %s | awk '{ s += $1 } END { print s }'; }
: > "$work/ours"; : > "$work/aria"; : > "$work/cpu"
for r in $(seq "$rounds"); do
    echo "round $r: tunelark-cli get" >&2
    rm -rf "$work/out" "$work/state"; mkdir -p "$work/out"
    t0=$(now)
    /usr/bin/time -f "%U %S" -o "$work/time.txt" \
        "$cli" get 练习曲 all --no-tags --dir "$work/out" 2>"$work/stderr.log" ||
        { cat "$work/stderr.log" >&2; exit 1; }
    awk -v a="$t0" -v b="$(now)" 'BEGIN { print b - a }' >> "$work/ours"
    awk '{ print ($1 + $2) * 1000 }' "$work/time.txt" >> "$work/cpu"
    ours_bytes=$(total_bytes "$work/out")
    echo "round $r: aria2c" >&2
    rm -rf "$work/aria-out"; mkdir -p "$work/aria-out"
    t0=$(now)
    aria2c -q -i "$work/aria.txt" -j 3 -x 1 -d "$work/aria-out" --allow-overwrite=true --log="$work/aria.log" --log-level=warn \
        --auto-file-renaming=false || { tail -5 "$work/aria.log" >&2; exit 1; }
    awk -v a="$t0" -v b="$(now)" 'BEGIN { print b - a }' >> "$work/aria"
    aria_bytes=$(total_bytes "$work/aria-out")
    [[ $ours_bytes == "$aria_bytes" ]] ||
        { echo "the two saved different bytes: $ours_bytes against $aria_bytes" >&2; exit 1; }
done
ours=$(median < "$work/ours")
aria=$(median < "$work/aria")
cpu=$(median < "$work/cpu")
echo
echo "$files songs ($(awk -v b="$aria_bytes" 'BEGIN { printf "%.1f MiB", b / 1048576 }')), $rtt ms round trip, $((cap / 1000000)) MB/s per connection, median of $rounds rounds"
printf "  tunelark-cli get 练习曲 all (search, resolves, checks)  %6.3f s\n" "$ours"
printf "  aria2c -i LIST -j 3 -x 1 (the addresses given)          %6.3f s\n" "$aria"
printf "  against aria2c (its time / ours): %.2f (want >= 1.0)\n" "$(awk -v a="$aria" -v o="$ours" 'BEGIN { print a / o }')"
echo "  tunelark-cli CPU: $(printf %.0f "$cpu") ms in all"
