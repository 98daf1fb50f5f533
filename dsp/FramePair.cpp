#include "dsp/FramePair.h"

#include "dsp/FftwPlanning.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vey
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kOnsetPeriodsPerFrame = 2.5; // the shortest frame at an onset
constexpr double kHighestPartialShare = 0.9;  // of the Nyquist frequency: partials above are left out

// The 4-term Blackman-Harris window: side lobes at -92 dB, main lobe 4 bins either side.
constexpr double kBlackmanHarris[] = { 0.35875, 0.48829, 0.14128, 0.01168 };

std::vector<float> blackmanHarris (int size)
{
    std::vector<float> window (static_cast<size_t> (size));
    for (int n = 0; n < size; ++n)
    {
        const double phase = 2.0 * kPi * n / size; // periodic: exact at every bin
        window[static_cast<size_t> (n)] = static_cast<float> (kBlackmanHarris[0] - kBlackmanHarris[1] * std::cos (phase)
                                                              + kBlackmanHarris[2] * std::cos (2.0 * phase)
                                                              - kBlackmanHarris[3] * std::cos (3.0 * phase));
    }
    return window;
}
} // namespace

struct FramePair::Transforms
{
    struct Frame
    {
        int size = 0;
        fftwf_plan plan = nullptr;
        std::vector<float> window;
    };
    std::vector<Frame> frames;                // shortest first
    float* frameIn[2] = { nullptr, nullptr }; // the newer frame, then the earlier one
    fftwf_complex* frameSpectrum[2] = { nullptr, nullptr };

    explicit Transforms (const FineSizes& sizes)
    {
        const std::lock_guard<std::mutex> held (fftwPlanningLock());
        for (int i = 0; i < sizes.frameCount; ++i)
        {
            const int size = sizes.frames[static_cast<size_t> (i)];
            frames.push_back (Frame { size, nullptr, blackmanHarris (size) });
        }
        const int largest = sizes.longestFrame();
        for (int j = 0; j < 2; ++j)
        {
            frameIn[j] = fftwf_alloc_real (static_cast<size_t> (largest));
            frameSpectrum[j] = fftwf_alloc_complex (static_cast<size_t> (largest / 2 + 1));
        }
        // One plan per size, made on the first buffers and run on either (both aligned alike).
        for (auto& frame : frames)
            frame.plan = fftwf_plan_dft_r2c_1d (frame.size, frameIn[0], frameSpectrum[0], FFTW_ESTIMATE);
    }

    ~Transforms()
    {
        const std::lock_guard<std::mutex> held (fftwPlanningLock());
        for (auto& frame : frames)
            fftwf_destroy_plan (frame.plan);
        for (int j = 0; j < 2; ++j)
        {
            fftwf_free (frameIn[j]);
            fftwf_free (frameSpectrum[j]);
        }
    }

    Transforms (const Transforms&) = delete;
    Transforms& operator= (const Transforms&) = delete;
};

FramePair::FramePair() = default;
FramePair::~FramePair() = default;

void FramePair::prepare (const FineSizes& sizes)
{
    sampleRate = sizes.sampleRate;
    steadyFrame = sizes.steadyFrame;
    transforms = std::make_unique<Transforms> (sizes);
}

void FramePair::release() { transforms.reset(); }

FramePair::Measured FramePair::measure (const SampleRing& ring, double period, std::int64_t soundSamples,
                                        double periodsPerFrame) noexcept
{
    auto& t = *transforms;
    size_t chosen = t.frames.size() - 1;
    for (size_t i = 0; i < t.frames.size(); ++i)
        if (t.frames[i].size >= periodsPerFrame * period && t.frames[i].size >= steadyFrame)
        {
            chosen = i;
            break;
        }
    // At an onset, a frame pair that reaches back before the sound sees a cut-off partial, whose
    // phase moves with the cut: shorter frames within the sound do better, down to a limit.
    while (chosen > 0 && FineSizes::frameSpan (t.frames[chosen].size) > soundSamples
           && t.frames[chosen - 1].size >= kOnsetPeriodsPerFrame * period)
        --chosen;
    const auto& frame = t.frames[chosen];
    const int size = frame.size;
    const int delay = size / FineSizes::kFrameDelayDivisor;

    // The two frames, windowed, and their spectra.
    for (int j = 0; j < 2; ++j)
    {
        ring.copyLatest (t.frameIn[j], size, j * delay);
        for (int i = 0; i < size; ++i)
            t.frameIn[j][i] *= frame.window[static_cast<size_t> (i)];
        fftwf_execute_dft_r2c (frame.plan, t.frameIn[j], t.frameSpectrum[j]);
    }
    const fftwf_complex* const newer = t.frameSpectrum[0];
    const fftwf_complex* const earlier = t.frameSpectrum[1];

    Measured measured;
    measured.frameLength = size;
    auto& partials = measured.partials;
    partials.coarse = sampleRate / period;
    const double binWidth = sampleRate / size;
    const double spacing = partials.coarse / binWidth; // bins between harmonics
    const int highestBin = size / 2 - 1;
    const double nyquist = 0.5 * sampleRate;
    partials.sought = std::min (kMaxHarmonics, static_cast<int> (kHighestPartialShare * nyquist / partials.coarse));
    // Each harmonic looked for where the ones found so far put it, along a stiff string's stretch.
    StretchedSeries series;
    for (int k = 1; k <= partials.sought; ++k)
    {
        const double expected = series.expected (k, partials.coarse, kLargestStretch) / binWidth;
        const auto peak = findHarmonicPeak (newer, highestBin, spacing, expected);
        if (! peak.found())
            continue;
        const Partial partial { k,
                                partialFrequency (newer[peak.bin], earlier[peak.bin], peak.bin, size, delay, binWidth),
                                peak.power };
        partials.add (partial);
        series.add (k, partial.frequency, static_cast<double> (k) * k * partial.power);
    }
    return measured;
}

} // namespace vey
