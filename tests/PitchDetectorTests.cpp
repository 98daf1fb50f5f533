/*
 * Pins down, to the exact float, what the detector publishes for windows of known samples, and at
 * which push it does so. Samples go in one at a time; the push that fills a window runs the
 * analysis, and the value then stands until a later analysis replaces it. A reading is the sample
 * rate divided by a whole number of samples, the lag, so expected values are fractions such as
 * 48000/109, and 0 means no pitch. The rate given to prepare sets the lags searched, and prepare
 * restarts the window, so it comes before the samples.
 */
#include "dsp/PitchDetector.h"
#include "tests/TestSignals.h"
#include "tests/support/Bits.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>

namespace
{
using vey::PitchDetector;
namespace sig = vey::test;
// The timing tests write 2048 out instead of using this, so a change of window size fails there.
constexpr int kWindow = PitchDetector::kWindowSize;

void push (PitchDetector& detector, const std::vector<float>& samples)
{
    for (const float s : samples)
        detector.pushSample (s);
}

/** What a freshly prepared detector publishes for one window. */
float publishedFor (const std::vector<float>& window, double rate)
{
    // A new detector for each call, so no earlier value or half-filled window can reach the
    // result. The window must be exactly kWindow long: a shorter one would leave the starting 0 in
    // place.
    PitchDetector detector;
    detector.prepare (rate);
    push (detector, window);
    return detector.getFrequency();
}

using vey::test::sameBits;

std::vector<float> withSample (std::vector<float> window, int index, float value)
{
    window[static_cast<size_t> (index)] = value;
    return window;
}

/** Impulses of height 1 at 0, 100 and 400: lags 100, 300 and 400 each see one pair, an exact tie. */
std::vector<float> tiedImpulses()
{
    auto window = sig::constant (0.0f, kWindow);
    for (const int at : { 0, 100, 400 })
        window[static_cast<size_t> (at)] = 1.0f;
    // The pairs are 100 - 0, 400 - 100 and 400 - 0, all within the lags 32 to 960 searched at 48
    // kHz. The smallest must win, so the table expects 48000 / 100 = 480 Hz.
    return window;
}

/** Silence but for the given samples. */
std::vector<float> samplesAt (std::initializer_list<std::pair<int, float>> samples)
{
    auto window = sig::constant (0.0f, kWindow);
    for (const auto& [at, value] : samples)
        window[static_cast<size_t> (at)] = value;
    return window;
}

/** One pair at lag 32, a over b about 3 (ratio about 0.3), and two tiny samples that pair with
    nothing in range, tuned (by search) so that the double ratio at lag 32 is exactly 0.3, or the
    next double above it. Energy's starting value, its precision and the division's all move it. */
std::vector<float> ratioOfExactly03()
{
    // With a = 3b the product is 3b² and the energy 9b² + b² = 10b², hence 0.3. The last two
    // samples add only energy: they lie 1 apart, below the shortest lag of 32, and at least 2014
    // from the others, beyond the longest, 960. The table expects 0 here, so a ratio must exceed
    // 0.3 to count as a pitch.
    return samplesAt (
        { { 0, 0x1.47ae14p-7f }, { 32, 0x1.b4e96p-9f }, { 2046, 0x1.a7b5dp-19f }, { 2047, 0x1.e50e84p-27f } });
}

std::vector<float> ratioJustAbove03()
{
    // The sample at 32 is one float step lower than above, which lowers the ratio; the smaller
    // tail samples take energy away, which raises it. Changing one value alone loses the balance.
    return samplesAt (
        { { 0, 0x1.47ae14p-7f }, { 32, 0x1.b4e95ep-9f }, { 2046, 0x1.0429bap-19f }, { 2047, 0x1.2a2782p-27f } });
}

struct WindowCase
{
    std::string name;
    double rate;
    // A function, so the samples are made when the row's test runs, not when the table is built.
    std::function<std::vector<float>()> window;
    float expected;
};

class PublishedValue : public testing::TestWithParam<WindowCase>
{
};

TEST_P (PublishedValue, IsExactlyTheExpectedFloat)
{
    const auto& c = GetParam();
    const float published = publishedFor (c.window(), c.rate);
    EXPECT_TRUE (sameBits (published, c.expected)) << "published " << published << ", expected " << c.expected;
}

const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Longer lags overlap fewer samples, which explains several rows. A constant reads the shortest
// lag, 48000 / 32 = 1500 Hz. A 110 Hz sine does too: at lag 32 it is still about 0.90 in phase
// over 2016 of 2048 samples, about 0.88, while near its period, lag 436, only 1612 overlap, about
// 0.79. At 2000 Hz the period of 24 samples is below the shortest lag, so two periods, 48, give
// 1000 Hz.
INSTANTIATE_TEST_SUITE_P (
    Detector, PublishedValue,
    testing::Values (
        WindowCase { "Sine440ReadsLag109", 48000, [] { return sig::sine (440, 0.5, 48000, kWindow); },
                     48000.0f / 109.0f },
        WindowCase { "Sine1000ReadsExactly1000", 48000, [] { return sig::sine (1000, 0.5, 48000, kWindow); }, 1000.0f },
        WindowCase { "Sine1000At44k1ReadsLag44", 44100, [] { return sig::sine (1000, 0.5, 44100, kWindow); },
                     static_cast<float> (44100.0 / 44.0) },
        WindowCase { "TenHarmonicAStringReadsLag436", 48000, [] { return sig::harmonicTone (110, 48000, kWindow); },
                     static_cast<float> (48000.0 / 436.0) },
        WindowCase { "PureSine110ReadsTheTopOfTheRange", 48000, [] { return sig::sine (110, 0.5, 48000, kWindow); },
                     1500.0f },
        WindowCase { "Sine150ReadsLag319", 48000, [] { return sig::sine (150, 0.5, 48000, kWindow); },
                     static_cast<float> (48000.0 / 319.0) },
        WindowCase { "Sine2000AboveTheRangeReadsTwoPeriods", 48000,
                     [] { return sig::sine (2000, 0.5, 48000, kWindow); }, 1000.0f },
        WindowCase { "ConstantReadsTheShortestLag", 48000, [] { return sig::constant (0.5f, kWindow); }, 1500.0f },
        WindowCase { "SilenceIsGated", 48000, [] { return sig::constant (0.0f, kWindow); }, 0.0f },
        WindowCase { "SineJustBelowTheGateIsSilent", 48000, [] { return sig::sine (440, 0.00013, 48000, kWindow); },
                     0.0f },
        WindowCase { "SineJustAboveTheGateReads", 48000, [] { return sig::sine (440, 0.00015, 48000, kWindow); },
                     48000.0f / 109.0f },
        WindowCase { "AWindowExactlyAtTheGateReads", 48000, sig::exactlyAtTheGate, 1500.0f },
        WindowCase { "ARatioOfExactly03IsNoPitch", 48000, ratioOfExactly03, 0.0f },
        WindowCase { "ARatioJustAbove03IsAPitch", 48000, ratioJustAbove03, 1500.0f },
        WindowCase { "ARateBetweenFloatsIsTurnedIntoHzInDouble", 49500.002,
                     [] { return sig::constant (0.5f, kWindow); }, static_cast<float> (49500.002 / 33.0) },
        WindowCase { "NoiseHasNoPitch", 48000, [] { return sig::noise (0.5, kWindow); }, 0.0f },
        WindowCase { "OneNaNSampleHasNoPitch", 48000,
                     [] { return withSample (sig::sine (440, 0.5, 48000, kWindow), 700, nan); }, 0.0f },
        WindowCase { "OneInfiniteSampleHasNoPitch", 48000,
                     [] { return withSample (sig::sine (440, 0.5, 48000, kWindow), 700, inf); }, 0.0f },
        WindowCase { "AnExactTieGoesToTheSmallerLag", 48000, tiedImpulses, 480.0f },
        WindowCase { "AnEmptyLagRangePublishesNothing", 99, [] { return sig::constant (0.5f, kWindow); }, 0.0f },
        WindowCase { "AZeroRatePublishesNothing", 0, [] { return sig::constant (0.5f, kWindow); }, 0.0f },
        WindowCase { "ARateTooHighForTheWindowPublishesNothing", 3072000, [] { return sig::constant (0.5f, kWindow); },
                     0.0f },
        WindowCase { "ANaNRatePublishesNothing", std::numeric_limits<double>::quiet_NaN(),
                     [] { return sig::constant (0.5f, kWindow); }, 0.0f },
        WindowCase { "AnInfiniteRatePublishesNothing", std::numeric_limits<double>::infinity(),
                     [] { return sig::constant (0.5f, kWindow); }, 0.0f },
        WindowCase { "TheLongestLagAt100HzIsStillSearched", 100, [] { return sig::constant (0.5f, kWindow); }, 50.0f }),
    [] (const testing::TestParamInfo<WindowCase>& caseInfo) { return caseInfo.param.name; });

//==============================================================================
struct LagRange
{
    double rate;
    int minLag;
    int maxLag;
};

TEST (DetectorLagRange, FollowsTheSampleRate)
{
    // The values follow rate / 1500 and rate / 50, cut to whole numbers, with the first held
    // within 2 to 2048 and the second within 0 to 2047. At 44100 that is 29.4 and 882, so 29 and
    // 882; at 99 it is 1.98 and 1.98, so 2 and 1. A longest lag below the shortest means an empty
    // range.
    const LagRange cases[] = {
        { 48000, 32, 960 },
        { 44100, 29, 882 },
        { 88200, 58, 1764 },
        { 96000, 64, 1920 },
        { 176400, 117, 2047 },
        { 192000, 128, 2047 },
        { 102400, 68, 2047 },
        { 2999, 2, 59 },
        { 100, 2, 2 },
        { 99, 2, 1 },
        { 0, 2, 0 },
        { 3072000, 2048, 2047 },
        // What a host may pass that is no rate at all: an empty range, never an undefined cast.
        { std::numeric_limits<double>::quiet_NaN(), 2, 0 },
        { std::numeric_limits<double>::infinity(), 2048, 2047 },
        { -std::numeric_limits<double>::infinity(), 2, 0 },
        { 1e300, 2048, 2047 },
        { -48000, 2, 0 },
    };

    for (const auto& c : cases)
    {
        PitchDetector detector;
        detector.prepare (c.rate);
        EXPECT_EQ (detector.getMinLag(), c.minLag) << c.rate << " Hz";
        EXPECT_EQ (detector.getMaxLag(), c.maxLag) << c.rate << " Hz";
    }

    // Without prepare, the range is the one for 48 kHz.
    const PitchDetector fresh;
    EXPECT_EQ (fresh.getMinLag(), 32);
    EXPECT_EQ (fresh.getMaxLag(), 960);
}

//==============================================================================
// Windows that each publish something different from the one before, so every analysis shows.
std::vector<float> alternatingWindows (int count)
{
    // The tone reads 1000 and silence 0. The tone must come first: a new detector already holds 0,
    // so a silent first window would hide its analysis.
    std::vector<float> stream;
    for (int i = 0; i < count; ++i)
    {
        const auto window = i % 2 == 0 ? sig::sine (1000, 0.5, 48000, kWindow) : sig::constant (0.0f, kWindow);
        stream.insert (stream.end(), window.begin(), window.end());
    }
    return stream;
}

TEST (DetectorTiming, TheFirstAnalysisRunsInThe2048thPushAndThenEvery2048Pushes)
{
    const auto stream = alternatingWindows (4);

    PitchDetector detector;
    EXPECT_EQ (detector.getFrequency(), 0.0f);

    float previous = detector.getFrequency();
    std::vector<size_t> changes;
    for (size_t n = 0; n < stream.size(); ++n)
    {
        detector.pushSample (stream[n]);
        if (! sameBits (detector.getFrequency(), previous))
            changes.push_back (n + 1);
        previous = detector.getFrequency();
    }

    EXPECT_EQ (changes, (std::vector<size_t> { 2048, 4096, 6144, 8192 }));
}

TEST (DetectorTiming, BlockBoundariesDoNotMoveTheAnalyses)
{
    const auto stream = alternatingWindows (5);

    // Sizes on both sides of the window length, and 5000, which spans more than two windows. The
    // value is read at each window's last sample, wherever that falls in a block.
    for (const int blockSize : { 1, 7, 32, 441, 2047, 2048, 2049, 5000 })
    {
        PitchDetector detector;
        size_t pushed = 0;
        std::vector<float> valuesAfterWindows;
        while (pushed < stream.size())
        {
            const size_t end = std::min (stream.size(), pushed + static_cast<size_t> (blockSize));
            for (; pushed < end; ++pushed)
            {
                detector.pushSample (stream[pushed]);
                if ((pushed + 1) % kWindow == 0)
                    valuesAfterWindows.push_back (detector.getFrequency());
            }
        }
        EXPECT_EQ (valuesAfterWindows, (std::vector<float> { 1000.0f, 0.0f, 1000.0f, 0.0f, 1000.0f })) << blockSize;
    }
}

TEST (DetectorPrepare, KeepsThePublishedValueAndRestartsTheWindow)
{
    PitchDetector detector;
    push (detector, sig::sine (440, 0.5, 48000, kWindow));
    ASSERT_EQ (detector.getFrequency(), 48000.0f / 109.0f);

    // Half a window of silence before prepare must not reach the next analysis.
    push (detector, sig::constant (0.0f, 1000));
    // If the 1000 silent samples still counted, the next analysis would run after 1048 pushes, and
    // the check after 2047 would see a changed value.
    detector.prepare (44100);
    EXPECT_EQ (detector.getFrequency(), 48000.0f / 109.0f);

    const auto tone = sig::sine (1000, 0.5, 44100, kWindow);
    push (detector, std::vector<float> (tone.begin(), tone.end() - 1));
    EXPECT_EQ (detector.getFrequency(), 48000.0f / 109.0f) << "no analysis before the 2048th push";

    detector.pushSample (tone.back());
    EXPECT_EQ (detector.getFrequency(), static_cast<float> (44100.0 / 44.0));
}

} // namespace
