#!/usr/bin/env bash
# Builds everything in Debug (with the framework's assertions and leak detector) and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

# clang and its runtime for the fuzz test, Xvfb and xprop for the tests that open windows.
vey_install_packages clang libclang-rt-14-dev xvfb x11-utils
build="$VEY_ROOT/build/debug"
vey_configure "$build" Debug
cmake --build "$build" -j "$(vey_jobs)"
vey_start_display
ctest --test-dir "$build" --output-on-failure -j "$(vey_jobs)"
