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
    typedef long long Mask __attribute__ ((vector_size (2 * sizeof (long long))));
    static constexpr int lanes = 2;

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

    static Mask lanesBetween (int low, int high)
    {
        const Mask lane { 0, 1 };
        return lane >= low && lane < high;
    }
    static V maskedMultiplyAdd (V x, V y, V sum, Mask mask) { return mask ? multiplyAdd (x, y, sum) : sum; }
};
} // namespace

void portable (const double* window, int first, int end, int minLag, int maxLag, double* sums)
{
    advanceInBlocks<PortableOps, 1, 6> (window, first, end, minLag, maxLag, sums);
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

void avx2 (const double* window, int first, int end, int minLag, int maxLag, double* sums)
{
    portable (window, first, end, minLag, maxLag, sums);
}

void avx512 (const double* window, int first, int end, int minLag, int maxLag, double* sums)
{
    portable (window, first, end, minLag, maxLag, sums);
}
#endif

// Chosen on first use rather than by a namespace-scope initialiser, so a detector built during
// another unit's static initialisation never sees an unset kernel.
Kernel fastest()
{
    static const Kernel chosen = avx512Available() ? avx512 : avx2Available() ? avx2 : portable;
    return chosen;
}

} // namespace vey::correlation
