// Compiled with AVX2 and FMA enabled; called only where the processor has them.
#include "Correlation.h"

#if defined(__x86_64__)
#include "CorrelationBlocks.h"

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
};
} // namespace

void avx2 (const double* window, int first, int end, int minLag, int maxLag, double* sums)
{
    advanceInBlocks<Avx2Ops, 8> (window, first, end, minLag, maxLag, sums);
}
} // namespace vey::correlation
#endif
