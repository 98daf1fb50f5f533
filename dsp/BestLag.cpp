#include "dsp/BestLag.h"

#include <algorithm>
#include <limits>

namespace vey
{

namespace
{
constexpr double kSmallestRelativeRatio = 1e-290; // far above the subnormals, where rounding is absolute
constexpr double kLargestFinite = std::numeric_limits<double>::max();

BestLag inOrder (const double* sums, int minLag, int maxLag, double energy) noexcept
{
    BestLag best;
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (const double ratio = sums[lag - minLag] / energy; ratio > best.ratio)
            best = { lag, ratio };
    return best;
}
} // namespace

// Dividing by a positive energy never reorders two sums, so the best ratio is the largest sum's,
// and only a sum within a few units in the last place of the largest can round to it. So: the
// largest sum first (four chains, which give the same maximum in any order), then the first lag
// whose ratio equals the best, for a handful of divisions instead of one per lag. Energies and
// ratios near the ends of the range, where rounding is not relative, take the plain loop.
BestLag findBestLag (const double* sums, int minLag, int maxLag, double energy) noexcept
{
    if (! (energy > 0.0 && energy < kLargestFinite))
        return inOrder (sums, minLag, maxLag, energy);

    double largest[4] = { 0.0, 0.0, 0.0, 0.0 };
    const int lags = maxLag - minLag + 1;
    int i = 0;
    for (; i + 4 <= lags; i += 4)
        for (int k = 0; k < 4; ++k)
            if (sums[i + k] > largest[k])
                largest[k] = sums[i + k];
    for (; i < lags; ++i)
        if (sums[i] > largest[0])
            largest[0] = sums[i];
    const double largestSum = std::max (std::max (largest[0], largest[1]), std::max (largest[2], largest[3]));
    if (largestSum <= 0.0)
        return {}; // no ratio above zero
    const double bestRatio = largestSum / energy;
    if (! (bestRatio > kSmallestRelativeRatio && largestSum < kLargestFinite))
        return inOrder (sums, minLag, maxLag, energy);

    // A sum 2^-40 below the largest divides to a ratio many units in the last place below.
    const double couldRoundToBest = largestSum * (1.0 - 0x1p-40);
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (sums[lag - minLag] >= couldRoundToBest && ! (sums[lag - minLag] / energy < bestRatio))
            return { lag, bestRatio };             // no ratio is above the best, so not below it is equal
    return inOrder (sums, minLag, maxLag, energy); // not reached: the largest sum's own lag matches
}

} // namespace vey
