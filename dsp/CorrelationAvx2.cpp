// Compiled with AVX2 and FMA enabled; called only where the processor has them.
#include "dsp/Correlation.h"
#include "dsp/CorrelationTargets.h"

#if VEY_CORRELATION_WIDE_KERNELS
#include "dsp/CorrelationBlocks.h"

#include <immintrin.h>

namespace vey::correlation
{
namespace
{
struct Avx2Ops
{
    using V = __m256d;
    static constexpr int lanes = 4;

    static V broadcast (const double* p) { return _mm256_broadcast_sd (p); }
    static V load (const double* p) { return _mm256_loadu_pd (p); }
    static V multiplyAdd (V x, V y, V sum) { return _mm256_fmadd_pd (x, y, sum); }
    static void store (double* p, V v) { _mm256_storeu_pd (p, v); }

    static V lanesBelow (int high)
    {
        return _mm256_cmp_pd (_mm256_setr_pd (0.0, 1.0, 2.0, 3.0), _mm256_set1_pd (high), _CMP_LT_OQ);
    }
    static V maskedMultiplyAdd (V x, V y, V sum, V mask)
    {
        return _mm256_blendv_pd (sum, multiplyAdd (x, y, sum), mask);
    }
};
} // namespace

void avx2 (const double* window, int first, int end, int minLag, int maxLag, double* sums)
{
    // Tiles of 2 x 4: eight accumulators, two loads and four broadcasts within the 16 registers.
    // A 48 kHz window's sums ran at 1.08x to 1.19x their floor, against 1.12x for 2 x 5 (all 16
    // registers), 1.19x for 3 x 3, 1.42x for 2 x 3, 1.75x to 2.08x for 3 x 4, 4 x 2 and 4 x 3,
    // which spill, and 2.5x for 1 x 8 (Release, the fastest of fifteen runs each).
    advanceInBlocks<Avx2Ops, 2, 4> (window, first, end, minLag, maxLag, sums);
}
} // namespace vey::correlation
#endif
