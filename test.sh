#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every test: the suite, the
# package checks, then the suite again under the sanitizers, then each fuzz target briefly. Exits
# non-zero on any failure.
# TUNELARK_QUICK=1 runs only the suite and the package checks (for a quick local check).
set -euo pipefail
cd "$(dirname "$0")"

# Each stage's time, printed at the end whether the run passed or not.
times=()
stage() {
    local name=$1 start=$SECONDS
    shift
    local status=0 mark=""
    "$@" || status=$?
    if [[ $status != 0 ]]; then mark="  (failed, exit $status)"; fi
    times+=("$(printf '%-22s %4d s%s' "$name" $((SECONDS - start)) "$mark")")
    return "$status"
}
report() {
    local status=$?
    echo "== stage times"
    printf '%s\n' "${times[@]}"
    echo "total: $SECONDS s (exit $status)"
}
trap report EXIT
format_check() {
    # Every tracked C++ file as .clang-format lays it out ("clang-format -i FILE" mends one).
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
}

stage setup scripts/setup.sh
stage format format_check
stage build scripts/build.sh
export QT_QPA_PLATFORM=offscreen
stage suite ctest --test-dir build --output-on-failure --parallel "$(nproc)"
# The .deb from that build, checked as the distribution would check it.
stage package scripts/package-check.sh
[[ "${TUNELARK_QUICK:-0}" == 1 ]] && exit 0

stage sanitizers scripts/sanitizers.sh
if [[ -x scripts/fuzz.sh ]]; then
    stage fuzz scripts/fuzz.sh 5
fi
