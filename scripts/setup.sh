#!/usr/bin/env bash
# Installs the Debian packages the build, the app and the tests need. Idempotent and quiet:
# when everything is present it only asks dpkg.
set -euo pipefail

packages=(
    # build
    cmake ninja-build g++ pkg-config
    qt6-base-dev libmpv-dev libcurl4-openssl-dev libicu-dev libpcre2-dev
    libcpp-httplib-dev libgtest-dev
    libtag1-dev libsqlite3-dev
    # the window's English: lupdate/lrelease and their CMake functions
    qt6-l10n-tools qt6-tools-dev
    # what a saved file is: FFmpeg's own libraries and the loudness meter; ccache shares objects
    # between the Release, sanitizer and fuzzer builds
    libavformat-dev libavcodec-dev libavutil-dev libebur128-dev ccache
    # run: CJK glyphs for the window's texts, media for the stand-in catalogue
    fonts-wqy-microhei ffmpeg libgl1-mesa-dri
    # tests: a real X server and a window manager for the window smoke tests, clang for fuzzing
    xvfb xauth openbox clang libclang-rt-14-dev
    # packaging: icons, manual pages, the .deb and its checks (scripts/package-check.sh); the Qt
    # Wayland plugin, so that the checks see the window choose X11 on a Wayland session
    librsvg2-bin help2man dpkg-dev lintian desktop-file-utils appstream wmctrl qt6-wayland
    # the formatting check of test.sh
    clang-format
    # input for the window tests that drive the real program, and the accessibility tree they
    # read the window through (on a session bus of their own)
    xdotool python3-pyatspi at-spi2-core
    # the desktop tests: a private session bus and real clients of the program's services
    dbus dbus-daemon dbus-bin playerctl dunst
    # saved media checked by tools nobody in the project wrote
    loudgain python3-mutagen
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
