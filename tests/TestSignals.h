#pragma once

#include "cli/Demonstration.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Test signals, computed in double and rounded to float once, so every build sees the same samples.
namespace vey::test
{

constexpr double kTwoPi = 6.283185307179586476925286766559;

/** A sine starting at phase 0: amplitude * sin (2 pi f n / rate) for n = first .. first + count - 1. */
inline std::vector<float> sine (double hz, double amplitude, double rate, int count, int first = 0)
{
    std::vector<float> samples (static_cast<size_t> (count));
    for (int n = 0; n < count; ++n)
        samples[static_cast<size_t> (n)] = static_cast<float> (amplitude * std::sin (kTwoPi * hz * (first + n) / rate));
    return samples;
}

/** Ten harmonics of a fundamental, harmonic k with amplitude 0.3 / k: a plucked string, roughly,
    as the tool's demonstration plays it. */
inline std::vector<float> harmonicTone (double hz, double rate, int count, int first = 0)
{
    std::vector<float> samples (static_cast<size_t> (count));
    for (int n = 0; n < count; ++n)
        samples[static_cast<size_t> (n)] = static_cast<float> (cli::harmonicToneSample (hz, rate, first + n));
    return samples;
}

inline std::vector<float> constant (float value, int count)
{
    return std::vector<float> (static_cast<size_t> (count), value);
}

/** Uniform noise in [-amplitude, amplitude) from a fixed seed: the same on every platform. */
inline std::vector<float> noise (double amplitude, int count, std::uint64_t seed = 0x5eed)
{
    std::vector<float> samples (static_cast<size_t> (count));
    std::uint64_t state = seed;
    for (auto& s : samples)
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        const double unit = static_cast<double> (state >> 11) * 0x1.0p-53;
        s = static_cast<float> (amplitude * (2.0 * unit - 1.0));
    }
    return samples;
}

/** A constant just below the silence gate, its last sample tuned (by search) so that the
    detector's single-precision RMS lands exactly on the gate, 1e-4: any other precision, scale or
    comparison in the gate, or any other level, tells. */
inline std::vector<float> exactlyAtTheGate()
{
    auto window = constant (0x1.a36d9ep-14f, 2048);
    window.back() = 0x1.9de606p-14f;
    return window;
}

} // namespace vey::test
