// The fine pitch analysis's cost beside the contract detector's: both fed the same second of
// audio, sample by sample, at each rate. Compare the two in one run ("per second of audio" is
// the time per iteration); the ratio is FinePitch / Detector at the same rate. Two inputs: a
// held note (both analyses run every step) and noise above the level gate (the fine analysis
// stops after the period search). The fine analysis fed in blocks of 256 too (...BlocksOf...),
// as the live tuner feeds it; the detector always sample by sample, as the plug-in feeds it.
#include "dsp/FinePitch.h"
#include "dsp/PitchDetector.h"
#include "tests/FineSignals.h"

#include <benchmark/benchmark.h>

namespace
{
namespace fine = vey::test::fine;

std::vector<float> secondOf (bool note, double rate)
{
    const int count = static_cast<int> (rate);
    return note ? fine::tone (fine::Kind::harmonic, 110.0, rate, count) : vey::test::noise (0.3, count);
}

void detectorSecond (benchmark::State& state, bool note)
{
    const double rate = static_cast<double> (state.range (0));
    const auto audio = secondOf (note, rate);
    vey::PitchDetector detector;
    detector.prepare (rate);
    for (auto _ : state)
    {
        for (const float s : audio)
            detector.pushSample (s);
        benchmark::DoNotOptimize (detector.getFrequency());
    }
}

void fineSecond (benchmark::State& state, bool note)
{
    const double rate = static_cast<double> (state.range (0));
    const auto audio = secondOf (note, rate);
    vey::FinePitch analysis;
    analysis.prepare (rate);
    for (auto _ : state)
    {
        for (const float s : audio)
            analysis.pushSample (s);
        benchmark::DoNotOptimize (analysis.getReading());
    }
}

void fineBlocks (benchmark::State& state, bool note)
{
    const double rate = static_cast<double> (state.range (0));
    const auto audio = secondOf (note, rate);
    vey::FinePitch analysis;
    analysis.prepare (rate);
    constexpr int kBlock = 256;
    const int count = static_cast<int> (audio.size());
    for (auto _ : state)
    {
        for (int start = 0; start < count; start += kBlock)
            analysis.pushSamples (audio.data() + start, std::min (kBlock, count - start));
        benchmark::DoNotOptimize (analysis.getReading());
    }
}

void rates (benchmark::internal::Benchmark* b)
{
    for (const int rate : { 44100, 48000, 96000, 192000 })
        b->Arg (rate);
    b->Unit (benchmark::kMillisecond);
}

void DetectorSecondOfNote (benchmark::State& state) { detectorSecond (state, true); }
void FinePitchSecondOfNote (benchmark::State& state) { fineSecond (state, true); }
void DetectorSecondOfNoise (benchmark::State& state) { detectorSecond (state, false); }
void FinePitchSecondOfNoise (benchmark::State& state) { fineSecond (state, false); }
void FinePitchBlocksOfNote (benchmark::State& state) { fineBlocks (state, true); }
void FinePitchBlocksOfNoise (benchmark::State& state) { fineBlocks (state, false); }

BENCHMARK (DetectorSecondOfNote)->Apply (rates);
BENCHMARK (FinePitchSecondOfNote)->Apply (rates);
BENCHMARK (DetectorSecondOfNoise)->Apply (rates);
BENCHMARK (FinePitchSecondOfNoise)->Apply (rates);
BENCHMARK (FinePitchBlocksOfNote)->Apply (rates);
BENCHMARK (FinePitchBlocksOfNoise)->Apply (rates);

/** prepare() at each rate, as a host's first call to it after the process's first (FFTW's
    planner has its tables by then): the windows, the plans and the buffers. */
void FinePitchPrepare (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    vey::FinePitch warm;
    warm.prepare (rate);
    for (auto _ : state)
    {
        vey::FinePitch analysis;
        analysis.prepare (rate);
        benchmark::DoNotOptimize (analysis.getHopSize());
    }
}
BENCHMARK (FinePitchPrepare)->Apply (rates);

} // namespace
