// Strum mode on strums synthesised as a player strums: six plucked strings with their own
// partials and decays, struck 15 ms apart, each detuned as the table says, some muted; and the
// analysis on the audio thread, real-time safe.
#include "dsp/StrumAnalysis.h"
#include "tests/RealtimeGuard.h"
#include "tests/StrumSignals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

namespace
{
namespace strum = vey::test::strum;
constexpr double kRate = 48000.0;
constexpr double kStrumAt = 0.2, kLength = 2.5;             // s
constexpr double kMedianBound = 1.5, kNinetiethBound = 2.5; // cents, for any string of the table

/** What the analysis showed of each string (string 1 first) from 300 ms after the strum on. */
struct StringResult
{
    std::vector<double> errors; // cents from the truth, of the readings that showed it sounding
    int readings = 0, sounding = 0;

    double share() const { return readings == 0 ? 0.0 : static_cast<double> (sounding) / readings; }
    double percentile (double p) const
    {
        if (errors.empty())
            return 1e9;
        auto sorted = errors;
        for (auto& e : sorted)
            e = std::abs (e);
        std::sort (sorted.begin(), sorted.end());
        return sorted[static_cast<size_t> (
            std::min<double> (static_cast<double> (sorted.size()) - 1, p * static_cast<double> (sorted.size())))];
    }
};

std::vector<StringResult> readStrum (const std::vector<strum::PluckedString>& strings, const std::vector<int>& keys,
                                     double fromSeconds = 0.3)
{
    vey::StrumAnalysis analysis;
    analysis.prepare (kRate, strum::targetsOf (keys));
    const auto count = static_cast<int> (kLength * kRate);
    const auto audio = strum::strum (strings, kRate, count, static_cast<int> (kStrumAt * kRate));
    std::vector<StringResult> results (keys.size());
    std::uint64_t lastHop = 0;
    constexpr int kBlock = 512;
    for (int at = 0; at < count; at += kBlock)
    {
        analysis.process (audio.data() + at, std::min (kBlock, count - at));
        const auto reading = analysis.getReading();
        if (reading.hops == lastHop || (at + kBlock) / kRate < kStrumAt + fromSeconds)
            continue;
        lastHop = reading.hops;
        for (size_t s = 0; s < keys.size(); ++s)
        {
            // String 1 is the highest: the last of the strings as struck.
            const auto& truth = strings[keys.size() - 1 - s];
            auto& result = results[s];
            ++result.readings;
            const auto& shown = reading.each[s];
            if (! shown.sounding)
                continue;
            ++result.sounding;
            result.errors.push_back (strum::cents (shown.frequency, strum::firstPartialHz (truth)));
        }
    }
    return results;
}
} // namespace

