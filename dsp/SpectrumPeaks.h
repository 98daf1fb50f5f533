#pragma once

#include "dsp/HarmonicFrequency.h"
#include "dsp/StringSearch.h"

namespace vey
{

/** The peaks of a hop's spectrum, for the strings' search: every bin whose power tops both its
    neighbours' and the floor, with its frequency from the phase advance between the newer frame
    and the one a quarter frame before it (partialFrequency). Pure.

    The floor is the louder of a share of the strongest peak (kFloorOfStrongest) and a multiple
    of the spectrum's median power (its noise), and never under an absolute least: silence has no
    peaks. */
struct SpectrumPeaks
{
    static constexpr double kFloorOfStrongest = 1.0e-5; // -50 dB
    static constexpr double kFloorOverMedian = 30.0;
    static constexpr int kMedianStride = 8; // the noise from every eighth bin

    const SpectrumPeak* peaks = nullptr;
    int count = 0;
    double floorPower = 0.0;

    /** The peaks between `lowestHz` and `highestHz` of spectra of `frameSize` bins' worth (bins 0 to
        frameSize / 2), into `out` (room for `most`); `scratch` holds frameSize / 2 + 1 values. */
    static SpectrumPeaks find (const SpectrumBin* newer, const SpectrumBin* earlier, int frameSize, double binWidth,
                               double lowestHz, double highestHz, double leastPower, float* scratch, SpectrumPeak* out,
                               int most) noexcept;
};

} // namespace vey
