#pragma once

#include "dsp/FineSizes.h"
#include "dsp/HarmonicFrequency.h"
#include "dsp/SampleRing.h"

#include <cstdint>
#include <memory>

namespace vey
{

/** The partials a period's harmonics show in two frames a quarter frame apart, for the fine
    frequency (estimateFundamental). Both frames are windowed by a 4-term Blackman-Harris window,
    whose side lobes (-92 dB) keep one harmonic out of another's estimate, and hold at least five
    periods, so that harmonics lie beyond each other's main lobe (or as many as the caller asks:
    a held note whose harmonics agree, four and a half); at an onset, shorter frames that stay
    within the sound, down to two and a half periods.

    prepare() allocates, makes the windows and plans (under the planning lock); after it,
    measure() neither allocates nor locks. */
class FramePair final
{
public:
    struct Measured
    {
        Partials partials;
        int frameLength = 0;
    };

    FramePair();
    ~FramePair();
    FramePair (const FramePair&) = delete;
    FramePair& operator= (const FramePair&) = delete;

    void prepare (const FineSizes& sizes);
    void release();

    /** The partials of `period` (samples) in the latest samples, the sound `soundSamples` long. */
    Measured measure (const SampleRing& ring, double period, std::int64_t soundSamples,
                      double periodsPerFrame = FineSizes::kPeriodsPerFrame) noexcept;

private:
    struct Transforms; // the FFT plans and their buffers, kept out of this header

    double sampleRate = 0.0;
    int steadyFrame = 0;
    std::unique_ptr<Transforms> transforms;
};

} // namespace vey
