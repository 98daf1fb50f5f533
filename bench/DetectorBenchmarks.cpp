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
using Clock = std::chrono::steady_clock;
double seconds (Clock::duration d) { return std::chrono::duration<double> (d).count(); }

void referenceAnalysis (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    const auto window = aString (rate);
    for (auto _ : state)
    {
        const auto start = Clock::now();
        benchmark::DoNotOptimize (sig::referenceAnalysis (window.data(), rate));
        state.SetIterationTime (seconds (Clock::now() - start));
    }
}

/** One analysis of the detector: the push that completes a window, timed alone. */
void detectorAnalysis (benchmark::State& state, vey::correlation::Kernel kernel)
{
    const double rate = static_cast<double> (state.range (0));
    const auto window = aString (rate);
    vey::PitchDetector detector;
    detector.useKernel (kernel);
    detector.prepare (rate);
    for (auto _ : state)
    {
        for (size_t i = 0; i + 1 < window.size(); ++i)
            detector.pushSample (window[i]);
        const auto start = Clock::now();
        detector.pushSample (window.back());
        state.SetIterationTime (seconds (Clock::now() - start));
        benchmark::DoNotOptimize (detector.getFrequency());
    }
}

/** Everything in an analysis but the correlation sums: unrolling, gate, energy, search. */
void nothingKernel (const double*, int, int, int, double* out) { benchmark::DoNotOptimize (out); }
void overheadAnalysis (benchmark::State& state) { detectorAnalysis (state, nothingKernel); }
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

void avx512Analysis (benchmark::State& state)
{
    if (! vey::correlation::avx512Available())
        return state.SkipWithError ("no AVX-512 on this processor");
    detectorAnalysis (state, vey::correlation::avx512);
}

BENCHMARK (referenceAnalysis)->Apply (rates)->UseManualTime();
BENCHMARK (overheadAnalysis)->Apply (rates)->UseManualTime();
BENCHMARK (fastestAnalysis)->Apply (rates)->UseManualTime();
BENCHMARK (portableAnalysis)->Apply (rates)->UseManualTime();
BENCHMARK (avx2Analysis)->Apply (rates)->UseManualTime();
BENCHMARK (avx512Analysis)->Apply (rates)->UseManualTime();

//==============================================================================
/** The correlation sums alone, every lag of the rate's range, on a window already widened. */
void correlations (benchmark::State& state, vey::correlation::Kernel kernel)
{
    const double rate = static_cast<double> (state.range (0));
    const auto window = aString (rate);
    const std::vector<double> wide (window.begin(), window.end());
    std::vector<double> out (kWindow);
    const auto range = sig::referenceLagRange (rate);
    for (auto _ : state)
    {
        kernel (wide.data(), kWindow, range.minLag, range.maxLag, out.data());
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
}

void inOrderKernel (const double* window, int size, int minLag, int maxLag, double* out)
{
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        double sum = 0.0;
        for (int i = 0; i + lag < size; ++i)
        {
            const double product = window[i] * window[i + lag];
            sum += product;
        }
        out[lag - minLag] = sum;
    }
}

void inOrderCorrelations (benchmark::State& state) { correlations (state, inOrderKernel); }
void portableCorrelations (benchmark::State& state) { correlations (state, vey::correlation::portable); }
void avx2Correlations (benchmark::State& state)
{
    if (! vey::correlation::avx2Available())
        return state.SkipWithError ("no AVX2 on this processor");
    correlations (state, vey::correlation::avx2);
}

void avx512Correlations (benchmark::State& state)
{
    if (! vey::correlation::avx512Available())
        return state.SkipWithError ("no AVX-512 on this processor");
    correlations (state, vey::correlation::avx512);
}

BENCHMARK (inOrderCorrelations)->Apply (rates);
BENCHMARK (portableCorrelations)->Apply (rates);
BENCHMARK (avx2Correlations)->Apply (rates);
BENCHMARK (avx512Correlations)->Apply (rates);

//==============================================================================
/** The processor as a host runs it at 48 kHz in stereo, fed an A string in fixed-size blocks. */
struct RunningProcessor
{
    explicit RunningProcessor (int blockSizeToUse)
        : blockSize (blockSizeToUse)
        , buffer (2, blockSizeToUse)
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
        const auto start = Clock::now();
        running.processNextBlock();
        state.SetIterationTime (seconds (Clock::now() - start));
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
