// The fine frequency from partials, with no audio: tables of partials in, the fundamental out;
// a harmonic's peak in a spectrum; a partial's frequency from its phase advance.
#include "dsp/HarmonicFrequency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

namespace
{
using vey::Partial;
using vey::Partials;

Partials partialsOf (double coarse, int sought, std::initializer_list<Partial> found)
{
    Partials partials;
    partials.coarse = coarse;
    partials.sought = sought;
    for (const auto& p : found)
        partials.add (p);
    return partials;
}

struct EstimateCase
{
    const char* what;
    Partials partials;
    vey::ShorterPeriods shorter; // whether the NSDF shows the period / 2, / 3
    double frequency;            // 0: refused
    int divisor;
};

TEST (HarmonicFrequency, PartialsGiveTheFundamentalOrARefusal)
{
    const EstimateCase cases[] = {
        { "exact harmonics, any weights",
          partialsOf (220.0, 5, { { 1, 220.0, 1.0 }, { 2, 440.0, 0.3 }, { 3, 660.0, 2.0 } }),
          { false, false },
          220.0,
          1 },
        // 100 and 101 per number, weighted 1^2 * 1 and 2^2 * 1: (100 + 4 * 101) / 5.
        { "weighted by k^2 |X|^2",
          partialsOf (100.0, 4, { { 1, 100.0, 1.0 }, { 2, 202.0, 1.0 } }),
          { false, false },
          100.8,
          1 },
        { "a partial 40 dB below the strongest left out",
          partialsOf (100.0, 4, { { 1, 100.0, 1.0 }, { 2, 250.0, 0.9e-4 } }),
          { false, false },
          100.0,
          1 },
        { "a period twice too long, its odd harmonics silent",
          partialsOf (220.0, 10, { { 2, 440.0, 1.0 }, { 4, 880.0, 0.25 }, { 6, 1320.0, 0.1 } }),
          { true, false },
          440.0,
          2 },
        { "the same without the NSDF's shorter period",
          partialsOf (220.0, 10, { { 2, 440.0, 1.0 }, { 4, 880.0, 0.25 }, { 6, 1320.0, 0.1 } }),
          { false, false },
          220.0,
          1 },
        { "odd harmonics 20 dB down are not silent",
          partialsOf (220.0, 10, { { 1, 220.0, 0.02 }, { 2, 440.0, 1.0 }, { 4, 880.0, 0.1 } }),
          { true, false },
          220.0,
          1 },
        { "too few harmonics sought to tell", partialsOf (220.0, 3, { { 2, 440.0, 1.0 } }), { true, false }, 220.0, 1 },
        { "a period three times too long",
          partialsOf (110.0, 12, { { 3, 330.0, 1.0 }, { 6, 660.0, 0.5 }, { 9, 990.0, 0.2 } }),
          { true, true },
          330.0,
          3 },
        { "none of the first three harmonics sounding",
          partialsOf (110.0, 10, { { 4, 440.0, 1.0 }, { 5, 550.0, 1.0 }, { 7, 770.0, 1.0 } }),
          { false, false },
          0.0,
          1 },
        { "the first three all 40 dB below the strongest",
          partialsOf (110.0, 10, { { 1, 110.0, 0.9e-4 }, { 3, 330.0, 0.5e-4 }, { 5, 550.0, 1.0 } }),
          { false, false },
          0.0,
          1 },
        { "one low harmonic just above the floor",
          partialsOf (110.0, 10, { { 2, 220.0, 1.1e-4 }, { 4, 440.0, 1.0 }, { 5, 550.0, 1.0 }, { 7, 770.0, 1.0 } }),
          { false, false },
          110.0,
          1 },
        { "none found: the period's own frequency", partialsOf (110.0, 10, {}), { false, false }, 110.0, 1 },
        { "no harmonic below the partials' limit", partialsOf (4000.0, 0, {}), { false, false }, 0.0, 1 },
    };
    for (const auto& c : cases)
    {
        const auto estimate = vey::estimateFundamental (c.partials, c.shorter);
        EXPECT_NEAR (estimate.frequency, c.frequency, 1.0e-9 * c.frequency) << c.what;
        EXPECT_EQ (estimate.refused(), ! (c.frequency > 0.0)) << c.what;
        if (! estimate.refused())
        {
            EXPECT_EQ (estimate.divisor, c.divisor) << c.what;
        }
    }
}

/** Two harmonic notes at `lower` and `upper` times `common` Hz, their harmonics at 1/k times
    `lowerGain` and `upperGain`, as the partials of their common period (a shared partial once,
    the louder's); `shared` moves those they share by that many Hz. */
Partials twoNotes (double common, int lower, int upper, double lowerGain, double upperGain, double shared = 0.0)
{
    Partials partials;
    partials.coarse = common;
    partials.sought = vey::kMaxHarmonics;
    for (int k = 1; k <= vey::kMaxHarmonics; ++k)
    {
        const double fromLower = k % lower == 0 ? lowerGain * lower / k : 0.0;
        const double fromUpper = k % upper == 0 ? upperGain * upper / k : 0.0;
        if (fromLower > 0.0 || fromUpper > 0.0)
        {
            const double amplitude = std::max (fromLower, fromUpper);
            partials.add (
                { k, k * common + (fromLower > 0.0 && fromUpper > 0.0 ? shared : 0.0), amplitude * amplitude });
        }
    }
    return partials;
}

TEST (HarmonicFrequency, TwoNotesAtOnceGiveTheLouderFromItsOwnHarmonics)
{
    struct Case
    {
        const char* what;
        Partials partials;
        vey::ShorterPeriods shorter;
        double frequency; // 0: refused
        int divisor, otherNote;
    };
    const Case cases[] = {
        { "a fifth, equal", twoNotes (55.0, 2, 3, 1.0, 1.0), { false, false }, 110.0, 2, 3 },
        { "a fifth, the upper 6 dB louder", twoNotes (55.0, 2, 3, 0.5, 1.0), { false, false }, 165.0, 3, 2 },
        { "a fifth, the upper 2 dB louder: the lower", twoNotes (55.0, 2, 3, 0.8, 1.0), { false, false }, 110.0, 2, 3 },
        { "a fourth", twoNotes (27.5, 3, 4, 1.0, 1.0), { false, false }, 82.5, 3, 4 },
        { "a major third, the upper louder", twoNotes (32.7, 4, 5, 0.5, 1.0), { false, false }, 163.5, 5, 4 },
        { "a minor third", twoNotes (20.0, 5, 6, 1.0, 1.0), { false, false }, 100.0, 5, 6 },
        { "the harmonics they share left out", twoNotes (55.0, 2, 3, 1.0, 1.0, 3.0), { false, false }, 110.0, 2, 3 },
        { "one note with every harmonic: no pair", twoNotes (110.0, 1, 2, 1.0, 1.0), { false, false }, 110.0, 1, 0 },
        { "one note, its fundamental 30 dB down, its fifth and seventh harmonics silent: one note",
          partialsOf (110.0, 10,
                      { { 1, 110.0, 1.0e-3 },
                        { 2, 220.0, 1.0 },
                        { 3, 330.0, 0.4 },
                        { 4, 440.0, 0.25 },
                        { 6, 660.0, 0.1 },
                        { 8, 880.0, 0.06 },
                        { 9, 990.0, 0.05 } }),
          { false, false },
          110.0,
          1,
          0 },
        { "three notes: their common period undone to a silent fundamental, its harmonics apart",
          []
          {
              auto p = twoNotes (27.5, 4, 6, 1.0, 1.0);
              p.add ({ 10, 10 * 27.5 * 1.03, 0.04 }); // a third note's partial, taken as the tenth
              return p;
          }(),
          { true, false },
          0.0,
          2,
          0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto estimate = vey::estimateFundamental (c.partials, c.shorter);
        EXPECT_NEAR (estimate.frequency, c.frequency, 1.0e-9 * c.frequency);
        EXPECT_EQ (estimate.divisor, c.divisor);
        EXPECT_EQ (estimate.otherNote, c.otherNote);
    }
}

TEST (HarmonicFrequency, TheHarmonicsScatterAboutTheirMeanIsItsVariance)
{
    // Per number x_k, weights w_k = k^2 |X_k|^2: sum w (x - mean)^2 / sum w over the effective
    // number of harmonics, (sum w)^2 / sum w^2, less one.
    struct Case
    {
        const char* what;
        Partials partials;
        double variance; // Hz^2
    };
    const Case cases[] = {
        { "one harmonic: none to tell", partialsOf (220.0, 5, { { 1, 221.0, 1.0 } }), 0.0 },
        { "exact harmonics", partialsOf (220.0, 5, { { 1, 220.0, 1.0 }, { 2, 440.0, 0.3 }, { 3, 660.0, 2.0 } }), 0.0 },
        { "two of equal weight a hertz either side", partialsOf (100.0, 4, { { 1, 99.0, 4.0 }, { 2, 202.0, 1.0 } }),
          1.0 },
        { "three of equal weight", partialsOf (100.0, 4, { { 1, 99.0, 9.0 }, { 2, 200.0, 2.25 }, { 3, 303.0, 1.0 } }),
          1.0 / 3.0 },
        { "weights 1 and 4", partialsOf (100.0, 4, { { 1, 100.0, 1.0 }, { 2, 202.0, 1.0 } }), 0.16 / (8.0 / 17.0) },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (vey::estimateFundamental (c.partials, { false, false }).variance, c.variance, 1.0e-9) << c.what;
}

/** Partials 1 .. count of a stiff string whose first partial is `first`: f_k = k f0 sqrt(1 + B k^2),
    at 1/k; `jitter` (relative) added to every other one. */
Partials stiffPartials (double first, double stretch, int count, double jitter = 0.0)
{
    Partials partials;
    const double f0 = first / std::sqrt (1.0 + stretch);
    partials.coarse = first;
    partials.sought = count;
    for (int k = 1; k <= count; ++k)
        partials.add (
            { k, k * f0 * std::sqrt (1.0 + stretch * k * k) * (1.0 + (k % 2 == 0 ? jitter : -jitter)), 1.0 / (k * k) });
    return partials;
}

TEST (HarmonicFrequency, StretchedHarmonicsGiveTheirFirstPartial)
{
    // The first partial where the harmonics stretch along a stiff string's curve; the weighted
    // mean where they do not, or too little, or scatter rather than stretch, or too few tell.
    struct Case
    {
        const char* what;
        Partials partials;
        bool stretched;
    };
    const Case cases[] = {
        { "a piano's C4", stiffPartials (261.63, 0.0004, 12), true },
        { "a stiff low string", stiffPartials (27.5, 0.003, 20), true },
        { "a stiff string, noisy", stiffPartials (261.63, 0.001, 12, 1.0e-5), true },
        { "a stretch of a tenth of a millionth", stiffPartials (261.63, 1.0e-7, 12), false },
        { "harmonic", stiffPartials (261.63, 0.0, 12), false },
        { "shrinking", stiffPartials (261.63, -0.0004, 12), false },
        { "three partials", stiffPartials (261.63, 0.001, 3), false },
        { "scatter about the mean, no stretch", stiffPartials (261.63, 0.0, 12, 1.0e-3), false },
        { "a little stretch under much scatter", stiffPartials (261.63, 1.0e-5, 12, 1.0e-3), false },
        { "a stretch, told, that leaves a seventh of the scatter", stiffPartials (261.63, 1.0e-4, 12, 9.0e-4), false },
        { "a stretch that misses the first partial heard by 20 cents",
          []
          {
              auto p = stiffPartials (261.63, 0.001, 12);
              p.found[0] = { 1, 261.63 * std::pow (2.0, 20.0 / 1200.0), 1.0e-3 };
              return p;
          }(),
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto estimate = vey::estimateFundamental (c.partials, { false, false });
        double weighted = 0.0, weights = 0.0; // the harmonics' mean, weighted k^2 |X|^2
        for (int i = 0; i < c.partials.count; ++i)
        {
            const auto& p = c.partials.found[static_cast<size_t> (i)];
            weighted += p.number * p.number * p.power * p.frequency / p.number;
            weights += p.number * p.number * p.power;
        }
        const double expected = c.stretched ? c.partials.found[0].frequency : weighted / weights;
        EXPECT_NEAR (estimate.frequency, expected, (c.stretched ? 3.0e-5 : 1.0e-9) * expected);
        EXPECT_NEAR (estimate.stretch, weighted / weights / estimate.frequency, 1.0e-12);
        EXPECT_EQ (estimate.stretch > 1.0, c.stretched);
    }

    // Where the next partial is looked for: along the stretch once it is told, else at the
    // period's multiples.
    vey::StretchedSeries series;
    const double f0 = 440.0 / std::sqrt (1.0 + 0.002);
    for (int k = 1; k <= 5; ++k)
        series.add (k, k * f0 * std::sqrt (1.0 + 0.002 * k * k), 1.0);
    EXPECT_NEAR (series.expected (10, 440.0, vey::kLargestStretch), 10 * f0 * std::sqrt (1.2), 1.0e-6);
    const auto held = series.fit (0.001);
    EXPECT_DOUBLE_EQ (held.b, 0.001 * held.a) << "held at the largest stretch";
    vey::StretchedSeries harmonic;
    for (int k = 1; k <= 5; ++k)
        harmonic.add (k, k * 440.0, 1.0);
    EXPECT_DOUBLE_EQ (harmonic.expected (10, 441.0, vey::kLargestStretch), 4410.0);
}

TEST (HarmonicFrequency, AStretchsSignificanceIsItsSlopeOverItsStandardError)
{
    // (f_n / n)^2 = 10000 + 10 n^2 plus residuals 5, -8, 3, 0, which neither the mean nor the
    // slope sees: the fit is exact, and its slope's standard error sqrt (98 / 2 / 129) (the
    // residuals' squares over two degrees of freedom, over the spread of n^2 about its mean).
    vey::StretchedSeries series;
    const double residuals[] = { 5.0, -8.0, 3.0, 0.0 };
    for (int n = 1; n <= 4; ++n)
        series.add (n, n * std::sqrt (10000.0 + 10.0 * n * n + residuals[n - 1]), 1.0);
    const auto fit = series.fit (vey::kLargestStretch);
    EXPECT_NEAR (fit.a, 10000.0, 1.0e-9);
    EXPECT_NEAR (fit.b, 10.0, 1.0e-9);
    EXPECT_NEAR (series.stretchSignificance (fit), 10.0 / std::sqrt (98.0 / 2.0 / 129.0), 1.0e-9);

    // Strings only stretch: a shrinking series is its mean, with no stretch.
    vey::StretchedSeries shrinking;
    for (int n = 1; n <= 4; ++n)
        shrinking.add (n, n * std::sqrt (10000.0 - 10.0 * n * n), 1.0);
    EXPECT_EQ (shrinking.fit (vey::kLargestStretch).b, 0.0);
    EXPECT_NEAR (shrinking.fit (vey::kLargestStretch).a, 10000.0 - 10.0 * 7.5, 1.0e-9);
}

//==============================================================================
TEST (HarmonicFrequency, AHarmonicsPeakIsTakenOnlyWhereItIsAPeakWithinItsSearch)
{
    // Harmonics 8 bins apart: harmonic 2 is looked for at bins 14 .. 18 (a quarter of the
    // spacing either side of 16); a peak at either edge is another partial's skirt.
    struct Case
    {
        const char* what;
        std::vector<std::pair<int, float>> bins; // magnitudes; the rest 0
        int bin;                                 // 0: none
    };
    const Case cases[] = {
        { "at the centre", { { 15, 0.5f }, { 16, 1.0f }, { 17, 0.5f } }, 16 },
        { "off the centre", { { 16, 0.5f }, { 17, 1.0f }, { 18, 0.2f } }, 17 },
        { "rising to the upper edge: a neighbour's skirt",
          { { 16, 0.1f }, { 17, 0.3f }, { 18, 0.6f }, { 19, 1.0f } },
          0 },
        { "falling from the lower edge", { { 13, 1.0f }, { 14, 0.6f }, { 15, 0.3f }, { 16, 0.1f } }, 0 },
        { "a peak beyond the search", { { 20, 1.0f } }, 0 },
        { "nothing", {}, 0 },
    };
    for (const auto& c : cases)
    {
        float spectrum[33][2] = {};
        for (const auto& [bin, magnitude] : c.bins)
            spectrum[bin][1] = magnitude; // the phase does not matter
        const auto peak = vey::findHarmonicPeak (spectrum, 31, 8.0, 16.0);
        EXPECT_EQ (peak.bin, c.bin) << c.what;
        EXPECT_EQ (peak.found(), c.bin > 0) << c.what;
        if (peak.found())
        {
            EXPECT_DOUBLE_EQ (peak.power, 1.0) << c.what;
        }
    }

    // The top of the spectrum is an edge too: harmonic 4 of 8 bins at 32, searched up to 31.
    float spectrum[33][2] = {};
    spectrum[30][0] = 0.5f;
    spectrum[31][0] = 1.0f;
    EXPECT_FALSE (vey::findHarmonicPeak (spectrum, 31, 8.0, 32.0).found());
}

TEST (HarmonicFrequency, APartialsPhaseAdvanceOverAQuarterFrameGivesItsFrequency)
{
    // Two frames a quarter frame apart: a partial at bin b + offset advances by a quarter turn
    // per bin, whatever the quarter turns the bin's own frequency takes.
    constexpr int kSize = 1024;
    constexpr int kDelay = kSize / 4;
    constexpr double kBinWidth = 48000.0 / kSize;
    for (const int bin : { 10, 11, 12, 13, 201 })
        for (const double offset : { -0.45, -0.2, 0.0, 0.3, 0.49 })
            for (const double phase : { 0.0, 2.5 })
            {
                const double advance = 2.0 * M_PI * (bin + offset) * kDelay / kSize;
                const float earlier[2] = { static_cast<float> (std::cos (phase)),
                                           static_cast<float> (std::sin (phase)) };
                const float newer[2] = { static_cast<float> (0.3 * std::cos (phase + advance)),
                                         static_cast<float> (0.3 * std::sin (phase + advance)) };
                EXPECT_NEAR (vey::partialFrequency (newer, earlier, bin, kSize, kDelay, kBinWidth),
                             (bin + offset) * kBinWidth, 1.0e-4)
                    << "bin " << bin << " + " << offset;
            }
}

} // namespace
