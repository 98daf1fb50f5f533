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

    static V lanesBetween (int low, int high)
    {
        const V lane = _mm256_setr_pd (0.0, 1.0, 2.0, 3.0);
        return _mm256_and_pd (_mm256_cmp_pd (lane, _mm256_set1_pd (low), _CMP_GE_OQ),
                              _mm256_cmp_pd (lane, _mm256_set1_pd (high), _CMP_LT_OQ));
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
    // The sums of a 48 kHz window ran at 1.55x their floor, against 1.90x for 2 x 3, 2.01x for
    // 1 x 6, and 2.89x to 3.71x for 2 x 5, 3 x 3 and 1 x 8, which spill (Release, the fastest of
    // nine runs each).
    advanceInBlocks<Avx2Ops, 2, 4> (window, first, end, minLag, maxLag, sums);
}
} // namespace vey::correlation
#endif
