#!/usr/bin/env bash
# A batch through the download list against aria2c's: 40 files of 4 MiB from nginx behind
# tunelark-shaper (30 ms round trip, 40 MB/s per connection), `tunelark-cli download --input`
# at --max-active 3 against `aria2c -i LIST -j 3 -x 1`, interleaved rounds, medians; then the
# list's own costs (build/bench/download_list_bench): its writes' CPU share of a download and
# the list page with 10,000 entries. Not a test: it prints figures and checks only that every
# file is byte-exact.
#
#   bench/download-list.sh [ROUNDS]        (default 3)
set -euo pipefail

rounds=${1:-3}
files=40
mib=4
root=$(cd "$(dirname "$0")/.." && pwd)
listbench=${TUNELARK_LIST_BENCH:-$root/build/bench/download_list_bench}
[[ -x $listbench ]] || { echo "build it first: $listbench" >&2; exit 1; }

source "$root/bench/nginx.sh"
bench_shaped_setup tunelark-listbench
cleanup() {
    bench_stop_shaper
    bench_stop_nginx
    rm -rf "$work"
}
trap cleanup EXIT

for i in $(seq "$files"); do head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/www/s$i.mp3"; done
chmod 644 "$work"/www/*.mp3
sync "$work"/www/*.mp3
bench_start_nginx "$work" 1 s1.mp3

rtt=30 cap=40000000
bench_start_shaper "$rtt" "$cap"

# The same list for both: one URL and the file it goes to a line.
for i in $(seq "$files"); do
    echo "http://127.0.0.1:$shaped/s$i.mp3 $work/out/s$i.mp3"
done > "$work/list.txt"
for i in $(seq "$files"); do
    echo "http://127.0.0.1:$shaped/s$i.mp3"
    echo "  out=s$i.mp3"
done > "$work/aria.txt"

now() { date +%s.%N; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
check() {
    for i in $(seq "$files"); do
        cmp -s "$work/out/s$i.mp3" "$work/www/s$i.mp3" || { echo "$1: s$i.mp3 differs" >&2; exit 1; }
    done
}
: > "$work/ours" ; : > "$work/aria" ; : > "$work/cpu"
for r in $(seq "$rounds"); do
    echo "round $r: tunelark-cli" >&2
    rm -rf "$work/out" "$work/state"; mkdir -p "$work/out"
    t0=$(now)
    /usr/bin/time -f "%U %S" -o "$work/time.txt" \
        "$cli" download --input "$work/list.txt" --max-active 3 2>"$work/stderr.log" ||
        { cat "$work/stderr.log" >&2; exit 1; }
    awk -v a="$t0" -v b="$(now)" 'BEGIN { print b - a }' >> "$work/ours"
    awk '{ print ($1 + $2) * 1000 }' "$work/time.txt" >> "$work/cpu"
    check tunelark-cli
    echo "round $r: aria2c" >&2
    rm -rf "$work/out"; mkdir -p "$work/out"
    t0=$(now)
    aria2c -q -i "$work/aria.txt" -j 3 -x 1 -d "$work/out" --allow-overwrite=true \
        --auto-file-renaming=false
    awk -v a="$t0" -v b="$(now)" 'BEGIN { print b - a }' >> "$work/aria"
    check aria2c
done
ours=$(median < "$work/ours")
aria=$(median < "$work/aria")
cpu=$(median < "$work/cpu")
bytes=$((files * mib * 1024 * 1024))
# The busiest of three slots: one handshake, then its files in turn, each a request's round
# trip and its bytes at the cap (a slot's connection serves its next file).
limit=$(awk -v b="$bytes" -v c="$cap" -v r="$rtt" -v f="$files" \
    'BEGIN { n = int((f + 2) / 3); print r / 1000 + n * (b / f / c + r / 1000) }')
echo
echo "$files files of $mib MiB, $rtt ms round trip, $((cap / 1000000)) MB/s per connection, median of $rounds rounds"
printf "  tunelark-cli download --input, --max-active 3   %6.3f s\n" "$ours"
printf "  aria2c -i LIST -j 3 -x 1                        %6.3f s\n" "$aria"
printf "  against aria2c (its time / ours): %.2f (want >= 1.0)\n" "$(awk -v a="$aria" -v o="$ours" 'BEGIN { print a / o }')"
printf "  against the path's limit of %.3f s (ours / it): %.2f (want <= 1.15)\n" "$limit" \
    "$(awk -v o="$ours" -v l="$limit" 'BEGIN { print o / l }')"
per_file=$(awk -v c="$cpu" -v f="$files" 'BEGIN { print c / f }')
echo "  tunelark-cli CPU: $(printf %.0f "$cpu") ms in all, $(printf %.1f "$per_file") ms per file"
echo
"$listbench" 2>/dev/null | tee "$work/list.out"
writes=$(awk -F': ' '/list writes per download/ { split($2, a, " "); print a[1] }' "$work/list.out")
printf "  the list's writes: %.2f%% of a download's CPU (want < 1%%)\n" \
    "$(awk -v w="$writes" -v p="$per_file" 'BEGIN { print 100 * w / p }')"
