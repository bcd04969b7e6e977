#!/usr/bin/env bash
# What a crash costs a download: tunelark-cli fetches a 64 MiB file from nginx on 127.0.0.1
# behind tunelark-shaper (30 ms round trip, 40 MB/s per connection), once straight through and
# once killed with SIGKILL as soon as its part record claims half the file, then run again to
# continue. Prints, per thread limit, the medians of the uninterrupted time, of the killed run
# up to the kill, of the continuation, and the cost of the crash (killed + continued -
# uninterrupted) beside what it should stay within: one round trip (the continuation's probe)
# plus the parts under way at the kill fetched again, and the same with the new process's
# connection handshake (a second round trip no continuation can avoid). Not a test: it prints
# figures and checks only that every file is byte-exact.
#
#   bench/download-continue.sh [ROUNDS]        (default 3)
set -euo pipefail

rounds=${1:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/bench/nginx.sh"
bench_shaped_setup tunelark-continuebench
cleanup() {
    bench_stop_shaper
    bench_stop_nginx
    rm -rf "$work"
}
trap cleanup EXIT

mib=64 rtt=30 cap=40000000
head -c $((mib * 1024 * 1024)) /dev/urandom > "$work/www/f.bin"
chmod 644 "$work/www/f.bin"
sync "$work/www/f.bin"
bench_start_nginx "$work" 1 f.bin
bench_start_shaper "$rtt" "$cap"
url="http://127.0.0.1:$shaped/f.bin"
out="$work/out/f.bin"
record="$out.part.record"

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", b - a }'; }
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
# The parts the record claims (0 without a record).
claimed() { { grep -a '^done ' "$record" 2>/dev/null || true; } | cut -d: -f2 | tr -cd 1 | wc -c; }
fresh() { rm -f "$out" "$out.part" "$record"; }
check() { cmp -s "$out" "$work/www/f.bin" || { echo "the file differs" >&2; exit 1; }; }

echo "$rtt ms round trip, $((cap / 1000000)) MB/s per connection, $mib MiB"
printf "  %-8s %13s %12s %10s %11s %15s %11s %8s\n" threads uninterrupted "to the kill" continued \
    "crash cost" "1 rtt+refetch" "+handshake" claimed
for threads in 1 4; do
    rm -f "$work"/t.*
    for r in $(seq "$rounds"); do
        echo "  threads $threads, round $r" >&2
        fresh
        t0=$(now); "$cli" download "$url" "$out" --threads "$threads" 2>/dev/null; t1=$(now)
        check; elapsed "$t0" "$t1" >> "$work/t.full"; echo >> "$work/t.full"

        fresh
        t0=$(now)
        "$cli" download "$url" "$out" --threads "$threads" 2>/dev/null &
        pid=$!
        while kill -0 "$pid" 2>/dev/null && (( $(claimed) < mib / 2 )); do sleep 0.01; done
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
        t1=$(now)
        parts=$(claimed)
        t2=$(now); "$cli" download "$url" "$out" --threads "$threads" 2>"$work/continue.log"; t3=$(now)
        check
        grep -q continuing "$work/continue.log" || { echo "it did not continue" >&2; cat "$work/continue.log" >&2; exit 1; }
        elapsed "$t0" "$t1" >> "$work/t.kill"; echo >> "$work/t.kill"
        elapsed "$t2" "$t3" >> "$work/t.cont"; echo >> "$work/t.cont"
        echo "$parts" >> "$work/t.parts"
    done
    full=$(grep . "$work/t.full" | median)
    kill=$(grep . "$work/t.kill" | median)
    cont=$(grep . "$work/t.cont" | median)
    parts=$(median < "$work/t.parts")
    cost=$(awk -v a="$kill" -v b="$cont" -v c="$full" 'BEGIN { printf "%.3f", a + b - c }')
    # One round trip, and the parts under way (one per connection) again at the path's rate.
    bound=$(awk -v t="$threads" -v c="$cap" -v r="$rtt" 'BEGIN { printf "%.3f", r / 1000 + t * 1048576 / (t * c) }')
    handshake=$(awk -v b="$bound" -v r="$rtt" 'BEGIN { printf "%.3f", b + r / 1000 }')
    printf "  %-8s %12.3fs %11.3fs %9.3fs %10.3fs %14.3fs %10.3fs %5s/%d\n" "$threads" "$full" "$kill" \
        "$cont" "$cost" "$bound" "$handshake" "$parts" "$mib"
done
