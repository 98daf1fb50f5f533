// What the analysis costs: the plain in-order reference against the shipped detector per window,
// and how evenly that cost falls on the blocks of a window, for one instance and for sixteen
// prepared together. Run it in Release (tools/bench.sh); compare ratios taken side by side in one
// run.
#include "bench/Floor.h"
#include "plugin/PluginProcessor.h"
#include "tests/ReferenceDetector.h"
#include "tests/TestSignals.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace
{
namespace sig = vey::test;
constexpr int kWindow = vey::PitchDetector::kWindowSize;

std::vector<float> aString (double rate) { return sig::harmonicTone (110.0, rate, kWindow); }

using Clock = std::chrono::steady_clock;
double seconds (Clock::duration d) { return std::chrono::duration<double> (d).count(); }

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2);
    std::nth_element (values.begin(), middle, values.end());
    return *middle;
}

//==============================================================================
/** The plain in-order analysis of one window: what the detector's bits are defined by. */
void referenceWindow (benchmark::State& state)
{
    const double rate = static_cast<double> (state.range (0));
    const auto window = aString (rate);
    for (auto _ : state)
        benchmark::DoNotOptimize (sig::referenceAnalysis (window.data(), rate));
}

/** The multiply-adds of one window's correlations at a rate: every lag's 2048 - lag terms. */
std::int64_t multiplyAddsPerWindow (double rate)
{
    const auto range = sig::referenceLagRange (rate);
    std::int64_t count = 0;
    for (int lag = range.minLag; lag <= range.maxLag; ++lag)
        count += kWindow - lag;
    return count;
}

/** The floor's time for a window's multiply-adds: the best of several runs. */
double floorSeconds (vey::bench::Floor floor, std::int64_t multiplyAdds)
{
    double best = 1e9;
    for (int run = 0; run < 30; ++run)
    {
        const auto start = Clock::now();
        benchmark::DoNotOptimize (floor (multiplyAdds));
        best = std::min (best, seconds (Clock::now() - start));
    }
    return best;
}

/** The time per iteration since `start`, as a multiple of the floor's time. */
double multipleOf (double floorTime, Clock::time_point start, benchmark::IterationCount iterations)
{
    return seconds (Clock::now() - start) / static_cast<double> (iterations) / floorTime;
}

/** The detector's whole cost for one window and instance: all 2048 pushes. With a floor, also as
    a multiple of it ("xFloor"), the floor timed in the same run just before. */
void detectorWindow (benchmark::State& state, vey::correlation::Kernel kernel, vey::bench::Floor floor = nullptr)
{
    const double rate = static_cast<double> (state.range (0));
    const auto window = aString (rate);
    vey::PitchDetector detector;
    detector.useKernel (kernel);
    detector.prepare (rate);
    const double floorTime = floor != nullptr ? floorSeconds (floor, multiplyAddsPerWindow (rate)) : 0.0;
    const auto start = Clock::now();
    for (auto _ : state)
    {
        for (const float s : window)
            detector.pushSample (s);
        benchmark::DoNotOptimize (detector.getFrequency());
    }
    if (floor != nullptr)
        state.counters["xFloor"] = multipleOf (floorTime, start, state.iterations());
}

/** A window's multiply-adds at the instruction set's full throughput, nothing else. */
void floorWindow (benchmark::State& state, vey::bench::Floor floor)
{
    const auto multiplyAdds = multiplyAddsPerWindow (static_cast<double> (state.range (0)));
    for (auto _ : state)
        benchmark::DoNotOptimize (floor (multiplyAdds));
}

void shippedWindow (benchmark::State& state) { detectorWindow (state, vey::correlation::fastest()); }

void rates (benchmark::internal::Benchmark* b)
{
    for (const int rate : { 44100, 48000, 96000, 192000 })
        b->Arg (rate);
    b->Unit (benchmark::kMicrosecond);
}

/** The running sums alone, a window's worth of chunks through one kernel: the rest of the
    detector's cost per window is the pushes and the search. */
void sums (benchmark::State& state, vey::correlation::Kernel kernel, vey::bench::Floor floor)
{
    const double rate = static_cast<double> (state.range (0));
    const auto window = aString (rate);
    constexpr int pad = vey::correlation::kWindowPadding;
    std::vector<double> padded (kWindow + 2 * pad);
    std::copy (window.begin(), window.end(), padded.begin() + pad);
    std::vector<double> out (kWindow);
    const auto range = sig::referenceLagRange (rate);
    const double floorTime = floorSeconds (floor, multiplyAddsPerWindow (rate));
    const auto start = Clock::now();
    for (auto _ : state)
    {
        for (int first = 0; first < kWindow; first += vey::PitchDetector::kChunkSize)
            kernel (padded.data() + pad, first, first + vey::PitchDetector::kChunkSize, range.minLag, range.maxLag,
                    out.data());
        benchmark::DoNotOptimize (out.data());
        benchmark::ClobberMemory();
    }
    state.counters["xFloor"] = multipleOf (floorTime, start, state.iterations());
}

