#!/usr/bin/env bash
# Builds Release with the benchmarks and runs them. Extra arguments go to Google Benchmark,
# e.g. tools/bench.sh --benchmark_filter=Window --benchmark_repetitions=5
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

vey_install_packages
build="$VEY_ROOT/build/bench"
vey_configure "$build" Release
cmake --build "$build" --target vey_benchmarks -j "$(vey_jobs)"
"$build/bench/vey_benchmarks" "$@"
