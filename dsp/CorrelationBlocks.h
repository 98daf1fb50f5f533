#pragma once

// The running correlation sums, shared by the kernels; each kernel's source file instantiates it
// with its own vector type and compile flags. Deliberately free of standard headers and of
// anything with external linkage: code compiled for one instruction set must never be picked by
// the linker for a caller built for another.
//
// The scheme. Samples arrive in chunks (a few pushes each). Lag L's sum takes, at sample j, the
// term window[j - L] * window[j]; sums are stored longest lag first, so the vector of `lanes`
// neighbouring slots needs `lanes` neighbouring window samples: one unaligned load. A block of
// `Vectors` such vectors stays in registers for the whole chunk: per sample, one broadcast of
// window[j] and one load and one multiply-add per vector, and the sums touch memory once per
// chunk. Lags that take their first term inside the chunk (j >= L only partly) go one at a time.

namespace vey::correlation
{
namespace
{

/** Lag `lag`'s running sum `sum`, continued over the samples from `from` to end - 1. */
inline double continueLag (const double* window, int from, int end, int lag, double sum)
{
    for (int j = from; j < end; ++j)
    {
        const double product = window[j - lag] * window[j];
        sum += product;
    }
    return sum;
}

/** Blocks of Ops::lanes * Vectors slots from `slot` on, while a whole block fits below
    `slotEnd`; every lag of these slots has a term at every sample of the chunk. Returns the
    first slot left over.

    Ops supplies: a vector type V, `lanes`, broadcast(const double*), load(const double*) and
    store(double*, V) (both unaligned), and multiplyAdd(x, y, sum). */
template <typename Ops, int Vectors>
inline int advanceBlocks (const double* window, int first, int end, int maxLag, int slot, int slotEnd, double* sums)
{
    using V = typename Ops::V;
    constexpr int span = Ops::lanes * Vectors;
    constexpr unsigned vectors = Vectors; // array extent

    for (; slot + span <= slotEnd; slot += span)
    {
        V acc[vectors];
        for (int v = 0; v < Vectors; ++v)
            acc[v] = Ops::load (sums + slot + Ops::lanes * v);

        for (int j = first; j < end; ++j)
        {
            const V x = Ops::broadcast (window + j);
            const double* const older = window + (j - maxLag + slot); // slot's lag, back from j
            for (int v = 0; v < Vectors; ++v)
                acc[v] = Ops::multiplyAdd (Ops::load (older + Ops::lanes * v), x, acc[v]);
        }

        for (int v = 0; v < Vectors; ++v)
            Ops::store (sums + slot + Ops::lanes * v, acc[v]);
    }
    return slot;
}

/** The chunk of samples first .. end - 1 into every lag's running sum (see Correlation.h). */
template <typename Ops, int Vectors>
inline void advanceInBlocks (const double* window, int first, int end, int minLag, int maxLag, double* sums)
{
    if (first >= end)
        return;

    // Lags whose first term falls inside the chunk, at j = lag: one at a time.
    const int newestLag = maxLag < end - 1 ? maxLag : end - 1;
    for (int lag = minLag > first + 1 ? minLag : first + 1; lag <= newestLag; ++lag)
        sums[maxLag - lag] = continueLag (window, lag, end, lag, sums[maxLag - lag]);

    // Lags up to `first` have a term at every sample of the chunk: wide blocks, then narrow
    // ones, then one slot at a time.
    const int fullLag = maxLag < first ? maxLag : first;
    if (fullLag < minLag)
        return;

    const int slotEnd = maxLag - minLag + 1;
    int slot = advanceBlocks<Ops, Vectors> (window, first, end, maxLag, maxLag - fullLag, slotEnd, sums);
    slot = advanceBlocks<Ops, 1> (window, first, end, maxLag, slot, slotEnd, sums);
    for (; slot < slotEnd; ++slot)
        sums[slot] = continueLag (window, first, end, maxLag - slot, sums[slot]);
}

} // namespace
} // namespace vey::correlation
