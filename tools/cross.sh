#!/usr/bin/env bash
# The detector and its tests, cross-built for 64-bit ARM and run under qemu-user: the portable
# kernel on NEON must publish the oracle's bits there too. Then the same on this machine with the
# plain C++ kernel forced (no vector code), as a compiler without vector extensions builds it.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

vey_install_packages g++-aarch64-linux-gnu qemu-user

# GoogleTest for the target, from the sources Debian's libgtest-dev ships, else fetched by tag.
gtest_args=()
[ -f /usr/src/googletest/CMakeLists.txt ] && gtest_args=(-DFETCHCONTENT_SOURCE_DIR_GOOGLETEST=/usr/src/googletest)

run_detector_tests()
{
    local build=$1
    shift
    cmake -S "$VEY_ROOT" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVEY_DETECTOR_ONLY=ON "$@" >/dev/null
    cmake --build "$build" -j "$(vey_jobs)"
    ctest --test-dir "$build" --output-on-failure -j "$(vey_jobs)"
}

echo "== The detector on 64-bit ARM (qemu-aarch64)"
run_detector_tests "$VEY_ROOT/build/aarch64" -DCMAKE_TOOLCHAIN_FILE="$VEY_ROOT/cmake/aarch64-linux-gnu.cmake" "${gtest_args[@]}"

echo "== The detector with the plain C++ kernel only"
run_detector_tests "$VEY_ROOT/build/plain-kernel" -DVEY_PLAIN_KERNEL=ON
