#pragma once

namespace vey
{

/** A lag and its normalised correlation; lag 0 and ratio 0 when no ratio is above zero. */
struct BestLag
{
    int lag = 0;
    double ratio = 0.0;
};

/** The biased autocorrelation's global maximum over lags minLag to maxLag, sums[lag - minLag]
    divided by energy: exactly what dividing every sum in turn and keeping each strictly greater
    ratio gives, so ties go to the smaller lag and a NaN ratio never wins; only faster. */
BestLag findBestLag (const double* sums, int minLag, int maxLag, double energy) noexcept;

} // namespace vey
