// The fine analysis's sizes per rate: the same spans of time at every rate, the analysis off
// where the rate is unusable.
#include "dsp/FineSizes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using vey::FineSizes;

struct RateCase
{
    double rate;
    int hop, periodWindow, steadyFrame, recentLength, longestFrame, historyLength;
};

// 1.5 times 48 kHz is the last rate at the base sizes; beyond it they double.
const RateCase kRates[] = {
    { 8000.0, 1024, 4096, 1024, 1024, 10240, 16384 },          { 44100.0, 1024, 4096, 1024, 1024, 10240, 16384 },
    { 48000.0, 1024, 4096, 1024, 1024, 10240, 16384 },         { 72000.0, 1024, 4096, 1024, 1024, 10240, 16384 },
    { 72001.0, 2048, 8192, 2048, 2048, 20480, 32768 },         { 96000.0, 2048, 8192, 2048, 2048, 20480, 32768 },
    { 192000.0, 4096, 16384, 4096, 4096, 40960, 65536 },       { 384000.0, 8192, 32768, 8192, 8192, 81920, 131072 },
    { 1152000.0, 16384, 65536, 16384, 16384, 163840, 262144 },
};

TEST (FineSizes, EachRateScalesTheBaseSizesByAPowerOfTwo)
{
    for (const auto& c : kRates)
    {
        SCOPED_TRACE (c.rate);
        const auto sizes = FineSizes::forRate (c.rate);
        ASSERT_TRUE (sizes.valid());
        EXPECT_EQ (sizes.sampleRate, c.rate);
        EXPECT_EQ (sizes.hop, c.hop);
        EXPECT_EQ (sizes.periodWindow, c.periodWindow);
        EXPECT_EQ (sizes.longestLag, c.periodWindow / 2);
        EXPECT_EQ (sizes.steadyFrame, c.steadyFrame);
        EXPECT_EQ (sizes.recentLength, c.recentLength);
        EXPECT_EQ (sizes.longestFrame(), c.longestFrame);
        EXPECT_EQ (sizes.historyLength, c.historyLength);
    }
}

TEST (FineSizes, FramesRiseInQuarterOctaveStepsFromTheShortestToFivePeriodsOfTheLongestLag)
{
    for (const double rate : { 44100.0, 96000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        const auto sizes = FineSizes::forRate (rate);
        ASSERT_GT (sizes.frameCount, 1);
        EXPECT_EQ (sizes.frames[0], sizes.shortestFrame);
        EXPECT_EQ (sizes.shortestFrame, sizes.hop / 4);
        for (int i = 1; i < sizes.frameCount; ++i)
        {
            const int size = sizes.frames[static_cast<size_t> (i)];
            const int previous = sizes.frames[static_cast<size_t> (i - 1)];
            EXPECT_GT (size, previous);
            // 4, 5, 6, 7 times a power of two: never more than 5/4 of the last.
            EXPECT_LE (4 * size, 5 * previous) << size;
        }
        // The longest holds five periods of the longest lag; the one before it does not.
        EXPECT_GE (sizes.longestFrame(), 5 * sizes.longestLag);
        EXPECT_LT (sizes.frames[static_cast<size_t> (sizes.frameCount - 2)], 5 * sizes.longestLag);
        // The ring holds the window and the longest frame pair.
        EXPECT_GE (sizes.historyLength, FineSizes::frameSpan (sizes.longestFrame()));
        EXPECT_EQ (sizes.historyLength & (sizes.historyLength - 1), 0);
    }
    EXPECT_EQ (FineSizes::frameSpan (1024), 1280);
}

TEST (FineSizes, AnUnusableRateLeavesTheAnalysisOff)
{
    for (const double rate :
         { 0.0, -48000.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1.2e6 })
    {
        SCOPED_TRACE (rate);
        const auto sizes = FineSizes::forRate (rate);
        EXPECT_FALSE (sizes.valid());
        EXPECT_EQ (sizes.hop, 0);
        EXPECT_EQ (sizes.historyLength, 0);
    }
}

} // namespace
