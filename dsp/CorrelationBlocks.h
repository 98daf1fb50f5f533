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
// the newer ones are the contiguous window[t .. t + lanes - 1], one load shared by every block
// that takes the same step. Each lane still takes its lag's terms one at a time in increasing s.
//
// Blocks pair up in rows of Phases blocks: block p of a row holds the lags `lanes * p` above
// the row's and runs `lanes * p` steps ahead, so at row step tau it takes step t = tau + lanes * p
// and its older sample is the row's, window[tau - rowLag]. A tile of Rows rows takes one
// broadcast per row and one load per phase for Phases x Rows multiply-adds, with its sums in
// registers for the whole chunk, touching memory once. Rows are counted from minLag, so every
// lag keeps its row and phase from one chunk to the next.
//
// A chunk never waits for samples it does not have: a call takes the row steps whose every lane
// has its sample, tau up to end - lanes - lanes * (Phases - 1), and leaves the rest, whose lanes
// would straddle the chunk's end, to the next call, which takes them whole. So the steps of the
// chunks in between need no masks and no branches; only the call that ends the window finishes
// the last steps, each lane masked to the samples that exist. A row joins at its lag (tau =
// rowLag, the step of its first terms); tiles of rows that join inside the chunk, or that reach
// past maxLag (through a scratch copy), are edge tiles, the rest whole tiles, balanced so that
// no tile is left with so few chains that they wait on the multiply-add's latency.
//
// What a kernel's `Ops` type provides (each kernel's source file defines one):
//   V                          a vector of `lanes` doubles (a plain double for one lane);
//   lanes                      its width, at most kWindowPadding (the reads past the window's ends);
//   broadcast (p)              *p in every lane;
//   load (p), store (p, v)     lanes doubles from or to p, unaligned;
//   multiplyAdd (x, y, sum)    sum + x * y per lane: the product rounded to double first, or fused
//                              (the same bits, as the window's doubles are widened floats);
//   lanesBelow (high)          a mask of the lanes k < high, for 0 <= high <= lanes;
//   maskedMultiplyAdd (x, y, sum, mask)  multiplyAdd in the mask's lanes, sum as it was elsewhere.

namespace vey::correlation
{
namespace
{

// The steps and tiles must inline into one loop nest, so that the sums stay in registers.
#if defined(__GNUC__) || defined(__clang__)
#define VEY_STEP_INLINE inline __attribute__ ((always_inline))
#elif defined(_MSC_VER)
#define VEY_STEP_INLINE __forceinline
#else
#define VEY_STEP_INLINE inline
#endif

constexpr int clampedTo (int value, int low, int high) { return value < low ? low : value > high ? high : value; }

/** A tile's running sums, block (p, q) in at[p][q]: held in registers for the whole chunk. */
template <typename Ops, int Phases, int Rows>
struct TileSums
{
    typename Ops::V at[static_cast<unsigned> (Phases)][static_cast<unsigned> (Rows)];
};

/** Where one call's row steps run: from firstTau (where the last call stopped) to stopTau taking
    every lane, then, in the call that ends the window, to end - 1 masked. */
struct RowSteps
{
    int firstTau, stopTau, lastTau;

