#pragma once

#include "tests/TestSignals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// Strums of exactly known pitch for the strum analysis's tests and its accuracy benchmark: plucked
// strings (a decaying series of partials shaped by where the string is plucked), each struck a
// little after the one below, mixed; a guitar's and a bass's open strings, each detuned as asked.
// Computed in double, rounded to float once.
namespace vey::test::strum
{

constexpr double kBandEdge = 0.45; // of the rate: no partial above it

/** One string as it is struck. */
struct PluckedString
{
    double hz;                  // f0: partial k lies at k f0 sqrt (1 + B k^2)
    double gainDb = 0;          // relative to the other strings
    double decaySeconds = 1.5;  // the first partial's time constant; higher partials die sooner
    double pluckPosition = 0.2; // of the string's length from the bridge
    bool muted = false;         // a palm-muted thud: every partial gone in 30 ms, 20 dB down
    int harmonics = 12;
    double inharmonicity = 0.0; // B
};

constexpr double kAttackSeconds = 0.002;
constexpr double kMutedDecaySeconds = 0.03;
constexpr double kMutedGainDb = -20.0;

/** The frequency of partial k (1 on) of `s`. */
inline double partialHz (const PluckedString& s, int k) { return k * s.hz * std::sqrt (1.0 + s.inharmonicity * k * k); }

/** The first partial's frequency: the pitch a tuner reads of the string. */
inline double firstPartialHz (const PluckedString& s) { return partialHz (s, 1); }

/** Partial k's time constant, seconds. */
inline double partialDecaySeconds (const PluckedString& s, int k)
{
    return (s.muted ? kMutedDecaySeconds : s.decaySeconds) / (1.0 + 0.3 * (k - 1));
}

/** The partials' amplitudes, |sin (k pi p)| / k^2 summed to 1 over those below the band edge
    (0 for a partial above it), times the string's gain. */
inline std::vector<double> partialAmplitudes (const PluckedString& s, double rate)
{
    std::vector<double> amplitude (static_cast<size_t> (std::max (0, s.harmonics)), 0.0);
    double sum = 0.0;
    for (int k = 1; k <= s.harmonics; ++k)
    {
        if (partialHz (s, k) >= kBandEdge * rate)
            break;
        const double a = std::abs (std::sin (k * 3.14159265358979323846 * s.pluckPosition)) / (k * k);
        amplitude[static_cast<size_t> (k - 1)] = a;
        sum += a;
    }
    const double gain = std::pow (10.0, (s.gainDb + (s.muted ? kMutedGainDb : 0.0)) / 20.0);
    for (auto& a : amplitude)
        a = sum > 0.0 ? gain * a / sum : 0.0;
    return amplitude;
}

/** The string's envelope `t` seconds after it is struck: its partials' amplitudes, each decayed,
    summed, through the attack. */
inline double envelope (const PluckedString& s, double rate, double t)
{
    if (t < 0.0)
        return 0.0;
    const auto amplitude = partialAmplitudes (s, rate);
    double sum = 0.0;
    for (size_t k = 0; k < amplitude.size(); ++k)
        sum += amplitude[k] * std::exp (-t / partialDecaySeconds (s, static_cast<int> (k) + 1));
    return std::min (1.0, t / kAttackSeconds) * sum;
}

/** A seeded source of uniform numbers in [0, 1): the same on every platform. */
class Random
{
public:
    explicit Random (std::uint64_t seed)
        : state (seed * 0x9e3779b97f4a7c15ull + 0x5eedull)
    {
    }

    double next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double> (state >> 11) * 0x1.0p-53;
    }

    /** Uniform in [low, high). */
    double between (double low, double high) { return low + (high - low) * next(); }

private:
    std::uint64_t state;
};

/** `count` samples of the string `s` struck at `startSample` (silence before it): each partial at
    its own random phase (from `seed`), decaying exponentially, through a 2 ms linear attack. */
inline std::vector<float> pluck (const PluckedString& s, double rate, int count, int startSample,
                                 std::uint64_t seed = 1)
{
    std::vector<double> sum (static_cast<size_t> (std::max (0, count)), 0.0);
    const auto amplitude = partialAmplitudes (s, rate);
    Random random (seed);
    const int attack = std::max (1, static_cast<int> (std::lround (kAttackSeconds * rate)));
    constexpr int kBlock = 1024; // each partial's phasor computed afresh at each block's start: no drift
    for (size_t k = 0; k < amplitude.size(); ++k)
    {
        const double phase = kTwoPi * random.next(); // drawn for every partial, so each keeps its own
        if (! (amplitude[k] > 0.0))
            continue;
        const int number = static_cast<int> (k) + 1;
        const double w = kTwoPi * partialHz (s, number) / rate;          // radians per sample
        const double d = 1.0 / (partialDecaySeconds (s, number) * rate); // decay per sample, nepers
        const double stepRe = std::exp (-d) * std::cos (w), stepIm = std::exp (-d) * std::sin (w);
        for (int block = std::max (0, startSample); block < count; block += kBlock)
        {
            const double n0 = block - startSample;
            const double level = amplitude[k] * std::exp (-d * n0);
            if (level < 1.0e-9) // 180 dB down: gone
                break;
            double re = level * std::cos (w * n0 + phase), im = level * std::sin (w * n0 + phase);
            const int end = std::min (count, block + kBlock);
            for (int n = block; n < end; ++n)
            {
                const int since = n - startSample;
                const double ramp = since < attack ? static_cast<double> (since) / attack : 1.0;
                sum[static_cast<size_t> (n)] += ramp * im;
                const double nextRe = re * stepRe - im * stepIm;
                im = re * stepIm + im * stepRe;
                re = nextRe;
            }
        }
    }
    std::vector<float> samples (sum.size());
    for (size_t n = 0; n < sum.size(); ++n)
        samples[n] = static_cast<float> (sum[n]);
    return samples;
}

