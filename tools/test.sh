#!/usr/bin/env bash
# Builds everything in Debug (with the framework's assertions and leak detector) and runs every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

vey_install_packages
build="$VEY_ROOT/build/debug"
vey_configure "$build" Debug
cmake --build "$build" -j "$(vey_jobs)"
ctest --test-dir "$build" --output-on-failure -j "$(vey_jobs)"
