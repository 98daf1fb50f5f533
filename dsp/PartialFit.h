#pragma once

#include "dsp/HarmonicFrequency.h"

#include <array>

namespace vey
{

/** Partials too near to part by their peaks, parted by their shapes: two strings' partials a few
    hertz apart lie in one main lobe of the window, and the lobe's peak lies between them. Where
    the other partials' frequencies are known (from the partials of their strings that lie clear),
    the lobe is fitted, by least squares over its bins, as the sum of the window's own spectrum at
    each of them and one more, at the frequency that leaves the least: that one's frequency.

    The window is the exact Blackman window of the frame's size (periodic), whose spectrum at an
    offset d bins from a partial is a0 D(d) - a1/2 (D(d-1) + D(d+1)) + a2/2 (D(d-2) + D(d+2)), D the
    Dirichlet kernel of the frame. Pure: a spectrum in, a frequency out. */
struct PartialFit
{
    static constexpr int kMostKnown = 4;
    static constexpr double kBlackman[] = { 7938.0 / 18608.0, 9240.0 / 18608.0, 1430.0 / 18608.0 };

    /** The frequency (in bins) of the partial near `guess` bins, beside `known` partials at the
        positions given (bins), in the spectra of two frames of `frameSize` samples a quarter frame
        apart: placed by the fit of the newer frame, then told by the phase advance of its part
        of the fit from the earlier frame to the newer (for a decaying partial, unbiased, as
        partialFrequency is); `guess` itself where no fit leaves less than it. */
    static double fit (const SpectrumBin* newer, const SpectrumBin* earlier, int frameSize, double guess,
                       const double* known, int knownCount) noexcept;

    /** The window's spectrum at bin `bin` of a partial at `position` bins, of unit amplitude. */
    static std::array<double, 2> windowAt (double bin, double position, int frameSize) noexcept;
};

} // namespace vey
