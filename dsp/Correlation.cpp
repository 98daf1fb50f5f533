#include "Correlation.h"

#if defined(__x86_64__) || defined(_M_X64)
#define VEY_X86_64 1
#include <immintrin.h>
#else
#define VEY_X86_64 0
#endif

namespace vey::correlation
{

namespace
{
/** Finishes lag `lag` from `first` on, continuing the in-order sum `sum`. */
inline double finishLag (const double* window, int size, int lag, int first, double sum)
{
    for (int i = first; i + lag < size; ++i)
    {
        const double product = window[i] * window[i + lag];
        sum += product;
    }
    return sum;
}

/** Runs blocks of `Block` neighbouring lags through `runBlock`, then the lags that remain one at a time. */
template <int Block, typename RunBlock>
void forEachBlock (const double* window, int size, int minLag, int maxLag, double* correlations, RunBlock runBlock)
{
    int lag = minLag;
    for (; lag + Block - 1 <= maxLag && lag + Block - 1 < size; lag += Block)
        runBlock (lag, correlations + (lag - minLag));

    for (; lag <= maxLag; ++lag)
        correlations[lag - minLag] = finishLag (window, size, lag, 0, 0.0);
}
} // namespace

//==============================================================================
void portable (const double* window, int size, int minLag, int maxLag, double* correlations)
{
    constexpr int kBlock = 8;
    forEachBlock<kBlock> (window, size, minLag, maxLag, correlations, [&] (int lag, double* out) {
        // Independent sums side by side: lane k is lag + k, each still added in increasing i.
        double sums[kBlock] = {};
        const int shared = size - (lag + kBlock - 1); // terms every lane of the block has
        for (int i = 0; i < shared; ++i)
        {
            const double x = window[i];
            for (int k = 0; k < kBlock; ++k)
            {
                const double product = x * window[i + lag + k];
                sums[k] += product;
            }
        }

        for (int k = 0; k < kBlock; ++k)
            out[k] = finishLag (window, size, lag + k, shared, sums[k]);
    });
}

//==============================================================================
#if VEY_X86_64
namespace
{
constexpr int kAvx2Vectors = 4; // four accumulators of four lags hide the adder's latency
constexpr int kAvx2Block = 4 * kAvx2Vectors;

__attribute__ ((target ("avx2,fma"))) void avx2Block (const double* window, int size, int lag, double* out)
{
    __m256d sums[kAvx2Vectors];
    for (auto& s : sums)
        s = _mm256_setzero_pd();

    const int shared = size - (lag + kAvx2Block - 1);
    const double* const shifted = window + lag;
    for (int i = 0; i < shared; ++i)
    {
        // The product of two widened floats is exact, so fusing it into the add changes nothing.
        const __m256d x = _mm256_broadcast_sd (window + i);
        for (int v = 0; v < kAvx2Vectors; ++v)
            sums[v] = _mm256_fmadd_pd (x, _mm256_loadu_pd (shifted + i + 4 * v), sums[v]);
    }

    alignas (32) double lanes[kAvx2Block];
    for (int v = 0; v < kAvx2Vectors; ++v)
        _mm256_store_pd (lanes + 4 * v, sums[v]);
    for (int k = 0; k < kAvx2Block; ++k)
        out[k] = finishLag (window, size, lag + k, shared, lanes[k]);
}
} // namespace

void avx2 (const double* window, int size, int minLag, int maxLag, double* correlations)
{
    forEachBlock<kAvx2Block> (window, size, minLag, maxLag, correlations,
                              [&] (int lag, double* out) { avx2Block (window, size, lag, out); });
}

bool avx2Available()
{
    __builtin_cpu_init(); // may run from a static initialiser, before the runtime's own
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}
#else
void avx2 (const double* window, int size, int minLag, int maxLag, double* correlations)
{
    portable (window, size, minLag, maxLag, correlations);
}

bool avx2Available() { return false; }
#endif

//==============================================================================
namespace
{
// Chosen while the library loads, so the audio thread never asks the processor.
const Kernel selectedKernel = avx2Available() ? avx2 : portable;
} // namespace

Kernel fastest() { return selectedKernel; }

} // namespace vey::correlation
