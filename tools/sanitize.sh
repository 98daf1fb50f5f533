#!/usr/bin/env bash
# Builds the tests with sanitizers in a tree of their own and runs them:
#   tools/sanitize.sh address   AddressSanitizer with UndefinedBehaviorSanitizer, every test, built by clang
#   tools/sanitize.sh thread    ThreadSanitizer, the tests that run threads
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
source "$(dirname "${BASH_SOURCE[0]}")/xvfb.sh"

kind=${1:-address}
case "$kind" in
    address) sanitizers=address,undefined
             # Timings mean nothing here. The fuzzers are built and run in this tree only.
             skip='benchmarks_run' ;;
    thread)  sanitizers=thread
             # The tests that run threads of their own or the framework's: the processor on a fresh
             # audio thread, the editor and the message loop, the hosted view with audio running, the
             # live input's callback and the JACK device relay (a device stopped from another thread).
             only='RealtimeSafety|EditorFixture|ViewTest|StressTest|Theme|LiveCallback|JackDeviceType' ;;
    *) echo "usage: tools/sanitize.sh address|thread" >&2; exit 2 ;;
esac

vey_install_packages clang libclang-rt-14-dev xvfb x11-utils jackd2
build="$VEY_ROOT/build/sanitize-$kind"
# The AddressSanitizer build is also the clang build: the project's code must build warning-free
# with both compilers. The others use the default compiler, GCC.
compiler=()
if [ "$kind" = address ]; then
    # lld links the instrumented bundle in seconds, where GNU ld takes many minutes. The sanitizer
    # runtime is the shared one, as GCC's is by default, so that the bundle (linked with
    # --no-undefined) finds it; the programs find it through their run path.
    vey_install_packages lld
    runtime=$(clang++ -print-file-name="libclang_rt.asan-$(uname -m).so")
    linker="-fuse-ld=lld -shared-libasan -Wl,-rpath,$(dirname "$runtime")"
    compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "-DCMAKE_EXE_LINKER_FLAGS=$linker"
              "-DCMAKE_SHARED_LINKER_FLAGS=$linker" "-DCMAKE_MODULE_LINKER_FLAGS=$linker")
    build="$build-clang"
fi
vey_configure "$build" Debug -DVEY_SANITIZE="$sanitizers" "${compiler[@]}"
if [ -n "${VEY_SANITIZE_BUILD_ONLY:-}" ]; then
    # One target and no tests (tools/fuzz.sh).
    cmake --build "$build" -j "$(vey_jobs)" --target "$VEY_SANITIZE_BUILD_ONLY"
    exit 0
fi
cmake --build "$build" -j "$(vey_jobs)"
vey_start_display

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export LSAN_OPTIONS="suppressions=$VEY_ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The framework's MessageManager::Lock (suppressed in tests/tsan.supp) is never seen released, so
# the deadlock detector would count it held forever and overflow its table after 64 views.
# The longest history, so that the other side of a race is still known when it is reported: the
# framework's JACK race (tests/tsan.supp) is matched by the function on that side.
export TSAN_OPTIONS="halt_on_error=1:detect_deadlocks=0:history_size=7:suppressions=$VEY_ROOT/tests/tsan.supp"
if [ "$kind" = address ]; then
    ctest --test-dir "$build" --output-on-failure -j "$(vey_jobs)" -E "$skip"
else
    ctest --test-dir "$build" --output-on-failure -j "$(vey_jobs)" -R "$only"
fi