    template <typename Ops, int Phases>
    static RowSteps of (int first, int end)
    {
        constexpr int behind = Ops::lanes - 1 + Ops::lanes * (Phases - 1);
        return { first - behind, end - 1 - behind, end == kWindowLength ? end - 1 : end - 1 - behind };
    }
};

/** One row step of a tile's first `Active` rows: each phase's load and multiply-adds, all lanes
    or (Masked, at the window's end) only those whose sample exists. */
template <typename Ops, int Phases, int Rows, int Active, bool Masked>
VEY_STEP_INLINE void takeRowStep (TileSums<Ops, Phases, Rows>& acc, const double* window, int end, int tau, int rowLag)
{
    using V = typename Ops::V;
    constexpr int lanes = Ops::lanes;
    constexpr unsigned active = Active; // array extent
    V older[active];
    for (int q = 0; q < Active; ++q)
        older[q] = Ops::broadcast (window + (tau - rowLag - lanes * Phases * q));
    for (int p = 0; p < Phases; ++p)
    {
        const int t = tau + lanes * p;
        if constexpr (Masked)
        {
            const auto mask = Ops::lanesBelow (clampedTo (end - t, 0, lanes));
            const V newer = Ops::load (window + (t < end ? t : end - 1));
            for (int q = 0; q < Active; ++q)
                acc.at[p][q] = Ops::maskedMultiplyAdd (older[q], newer, acc.at[p][q], mask);
        }
        else
        {
            const V newer = Ops::load (window + t);
            for (int q = 0; q < Active; ++q)
                acc.at[p][q] = Ops::multiplyAdd (older[q], newer, acc.at[p][q]);
        }
    }
}

/** The row steps from `tau` to `until` - 1 for the tile's first Active rows: whole up to stopTau,
    masked after it. */
template <typename Ops, int Phases, int Rows, int Active>
VEY_STEP_INLINE void takeRowSteps (TileSums<Ops, Phases, Rows>& acc, const double* window, int end,
                                   const RowSteps& steps, int& tau, int until, int rowLag)
{
    for (const int whole = until < steps.stopTau + 1 ? until : steps.stopTau + 1; tau < whole; ++tau)
        takeRowStep<Ops, Phases, Rows, Active, false> (acc, window, end, tau, rowLag);
    for (; tau < until; ++tau)
        takeRowStep<Ops, Phases, Rows, Active, true> (acc, window, end, tau, rowLag);
}

/** Rows from Active on join one at a time, row q at tau = rowLag + lanes * Phases * q. */
template <typename Ops, int Phases, int Rows, int Active>
VEY_STEP_INLINE void takeJoiningRows (TileSums<Ops, Phases, Rows>& acc, const double* window, int end,
                                      const RowSteps& steps, int& tau, int rowLag)
{
    constexpr int rowSpan = Ops::lanes * Phases;
    const int joins = Active < Rows ? rowLag + rowSpan * Active : steps.lastTau + 1;
    takeRowSteps<Ops, Phases, Rows, Active> (acc, window, end, steps, tau,
                                             joins < steps.lastTau + 1 ? joins : steps.lastTau + 1, rowLag);
    if constexpr (Active < Rows)
        takeJoiningRows<Ops, Phases, Rows, Active + 1> (acc, window, end, steps, tau, rowLag);
}

/** A tile of Rows rows from lag `rowLag` on (sums[0] belongs to minLag). Whole: every row has
    taken its first terms and lies within maxLag, so its sums load and store in place. Else an
    edge tile: rows join as their steps come, and the sums go through a scratch copy so that
    lanes past maxLag neither read nor write beyond them. */
template <typename Ops, int Phases, int Rows, bool Whole>
inline void advanceTile (const double* window, int first, int end, int rowLag, int minLag, int maxLag, double* sums)
{
    constexpr int lanes = Ops::lanes, tileLags = lanes * Phases * Rows;
    constexpr unsigned scratchSize = Whole ? 1 : tileLags; // array extent
    const auto steps = RowSteps::of<Ops, Phases> (first, end);

    double* const out = sums + (rowLag - minLag);
    alignas (64) double scratch[scratchSize] = {};
    const int used = maxLag - rowLag + 1 < tileLags ? maxLag - rowLag + 1 : tileLags;
    double* const from = Whole ? out : scratch;
    if constexpr (! Whole)
        for (int k = 0; k < used; ++k)
            scratch[k] = out[k];

    // Block (p, q) holds the lags from rowLag + lanes * (p + Phases * q).
    TileSums<Ops, Phases, Rows> acc;
    for (int p = 0; p < Phases; ++p)
        for (int q = 0; q < Rows; ++q)
            acc.at[p][q] = Ops::load (from + lanes * (p + Phases * q));

    int tau = steps.firstTau > rowLag ? steps.firstTau : rowLag;
    if constexpr (Whole)
        takeRowSteps<Ops, Phases, Rows, Rows> (acc, window, end, steps, tau, steps.lastTau + 1, rowLag);
    else
        takeJoiningRows<Ops, Phases, Rows, 1> (acc, window, end, steps, tau, rowLag);

    for (int p = 0; p < Phases; ++p)
        for (int q = 0; q < Rows; ++q)
            Ops::store (from + lanes * (p + Phases * q), acc.at[p][q]);
    if constexpr (! Whole)
        for (int k = 0; k < used; ++k)
            out[k] = scratch[k];
}

/** `count` (1 to MaxRows) rows from lag `rowLag` on, as one tile of that many rows. */
template <typename Ops, int Phases, int MaxRows, bool Whole>
inline void advanceRows (int count, const double* window, int first, int end, int rowLag, int minLag, int maxLag,
                         double* sums)
{
    if constexpr (MaxRows > 1)
        if (count < MaxRows)
            return advanceRows<Ops, Phases, MaxRows - 1, Whole> (count, window, first, end, rowLag, minLag, maxLag,
                                                                 sums);
    advanceTile<Ops, Phases, MaxRows, Whole> (window, first, end, rowLag, minLag, maxLag, sums);
}

/** `count` rows from lag `rowLag` on in tiles of at most Rows rows, balanced: never a tile of a
    few rows after full ones. */
template <typename Ops, int Phases, int Rows, bool Whole>
inline int advanceRowsInTiles (int count, const double* window, int first, int end, int rowLag, int minLag, int maxLag,
                               double* sums)
{
    constexpr int rowSpan = Ops::lanes * Phases;
    const int tiles = (count + Rows - 1) / Rows;
    for (int i = 0; i < tiles; ++i)
    {
        const int rows = count / tiles + (i < count % tiles ? 1 : 0);
        advanceRows<Ops, Phases, Rows, Whole> (rows, window, first, end, rowLag, minLag, maxLag, sums);
        rowLag += rowSpan * rows;
    }
    return rowLag;
}

/** The chunk of samples first .. end - 1 into every lag's running sum (see Correlation.h), in
    tiles of Phases x Rows blocks. */
template <typename Ops, int Phases, int Rows>
inline void advanceInBlocks (const double* window, int first, int end, int minLag, int maxLag, double* sums)
{
    constexpr int lanes = Ops::lanes, rowSpan = lanes * Phases;
    static_assert (lanes >= 1 && lanes <= kWindowPadding, "a block reads up to `lanes` samples past the window's ends");
    if (first >= end)
        return;
    const auto steps = RowSteps::of<Ops, Phases> (first, end);

    // Whole rows: joined before this call's first step, and within maxLag.
    const int lastWholeRow = steps.firstTau < maxLag - (rowSpan - 1) ? steps.firstTau : maxLag - (rowSpan - 1);
    const int whole = lastWholeRow >= minLag ? (lastWholeRow - minLag) / rowSpan + 1 : 0;
    int rowLag = advanceRowsInTiles<Ops, Phases, Rows, true> (whole, window, first, end, minLag, minLag, maxLag, sums);

    // Rows that join during this call's steps, and the last, part row.
    const int lastRow = steps.lastTau < maxLag ? steps.lastTau : maxLag;
    if (rowLag <= lastRow)
        advanceRowsInTiles<Ops, Phases, Rows, false> ((lastRow - rowLag) / rowSpan + 1, window, first, end, rowLag,
                                                      minLag, maxLag, sums);
}

} // namespace
} // namespace vey::correlation
