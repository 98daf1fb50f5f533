#pragma once

#include "tests/FineSignals.h"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

// What players play, of exactly known pitch, for the fine analysis's tests and its benchmark of
// real playing: vibrato, two strings at once, quiet notes over a floor or mains hum, and stiff
// strings whose partials lie above the harmonic series. Computed in double, rounded to float once.
namespace vey::test::playing
{

constexpr int kHarmonics = 10; // at 1/k, as the fine signals' harmonic tone

/** A level in dBFS RMS as a linear RMS. */
inline double rmsOf (double dbfs) { return std::pow (10.0, dbfs / 20.0); }

/** Scales `samples` in place to `dbfs` RMS over the samples from `from` on. */
inline void scaleToRms (std::vector<float>& samples, double dbfs, size_t from = 0)
{
    double power = 0.0;
    for (size_t i = from; i < samples.size(); ++i)
        power += static_cast<double> (samples[i]) * samples[i];
    const auto count = samples.size() > from ? samples.size() - from : 1;
    const double rms = std::sqrt (power / static_cast<double> (count));
    const double gain = rms > 0.0 ? rmsOf (dbfs) / rms : 0.0;
    for (auto& s : samples)
        s = static_cast<float> (s * gain);
}

/** A vibrato as its readings show it: cents(t) = a sin(wt) + b cos(wt) + m fitted by least
    squares, as swing sin(w (t - lag)) + centre against the truth's depth sin(wt). */
struct VibratoFit
{
    double swing = 0.0, lagMs = 0.0, centre = 0.0; // cents, ms, cents
    int readings = 0;
};

/** The fit of readings given as (seconds from the vibrato's start, cents from its centre), at
    `rateHz`; readings 0 where fewer than three are given. */
inline VibratoFit fitVibrato (const std::vector<std::pair<double, double>>& secondsAndCents, double rateHz)
{
    // The normal equations in [sin, cos, 1], solved by Gauss-Jordan: well conditioned over
    // whole periods.
    double m[3][4] = {};
    VibratoFit fit;
    const double w = kTwoPi * rateHz;
    for (const auto& [seconds, cents] : secondsAndCents)
    {
        const double x[3] = { std::sin (w * seconds), std::cos (w * seconds), 1.0 };
        for (int i = 0; i < 3; ++i)
        {
            for (int j = 0; j < 3; ++j)
                m[i][j] += x[i] * x[j];
            m[i][3] += x[i] * cents;
        }
        ++fit.readings;
    }
    if (fit.readings < 3)
        return {};
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row)
        {
            if (row == col)
                continue;
            const double f = m[row][col] / m[col][col];
            for (int k = 0; k < 4; ++k)
                m[row][k] -= f * m[col][k];
        }
    const double a = m[0][3] / m[0][0], b = m[1][3] / m[1][1];
    fit.centre = m[2][3] / m[2][2];
    fit.swing = std::hypot (a, b);
    fit.lagMs = -std::atan2 (b, a) / w * 1000.0;
    return fit;
}

/** The pitch of a vibrato at time `t` seconds from its start: `hz` swung `depthCents` either way
    at `rateHz`, starting upward. */
inline double vibratoHz (double hz, double depthCents, double rateHz, double t)
{
    return hz * std::pow (2.0, depthCents * std::sin (kTwoPi * rateHz * t) / 1200.0);
}

/** A harmonic tone (kHarmonics at 1/k) whose pitch swings as vibratoHz() says, at `level` peak. */
inline std::vector<float> vibrato (double hz, double depthCents, double rateHz, double rate, int count,
                                   double level = 0.5)
{
    std::vector<float> samples (static_cast<size_t> (count));
    double phase = 0.0; // of the fundamental, in cycles
    double peak = 0.0;
    for (int k = 1; k <= kHarmonics; ++k)
        peak += 1.0 / k;
    for (int n = 0; n < count; ++n)
    {
        const double f = vibratoHz (hz, depthCents, rateHz, n / rate);
        double sum = 0.0;
        for (int k = 1; k <= kHarmonics && k * f < fine::kBandEdge * rate; ++k)
            sum += std::sin (kTwoPi * k * phase + 0.7 * k) / k;
        samples[static_cast<size_t> (n)] = static_cast<float> (level * sum / peak);
        phase += f / rate;
    }
    return samples;
}