TEST (StrumAnalysis, ReadsEveryStringOfAStrumAndNoStringThatDoesNotSound)
{
    const struct
    {
        const char* what;
        std::vector<double> detunes; // lowest string first
        std::vector<size_t> muted;   // lowest first, from 0
    } cases[] = {
        { "all in tune", {}, {} },
        { "each string off", { -30.0, 20.0, -45.0, 10.0, 35.0, -15.0 }, {} },
        { "strings far off", { 90.0, -85.0, 60.0, -95.0, 80.0, -70.0 }, {} },
        { "the high E muted: the A string's third and the low E's fourth lie on it", {}, { 5 } },
        { "the high E muted, the A string's third exactly on it", { 0.0, -1.955 }, { 5 } },
        { "the B string muted: the low E's third lies on it", { 1.955 }, { 4 } },
        { "the A string muted", { 10.0, 0.0, -20.0, 15.0, -5.0, 25.0 }, { 1 } },
        { "the low E muted", {}, { 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto strings = strum::guitar (c.detunes);
        for (const auto index : c.muted)
            strings[index].muted = true;
        const auto results = readStrum (strings, strum::guitarKeys());
        for (size_t s = 0; s < results.size(); ++s)
        {
            const auto lowestFirst = results.size() - 1 - s;
            const bool muted = std::find (c.muted.begin(), c.muted.end(), lowestFirst) != c.muted.end();
            const auto& r = results[s];
            std::cout << c.what << ": string " << s + 1 << (muted ? " (muted)" : "") << " shown " << r.share()
                      << ", median " << r.percentile (0.5) << " c, p90 " << r.percentile (0.9) << " c" << std::endl;
            if (muted)
            {
                EXPECT_LE (r.share(), 0.1) << "string " << s + 1 << " muted, shown";
            }
            else
            {
                EXPECT_GE (r.share(), 0.9) << "string " << s + 1;
                // Within the goals (0.5 and 1 cent) where no other string's partials lie near;
                // the accuracy benchmark measures them over many strums.
                EXPECT_LE (r.percentile (0.5), kMedianBound) << "string " << s + 1;
                EXPECT_LE (r.percentile (0.9), kNinetiethBound) << "string " << s + 1;
            }
        }
    }
}

TEST (StrumAnalysis, ASampleThatIsNoNumberBeforeAStrumLeavesItReadAsWithout)
{
    // The sample is taken as silence, and the strum's onset still starts the short frames: hop by
    // hop, the same readings as from the input without it, whatever the blocks it comes in.
    const auto count = static_cast<int> (1.0 * kRate);
    const auto clean = strum::strum (strum::guitar(), kRate, count, static_cast<int> (kStrumAt * kRate));
    auto faulty = clean;
    faulty[100] = std::nanf ("");
    const auto readingsOf = [&] (const std::vector<float>& audio, int block)
    {
        vey::StrumAnalysis analysis;
        analysis.prepare (kRate, strum::targetsOf (strum::guitarKeys()));
        std::vector<vey::StrumAnalysis::Reading> readings;
        for (int at = 0; at < count; at += block)
        {
            analysis.process (audio.data() + at, std::min (block, count - at));
            const auto reading = analysis.getReading();
            if (reading.hops > readings.size())
                readings.push_back (reading);
        }
        return readings;
    };
    const auto withFault = readingsOf (faulty, 700), without = readingsOf (clean, 1024);
    ASSERT_EQ (withFault.size(), without.size());
    int differing = 0, sounding = 0;
    for (size_t h = 0; h < without.size(); ++h)
        for (size_t s = 0; s < 6; ++s)
        {
            const auto &a = withFault[h].each[s], &b = without[h].each[s];
            sounding += b.sounding ? 1 : 0;
            differing += a.sounding != b.sounding || std::abs (a.frequency - b.frequency) > 0.0 ? 1 : 0;
        }
    EXPECT_GT (sounding, 0);
    EXPECT_EQ (differing, 0);
}

TEST (StrumAnalysis, AMutedHighEShowsNoPitchFromTheStrumOn)
{
    // In the shortest frames, just after the strum, the low strings' partials crowd every lobe:
    // a muted high E, on whose note the low E's fourth and the A's third lie, shows no pitch from
    // the strum on, not only once the strum has rung (strums detuned at random within 50 cents).
    for (const std::uint64_t seed : { 1u, 3u, 4u, 5u })
    {
        SCOPED_TRACE ("strum " + std::to_string (seed));
        strum::Random random (seed);
        auto strings = strum::guitar (strum::randomDetunes (random, 6, 50.0));
        strings[5].muted = true;
        const auto count = static_cast<int> (1.5 * kRate);
        const auto audio = strum::strum (strings, kRate, count, static_cast<int> (kStrumAt * kRate));
        vey::StrumAnalysis analysis;
        analysis.prepare (kRate, strum::targetsOf (strum::guitarKeys()));
        const int hop = analysis.getHopSize();
        int shown = 0;
        for (int at = 0; at + hop <= count; at += hop)
        {
            analysis.process (audio.data() + at, hop);
            shown += analysis.getReading().each[0].sounding ? 1 : 0;
        }
        EXPECT_EQ (shown, 0);
    }
}

TEST (StrumAnalysis, ABassStrumShowsEveryStringWithinFiveCentsBy300Milliseconds)
{
    // The bass's partials share the lobes of the frames that fit after its last string is struck
    // (the D string's first lies 9 Hz from the low E's second): each string is still read within
    // 5 cents of its truth, all four together, by 300 ms after the strum, in the median strum (of
    // strums detuned at random within 50 cents).
    std::vector<double> firstFull; // ms after the strum
    for (std::uint64_t seed = 1; seed <= 9; ++seed)
    {
        strum::Random random (seed);
        const auto strings = strum::bass (strum::randomDetunes (random, 4, 50.0));
        const auto count = static_cast<int> (1.0 * kRate), strumAt = static_cast<int> (kStrumAt * kRate);
        const auto audio = strum::strum (strings, kRate, count, strumAt);
        vey::StrumAnalysis analysis;
        analysis.prepare (kRate, strum::targetsOf (strum::bassKeys()));
        const int hop = analysis.getHopSize();
        double first = 1e9;
        for (int at = 0; at + hop <= count && first > 1e8; at += hop)
        {
            analysis.process (audio.data() + at, hop);
            const auto reading = analysis.getReading();
            bool full = at + hop > strumAt;
            for (size_t s = 0; s < strings.size(); ++s)
            {
                const auto& shown = reading.each[s];
                const auto& truth = strings[strings.size() - 1 - s]; // string 1 is the highest
                full = full && shown.sounding
                       && std::abs (strum::cents (shown.frequency, strum::firstPartialHz (truth))) <= 5.0;
            }
            if (full)
                first = (at + hop - strumAt) * 1000.0 / kRate;
        }
        std::cout << "strum " << seed << ": first full reading " << first << " ms" << std::endl;
        firstFull.push_back (first);
    }
    std::sort (firstFull.begin(), firstFull.end());
    EXPECT_LE (firstFull[firstFull.size() / 2], 300.0);
}
