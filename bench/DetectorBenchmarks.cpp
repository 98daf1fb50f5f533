// How fast the analysis runs: the plain in-order reference against the shipped detector, and the
// cost of the audio callback around it. Run it in Release (tools/bench.sh); compare ratios taken
// side by side in one run.
#include "PluginProcessor.h"
#include "ReferenceDetector.h"
#include "TestSignals.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
namespace sig = vey::test;
constexpr int kWindow = vey::PitchDetector::kWindowSize;

std::vector<float> aString (double rate) { return sig::harmonicTone (110.0, rate, kWindow); }

//==============================================================================
void referenceAnalysis (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    const auto window = aString (rate);
    for (auto _ : state)
        benchmark::DoNotOptimize (sig::referenceAnalysis (window.data(), rate));
}

/** One analysis of the detector: the window's 2048 pushes, the last of which analyses. */
void detectorAnalysis (benchmark::State& state, vey::correlation::Kernel kernel)
{
    const double rate = static_cast<double> (state.range (0));
    const auto window = aString (rate);
    vey::PitchDetector detector;
    detector.useKernel (kernel);
    detector.prepare (rate);
    for (auto _ : state)
    {
        for (const float s : window)
            detector.pushSample (s);
        benchmark::DoNotOptimize (detector.getFrequency());
    }
}

void fastestAnalysis (benchmark::State& state) { detectorAnalysis (state, vey::correlation::fastest()); }
void portableAnalysis (benchmark::State& state) { detectorAnalysis (state, vey::correlation::portable); }

void avx2Analysis (benchmark::State& state)
{
    if (! vey::correlation::avx2Available())
        return state.SkipWithError ("no AVX2 on this processor");
    detectorAnalysis (state, vey::correlation::avx2);
}

void rates (benchmark::internal::Benchmark* b)
{
    for (const int rate : { 44100, 48000, 96000, 192000 })
        b->Arg (rate);
    b->Unit (benchmark::kMicrosecond);
}

BENCHMARK (referenceAnalysis)->Apply (rates);
BENCHMARK (fastestAnalysis)->Apply (rates);
BENCHMARK (portableAnalysis)->Apply (rates);
BENCHMARK (avx2Analysis)->Apply (rates);

//==============================================================================
/** The processor as a host runs it at 48 kHz in stereo, fed an A string in fixed-size blocks. */
struct RunningProcessor
{
    explicit RunningProcessor (int blockSizeToUse) : blockSize (blockSizeToUse), buffer (2, blockSizeToUse)
    {
        processor.prepareToPlay (48000.0, blockSize);
        tone = sig::harmonicTone (110.0, 48000.0, 48000);
    }

    void processNextBlock()
    {
        for (int i = 0; i < blockSize; ++i)
        {
            const float s = tone[position];
            position = (position + 1) % tone.size();
            buffer.setSample (0, i, s);
            buffer.setSample (1, i, s);
        }
        processor.processBlock (buffer, midi);
    }

    TunerProcessor processor;
    const int blockSize;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    std::vector<float> tone;
    size_t position = 0;
};

/** The block that completes a window, timed alone; the blocks before it are not counted. */
void analysingBlock (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    RunningProcessor running (blockSize);
    long long samplesSinceAnalysis = 0;
    for (auto _ : state)
    {
        // Run up to the block that holds the 2048th sample, then time just that one.
        while (samplesSinceAnalysis + blockSize < kWindow)
        {
            running.processNextBlock();
            samplesSinceAnalysis += blockSize;
        }
        const auto start = std::chrono::steady_clock::now();
        running.processNextBlock();
        const auto elapsed = std::chrono::steady_clock::now() - start;
        state.SetIterationTime (std::chrono::duration<double> (elapsed).count());
        samplesSinceAnalysis = (samplesSinceAnalysis + blockSize) % kWindow;
    }
    const double periodSeconds = blockSize / 48000.0;
    state.counters["period_us"] = periodSeconds * 1e6;
}

/** Every block, on average: the analysis spread over the 2048 samples of a window. */
void averageBlock (benchmark::State& state)
{
    RunningProcessor running (static_cast<int> (state.range (0)));
    for (auto _ : state)
        running.processNextBlock();
    state.counters["period_us"] = static_cast<double> (state.range (0)) / 48000.0 * 1e6;
}

BENCHMARK (analysingBlock)->Arg (32)->Arg (64)->Arg (512)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (averageBlock)->Arg (32)->Arg (64)->Arg (512)->Unit (benchmark::kMicrosecond);

} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
