#pragma once

#include "dsp/HarmonicFrequency.h"
#include "dsp/StringSearch.h"

#include <array>
#include <vector>

namespace vey
{

/** Strings whose partials share the spectrum's lobes, told apart by fitting them together: pure,
    no allocation after construction (which tabulates the window's lobe).

    Where two strings' partials lie within a few bins (the bass's D string's first and the low E's
    second, 9 Hz apart), one peak holds both, and its phase advance tells neither's frequency. Each
    string's partials are placed where the search's frequency puts them. One with no other
    string's within its main lobe is read from its own peak's phase advance; one with another's is
    fitted with its neighbours, in each frame, as a sum of sines through the window's own lobe
    (the Blackman window's transform, real from the frame's middle sample): a small least-squares
    fit over the bins about it, whose first amplitude's phase advance from the earlier frame to
    the newer tells the partial's frequency. Partials nearer each other than a bin are left out of
    both strings, as are fits under the floor and fits whose phase tells a frequency far from
    their place (another sound's). A string is then its partials' mean over their numbers, along
    their stretch where they show one; from its lone partials alone where those weigh as much as
    its shared ones. */
class PartialSeparation
{
public:
    static constexpr int kMostPartials = StringSearch::kMostStrings * StringSearch::kMostPartials;

    struct Frames
    {
        const SpectrumBin* newer = nullptr;
        const SpectrumBin* earlier = nullptr; // `delay` samples before the newer
        int size = 0, delay = 0;
        double binWidth = 0.0; // Hz
    };

    PartialSeparation();

    /** Each string's frequency (Hz; 0 for a string not found), `count` of them, made its own where
        its partials share lobes with another's; partials above `highestHz` or under `leastPower`
        (the peak power a partial is heard at) are not used. */
    void separate (const Frames& frames, double* frequencies, int count, double highestHz, double leastPower) noexcept;

private:
    struct Part
    {
        int string = 0, number = 0;
        double bin = 0.0;      // where its string's frequency puts it, in bins
        double measured = 0.0; // where its phase advance puts it
        double power = 0.0;    // its peak's power, as the fit gives it (0: not fitted)
        bool shares = false;   // another string's partial lies within its neighbourhood
        bool resolved = true;  // and none too near to be told apart
    };

    void fit (const Frames& frames) noexcept;
    void tell (const Frames& frames, double* frequencies, int count, double leastPower) noexcept;
    /** The window's lobe `delta` bins from a sine, from its table. */
    double lobeAt (double delta) const noexcept
    {
        const double x = (delta + kLobeReach) * kLobeSteps;
        const auto i = static_cast<size_t> (x);
        const double t = x - static_cast<double> (i);
        return lobes[i] + t * (lobes[i + 1] - lobes[i]);
    }

    // The window's lobe, tabulated: kLobeSteps a bin, kLobeReach bins either side (a partial's
    // neighbours' lobes read at its fit's bins).
    static constexpr int kLobeReach = 11, kLobeSteps = 1024;
    std::vector<float> lobes;
    std::array<Part, kMostPartials> parts {};
    int partCount = 0;
};

} // namespace vey
