#include "dsp/SpectrumPeaks.h"

#include <algorithm>
#include <cmath>

namespace vey
{

SpectrumPeaks SpectrumPeaks::find (const SpectrumBin* newer, const SpectrumBin* earlier, int frameSize, double binWidth,
                                   double lowestHz, double highestHz, double leastPower, float* scratch,
                                   SpectrumPeak* out, int most) noexcept
{
    const int bins = frameSize / 2 + 1;
    const auto powerAt = [newer] (int bin) {
        return static_cast<double> (newer[bin][0]) * newer[bin][0]
               + static_cast<double> (newer[bin][1]) * newer[bin][1];
    };

    // The noise: the median bin's power, of every eighth bin (a partial's peak is a few bins of
    // thousands: the median is the floor's either way, at an eighth of the cost).
    int sampled = 0;
    for (int bin = 0; bin < bins; bin += kMedianStride)
        scratch[sampled++] = static_cast<float> (powerAt (bin));
    auto* middle = scratch + sampled / 2;
    std::nth_element (scratch, middle, scratch + sampled);
    const double median = *middle;

    const int first = std::max (2, static_cast<int> (lowestHz / binWidth));
    const int last = std::min (bins - 2, static_cast<int> (std::ceil (highestHz / binWidth)));
    double strongest = 0.0;
    for (int bin = first; bin <= last; ++bin)
        strongest = std::max (strongest, powerAt (bin));

    SpectrumPeaks found;
    found.peaks = out;
    found.floorPower = std::max ({ strongest * kFloorOfStrongest, median * kFloorOverMedian, leastPower });
    for (int bin = first; bin <= last && found.count < most; ++bin)
    {
        const auto power = powerAt (bin);
        if (power < found.floorPower || power <= powerAt (bin - 1) || power < powerAt (bin + 1))
            continue;
        const auto frequency = partialFrequency (newer[bin], earlier[bin], bin, frameSize, frameSize / 4, binWidth);
        out[found.count++] = { frequency, power };
    }
    return found;
}

} // namespace vey
