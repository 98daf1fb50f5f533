#!/usr/bin/env bash
# Every test, as CI runs it:
#   1. AddressSanitizer with UBSan over every test, built by clang (tools/sanitize.sh address);
#   2. ThreadSanitizer over the tests that run threads (tools/sanitize.sh thread);
#   3. the Debug build with everything, where the framework's assertions and leak detector are
#      live (ctest's closing line counts this run);
#   4. the detector on 64-bit ARM under qemu, and with the plain C++ kernel only (tools/cross.sh);
#   5. the packages: built, held to lintian, installed and used (tools/check-package.sh);
#   6. pluginval at strictness level 10 against the Release bundle (tools/pluginval.sh).
# Before them, without building, every fault list in tools/mutants/ is checked against its files.
#
#   tools/test.sh                    every stage
#   tools/test.sh address debug      only these (address thread debug cross packages pluginval)
set -euo pipefail
tools="$(dirname "${BASH_SOURCE[0]}")"
source "$tools/env.sh"
source "$tools/xvfb.sh"

# clang and its runtime for the AddressSanitizer build and the fuzz test, Xvfb and xprop for the
# tests that open windows, the JACK server for the live tests.
vey_install_packages clang libclang-rt-14-dev xvfb x11-utils jackd2
vey_start_display

stage()
{
    echo
    echo "=== $1 ($(date -u +%H:%M:%S))"
}

# Cheap and first: every planted fault still matches its file, so the lists cannot rot.
stage "The fault lists match the sources"
bash "$tools/mutate.sh" --check

# The stages by name; with none named, all of them in this order (as CI runs it).
all_stages=(address thread debug cross packages pluginval)
stages=("$@")
[ ${#stages[@]} -gt 0 ] || stages=("${all_stages[@]}")
for name in "${stages[@]}"; do
    case " ${all_stages[*]} " in *" $name "*) ;; *) echo "usage: tools/test.sh [${all_stages[*]}]..." >&2; exit 2 ;; esac
done

build="$VEY_ROOT/build/debug"
for name in "${stages[@]}"; do
    case "$name" in
        address) stage "AddressSanitizer, clang"
                 bash "$tools/sanitize.sh" address ;;
        thread) stage "ThreadSanitizer"
                bash "$tools/sanitize.sh" thread ;;
        debug) stage "Debug build, every test"
               vey_configure "$build" Debug
               cmake --build "$build" -j "$(vey_jobs)"
               ctest --test-dir "$build" --output-on-failure -j "$(vey_jobs)" | tee "$build/ctest.log" ;;
        cross) stage "The detector on 64-bit ARM and with the plain kernel"
               bash "$tools/cross.sh" ;;
        packages) stage "The packages"
                  bash "$tools/check-package.sh" ;;
        pluginval) stage "pluginval"
                   bash "$tools/pluginval.sh" ;;
    esac
done

stage "Done"
# The Debug run's count, last, as CI reads it.
if [[ " ${stages[*]} " == *" debug "* ]]; then
    grep -E "tests passed|tests failed" "$build/ctest.log"
fi