BENCHMARK (referenceWindow)->Apply (rates);
BENCHMARK (shippedWindow)->Apply (rates);

/** Every kernel that runs here, as plainWindow, avx2Sums, avx512Floor and so on: the library's
    own list, each kernel's window beside its floor. */
[[maybe_unused]] const bool kernelsRegistered = []
{
    for (const auto& [name, kernel] : vey::correlation::availableKernels())
    {
        const auto kernelToRun = kernel;
        const auto floor = vey::bench::floorFor (name);
        benchmark::RegisterBenchmark ((std::string (name) + "Floor").c_str(),
                                      [floor] (benchmark::State& state) { floorWindow (state, floor); })
            ->Apply (rates);
        benchmark::RegisterBenchmark ((std::string (name) + "Window").c_str(),
                                      [kernelToRun, floor] (benchmark::State& state)
                                      { detectorWindow (state, kernelToRun, floor); })
            ->Apply (rates);
        benchmark::RegisterBenchmark ((std::string (name) + "Sums").c_str(),
                                      [kernelToRun, floor] (benchmark::State& state)
                                      { sums (state, kernelToRun, floor); })
            ->Apply (rates);
    }
    return true;
}();

//==============================================================================
/** Feeds one window in blocks of a fixed size and times every block alone. Each benchmark
    iteration is one window (its time: all its blocks); the counters give the block that
    completes the window (median over the windows), the average block of the window and the
    share of the block's period at 48 kHz that the analysing block takes. */
template <typename RunBlock>
void blocksOfAWindow (benchmark::State& state, int blockSize, RunBlock&& runBlock)
{
    std::vector<double> analysing, average;
    long long pushed = 0;
    for (auto _ : state)
    {
        // Blocks up to and including the one that holds the window's last sample.
        double total = 0.0, last = 0.0;
        int blocks = 0;
        const long long windowEnd = (pushed / kWindow + 1) * kWindow;
        while (pushed < windowEnd)
        {
            const auto start = Clock::now();
            runBlock();
            last = seconds (Clock::now() - start);
            total += last;
            ++blocks;
            pushed += blockSize;
        }
        analysing.push_back (last);
        average.push_back (total / blocks);
        state.SetIterationTime (total);
    }

    const double period = blockSize / 48000.0;
    const double analysingBlock = median (analysing), averageBlock = median (average);
    state.counters["analysing_us"] = analysingBlock * 1e6;
    state.counters["average_us"] = averageBlock * 1e6;
    state.counters["ratio"] = analysingBlock / averageBlock;
    state.counters["period_share_%"] = analysingBlock / period * 100.0;
}

/** The detector's own interface: a stream of single pushSample calls, grouped into blocks. */
void pushSampleBlocks (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    const auto tone = sig::harmonicTone (110.0, 48000.0, 48000);
    vey::PitchDetector detector;
    size_t position = 0;
    blocksOfAWindow (state, blockSize,
                     [&]
                     {
                         for (int i = 0; i < blockSize; ++i)
                         {
                             detector.pushSample (tone[position]);
                             position = (position + 1) % tone.size();
                         }
                     });
}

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

void processBlocks (benchmark::State& state)
{
    RunningProcessor running (static_cast<int> (state.range (0)));
    blocksOfAWindow (state, running.blockSize, [&] { running.processNextBlock(); });
}

/** Sixteen processors prepared together, so their windows line up, each block run through all
    of them as a host's callback would; times are of the sixteen together. */
void sixteenInstances (benchmark::State& state)
{
    const int blockSize = static_cast<int> (state.range (0));
    std::vector<std::unique_ptr<RunningProcessor>> instances;
    for (int i = 0; i < 16; ++i)
        instances.push_back (std::make_unique<RunningProcessor> (blockSize));
    blocksOfAWindow (state, blockSize,
                     [&]
                     {
                         for (auto& instance : instances)
                             instance->processNextBlock();
                     });
}

BENCHMARK (pushSampleBlocks)->Arg (1)->Arg (32)->Arg (64)->Arg (512)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlocks)->Arg (32)->Arg (64)->Arg (512)->Arg (8192)->UseManualTime()->Unit (benchmark::kMicrosecond);
BENCHMARK (sixteenInstances)->Arg (32)->UseManualTime()->Unit (benchmark::kMicrosecond);

} // namespace
