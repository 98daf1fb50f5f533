#pragma once

// The running correlation sums, shared by the kernels; each kernel's source file instantiates it
// with its own vector type and compile flags. Deliberately free of standard headers and of
// anything with external linkage: code compiled for one instruction set must never be picked by
// the linker for a caller built for another.
//
// The scheme. Lag L's sum takes, at each arriving sample s >= L, the term
// window[s - L] * window[s]. A block holds `lanes` neighbouring lags, L + k in lane k, and lane k
// runs k samples ahead of lane 0: at step t it takes sample s = t + k, whose term is
// window[t - L] * window[t + k]. So every lane's older sample is the same (one broadcast) and
// the newer ones are the contiguous window[t .. t + lanes - 1], one load shared by every block of
// a group. Each lane still takes its lag's terms one at a time in increasing s. Over a chunk of
// samples first .. end - 1, the steps run from first - (lanes - 1) to end - 1; in the first and
// last lanes - 1 steps only the lanes whose sample lies inside the chunk take a term (a masked
// multiply-add), which is why the window must be readable `lanes` samples beyond both ends.
// A group's sums stay in registers for the whole chunk and touch memory once.
//
// What a kernel's `Ops` type provides (each kernel's source file defines one):
//   V                          a vector of `lanes` doubles (a plain double for one lane);
//   lanes                      its width, at most kWindowPadding (the reads past the window's ends);
//   broadcast (p)              *p in every lane;
//   load (p), store (p, v)     lanes doubles from or to p, unaligned;
//   multiplyAdd (x, y, sum)    sum + x * y per lane: the product rounded to double first, or fused
//                              (the same bits, as the window's doubles are widened floats);
//   lanesBetween (low, high)   a mask of the lanes k with low <= k < high;
//   maskedMultiplyAdd (x, y, sum, mask)  multiplyAdd in the mask's lanes, sum as it was elsewhere.

