#include "Correlation.h"

#include "CorrelationBlocks.h"

namespace vey::correlation
{

namespace
{
/** Two doubles in the compiler's generic vectors: SSE2 on any x86-64, NEON on 64-bit ARM. */
struct PortableOps
{
    typedef double V __attribute__ ((vector_size (2 * sizeof (double))));
    static constexpr int lanes = 2;

    static V zero() { return V { 0.0, 0.0 }; }
    static V broadcast (const double* p) { return V { *p, *p }; }
    static V load (const double* p)
    {
        V v;
        __builtin_memcpy (&v, p, sizeof v);
        return v;
    }
    static V multiplyAdd (V x, V y, V sum)
    {
        const V product = x * y;
        return sum + product;
    }
    static void store (double* p, V v) { __builtin_memcpy (p, &v, sizeof v); }

    static void keepInRegister (V& v)
    {
#if defined(__x86_64__)
        __asm__("" : "+x"(v));
#elif defined(__aarch64__)
        __asm__("" : "+w"(v));
#else
        (void) v;
#endif
    }
};
} // namespace

void portable (const double* window, int size, int minLag, int maxLag, double* correlations)
{
    correlateInBlocks<PortableOps, 3, 3> (window, size, minLag, maxLag, correlations);
}

//==============================================================================
#if defined(__x86_64__)
bool avx2Available()
{
    __builtin_cpu_init(); // may run from a static initialiser, before the runtime's own
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}

bool avx512Available()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx512f");
}
#else
// Elsewhere the wide kernels are never chosen; they stand for the portable one.
bool avx2Available() { return false; }
bool avx512Available() { return false; }

void avx2 (const double* window, int size, int minLag, int maxLag, double* correlations)
{
    portable (window, size, minLag, maxLag, correlations);
}

void avx512 (const double* window, int size, int minLag, int maxLag, double* correlations)
{
    portable (window, size, minLag, maxLag, correlations);
}
#endif

namespace
{
// Chosen while the library loads, so the audio thread never asks the processor.
const Kernel selectedKernel = avx512Available() ? avx512 : avx2Available() ? avx2 : portable;
} // namespace

Kernel fastest() { return selectedKernel; }

} // namespace vey::correlation
