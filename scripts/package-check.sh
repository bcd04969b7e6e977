#!/usr/bin/env bash
# Builds the .deb from the finished build (no rebuild) and checks it as the distribution would:
# lintian without errors, the desktop entry and the AppStream data valid, and the programs run
# from the package unpacked into a scratch root: `tunelark-cli --version`, and the desktop
# entry's demonstration action (`tunelark --demo`) under Xvfb with a window manager, on what
# looks like a Wayland session with XWayland (WAYLAND_DISPLAY set, QT_QPA_PLATFORM unset), so
# the window must come up on X11. Closed once its window shows, it must end with status 0 and
# take its stand-in with it.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${TUNELARK_BUILD_DIR:-build}
app_id=org.tunelark.Tunelark

scratch=$(mktemp -d -t tunelark-package.XXXXXX)
children=()
cleanup() {
    for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "package: $*" >&2; exit 1; }

rm -f "$build"/tunelark_*.deb
(cd "$build" && cpack -G DEB >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(echo "$build"/tunelark_*.deb)
[[ -f $deb ]] || fail "no package was made"
echo "package: $(basename "$deb"), $(stat -c %s "$deb") bytes"
echo "package: Depends: $(dpkg-deb -f "$deb" Depends)"

echo "package: lintian"
status=0
lintian --fail-on error "$deb" >"$scratch/lintian.log" 2>&1 || status=$?
grep -v 'root privileges' "$scratch/lintian.log" || true
[[ $status -eq 0 ]] || fail "lintian found errors"

root=$scratch/root
dpkg -x "$deb" "$root"
desktop=$root/usr/share/applications/$app_id.desktop
# Hints (several main categories, as asked for) are not faults.
desktop-file-validate "$desktop" >"$scratch/desktop.log" 2>&1 || { cat "$scratch/desktop.log" >&2; fail "invalid desktop entry"; }
if grep -v ': hint: ' "$scratch/desktop.log" | grep -q .; then cat "$scratch/desktop.log" >&2; fail "desktop entry warnings"; fi
appstreamcli validate --no-net "$root/usr/share/metainfo/$app_id.metainfo.xml" >"$scratch/appstream.log" 2>&1 ||
    { cat "$scratch/appstream.log" >&2; fail "invalid AppStream data"; }

version=$("$root/usr/bin/tunelark-cli" --version)
[[ $version =~ ^tunelark-cli\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "tunelark-cli --version said: $version"
echo "package: $version; $("$root/usr/bin/tunelark" --version)"

# The check of saved files is a module the programs load from beside them: a plain download by
# the packaged tunelark-cli says what it saved, from the packaged module (the one in the build
# tree would answer as well, so the loader's own account of the file it opened decides).
echo "package: the packaged media check"
mkdir -p "$scratch/www"
ffmpeg -loglevel error -f lavfi -i "sine=frequency=440:duration=1" -c:a libmp3lame -b:a 64k \
    "$scratch/www/tone.mp3"
# The server says its port on its first line, once it listens; reading that line is the wait.
coproc HTTP { cd "$scratch/www" && exec python3 -u -m http.server --bind 127.0.0.1 0 2>"$scratch/http.log"; }
children+=("$HTTP_PID")
serving=""
read -r -t 60 serving <&"${HTTP[0]}" || true
http_port=$(sed -n 's/.* port \([0-9]*\) .*/\1/p' <<<"$serving")
[[ -n $http_port ]] || { echo "$serving"; cat "$scratch/http.log" >&2; fail "the file server did not start"; }
LD_DEBUG=files XDG_CONFIG_HOME="$scratch/cli-config" XDG_STATE_HOME="$scratch/cli-state" \
    "$root/usr/bin/tunelark-cli" download "http://127.0.0.1:$http_port/tone.mp3" \
    "$scratch/tone.mp3" >"$scratch/cli.log" 2>&1 || { cat "$scratch/cli.log" >&2; fail "the packaged download failed"; }
grep -q '^format: MP3' "$scratch/cli.log" || { cat "$scratch/cli.log" >&2; fail "the packaged download did not say what it saved"; }
grep -q "file=$root/usr/\(bin/\.\./\)\?lib/.*libtunelark-media.so" "$scratch/cli.log" ||
    { grep libtunelark "$scratch/cli.log" >&2; fail "the media check did not come from the package"; }

echo "package: the desktop entry's demonstration under Xvfb"
mkdir -p "$scratch/home" "$scratch/drive"
# -noreset: the server is not reset between clients, so openbox never connects during a reset.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$scratch/display" 2>"$scratch/xvfb.log" &
children+=($!)
for _ in $(seq 1 100); do [[ -s $scratch/display ]] && break; sleep 0.1; done
[[ -s $scratch/display ]] || fail "Xvfb did not start"
export DISPLAY=:$(head -n 1 "$scratch/display")
# wmctrl closes a window through the window manager: wait until one manages the screen. An
# openbox that ended on its own (seen rarely on a loaded machine) is started again, twice at most;
# what it said is shown if it never comes up.
start_window_manager() {
    local attempt manager
    for attempt in 1 2 3; do
        openbox >"$scratch/openbox.$attempt.log" 2>&1 &
        manager=$!
        children+=("$manager")
        for _ in $(seq 1 300); do
            wmctrl -m >/dev/null 2>&1 && return 0
            kill -0 "$manager" 2>/dev/null || break
            sleep 0.1
        done
        echo "package: openbox did not come up (try $attempt)" >&2
        cat "$scratch/openbox.$attempt.log" >&2
        kill "$manager" 2>/dev/null || true
    done
    cat "$scratch/xvfb.log" >&2
    fail "openbox did not start"
}
start_window_manager

demo=$(sed -n '/^\[Desktop Action demo\]/,/^\[/s/^Exec=//p' "$desktop")
[[ $demo == "tunelark --demo" ]] || fail "the demonstration action runs \"$demo\""
# shellcheck disable=SC2086 # the Exec line is split into words as a menu would
env -u QT_QPA_PLATFORM WAYLAND_DISPLAY=wayland-tunelark-none XDG_SESSION_TYPE=wayland \
    HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
    XDG_CACHE_HOME="$scratch/home/.cache" TUNELARK_DRIVE_ROOT="$scratch/drive" \
    PATH="$root/usr/bin:$PATH" $demo >"$scratch/demo.log" 2>&1 &
app=$!
children+=("$app")
window=""
for _ in $(seq 1 300); do
    window=$(xdotool search --name '^TunelarkV' 2>/dev/null | head -n 1 || true)
    [[ -n $window ]] && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
[[ -n $window ]] || { cat "$scratch/demo.log" >&2; fail "the demonstration's window did not appear on X11"; }
# Qt tries its Wayland plugin first on a Wayland session and says so when it fails; the window
# must have asked for xcb before that.
if grep -qi 'wayland' "$scratch/demo.log"; then cat "$scratch/demo.log" >&2; fail "Qt tried Wayland"; fi
standin=$(pgrep -f "^$root/usr/libexec/tunelark/tunelark-standin" || true)
[[ -n $standin ]] || fail "the installed stand-in is not running"
sleep 1
# Seen once in about twenty runs: openbox gone by now, and the close request then unheard.
wmctrl -m >/dev/null 2>&1 || { echo "package: openbox ended; starting it again"; start_window_manager; }
wmctrl -i -c "$window"
for _ in $(seq 1 150); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && { cat "$scratch/demo.log" >&2; fail "the demonstration did not end after its window closed"; }
status=0
wait "$app" || status=$?
[[ $status -eq 0 ]] || { cat "$scratch/demo.log" >&2; fail "the demonstration ended with status $status"; }
for _ in $(seq 1 50); do kill -0 "$standin" 2>/dev/null || break; sleep 0.1; done
kill -0 "$standin" 2>/dev/null && fail "the stand-in outlived the window"

# A platform the user chose is left alone, even one that does not exist.
status=0
{ QT_QPA_PLATFORM=tunelark-none WAYLAND_DISPLAY=wayland-tunelark-none "$root/usr/bin/tunelark" \
    >"$scratch/chosen.log" 2>&1; } 2>/dev/null || status=$?
[[ $status -ne 0 ]] && grep -q '"tunelark-none"' "$scratch/chosen.log" ||
    { cat "$scratch/chosen.log" >&2; fail "QT_QPA_PLATFORM was not left alone"; }
echo "package: all checks passed"
