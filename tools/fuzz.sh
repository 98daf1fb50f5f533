#!/usr/bin/env bash
# Builds the detector's libFuzzer target with clang (with AddressSanitizer and UBSan) and runs it
# for a bounded time: tools/fuzz.sh [SECONDS, default 60]. Exits non-zero on any difference.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

seconds=${1:-60}
vey_install_packages clang libclang-rt-14-dev

out="$VEY_ROOT/build/fuzz"
mkdir -p "$out/corpus"
compiler=(clang++)
command -v ccache >/dev/null && compiler=(ccache clang++)
flags=(-std=c++17 -O2 -g -ffp-contract=off -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I "$VEY_ROOT/dsp" -I "$VEY_ROOT/tests")

# The same per-file instruction sets as the library's build.
compile() { "${compiler[@]}" "${flags[@]}" "${@:3}" -c "$VEY_ROOT/$1" -o "$out/$2.o"; }
compile tests/fuzz/DetectorFuzzer.cpp fuzzer
compile dsp/PitchDetector.cpp detector
compile dsp/Correlation.cpp correlation
compile dsp/CorrelationAvx2.cpp avx2 -mavx2 -mfma
compile dsp/CorrelationAvx512.cpp avx512 -mavx512f
"${compiler[@]}" "${flags[@]}" "$out"/{fuzzer,detector,correlation,avx2,avx512}.o -o "$out/detector_fuzzer"

"$out/detector_fuzzer" -max_total_time="$seconds" -max_len=8200 -len_control=0 -artifact_prefix="$out/" -print_final_stats=1 "$out/corpus" "$VEY_ROOT/tests/fuzz/corpus" 2>&1 | tail -n 12
