#pragma once

#include <algorithm>
#include <array>
#include <cmath>

namespace vey
{

/** The fine pitch analysis's sizes for a rate, computed once in prepare(): at 44.1 and 48 kHz as
    below, at higher rates scaled by a power of two (a rate beyond 1.5 times 48 kHz doubles them),
    so that each spans about the same time at every rate. A rate that is not positive and finite,
    or beyond the largest scale, gives invalid sizes: the analysis stays off. */
struct FineSizes
{
    static constexpr double kBaseRate = 48000.0;
    static constexpr double kScaleStep = 1.5;                // a rate beyond 1.5 times the base's doubles the sizes
    static constexpr int kLargestScale = 16;                 // up to 768 kHz; beyond, the analysis stays off
    static constexpr int kBaseHop = 1024;                    // samples between readings, ~21 ms
    static constexpr int kBasePeriodWindow = 4096;           // the NSDF's window; its longest lag, 2048, is 23.4 Hz
    static constexpr int kBaseShortestFrame = 256;           // at an onset
    static constexpr int kBaseSteadyFrame = 1024;            // otherwise
    static constexpr int kBaseRecent = 1024;                 // the latest samples, that hold the newer note only
    static constexpr int kFrameSizeSteps[] = { 4, 5, 6, 7 }; // frame sizes: these times powers of two
    static constexpr int kFrameDelayDivisor = 4;             // the earlier frame starts a quarter frame before
    static constexpr double kPeriodsPerFrame = 5.0;          // harmonics 5 bins apart: beyond the main lobe (4 bins)
    static constexpr double kHeldPeriodsPerFrame = 4.5;      // a held note of one series: a vibrato followed sooner
    static constexpr int kMaxFrames = 32;                    // frame sizes from the shortest to the longest, at most

    double sampleRate = 0.0; // 0: invalid, the analysis is off
    int hop = 0;
    int periodWindow = 0;
    int longestLag = 0; // the NSDF's, half its window
    int shortestFrame = 0;
    int steadyFrame = 0;                   // the shortest frame once the sound is long enough
    int recentLength = 0;                  // the latest samples, where a newer note shows alone
    std::array<int, kMaxFrames> frames {}; // the frame sizes, shortest first
    int frameCount = 0;
    int historyLength = 0; // the sample ring's: a power of two that holds the window and the longest frame pair

    bool valid() const noexcept { return sampleRate > 0.0; }
    int longestFrame() const noexcept { return frames[static_cast<size_t> (frameCount - 1)]; }

    /** The samples a pair of frames spans: the newer frame and the earlier one's quarter before it. */
    static int frameSpan (int frameLength) noexcept { return frameLength + frameLength / kFrameDelayDivisor; }

    static int rateScaleFor (double rate) noexcept
    {
        int scale = 1;
        while (rate / scale > kBaseRate * kScaleStep && scale <= kLargestScale)
            scale *= 2;
        return scale;
    }

    static FineSizes forRate (double rate) noexcept
    {
        FineSizes sizes;
        const int scale = rateScaleFor (rate);
        if (! (rate > 0.0) || ! std::isfinite (rate) || scale > kLargestScale)
            return sizes;

        sizes.sampleRate = rate;
        sizes.hop = kBaseHop * scale;
        sizes.recentLength = kBaseRecent * scale;
        sizes.steadyFrame = kBaseSteadyFrame * scale;
        sizes.shortestFrame = kBaseShortestFrame * scale;
        sizes.periodWindow = kBasePeriodWindow * scale;
        sizes.longestLag = sizes.periodWindow / 2;

        // Frames from the shortest up to one that holds five of the longest lag's periods.
        const int longestWanted = static_cast<int> (std::ceil (kPeriodsPerFrame * sizes.longestLag));
        int largest = 0;
        for (int power = sizes.shortestFrame / kFrameSizeSteps[0];
             largest < longestWanted && sizes.frameCount < kMaxFrames; power *= 2)
            for (const int step : kFrameSizeSteps)
            {
                const int size = step * power;
                if (size < sizes.shortestFrame || largest >= longestWanted || sizes.frameCount == kMaxFrames)
                    continue;
                sizes.frames[static_cast<size_t> (sizes.frameCount++)] = size;
                largest = size;
            }

        const int needed = std::max (sizes.periodWindow, frameSpan (largest));
        sizes.historyLength = 1;
        while (sizes.historyLength < needed)
            sizes.historyLength *= 2;
        return sizes;
    }
};

} // namespace vey
