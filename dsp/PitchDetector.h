#pragma once

#include "dsp/Correlation.h"

#include <array>
#include <atomic>

namespace vey
{

/** Finds the fundamental of a mono stream by normalised autocorrelation.

    Samples arrive one at a time through pushSample(). Every 2048th push completes a window and
    publishes the analysis of that window, in Hz, as one 32-bit float that any thread may read
    through getFrequency(); 0 means that no pitch was found.

    The analysis costs about the same in every push: consecutive windows neither overlap nor
    leave a gap, so each lag's correlation, the gate's sum of squares and the energy are carried
    forward as the samples come, a short chunk at a time, in exactly the order and precision of
    the plain loops; the push that completes a window only normalises, searches and publishes.

    Nothing here allocates, locks or calls the system after construction, so the detector can
    live on a host's audio thread, and any object with static storage may hold one.
    prepare() and pushSample() must not run at the same time.
*/
class PitchDetector final
{
public:
    /** Window length and analysis period, in samples. */
    static constexpr int kWindowSize = correlation::kWindowLength;

    /** The pitches searched, in Hz: they set the shortest and the longest lag. */
    static constexpr double kHighestFrequency = 1500.0;
    static constexpr double kLowestFrequency = 50.0;

    /** Samples the correlation sums take in at a time: the push that completes a chunk carries
        them forward over the whole chunk. The first and last chunks of a window are half as
        long, so the push that completes a window carries half a chunk and the search.
        64: since a chunk leaves its straddling steps to the next one, a longer chunk saves only
        the tiles' loads and stores of their sums. A 48 kHz window's sums ran at 1.12x to 1.20x
        their floor in chunks of 64 and 1.14x to 1.15x in chunks of 128 (AVX-512, the median and
        the fastest of fifteen runs, side by side): within the noise, for twice the work in the
        push that completes a chunk. */
    static constexpr int kChunkSize = 64;

    PitchDetector() noexcept { startWindow(); }

    /** Sets the sample rate and lag range and starts a new, empty window; the published value stays. */
    void prepare (double newSampleRate) noexcept;

    /** Appends one sample; the push that completes a window publishes before returning. Inline:
        most pushes only store the sample, the one that completes a chunk carries the sums. */
    void pushSample (float sample) noexcept
    {
        window()[samplesSinceAnalysis] = static_cast<double> (sample);
        ++samplesSinceAnalysis;

        // The sums take in a chunk at a time, half a chunk out of step with the window, so that
        // the push that completes a window carries only half a chunk besides the search.
        if ((samplesSinceAnalysis & (kChunkSize - 1)) == kChunkSize / 2 || samplesSinceAnalysis == kWindowSize)
            takeChunk();
    }

    /** The last published frequency in Hz, 0 while no pitch is found. Safe from any thread. */
    float getFrequency() const noexcept { return frequency.load (std::memory_order_relaxed); }

    /** Pins the correlation kernel, for comparing the kernels; every kernel gives the same bits.
        By default the detector uses correlation::fastest(). A window already begun finishes
        with the kernel it began with. */
    void useKernel (correlation::Kernel newKernel) noexcept;

    /** The lag range searched, inclusive; empty when the minimum exceeds the maximum. */
    int getMinLag() const noexcept { return minLag; }
    int getMaxLag() const noexcept { return maxLag; }

private:
    void startWindow() noexcept;
    void takeChunk() noexcept;
    void detect() noexcept;
    void publish (float hz) noexcept { frequency.store (hz, std::memory_order_relaxed); }

    double sampleRate = 48000.0;
    int minLag = 32;
    int maxLag = 960;
    int samplesSinceAnalysis = 0; // also where the next sample goes in the window
    int summedUpTo = 0;           // samples of the window already in the correlation sums
    std::atomic<float> frequency { 0.0f };
    correlation::Kernel kernel = correlation::fastest();
    correlation::Kernel nextKernel = kernel; // from the next window's first sample on

    // The window so far, and its sums carried forward (see startWindow for their starting values).
    float sumOfSquares; // the gate's, in single precision
    double energy;      // zero lag, in double
    // The samples widened to double once, oldest first, between the padding the kernels read.
    std::array<double, kWindowSize + 2 * correlation::kWindowPadding> paddedWindow {};
    std::array<double, kWindowSize> sums {}; // sums[lag - minLag]: lag's correlation so far

    double* window() noexcept { return paddedWindow.data() + correlation::kWindowPadding; }

    static_assert (std::atomic<float>::is_always_lock_free, "the published value must be one plain 32-bit access");
    static_assert (kWindowSize % kChunkSize == 0 && (kChunkSize & (kChunkSize - 1)) == 0,
                   "a window must end on a half chunk, and a chunk be a power of two");
};

} // namespace vey
