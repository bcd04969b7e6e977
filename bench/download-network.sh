#!/usr/bin/env bash
# The comparison of bench/download.sh over network paths instead of bare loopback: nginx on
# 127.0.0.1 behind tunelark-shaper, which gives every TCP connection a one-way delay in each
# direction, a bandwidth cap of its own and a round trip for its handshake. Profiles: 30 ms
# round trip at 40 MB/s per connection, and 80 ms at 8 MB/s; files of 4 MiB and 64 MiB. Tools:
# tunelark-cli (thread limits 1 and 4), curl -o, aria2c -x1, aria2c -x4 -s4 -k1M; medians of
# interleaved rounds, and the ratios the downloader aims at. Not a test: it prints figures and
# checks only that every download is byte-exact and that the proxy itself reaches its caps.
#
#   bench/download-network.sh [ROUNDS]        (default 3; the 4 MiB file gets three times that)
#   TUNELARK_CLI=... TUNELARK_SHAPER=... bench/download-network.sh
set -euo pipefail

rounds=${1:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/nginx.sh"
bench_shaped_setup tunelark-netbench
cleanup() {
    bench_stop_shaper
    bench_stop_nginx
    rm -rf "$work"
}
trap cleanup EXIT

sizes=(4 64)
for mib in "${sizes[@]}"; do
    head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/www/f$mib.bin"
done
chmod 644 "$work"/www/*.bin
sync "$work"/www/*.bin

bench_start_nginx "$work" 1 f4.bin

out="$work/out/file.bin"
labels=("tunelark-cli --threads 1" "tunelark-cli --threads 4" "curl -o" "aria2c -x1"
        "aria2c -x4 -s4 -k1M")
# Runs tool $1 on address $2; the file lands in $out.
run_tool() {
    local aria=(aria2c -q --allow-overwrite=true --auto-file-renaming=false -d "$work/out" -o file.bin)
    case $1 in
        0) "$cli" download "$2" "$out" --threads 1 ;;
        1) "$cli" download "$2" "$out" --threads 4 ;;
        2) curl -s -o "$out" "$2" ;;
        3) "${aria[@]}" -x1 -s1 "$2" ;;
        4) "${aria[@]}" -x4 -s4 -k1M "$2" ;;
    esac
}
now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The proxy's own check: one stream reaches the cap, four ranges at once four times it. The
# times are curl's own (-w), from its start of the transfer to its end: the cost of starting a
# process is not the path's.
check_proxy() {
    local url=$1 cap=$2 bytes=$((16 * 1024 * 1024)) one four ideal pids=()
    one=$(curl -s -o /dev/null -w '%{time_total}' -r 0-$((bytes - 1)) "$url" |
        awk -v b="$bytes" '{ printf "%.1f", b / $1 / 1e6 }')
    for i in 0 1 2 3; do
        curl -s -o /dev/null -w '%{time_total}\n' -r $((i * bytes))-$(((i + 1) * bytes - 1)) "$url" \
            > "$work/range.$i" &
        pids+=($!)
    done
    wait "${pids[@]}"
    four=$(cat "$work"/range.? | awk -v b="$bytes" '$1 > t { t = $1 } END { printf "%.1f", 4 * b / t / 1e6 }')
    # What a perfect path gives: the bytes at the cap after the handshake and the request.
    ideal=$(awk -v b="$bytes" -v c="$cap" -v r="$rtt" 'BEGIN { printf "%.1f", b / (b / c + 2 * r / 1000) / 1e6 }')
    echo "  proxy check: one curl stream $one MB/s, four curl ranges $four MB/s (cap $(awk -v c="$cap" 'BEGIN { print c / 1e6 }') MB/s per connection; a perfect path: $ideal and four times it)"
}

report=""
for profile in "30 40000000" "80 8000000"; do
    read -r rtt cap <<<"$profile"
    bench_start_shaper "$rtt" "$cap"
    title="$rtt ms round trip, $((cap / 1000000)) MB/s per connection"
    echo "profile: $title" >&2
    report+=$'\n'"$title"$'\n'
    report+=$(check_proxy "http://127.0.0.1:$shaped/f64.bin" "$cap")$'\n'
    ticks0=$(cpu_ticks "$shaper_pid"); t_profile=$(now)
    for mib in "${sizes[@]}"; do
        url="http://127.0.0.1:$shaped/f$mib.bin"
        rm -f "$work"/runs.*
        # The small file's runs are short and noisy: three times the rounds.
        n=$rounds; [[ $mib == 4 ]] && n=$((rounds * 3))
        for r in $(seq "$n"); do
            for i in "${!labels[@]}"; do
                echo "  $mib MiB, round $r: ${labels[$i]}" >&2
                rm -f "$out"
                t0=$(now)
                run_tool "$i" "$url" >/dev/null 2>"$work/stderr.log" || {
                    echo "run failed: ${labels[$i]}" >&2; cat "$work/stderr.log" >&2; exit 1; }
                t1=$(now)
                elapsed "$t0" "$t1" >> "$work/runs.$i"
                echo >> "$work/runs.$i"
                cmp -s "$out" "$work/www/f$mib.bin" || { echo "${labels[$i]}: the file differs" >&2; exit 1; }
            done
        done
        declare -a wall=()
        for i in "${!labels[@]}"; do wall[$i]=$(grep . "$work/runs.$i" | median); done
        bytes=$((mib * 1024 * 1024))
        report+=$(printf "  %d MiB, median of %d rounds\n" "$mib" "$n")$'\n'
        report+=$(printf "  %-26s %8s %8s\n" tool "wall s" "MB/s")$'\n'
        for i in "${!labels[@]}"; do
            report+=$(printf "  %-26s %8.3f %8.1f" "${labels[$i]}" "${wall[$i]}" \
                "$(awk -v b="$bytes" -v t="${wall[$i]}" 'BEGIN { print b / t / 1e6 }')")$'\n'
        done
        # The path's own limit for four connections: the size over four caps, plus two round
        # trips (the handshake and the request).
        limit=$(awk -v b="$bytes" -v c="$cap" -v r="$rtt" 'BEGIN { print b / (4 * c) + 2 * r / 1000 }')
        ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
        report+="  threads 1 vs curl -o (curl wall / ours):           $(ratio "${wall[2]}" "${wall[0]}")  (want >= $([[ $mib == 4 ]] && echo 0.9 || echo 0.95))"$'\n'
        report+="  threads 4 vs aria2c -x4 -s4 -k1M (its wall / ours): $(ratio "${wall[4]}" "${wall[1]}")  (want >= 1.05 for 64 MiB)"$'\n'
        report+="  threads 4 vs the path's limit of $(printf %.3f "$limit") s (ours / it): $(ratio "${wall[1]}" "$limit")  (want <= 1.25 for 64 MiB)"$'\n'
    done
    ticks1=$(cpu_ticks "$shaper_pid"); t_end=$(now)
    hz=$(getconf CLK_TCK)
    report+="  the proxy used $(awk -v d="$((ticks1 - ticks0))" -v h="$hz" -v t="$(elapsed "$t_profile" "$t_end")" 'BEGIN { printf "%.0f", 100 * d / h / t }')% of one core meanwhile"$'\n'
    bench_stop_shaper
done
echo "$report"