/** Harmonic tones at each of `hz` summed, each `gainsDb` relative (0 dB: 0.5 / notes peak). */
inline std::vector<float> chord (const std::vector<double>& hz, const std::vector<double>& gainsDb, double rate,
                                 int count)
{
    std::vector<float> sum (static_cast<size_t> (count), 0.0f);
    for (size_t i = 0; i < hz.size(); ++i)
    {
        const double gain = std::pow (10.0, gainsDb[i] / 20.0) / static_cast<double> (hz.size());
        const auto note = fine::tone (fine::Kind::harmonic, hz[i], rate, count, 0, 0.5 * gain);
        for (size_t n = 0; n < sum.size(); ++n)
            sum[n] += note[n];
    }
    return sum;
}

/** A stiff string: partial k at k f0 sqrt(1 + B k^2), where f0 puts the first partial at
    `firstPartial`; partials at 1/k (the first `firstDb` relative to that), each decaying with
    time constant `decaySeconds / k` (0: held). Up to `partials` of them below the band edge. */
inline std::vector<float> stiffString (double firstPartial, double inharmonicity, double rate, int count,
                                       double firstDb = 0.0, double decaySeconds = 0.0, int partials = 20)
{
    const double f0 = firstPartial / std::sqrt (1.0 + inharmonicity);
    std::vector<double> frequency, amplitude;
    for (int k = 1; k <= partials; ++k)
    {
        const double f = k * f0 * std::sqrt (1.0 + inharmonicity * k * k);
        if (f >= fine::kBandEdge * rate)
            break;
        frequency.push_back (f);
        amplitude.push_back ((k == 1 ? std::pow (10.0, firstDb / 20.0) : 1.0) / k);
    }
    double peak = 0.0;
    for (const double a : amplitude)
        peak += a;
    std::vector<float> samples (static_cast<size_t> (count));
    for (int n = 0; n < count; ++n)
    {
        const double t = n / rate;
        double sum = 0.0;
        for (size_t k = 0; k < frequency.size(); ++k)
        {
            const double decay = decaySeconds > 0.0 ? std::exp (-t * static_cast<double> (k + 1) / decaySeconds) : 1.0;
            sum += amplitude[k] * decay * std::sin (kTwoPi * frequency[k] * t + 0.7 * static_cast<double> (k));
        }
        samples[static_cast<size_t> (n)] = static_cast<float> (0.5 * sum / peak);
    }
    return samples;
}

/** White noise at `dbfs` RMS. */
inline std::vector<float> whiteNoise (double dbfs, int count, std::uint64_t seed = 0x5eed)
{
    return noise (std::sqrt (3.0) * rmsOf (dbfs), count, seed); // uniform noise of amplitude A: RMS A / sqrt 3
}

/** Pink noise at `dbfs` RMS: white noise through Paul Kellet's economy filter (within 0.5 dB of
    -3 dB an octave above 20 Hz at 44.1 kHz and up). */
inline std::vector<float> pinkNoise (double dbfs, int count, std::uint64_t seed = 0x5eed)
{
    const auto white = noise (1.0, count, seed);
    std::vector<float> pink (white.size());
    double b0 = 0.0, b1 = 0.0, b2 = 0.0;
    for (size_t n = 0; n < white.size(); ++n)
    {
        const double w = white[n];
        b0 = 0.99765 * b0 + w * 0.0990460;
        b1 = 0.96300 * b1 + w * 0.2965164;
        b2 = 0.57000 * b2 + w * 1.0526913;
        pink[n] = static_cast<float> (b0 + b1 + b2 + w * 0.1848);
    }
    scaleToRms (pink, dbfs);
    return pink;
}

/** Mains hum: `mainsHz` (50 or 60) with its odd harmonics to the 9th and some of the even,
    as a transformer's field picks them up, at `dbfs` RMS. */
inline std::vector<float> hum (double mainsHz, double dbfs, double rate, int count)
{
    const double amplitudes[] = { 1.0, 0.3, 0.5, 0.1, 0.25, 0.05, 0.12, 0.03, 0.06 }; // harmonics 1..9
    std::vector<float> samples (static_cast<size_t> (count));
    for (int n = 0; n < count; ++n)
    {
        double sum = 0.0;
        for (int k = 1; k <= 9; ++k)
            sum += amplitudes[k - 1] * std::sin (kTwoPi * k * mainsHz * n / rate + 0.3 * k);
        samples[static_cast<size_t> (n)] = static_cast<float> (sum);
    }
    scaleToRms (samples, dbfs);
    return samples;
}

/** `a` plus `b`, sample by sample (the shorter padded with silence). */
inline std::vector<float> mix (std::vector<float> a, const std::vector<float>& b)
{
    if (a.size() < b.size())
        a.resize (b.size(), 0.0f);
    for (size_t n = 0; n < b.size(); ++n)
        a[n] += b[n];
    return a;
}

} // namespace vey::test::playing
