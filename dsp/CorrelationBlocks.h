#pragma once

// The blocked correlation loop shared by the kernels; each kernel's source file instantiates it
// with its own vector type and compile flags. Deliberately free of standard headers and of
// anything with external linkage: code compiled for one instruction set must never be picked
// by the linker for a caller built for another.

namespace vey::correlation
{
namespace
{

/** Continues lag `lag`'s in-order sum `sum` from term `first` to the end of the window. */
inline double finishLag (const double* window, int size, int lag, int first, double sum)
{
    for (int i = first; i + lag < size; ++i)
    {
        const double product = window[i] * window[i + lag];
        sum += product;
    }
    return sum;
}

/** Correlations for the lags from `lag` on, `Ops::lanes * Vectors * Phases` at a time, while a
    whole block fits below maxLag and far enough from the end of the window; returns the first
    lag left over. correlations[0] belongs to minLag.

    Within a block, phase p's lags lie p * span above phase 0's (span = lanes * Vectors) and it
    runs p * span steps behind, so at every step all phases multiply the same `Vectors` loaded
    vectors, each by its own broadcast sample: few loads feed many independent sums, which hides
    the adder's latency. Every lag is still summed in increasing i, one rounded term at a time;
    the product of two widened floats is exact, so Ops::multiplyAdd may fuse.

    Ops supplies: a vector type V, `lanes`, zero(), broadcast(const double*),
    load(const double*) (unaligned), multiplyAdd(x, y, sum), store(double*, V), and
    keepInRegister(V&), which stops the compiler from folding a shared load into every use.
*/
template <typename Ops, int Vectors, int Phases>
inline int correlateBlocks (const double* window, int size, int lag, int minLag, int maxLag, double* correlations)
{
    using V = typename Ops::V;
    constexpr int span = Ops::lanes * Vectors;
    constexpr int block = span * Phases;
    constexpr int lead = span * (Phases - 1); // steps the first phase runs before the last starts
    constexpr unsigned phases = Phases, vectors = Vectors, blockSize = block; // array extents

    for (; lag + block - 1 <= maxLag && size - lag > 2 * block; lag += block)
    {
        V sums[phases][vectors];
        for (int p = 0; p < Phases; ++p)
            for (int v = 0; v < Vectors; ++v)
                sums[p][v] = Ops::zero();

        const double* const shifted = window + lag;

        // Start-up: the leading phases take their first steps before the last phase joins.
        for (int i = 0; i < lead; ++i)
            for (int p = 0; p < Phases; ++p)
                if (i >= span * p)
                {
                    const V x = Ops::broadcast (window + i - span * p);
                    for (int v = 0; v < Vectors; ++v)
                        sums[p][v] = Ops::multiplyAdd (x, Ops::load (shifted + i + Ops::lanes * v), sums[p][v]);
                }

        // All phases together, while every lane of the block has a term.
        const int end = size - lag - (span - 1);
        for (int i = lead; i < end; ++i)
        {
            V x[phases];
            for (int p = 0; p < Phases; ++p)
                x[p] = Ops::broadcast (window + i - span * p);

            for (int v = 0; v < Vectors; ++v)
            {
                V y = Ops::load (shifted + i + Ops::lanes * v);
                Ops::keepInRegister (y); // one load for all phases, not one folded into each
                for (int p = 0; p < Phases; ++p)
                    sums[p][v] = Ops::multiplyAdd (x[p], y, sums[p][v]);
            }
        }

        // Every lane finishes its own short tail, continuing its sum where the vectors left it.
        alignas (64) double lanes[blockSize];
        for (int p = 0; p < Phases; ++p)
            for (int v = 0; v < Vectors; ++v)
                Ops::store (lanes + span * p + Ops::lanes * v, sums[p][v]);

        double* const out = correlations + (lag - minLag);
        for (int p = 0; p < Phases; ++p)
            for (int k = 0; k < span; ++k)
                out[span * p + k] = finishLag (window, size, lag + span * p + k, end - span * p, lanes[span * p + k]);
    }
    return lag;
}

/** All lags from minLag to maxLag: wide blocks first, then narrower ones for what is left over,
    then one lag at a time near the end of the window, where the sums are short. */
template <typename Ops, int Vectors, int Phases>
inline void correlateInBlocks (const double* window, int size, int minLag, int maxLag, double* correlations)
{
    int lag = correlateBlocks<Ops, Vectors, Phases> (window, size, minLag, minLag, maxLag, correlations);
    lag = correlateBlocks<Ops, 1, Phases> (window, size, lag, minLag, maxLag, correlations);
    lag = correlateBlocks<Ops, 1, 1> (window, size, lag, minLag, maxLag, correlations);
    for (; lag <= maxLag; ++lag)
        correlations[lag - minLag] = finishLag (window, size, lag, 0, 0.0);
}

} // namespace
} // namespace vey::correlation
