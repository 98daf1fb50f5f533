#!/usr/bin/env bash
# Every test, as CI runs it: the sanitizer builds first (AddressSanitizer with UBSan over every
# test, ThreadSanitizer over the tests that run threads), then the Debug build with everything,
# where the framework's assertions and leak detector are live. ctest's last line counts that run.
set -euo pipefail
tools="$(dirname "${BASH_SOURCE[0]}")"
source "$tools/env.sh"
source "$tools/xvfb.sh"

# clang and its runtime for the fuzz test, Xvfb and xprop for the tests that open windows.
vey_install_packages clang libclang-rt-14-dev xvfb x11-utils

bash "$tools/sanitize.sh" address
bash "$tools/sanitize.sh" thread

build="$VEY_ROOT/build/debug"
vey_configure "$build" Debug
cmake --build "$build" -j "$(vey_jobs)"
vey_start_display
ctest --test-dir "$build" --output-on-failure -j "$(vey_jobs)"
