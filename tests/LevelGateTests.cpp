// The level gate: a hop's level about its mean against -60 dBFS, and the sound's length.
#include "dsp/LevelGate.h"
#include "tests/TestSignals.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using vey::LevelGate;
using vey::SampleRing;
namespace sig = vey::test;

// A square wave of `amplitude` (its RMS too), half periods of 8 samples: no mean over a hop.
std::vector<float> square (float amplitude, int count)
{
    std::vector<float> samples (static_cast<size_t> (count));
    // At 1024 samples the wave completes 64 whole periods of 16, so its mean is zero and its mean
    // square is amplitude squared.
    for (int i = 0; i < count; ++i)
        samples[static_cast<size_t> (i)] = (i / 8) % 2 == 0 ? amplitude : -amplitude;
    return samples;
}

// Passes a pointer into samples and a length, not a copy, so the vector must outlive the runs
// returned.
SampleRing::Runs whole (const std::vector<float>& samples)
{
    return { samples.data(), static_cast<int> (samples.size()) };
}

TEST (LevelGate, AHopIsSoundFromMinus60dBFSAboutItsMean)
{
    struct Case
    {
        const char* what;
        std::vector<float> hop;
        bool sound;
    };
    const auto offset = [] (std::vector<float> samples, float dc)
    {
        for (auto& s : samples)
            s += dc;
        return samples;
    };
    // The cases bracket a mean square of 1e-9, which is -90 dBFS: 3.548e-5 squared is 1.26e-9 and
    // passes, 2.818e-5 squared is 0.79e-9 and does not. A sine's mean square is half its squared
    // amplitude, so 6.32e-5 gives 2.0e-9.
    const Case cases[] = {
        { "silence", sig::constant (0.0f, 1024), false },
        { "a large DC offset", sig::constant (0.5f, 1024), false },
        { "a square at -89 dBFS", square (3.548e-5f, 1024), true },
        { "a square at -91 dBFS", square (2.818e-5f, 1024), false },
        { "a sine at -87 dBFS RMS", sig::sine (440.0, 6.32e-5, 48000.0, 1024), true },
        { "the same sine on a large DC offset", offset (sig::sine (440.0, 6.32e-5, 48000.0, 1024), 0.5f), true },
        { "a sine at -93 dBFS RMS", sig::sine (440.0, 3.17e-5, 48000.0, 1024), false },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (LevelGate::isSound (whole (c.hop)), c.sound) << c.what;
        // Split across the ring's wrap at any point: the same answer.
        const auto& h = c.hop;
        // The first run is a lone sample, then exactly one half period of the square, then a cut
        // five samples into a half period.
        for (const int split : { 1, 8, 333 })
        {
            const SampleRing::Runs runs { h.data(), split, h.data() + split, static_cast<int> (h.size()) - split };
            EXPECT_EQ (LevelGate::isSound (runs), c.sound) << c.what << " split at " << split;
        }
    }
    // The first argument is a total over the samples and the second their count; a hop at 1e-9 per
    // sample already counts as loud.
    EXPECT_TRUE (LevelGate::isLoud (1.0e-9 * 1000, 1000));
    EXPECT_FALSE (LevelGate::isLoud (0.9e-9 * 1000, 1000));
}

TEST (LevelGate, TheSoundLastsWhileHopsAreSoundUpToTheRingAndEndsWithAQuietHop)
{
    constexpr int kHop = 16;
    SampleRing ring;
    ring.prepare (64);
    LevelGate gate;
    gate.prepare (kHop, 64);
    const auto loud = square (0.5f, kHop);
    const auto quiet = sig::constant (0.0f, kHop);

    struct Step
    {
        bool loud;
        int soundSamples;
    };
    // The fifth loud hop stays at 64, the length given to prepare. One quiet hop drops the count
    // to 0, and the next loud hop starts again from 16.
    const Step steps[] = { { true, 16 }, { true, 32 }, { true, 48 }, { true, 64 }, { true, 64 },
                           { false, 0 }, { true, 16 }, { false, 0 }, { false, 0 } };
    for (const auto& step : steps)
    {
        // A whole hop goes into the ring before each listen, which adds one hop's length to the
        // count.
        for (const float s : step.loud ? loud : quiet)
            ring.push (s);
        EXPECT_EQ (gate.listen (ring), step.soundSamples);
        EXPECT_EQ (gate.soundSamples(), step.soundSamples);
    }
    gate.reset();
    EXPECT_EQ (gate.soundSamples(), 0);
}

} // namespace
