#include "dsp/SpectrumPeaks.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace vey
{

namespace
{
/** The phase advance over the delay at `bin`: newer * conj (earlier). */
std::complex<float> advanceAt (const SpectrumBin* newer, const SpectrumBin* earlier, int bin) noexcept
{
    return std::complex<float> (newer[bin][0], newer[bin][1]) * std::complex<float> (earlier[bin][0], -earlier[bin][1]);
}

/** The sine of the angle from `at` to `beside`; 1 where it is over a quarter turn. */
float sineBetween (std::complex<float> beside, std::complex<float> at) noexcept
{
    const auto turn = beside * std::conj (at);
    const auto size = std::sqrt (std::norm (turn)); // not std::abs: its hypot guards a range no spectrum reaches
    return turn.real() > 0.0f && size > 0.0f ? std::abs (turn.imag()) / size : 1.0f;
}

/** How far the frequencies that the bins beside a peak tell differ from the peak's own, in Hz: a
    lone partial's phase advances alike at every bin of its lobe, while another partial's lobe
    reaching into it turns the bins nearer it its own way. A quarter turn off is a bin's width off
    (the delay is a quarter frame); small turns are taken as their sines. */
double spreadAt (const SpectrumBin* newer, const SpectrumBin* earlier, int bin, double binWidth) noexcept
{
    constexpr double kHalfPi = 1.57079632679489661923;
    const auto at = advanceAt (newer, earlier, bin);
    const auto sine = std::max (sineBetween (advanceAt (newer, earlier, bin - 1), at),
                                sineBetween (advanceAt (newer, earlier, bin + 1), at));
    return sine / kHalfPi * binWidth;
}
} // namespace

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
        out[found.count++] = { frequency, power, spreadAt (newer, earlier, bin, binWidth) };
    }
    return found;
}

} // namespace vey
