// The period search on windows of tones: the period (not a multiple), placed within a small part
// of a sample; the gates; the onset's wait; and the latest samples' own period.
#include "dsp/PeriodSearch.h"
#include "tests/FineSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
namespace fine = vey::test::fine;
namespace sig = vey::test;
using Kind = fine::Kind;
using vey::PeriodSearch;

constexpr double kRate = 44100.0;

/** A search prepared at kRate, its ring filled with `samples`. */
struct Searched
{
    vey::FineSizes sizes = vey::FineSizes::forRate (kRate);
    vey::SampleRing ring;
    PeriodSearch search;

    explicit Searched (const std::vector<float>& samples)
    {
        search.prepare (sizes);
        ring.prepare (sizes.historyLength);
        for (const float s : samples)
            ring.push (s);
    }
};

TEST (PeriodSearch, AWindowOfAToneGivesItsPeriodWithinAHundredthOfASample)
{
    struct Case
    {
        Kind kind;
        double period; // samples
    };
    // Periods between whole lags, where a multiple's sampled peak can top the period's own.
    const Case cases[] = {
        { Kind::pure, 100.0 },
        { Kind::pure, 100.3 },
        { Kind::harmonic, 100.5 },
        { Kind::harmonic, 401.25 },
        { Kind::bass, 1500.7 },
        { Kind::weakFundamental, 250.5 },
        { Kind::missingFundamental, 180.4 },
        { Kind::harmonic, 20.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (fine::name (c.kind)) + ", period " + std::to_string (c.period));
        Searched s (fine::tone (c.kind, kRate / c.period, kRate, 8192));
        const auto candidate = s.search.search (s.ring, s.sizes.periodWindow);
        ASSERT_TRUE (candidate.found);
        EXPECT_FALSE (candidate.open);
        EXPECT_NEAR (candidate.period, c.period, 0.01);
        EXPECT_GT (candidate.clarity, 0.9);
    }
}

TEST (PeriodSearch, TheGatesAndTheOnsetHoldBackACandidate)
{
    struct Case
    {
        const char* what;
        std::vector<float> samples;
        int window;
        bool found, open;
        double clarityAbove, clarityBelow;
    };
    const int full = 4096;
    const Case cases[] = {
        { "silence", sig::constant (0.0f, 8192), full, false, false, -0.1, 0.01 },
        { "a sine at -93 dBFS RMS", sig::sine (441.0, 3.17e-5, kRate, 8192), full, false, false, -0.1, 0.01 },
        { "white noise", sig::noise (0.3, 8192), full, false, false, -0.1, vey::PeriodSearch::kClarityGate },
        // 20 Hz: still rising at the longest lag, a bound only.
        { "20 Hz", sig::sine (20.0, 0.5, kRate, 8192), full, true, true, 0.6, 1.1 },
        // The sound 1024 samples long: a 441 Hz candidate (100 samples) waits for four periods
        // only, a 110.25 Hz one (400 samples) until the window is full.
        { "441 Hz, a hop long", sig::sine (441.0, 0.5, kRate, 1024), 1024, true, false, 0.9, 1.1 },
        { "110.25 Hz, a hop long", sig::sine (110.25, 0.5, kRate, 1024), 1024, false, false, 0.9, 1.1 },
        { "110.25 Hz, two hops long", sig::sine (110.25, 0.5, kRate, 2048), 2048, true, false, 0.9, 1.1 },
        { "shorter than a hop", sig::sine (441.0, 0.5, kRate, 1023), 1023, false, false, -0.1, 0.01 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        Searched s (c.samples);
        const auto candidate = s.search.search (s.ring, c.window);
        EXPECT_EQ (candidate.found, c.found);
        if (c.found)
        {
            EXPECT_EQ (candidate.open, c.open);
        }
        EXPECT_GT (candidate.clarity, c.clarityAbove);
        EXPECT_LT (candidate.clarity, c.clarityBelow);
    }
}

TEST (PeriodSearch, TwoNotesInTheWindowGiveTheLatestNotesPeriodNotTheirCommonOne)
{
    // A fifth up (periods 3:2, common period 2 of the lower's): the window holds both notes,
    // the latest samples only the new one.
    auto samples = fine::tone (Kind::harmonic, kRate / 300.0, kRate, 8192);
    const auto second = fine::tone (Kind::harmonic, kRate / 200.0, kRate, 2500);
    samples.insert (samples.end(), second.begin(), second.end());
    Searched s (samples);
    const auto candidate = s.search.search (s.ring, s.sizes.periodWindow);
    ASSERT_TRUE (candidate.found);
    EXPECT_NEAR (candidate.period, 200.0, 0.5);
}

TEST (PeriodSearch, TheLatestSamplesOwnPeriodIsFoundAFewPercentFromTheLagAsked)
{
    struct Case
    {
        double period, asked, bound; // samples
    };
    const Case cases[] = {
        { 200.0, 200.0, 0.3 }, { 200.0, 206.0, 0.5 }, { 200.0, 194.5, 0.5 },
        { 400.0, 410.0, 1.0 }, { 300.7, 295.0, 0.6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.period) + " asked at " + std::to_string (c.asked));
        Searched s (sig::sine (kRate / c.period, 0.5, kRate, 8192));
        s.search.search (s.ring, s.sizes.periodWindow);
        EXPECT_NEAR (s.search.ownPeriodNear (s.sizes.periodWindow, c.asked), c.period, c.bound);
        EXPECT_GT (s.search.periodicityOfLatest (s.sizes.periodWindow, c.period), 0.99);
    }
    // Short lags: a sample's step is the probe, the lag itself is the answer.
    Searched s (sig::sine (kRate / 20.4, 0.5, kRate, 8192));
    s.search.search (s.ring, s.sizes.periodWindow);
    EXPECT_EQ (s.search.ownPeriodNear (s.sizes.periodWindow, 20.0), 20.0);
}

