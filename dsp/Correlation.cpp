#include "dsp/Correlation.h"

#include "dsp/CorrelationBlocks.h"
#include "dsp/CorrelationTargets.h"

#if defined(_MSC_VER) && ! defined(__clang__)
#include <intrin.h>
#endif

namespace vey::correlation
{

namespace
{
/** One double at a time, in standard C++ alone: the masks are plain conditions. */
struct PlainOps
{
    using V = double;
    using Mask = bool;
    static constexpr int lanes = 1;

    static V broadcast (const double* p) { return *p; }
    static V load (const double* p) { return *p; }
    static V multiplyAdd (V x, V y, V sum)
    {
        const V product = x * y;
        return sum + product;
    }
    static void store (double* p, V v) { *p = v; }

    static Mask lanesBelow (int high) { return 0 < high; }
    static V maskedMultiplyAdd (V x, V y, V sum, Mask mask) { return mask ? multiplyAdd (x, y, sum) : sum; }
};

#if VEY_CORRELATION_VECTOR_EXTENSIONS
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

    static Mask lanesBelow (int high)
    {
        const Mask lane { 0, 1 };
        return lane < high;
    }
    static V maskedMultiplyAdd (V x, V y, V sum, Mask mask) { return mask ? multiplyAdd (x, y, sum) : sum; }
};
#endif
} // namespace

void plain (const double* window, int first, int end, int minLag, int maxLag, double* sums)
{
    // One phase of eight rows: the compiler vectorises parts of it anyway; it stands in where
    // there are no vectors, and must above all be plain.
    advanceInBlocks<PlainOps, 1, 8> (window, first, end, minLag, maxLag, sums);
}

void portable (const double* window, int first, int end, int minLag, int maxLag, double* sums)
{
#if VEY_CORRELATION_VECTOR_EXTENSIONS
    // Tiles of 3 x 2 (SSE2 has 16 registers): a 48 kHz window's sums ran at 1.27x their floor,
    // against 1.32x to 1.35x for 2 x 3 and 4 x 3, 1.36x to 1.38x for 3 x 3, 2 x 2 and 4 x 2, and
    // 1.39x to 1.48x for 1 x 8 and 1 x 6 (Release, the fastest of fifteen runs each).
    advanceInBlocks<PortableOps, 3, 2> (window, first, end, minLag, maxLag, sums);
#else
    plain (window, first, end, minLag, maxLag, sums);
#endif
}

//==============================================================================
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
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
#elif defined(_MSC_VER) && defined(_M_X64)
namespace
{
bool cpuHas (int leaf, int subleaf, int registerIndex, int bit)
{
    int registers[4] {};
    __cpuidex (registers, leaf, subleaf);
    return (registers[registerIndex] & (1 << bit)) != 0;
}

/** Whether the operating system saves the given extended register state (XCR0 bits). */
bool osSaves (unsigned long long stateBits)
{
    return cpuHas (1, 0, 2, 27) /* OSXSAVE */ && (_xgetbv (0) & stateBits) == stateBits;
}
} // namespace

bool avx2Available()
{
    // AVX2: leaf 7 EBX bit 5; FMA: leaf 1 ECX bit 12; the YMM state: XCR0 bits 1 and 2.
    return cpuHas (7, 0, 1, 5) && cpuHas (1, 0, 2, 12) && osSaves (0x6);
}

bool avx512Available()
{
    // AVX-512 foundation: leaf 7 EBX bit 16; the ZMM state too: XCR0 bits 1, 2 and 5 to 7.
    return cpuHas (7, 0, 1, 16) && osSaves (0xe6);
}
#else
bool avx2Available() { return false; }
bool avx512Available() { return false; }
#endif

bool wideKernelsBuilt() { return VEY_CORRELATION_WIDE_KERNELS != 0; }

#if ! VEY_CORRELATION_WIDE_KERNELS
// Where the wide kernels are not built they stand for the portable one; fastest() never picks them.
void avx2 (const double* window, int first, int end, int minLag, int maxLag, double* sums)
{
    portable (window, first, end, minLag, maxLag, sums);
}

void avx512 (const double* window, int first, int end, int minLag, int maxLag, double* sums)
{
    portable (window, first, end, minLag, maxLag, sums);
}
#endif

std::vector<NamedKernel> availableKernels()
{
    std::vector<NamedKernel> kernels { { "plain", plain }, { "portable", portable } };
    if (wideKernelsBuilt() && avx2Available())
        kernels.push_back ({ "avx2", avx2 });
    if (wideKernelsBuilt() && avx512Available())
        kernels.push_back ({ "avx512", avx512 });
    return kernels;
}

// Chosen on first use rather than by a namespace-scope initialiser, so a detector built during
// another unit's static initialisation never sees an unset kernel.
Kernel fastest()
{
#if VEY_CORRELATION_WIDE_KERNELS
    static const Kernel chosen = avx512Available() ? avx512 : avx2Available() ? avx2 : portable;
    return chosen;
#else
    return portable;
#endif
}

} // namespace vey::correlation