/** Where string `index` (0: the lowest, struck first) of a strum starts. */
inline int strikeSample (size_t index, double rate, int firstSample, double gapSeconds = 0.015)
{
    return firstSample + static_cast<int> (std::lround (static_cast<double> (index) * gapSeconds * rate));
}

constexpr double kStrumPeakDbfs = -6.0;

/** The gain that strum() puts on its strings, so that their mix peaks at kStrumPeakDbfs. */
inline double strumGain (const std::vector<std::vector<float>>& plucks)
{
    size_t length = 0;
    for (const auto& p : plucks)
        length = std::max (length, p.size());
    double peak = 0.0;
    for (size_t n = 0; n < length; ++n)
    {
        double sum = 0.0;
        for (const auto& p : plucks)
            sum += n < p.size() ? static_cast<double> (p[n]) : 0.0;
        peak = std::max (peak, std::abs (sum));
    }
    return peak > 0.0 ? std::pow (10.0, kStrumPeakDbfs / 20.0) / peak : 0.0;
}

/** Each string on its own as strum() strikes it, unscaled: string i (lowest first) from
    strikeSample (i), its phases from seed + i. */
inline std::vector<std::vector<float>> plucksOf (const std::vector<PluckedString>& strings, double rate, int count,
                                                 int firstSample, double gapSeconds = 0.015, std::uint64_t seed = 1)
{
    std::vector<std::vector<float>> plucks;
    for (size_t i = 0; i < strings.size(); ++i)
        plucks.push_back (pluck (strings[i], rate, count, strikeSample (i, rate, firstSample, gapSeconds), seed + i));
    return plucks;
}

/** `strings` (the lowest first, as a downstroke strikes them) struck `gapSeconds` apart from
    `firstSample` on, mixed and scaled so that the mix peaks at about -6 dBFS. */
inline std::vector<float> strum (const std::vector<PluckedString>& strings, double rate, int count, int firstSample,
                                 double gapSeconds = 0.015, std::uint64_t seed = 1)
{
    const auto plucks = plucksOf (strings, rate, count, firstSample, gapSeconds, seed);
    const double gain = strumGain (plucks);
    std::vector<float> mix (static_cast<size_t> (std::max (0, count)), 0.0f);
    for (size_t n = 0; n < mix.size(); ++n)
    {
        double sum = 0.0;
        for (const auto& p : plucks)
            sum += static_cast<double> (p[n]);
        mix[n] = static_cast<float> (gain * sum);
    }
    return mix;
}

//==============================================================================
/** A MIDI key's frequency in equal temperament, A4 (69) at 440 Hz. */
inline double keyHz (int key) { return 440.0 * std::pow (2.0, (key - 69) / 12.0); }

inline double cents (double hz, double reference) { return 1200.0 * std::log2 (hz / reference); }

/** The open strings, the lowest first: E2 A2 D3 G3 B3 E4, and a four-string bass's E1 A1 D2 G2. */
inline const std::vector<int>& guitarKeys()
{
    static const std::vector<int> keys { 40, 45, 50, 55, 59, 64 };
    return keys;
}

inline const std::vector<int>& bassKeys()
{
    static const std::vector<int> keys { 28, 33, 38, 43 };
    return keys;
}

/** Strings at `keys` (the lowest first), each detuned by its entry of `detuneCents` (none: in tune). */
inline std::vector<PluckedString> stringsAt (const std::vector<int>& keys, const std::vector<double>& detuneCents = {})
{
    std::vector<PluckedString> strings;
    for (size_t i = 0; i < keys.size(); ++i)
    {
        const double detune = i < detuneCents.size() ? detuneCents[i] : 0.0;
        PluckedString s {};
        s.hz = keyHz (keys[i]) * std::pow (2.0, detune / 1200.0);
        strings.push_back (s);
    }
    return strings;
}

inline std::vector<PluckedString> guitar (const std::vector<double>& detuneCents = {})
{
    return stringsAt (guitarKeys(), detuneCents);
}

inline std::vector<PluckedString> bass (const std::vector<double>& detuneCents = {})
{
    return stringsAt (bassKeys(), detuneCents);
}

/** The strings' targets as the analysis takes them: in tune, string 1 (the highest) first. */
inline std::vector<double> targetsOf (const std::vector<int>& keys)
{
    std::vector<double> targets;
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        targets.push_back (keyHz (*key));
    return targets;
}

/** `count` detunings, each uniform in [-widest, widest) cents, from `random`. */
inline std::vector<double> randomDetunes (Random& random, size_t count, double widest)
{
    std::vector<double> detunes;
    for (size_t i = 0; i < count; ++i)
        detunes.push_back (random.between (-widest, widest));
    return detunes;
}

} // namespace vey::test::strum
