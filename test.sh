#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds, and runs every test: the suite, the
# package checks, then the suite again under the sanitizers, then each fuzz target briefly. Exits
# non-zero on any failure.
# TUNELARK_QUICK=1 runs only the suite and the package checks (for a quick local check).
set -euo pipefail
cd "$(dirname "$0")"
scripts/setup.sh
# Every tracked C++ file as .clang-format lays it out ("clang-format -i FILE" mends one).
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run -Werror
scripts/build.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure --parallel "$(nproc)"
# The .deb from that build, checked as the distribution would check it.
scripts/package-check.sh
[[ "${TUNELARK_QUICK:-0}" == 1 ]] && exit 0

scripts/sanitizers.sh
if [[ -x scripts/fuzz.sh ]]; then
    scripts/fuzz.sh 5
fi
