// Compiled with AVX-512 (foundation) enabled; called only where the processor has it.
#include "Correlation.h"

#if defined(__x86_64__)
#include "CorrelationBlocks.h"

#include <immintrin.h>

namespace vey::correlation
{
namespace
{
struct Avx512Ops
{
    using V = __m512d;
    static constexpr int lanes = 8;

    static V zero() { return _mm512_setzero_pd(); }
    static V broadcast (const double* p) { return _mm512_set1_pd (*p); }
    static V load (const double* p) { return _mm512_loadu_pd (p); }
    static V multiplyAdd (V x, V y, V sum) { return _mm512_fmadd_pd (x, y, sum); }
    static void keepInRegister (V& v) { __asm__("" : "+v"(v)); }
    static void store (double* p, V v) { _mm512_store_pd (p, v); }
};
} // namespace

void avx512 (const double* window, int size, int minLag, int maxLag, double* correlations)
{
    correlateInBlocks<Avx512Ops, 4, 3> (window, size, minLag, maxLag, correlations);
}
} // namespace vey::correlation
#endif