TEST (PeriodSearch, TheHeldNotesLatestSamplesRepeatAtItsPeriodOnly)
{
    // takeLatest() puts only the latest samples in the window: a note that changed shows there.
    auto samples = fine::tone (Kind::harmonic, kRate / 300.0, kRate, 8192);
    const auto second = fine::tone (Kind::harmonic, kRate / 250.0, kRate, 1500);
    samples.insert (samples.end(), second.begin(), second.end());
    Searched s (samples);
    s.search.takeLatest (s.ring, 300.0);
    EXPECT_FALSE (PeriodSearch::repeatsAt (s.search.periodicityOfLatest (s.sizes.periodWindow, 300.0), 300.0));
    s.search.takeLatest (s.ring, 250.0);
    EXPECT_TRUE (PeriodSearch::repeatsAt (s.search.periodicityOfLatest (s.sizes.periodWindow, 250.0), 250.0));
}

TEST (PeriodSearch, RepeatingAsWellAsAHeldNoteAsksLessOfShortLags)
{
    struct Case
    {
        double periodicity, lag;
        bool repeats;
    };
    const Case cases[] = { { 0.65, 20.0, true },
                           { 0.59, 20.0, false },
                           { 0.65, 100.0, false },
                           { 0.9, 100.0, true },
                           { 0.89, 31.0 + 1.0, false } };
    for (const auto& c : cases)
        EXPECT_EQ (PeriodSearch::repeatsAt (c.periodicity, c.lag), c.repeats) << c.periodicity << " at " << c.lag;
}

TEST (PeriodSearch, AShorterPeriodIsConfirmedWhereTheNsdfShowsIt)
{
    // Harmonics 2, 4 and 6 of 110.25 Hz: the NSDF peaks at 200 samples, and at 400 too.
    std::vector<float> samples (8192);
    for (size_t n = 0; n < samples.size(); ++n)
        for (const int k : { 2, 4, 6 })
            samples[n] +=
                static_cast<float> (0.2 / k * std::sin (sig::kTwoPi * k * 110.25 * static_cast<double> (n) / kRate));
    Searched s (samples);
    s.search.search (s.ring, s.sizes.periodWindow);
    EXPECT_TRUE (s.search.confirmsShorterPeriod (200.0, true));
    EXPECT_TRUE (s.search.confirmsShorterPeriod (200.0, false));
    EXPECT_FALSE (s.search.confirmsShorterPeriod (400.0 / 3.0, true));
    EXPECT_FALSE (s.search.confirmsShorterPeriod (100.0, false));
}

} // namespace