namespace vey::correlation
{
namespace
{

/** A tile of Phases x Rows whole blocks from lag `base` on, each of whose lags has a term at
    every sample of the chunk (every block's lag <= first - (lanes - 1)); sums[0] belongs to
    minLag. Block (p, q) holds the lags from base + lanes * (p + Phases * q) and runs p * lanes
    steps ahead of phase 0: then all blocks of a phase share the load of the newer samples, and
    all blocks of a row share the broadcast of the older one, so a step of the whole tile costs
    Phases loads and Rows broadcasts for Phases x Rows multiply-adds. */
template <typename Ops, int Phases, int Rows>
inline void advanceTile (const double* window, int first, int end, int base, int minLag, double* sums)
{
    using V = typename Ops::V;
    constexpr int lanes = Ops::lanes;
    constexpr unsigned phases = Phases, rows = Rows; // array extents

    double* const out = sums + (base - minLag);
    V acc[phases][rows];
    for (int p = 0; p < Phases; ++p)
        for (int q = 0; q < Rows; ++q)
            acc[p][q] = Ops::load (out + lanes * (p + Phases * q));

    // Phase p takes step t = tau + p * lanes; steps run from first - (lanes - 1) to end - 1.
    const int firstStep = first - (lanes - 1);
    for (int tau = firstStep - lanes * (Phases - 1); tau < end; ++tau)
    {
        V older[rows];
        for (int q = 0; q < Rows; ++q)
            older[q] = Ops::broadcast (window + (tau - base - lanes * Phases * q));

        for (int p = 0; p < Phases; ++p)
        {
            const int t = tau + lanes * p;
            if (t < firstStep || t >= end)
                continue;

            const V newer = Ops::load (window + t);
            if (t >= first && t + lanes <= end)
            {
                for (int q = 0; q < Rows; ++q)
                    acc[p][q] = Ops::multiplyAdd (older[q], newer, acc[p][q]);
            }
            else
            {
                const auto mask = Ops::lanesBetween (first - t > 0 ? first - t : 0, end - t < lanes ? end - t : lanes);
                for (int q = 0; q < Rows; ++q)
                    acc[p][q] = Ops::maskedMultiplyAdd (older[q], newer, acc[p][q], mask);
            }
        }
    }

    for (int p = 0; p < Phases; ++p)
        for (int q = 0; q < Rows; ++q)
            Ops::store (out + lanes * (p + Phases * q), acc[p][q]);
}

/** `Count` neighbouring blocks from lag `base` on whose lags take their first terms inside the
    chunk (at step t = the block's lag) or run past maxLag: every step masked, a block taking no
    term before its first step, the sums through a scratch copy. Several blocks at once, so their
    multiply-adds overlap. */
template <typename Ops, int Count>
inline void advanceEdgeBlocks (const double* window, int first, int end, int base, int minLag, int maxLag, double* sums)
{
    using V = typename Ops::V;
    constexpr int lanes = Ops::lanes;
    constexpr unsigned count = Count, scratchSize = Count * lanes; // array extents
    double* const out = sums + (base - minLag);
    const int used = maxLag - base + 1 < Count * lanes ? maxLag - base + 1 : Count * lanes;

    alignas (64) double scratch[scratchSize] = {};
    for (int k = 0; k < used; ++k)
        scratch[k] = out[k];

    V acc[count];
    for (int i = 0; i < Count; ++i)
        acc[i] = Ops::load (scratch + lanes * i);

    for (int t = first - (lanes - 1) > base ? first - (lanes - 1) : base; t < end; ++t)
    {
        const V newer = Ops::load (window + t);
        const auto mask = Ops::lanesBetween (first - t > 0 ? first - t : 0, end - t < lanes ? end - t : lanes);
        for (int i = 0; i < Count; ++i)
            if (t >= base + lanes * i)
                acc[i] = Ops::maskedMultiplyAdd (Ops::broadcast (window + (t - base - lanes * i)), newer, acc[i], mask);
    }

    for (int i = 0; i < Count; ++i)
        Ops::store (scratch + lanes * i, acc[i]);
    for (int k = 0; k < used; ++k)
        out[k] = scratch[k];
}

/** The chunk of samples first .. end - 1 into every lag's running sum (see Correlation.h). */
template <typename Ops, int Phases, int Rows>
inline void advanceInBlocks (const double* window, int first, int end, int minLag, int maxLag, double* sums)
{
    constexpr int lanes = Ops::lanes;
    static_assert (lanes >= 1 && lanes <= kWindowPadding, "a block reads up to `lanes` samples past the window's ends");
    if (first >= end)
        return;

    // Whole blocks with a term at every sample of the chunk: in tiles, then one at a time.
    int base = minLag;
    const auto isWhole = [&] (int lag) { return lag + (lanes - 1) <= maxLag && lag <= first - (lanes - 1); };
    for (; isWhole (base + lanes * (Phases * Rows - 1)); base += lanes * Phases * Rows)
        advanceTile<Ops, Phases, Rows> (window, first, end, base, minLag, sums);
    if (isWhole (base + lanes * 3))
    {
        advanceTile<Ops, 1, 4> (window, first, end, base, minLag, sums);
        base += lanes * 4;
    }
    if (isWhole (base + lanes))
    {
        advanceTile<Ops, 1, 2> (window, first, end, base, minLag, sums);
        base += lanes * 2;
    }
    for (; isWhole (base); base += lanes)
        advanceTile<Ops, 1, 1> (window, first, end, base, minLag, sums);

    // Blocks whose lags take their first terms in this chunk, and the last, part block.
    const int lastBase = maxLag < end - 1 ? maxLag : end - 1;
    for (; base + lanes * 3 <= lastBase; base += lanes * 4)
        advanceEdgeBlocks<Ops, 4> (window, first, end, base, minLag, maxLag, sums);
    if (base + lanes <= lastBase)
    {
        advanceEdgeBlocks<Ops, 2> (window, first, end, base, minLag, maxLag, sums);
        base += lanes * 2;
    }
    if (base <= lastBase)
        advanceEdgeBlocks<Ops, 1> (window, first, end, base, minLag, maxLag, sums);
}

} // namespace
} // namespace vey::correlation
