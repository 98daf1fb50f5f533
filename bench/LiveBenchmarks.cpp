// The live tuner's device callback with several inputs, as a JACK server at 48 kHz would call
// it: one callback per period, each input a device channel playing its own note into its own
// fine analysis. "share" is the callback's time over the period's duration: the part of the
// audio thread's deadline it takes, on average ("LiveCallback") and in the slowest callback of
// a hop ("LiveCallbackSlowest"), the one that carries most of the inputs' analyses.
#include "live/LiveTuner.h"
#include "tests/FineSignals.h"
#include "tests/support/StubDevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>

namespace
{
namespace fine = vey::test::fine;
constexpr double kRate = 48000.0;

/** A started tuner of `inputs` inputs, channel n + 1 for input n, and a second of each channel's note. */
class LiveRig
{
public:
    LiveRig (int inputs, int period)
        : device (juce::BigInteger().setRange (0, inputs, true), period)
        , tuner (processor, vey::view::Analysis::fine, channelPerInput (inputs))
        , block (period)
    {
        for (int channel = 0; channel < inputs; ++channel)
            audio.push_back (fine::tone (fine::Kind::harmonic, 80.0 * std::pow (2.0, channel / 24.0), kRate,
                                         static_cast<int> (kRate)));
        pointers.resize (audio.size());
        tuner.audioDeviceAboutToStart (&device);
    }

    ~LiveRig() { tuner.audioDeviceStopped(); }

    /** One period through the callback, the readings drained as the tool drains them. */
    void callback()
    {
        if (position + block > static_cast<int> (kRate))
            position = 0;
        for (size_t channel = 0; channel < audio.size(); ++channel)
            pointers[channel] = audio[channel].data() + position;
        tuner.audioDeviceIOCallbackWithContext (pointers.data(), static_cast<int> (pointers.size()), nullptr, 0, block,
                                                {});
        position += block;
    }

    /** Callbacks in one hop of the fine analysis, rounded up. */
    int callbacksPerHop() const { return (tuner.getSamplesPerAnalysis() + block - 1) / block; }

    void drain()
    {
        while (tuner.popAnalysis (analysis))
            benchmark::DoNotOptimize (analysis);
    }

    double periodSeconds() const { return block / kRate; }

private:
    static std::vector<juce::Array<int>> channelPerInput (int inputs)
    {
        std::vector<juce::Array<int>> list;
        for (int channel = 1; channel <= inputs; ++channel)
            list.push_back ({ channel });
        return list;
    }

    vey::test::StubDevice device;
    TunerProcessor processor;
    vey::live::LiveTuner tuner;
    const int block;
    std::vector<std::vector<float>> audio;
    std::vector<const float*> pointers;
    vey::live::LiveTuner::Analysis analysis;
    int position = 0;
};

void LiveCallback (benchmark::State& state)
{
    LiveRig rig (static_cast<int> (state.range (0)), static_cast<int> (state.range (1)));
    int callbacks = 0;
    for (auto _ : state)
    {
        rig.callback();
        if (++callbacks % 64 == 0) // well before the queue fills; a small part of the time
            rig.drain();
    }
    state.counters["share"] = benchmark::Counter (static_cast<double> (state.iterations()) * rig.periodSeconds(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

/** The calling thread's CPU time: a callback's own work, without the time a busy machine's
    other programs take from it (which would make the slowest callback a measure of them). */
double threadSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double> (now.tv_sec) + static_cast<double> (now.tv_nsec) * 1.0e-9;
}

void LiveCallbackSlowest (benchmark::State& state)
{
    // Every callback of a hop timed alone; the iteration's time is the slowest of them, where
    // the inputs' analyses fall (spread over the hop, each input's hops end at its own point).
    LiveRig rig (static_cast<int> (state.range (0)), static_cast<int> (state.range (1)));
    double shares = 0.0;
    for (auto _ : state)
    {
        double slowest = 0.0;
        for (int i = 0; i < rig.callbacksPerHop(); ++i)
        {
            const auto start = threadSeconds();
            rig.callback();
            slowest = std::max (slowest, threadSeconds() - start);
        }
        rig.drain();
        state.SetIterationTime (slowest);
        shares += slowest / rig.periodSeconds();
    }
    state.counters["share"] = benchmark::Counter (shares, benchmark::Counter::kAvgIterations);
}

void inputsAndPeriods (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "inputs", "period" });
    for (const int inputs : { 1, 16, 64 })
        for (const int period : { 32, 256 })
            b->Args ({ inputs, period });
    b->Unit (benchmark::kMicrosecond);
}

BENCHMARK (LiveCallback)->Apply (inputsAndPeriods);
BENCHMARK (LiveCallbackSlowest)->Apply (inputsAndPeriods)->UseManualTime();

} // namespace
