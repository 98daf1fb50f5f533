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

    static __mmask8 lanesBetween (int low, int high)
    {
        return static_cast<__mmask8> (((1u << high) - 1u) & ~((1u << low) - 1u));
    }
    static V maskedMultiplyAdd (V x, V y, V sum, __mmask8 mask) { return _mm512_mask3_fmadd_pd (x, y, sum, mask); }
};
} // namespace

void avx512 (const double* window, int first, int end, int minLag, int maxLag, double* sums)
{
    // Tiles of 2 x 5: ten accumulators, two loads and five broadcasts of the 32 registers. The
    // sums of a 48 kHz window ran at 1.58x their floor, against 1.62x for 2 x 6, 1.72x for 3 x 4
    // and 1 x 8, 1.82x for 3 x 5 and 2.41x for 4 x 4 (Release, the fastest of nine runs each).
    advanceInBlocks<Avx512Ops, 2, 5> (window, first, end, minLag, maxLag, sums);
}
} // namespace vey::correlation
#endif
