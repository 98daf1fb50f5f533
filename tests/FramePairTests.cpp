// The frame pair: how long its frames are for a period and a sound, and the partials it
// measures in a tone.
#include "dsp/FramePair.h"
#include "tests/FineSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
namespace fine = vey::test::fine;

constexpr double kRate = 44100.0;

struct Measuring
{
    vey::FineSizes sizes = vey::FineSizes::forRate (kRate);
    vey::SampleRing ring;
    vey::FramePair frames;

    explicit Measuring (const std::vector<float>& samples)
    {
        frames.prepare (sizes);
        ring.prepare (sizes.historyLength);
        for (const float s : samples)
            ring.push (s);
    }
};

TEST (FramePair, FramesHoldFivePeriodsOrAtAnOnsetStayWithinTheSound)
{
    struct Case
    {
        double period;    // samples
        int soundSamples; // since the gate opened
        int frameLength;
    };
    const Case cases[] = {
        { 100.0, 16384, 1024 }, // the steady frame: five periods are fewer
        { 300.0, 16384, 1536 }, // five periods
        { 300.0, 2048, 1536 },  // the pair's 1920 samples within the sound
        { 100.0, 1024, 768 },   // the longest pair within the sound
        { 300.0, 1024, 768 },   // the same, two and a half periods at least
        { 2000.0, 16384, 10240 },
    };
    Measuring m (fine::tone (fine::Kind::harmonic, 441.0, kRate, 16384));
    for (const auto& c : cases)
        EXPECT_EQ (m.frames.measure (m.ring, c.period, c.soundSamples).frameLength, c.frameLength)
            << c.period << " samples, sound " << c.soundSamples;
}

TEST (FramePair, AHarmonicTonesPartialsAreItsHarmonicsWithinTwoHundredthsOfACent)
{
    for (const double hz : { 441.0 * 1.0123, 110.0 * 0.991, 2000.0 })
    {
        SCOPED_TRACE (std::to_string (hz) + " Hz");
        Measuring m (fine::tone (fine::Kind::harmonic, hz, kRate, 16384));
        const auto measured = m.frames.measure (m.ring, kRate / hz, 16384);
        const auto& partials = measured.partials;
        EXPECT_NEAR (partials.coarse, hz, 1.0e-9);
        // Harmonics up to nine tenths of the Nyquist frequency and at most 20; the tone's own
        // (ten, under its band edge) each found, at its frequency. Above them, the window's
        // side lobes may show peaks, 90 dB down.
        EXPECT_EQ (partials.sought, std::min (20, static_cast<int> (0.45 * kRate / hz)));
        const int tones = std::min (10, static_cast<int> (fine::kBandEdge * kRate / hz));
        ASSERT_GE (partials.count, tones);
        for (int i = 0; i < tones; ++i)
        {
            const auto& p = partials.found[static_cast<size_t> (i)];
            EXPECT_EQ (p.number, i + 1);
            EXPECT_NEAR (p.frequency, p.number * hz, 1.0e-5 * p.number * hz) << "harmonic " << p.number;
        }
    }
}

} // namespace
