#!/usr/bin/env bash
# Runs the app from build/ in its demonstration mode: `tunelark --demo` starts the stand-in
# services on a free loopback port, points the app at them, and stops them when the app exits.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
    echo "run: there is no display (DISPLAY and WAYLAND_DISPLAY are unset)." >&2
    echo "run: to run the window on a virtual X server: xvfb-run -a ./run.sh" >&2
    exit 2
fi

music_dir=${XDG_MUSIC_DIR:-$HOME/Music}
export TUNELARK_DRIVE_ROOT=${TUNELARK_DRIVE_ROOT:-$music_dir/Tunelark}
echo "run: D:\\ is $TUNELARK_DRIVE_ROOT"
exec build/app/tunelark --demo
