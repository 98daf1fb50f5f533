#pragma once

// The tool's demonstration, an A string, shared with the tests, which play the same strings: a
// plain header (no framework) so that the detector's tests can use it on any platform.
#include <cmath>

namespace vey::cli
{

constexpr double kDemonstrationHz = 110.0; // the A string, A2

/** Sample n of a plucked string, roughly: ten harmonics of `hz`, harmonic k at amplitude 0.3 / k,
    computed in double. */
inline double harmonicToneSample (double hz, double sampleRate, double n)
{
    constexpr double twoPi = 6.283185307179586476925286766559;
    double sum = 0.0;
    for (int k = 1; k <= 10; ++k)
        sum += 0.3 / k * std::sin (twoPi * k * hz * n / sampleRate);
    return sum;
}

} // namespace vey::cli
