#!/usr/bin/env bash
# The media check against ffmpeg decoding the same audio to nothing: a 4-minute 320 kbps MP3,
# and an MV (H.264 + AAC, generated; SIZE MiB); and the check alone of a 4 MiB song.
# tunelark-media-check decodes every audio packet, demuxes the video and decodes two key
# frames, and measures loudness and the spectrum;
# `ffmpeg -v error -i FILE [-map 0:a] -f null -` only decodes the audio. Interleaved rounds,
# medians of wall time, and the CPU time (user + system). Not a test: it prints figures.
#
#   bench/media-check.sh [SIZE_MIB] [ROUNDS]      (defaults 200 and 3; 1024 for a 1 GiB MV)
#   TUNELARK_MEDIA_CHECK=build-x/bench/tunelark-media-check bench/media-check.sh
set -euo pipefail

size_mib=${1:-200}
rounds=${2:-3}
root=$(cd "$(dirname "$0")/.." && pwd)
check=${TUNELARK_MEDIA_CHECK:-$root/build/bench/tunelark-media-check}
[[ -x $check ]] || { echo "build it first: $check" >&2; exit 1; }
command -v ffmpeg >/dev/null || { echo "ffmpeg is missing" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tunelark-mediabench.XXXXXX")
trap 'rm -rf "$work"' EXIT

tone() {  # tone SECONDS: sine under noise, 44.1 kHz stereo
    echo "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=$1 -f lavfi -i anoisesrc=r=44100:a=0.1:d=$1"
}
echo "making the files..."
# shellcheck disable=SC2046
ffmpeg -nostdin -v error -y $(tone 240) -filter_complex 'amix=inputs=2,aformat=channel_layouts=stereo' \
    -c:a libmp3lame -b:a 320k "$work/song.mp3"
# A 4 MiB song (105 s at 320 kbit/s): what the check adds to a typical song's download.
# shellcheck disable=SC2046
ffmpeg -nostdin -v error -y $(tone 105) -filter_complex 'amix=inputs=2,aformat=channel_layouts=stereo' \
    -c:a libmp3lame -b:a 320k "$work/song4.mp3"
# Constant 8 Mbit/s video (filler keeps the size) and 192 kbit/s audio: SIZE MiB in all.
video_bps=8000000 audio_bps=192000
seconds=$(( size_mib * 1024 * 1024 * 8 / (video_bps + audio_bps) ))
# shellcheck disable=SC2046
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=$seconds" \
    $(tone "$seconds") -filter_complex '[1:a][2:a]amix=inputs=2,aformat=channel_layouts=stereo[a]' \
    -map 0:v -map '[a]' -c:v libx264 -preset ultrafast -b:v 8M -minrate 8M -maxrate 8M \
    -bufsize 8M -x264-params nal-hrd=cbr -c:a aac -b:a 192k "$work/mv.mp4"

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# run NAME COMMAND...: one timing line "NAME WALL CPU" appended to $work/times.
run() {
    local name=$1; shift
    /usr/bin/time -f "$name %e %U %S" -a -o "$work/times.raw" "$@" >/dev/null 2>"$work/err" || {
        cat "$work/err" >&2; echo "failed: $*" >&2; exit 1; }
}
for _ in $(seq "$rounds"); do
    run song-check "$check" "$work/song.mp3"
    run song4-check "$check" "$work/song4.mp3"
    run song-ffmpeg ffmpeg -nostdin -v error -i "$work/song.mp3" -f null -
    run mv-check "$check" --mv "$work/mv.mp4"
    run mv-ffmpeg ffmpeg -nostdin -v error -i "$work/mv.mp4" -map 0:a -f null -
done
awk '{ print $1, $2, $3 + $4 }' "$work/times.raw" > "$work/times"

echo
"$check" "$work/song.mp3" | sed 's/^/  /'
"$check" --mv "$work/mv.mp4" | sed 's/^/  /'
printf '\n%-6s %10s %8s   %-22s %-22s %s\n' file size "" "check (wall / cpu s)" \
    "ffmpeg (wall / cpu s)" "check / ffmpeg (wall)"
for file in song mv; do
    bytes=$(stat -c %s "$work/$file.$([[ $file == song ]] && echo mp3 || echo mp4)")
    cw=$(awk -v n="$file-check" '$1 == n { print $2 }' "$work/times" | median)
    cc=$(awk -v n="$file-check" '$1 == n { print $3 }' "$work/times" | median)
    fw=$(awk -v n="$file-ffmpeg" '$1 == n { print $2 }' "$work/times" | median)
    fc=$(awk -v n="$file-ffmpeg" '$1 == n { print $3 }' "$work/times" | median)
    printf '%-6s %7.1f MiB %8s   %-22s %-22s %.2f\n' "$file" "$(echo "$bytes / 1048576" | bc -l)" "" \
        "$cw / $cc" "$fw / $fc" "$(echo "$cw / $fw" | bc -l)"
done
echo "(target: the check at most 1.2 times ffmpeg's wall time; $rounds rounds, medians)"
s4w=$(awk '$1 == "song4-check" { print $2 }' "$work/times" | median)
s4c=$(awk '$1 == "song4-check" { print $3 }' "$work/times" | median)
printf 'a 4 MiB song (%.1f MiB, 105 s at 320 kbps): the check adds %s s after its last byte (cpu %s s)\n' \
    "$(echo "$(stat -c %s "$work/song4.mp3") / 1048576" | bc -l)" "$s4w" "$s4c"
