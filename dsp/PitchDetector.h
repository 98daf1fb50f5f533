#pragma once

#include "Correlation.h"

#include <array>
#include <atomic>

namespace vey
{

/** Finds the fundamental of a mono stream by normalised autocorrelation.

    Samples arrive one at a time through pushSample(). Every 2048th push completes a window,
    runs the analysis on the spot and publishes the result, in Hz, as one 32-bit float that any
    thread may read through getFrequency(); 0 means that no pitch was found.

    Nothing here allocates, locks or calls the system after construction, so the detector can
    live on a host's audio thread. prepare() and pushSample() must not run at the same time.
*/
class PitchDetector final
{
public:
    /** Ring length, window length and analysis period, in samples. */
    static constexpr int kWindowSize = 2048;

    PitchDetector() = default;

    /** Sets the sample rate and lag range and empties the history; the published value stays. */
    void prepare (double newSampleRate) noexcept;

    /** Appends one sample; the push that completes a window runs the analysis before returning. */
    void pushSample (float sample) noexcept;

    /** The last published frequency in Hz, 0 while no pitch is found. Safe from any thread. */
    float getFrequency() const noexcept { return frequency.load (std::memory_order_relaxed); }

    /** Pins the correlation kernel, for comparing the kernels; every kernel gives the same bits.
        By default the detector uses the fastest one the processor runs. */
    void useKernel (correlation::Kernel newKernel) noexcept { kernel = newKernel; }

    /** The lag range searched, inclusive; empty when the minimum exceeds the maximum. */
    int getMinLag() const noexcept { return minLag; }
    int getMaxLag() const noexcept { return maxLag; }

private:
    void detect() noexcept;
    void publish (float hz) noexcept { frequency.store (hz, std::memory_order_relaxed); }

    double sampleRate = 48000.0;
    int minLag = 32;
    int maxLag = 960;
    int writeIndex = 0;
    int samplesSinceAnalysis = 0;
    std::array<float, kWindowSize> ring {};
    std::atomic<float> frequency { 0.0f };
    correlation::Kernel kernel = correlation::fastest();

    // Scratch of the analysis, each entry written before it is read: the window, the window
    // widened to double once (so the kernels convert nothing), one correlation per lag. Held here
    // rather than per thread: inside a plug-in module the C library allocates per-thread storage
    // on its first use on each new thread, which would be the host's audio thread.
    std::array<float, kWindowSize> w {};
    std::array<double, kWindowSize> wide {};
    std::array<double, kWindowSize> correlations {};

    static_assert (std::atomic<float>::is_always_lock_free, "the published value must be one plain 32-bit access");
};

} // namespace vey
