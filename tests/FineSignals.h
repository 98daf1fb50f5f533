#pragma once

#include "tests/TestSignals.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Tones for the fine pitch analysis: computed in double, rounded to float once. Partials at or
// above kBandEdge of the Nyquist frequency are left out, as a band-limited source has none.
namespace vey::test::fine
{

constexpr double kBandEdge = 0.45; // of the rate

enum class Kind
{
    pure,               // one sine
    harmonic,           // ten harmonics at 1/k
    weakFundamental,    // harmonics 2..8 at 1/k, the fundamental 30 dB below the second
    missingFundamental, // harmonics 2..8 at 1/k, no fundamental
    bass,               // twenty harmonics at 1/k
    plucked,            // ten harmonics, a sharp attack, harmonic k decaying k times faster
    noisy               // ten harmonics under white noise 20 dB down in power
};

inline const char* name (Kind kind)
{
    switch (kind)
    {
        case Kind::pure:
            return "pure";
        case Kind::harmonic:
            return "harmonic";
        case Kind::weakFundamental:
            return "weak fundamental";
        case Kind::missingFundamental:
            return "missing fundamental";
        case Kind::bass:
            return "bass, 20 harmonics";
        case Kind::plucked:
            return "plucked";
        case Kind::noisy:
            return "20 dB SNR";
    }
    return "";
}

constexpr double kPluckDecaySeconds = 1.5; // the fundamental's time constant
constexpr double kNoiseSnrDb = 20.0;

/** `count` samples of a tone of kind `kind` at `hz`, at peak level about `level`, starting after
    `silence` samples of silence (the onset); noise, where the kind has it, runs throughout. */
inline std::vector<float> tone (Kind kind, double hz, double rate, int count, int silence = 0, double level = 0.5,
                                std::uint64_t seed = 0x5eed)
{
    int first = 1;
    int last = 10;
    double fundamental = 1.0;
    switch (kind)
    {
        case Kind::pure:
            last = 1;
            break;
        case Kind::harmonic:
        case Kind::plucked:
        case Kind::noisy:
            break;
        case Kind::weakFundamental:
            last = 8;
            fundamental = 0.5 * std::pow (10.0, -30.0 / 20.0);
            break;
        case Kind::missingFundamental:
            first = 2;
            last = 8;
            break;
        case Kind::bass:
            last = 20;
            break;
    }

    double power = 0.0; // the tone's mean power at unit level, for the noise
    std::vector<double> amplitude (static_cast<size_t> (last + 1), 0.0);
    for (int k = first; k <= last; ++k)
        if (k * hz < kBandEdge * rate)
        {
            amplitude[static_cast<size_t> (k)] = k == 1 ? fundamental : 1.0 / k;
            power += 0.5 * amplitude[static_cast<size_t> (k)] * amplitude[static_cast<size_t> (k)];
        }
    double peak = 0.0;
    for (const double a : amplitude)
        peak += a;
    const double scale = peak > 0.0 ? level / peak : 0.0;

    std::vector<float> samples (static_cast<size_t> (count), 0.0f);
    for (int n = silence; n < count; ++n)
    {
        const double t = (n - silence) / rate;
        double sum = 0.0;
        for (int k = first; k <= last; ++k)
        {
            const double a = amplitude[static_cast<size_t> (k)];
            if (a <= 0.0)
                continue;
            const double decay = kind == Kind::plucked ? std::exp (-t * k / kPluckDecaySeconds) : 1.0;
            sum += a * decay * std::sin (kTwoPi * k * hz * t + 0.7 * k);
        }
        samples[static_cast<size_t> (n)] = static_cast<float> (scale * sum);
    }

    if (kind == Kind::noisy)
    {
        // Uniform noise of amplitude A has power A^2 / 3.
        const double noisePower = power * scale * scale * std::pow (10.0, -kNoiseSnrDb / 10.0);
        const auto hiss = noise (std::sqrt (3.0 * noisePower), count, seed);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] += hiss[i];
    }
    return samples;
}

/** Cents from `reference` to `hz`. */
inline double cents (double hz, double reference) { return 1200.0 * std::log2 (hz / reference); }

/** The equal-tempered note nearest `hz` (A4 = 440 Hz), as semitones from A4. */
inline long nearestNote (double hz) { return std::lround (12.0 * std::log2 (hz / 440.0)); }

} // namespace vey::test::fine
