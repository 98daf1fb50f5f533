#!/usr/bin/env bash
# Runs one of the libFuzzer targets for a while, built in the clang AddressSanitizer tree (with
# UBSan), as the tests run them for a minute:
#   tools/fuzz.sh detector [SECONDS]   every kernel and the detector against the in-order oracle
#   tools/fuzz.sh file [SECONDS]       the command-line tool's file reading
#   tools/fuzz.sh scala [SECONDS]      Scala's scale and keyboard-map files
# Exits non-zero on any finding; the input that found it is left in the build tree's tests/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

target=${1:-}
seconds=${2:-600}
case "$target" in
    detector|file|scala) ;;
    *) echo "usage: tools/fuzz.sh detector|file|scala [SECONDS]" >&2; exit 2 ;;
esac

# Builds the target in the sanitizer tree (configured as tools/sanitize.sh address does it).
VEY_SANITIZE_BUILD_ONLY="vey_${target}_fuzzer" bash "$(dirname "${BASH_SOURCE[0]}")/sanitize.sh" address
build="$VEY_ROOT/build/sanitize-address-clang/tests"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:verify_asan_link_order=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The same options as the test, for longer.
options=$(ctest --test-dir "$build/.." -R "^${target}_fuzz\$" --show-only=json-v1 \
    | python3 -c 'import json,sys; t=json.load(sys.stdin)["tests"][0]["command"]; print("\n".join(t))')
mapfile -t command <<<"$options"
"${command[0]}" "${command[@]:1}" -max_total_time="$seconds"
