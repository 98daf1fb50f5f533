// Compiled with AVX-512 (foundation) enabled; called only where the processor has it.
#include "dsp/Correlation.h"
#include "dsp/CorrelationTargets.h"

#if VEY_CORRELATION_WIDE_KERNELS
#include "dsp/CorrelationBlocks.h"

#include <immintrin.h>

namespace vey::correlation
{
namespace
{
struct Avx512Ops
{
    using V = __m512d;
    static constexpr int lanes = 8;

    static V broadcast (const double* p) { return _mm512_set1_pd (*p); }
    static V load (const double* p) { return _mm512_loadu_pd (p); }
    static V multiplyAdd (V x, V y, V sum) { return _mm512_fmadd_pd (x, y, sum); }
    static void store (double* p, V v) { _mm512_storeu_pd (p, v); }

    static __mmask8 lanesBelow (int high) { return static_cast<__mmask8> ((1u << high) - 1u); }
    static V maskedMultiplyAdd (V x, V y, V sum, __mmask8 mask) { return _mm512_mask3_fmadd_pd (x, y, sum, mask); }
};
} // namespace

void avx512 (const double* window, int first, int end, int minLag, int maxLag, double* sums)
{
    // Tiles of 2 x 8: sixteen accumulators, two loads and eight broadcasts within the 32 registers.
    // A 48 kHz window's sums ran at 1.16x their floor, as did 2 x 6, 2 x 7 and 2 x 10 (1.15x to
    // 1.16x), against 1.18x for 3 x 5, 1.23x for 2 x 5, 1.45x for 2 x 12 (which spills) and 1.46x
    // for 1 x 10 (a broadcast for every multiply-add) (Release, the fastest of fifteen runs each).
    advanceInBlocks<Avx512Ops, 2, 8> (window, first, end, minLag, maxLag, sums);
}
} // namespace vey::correlation
#endif
