// The fine pitch analysis: notes across the range and the rates (the right note, then within
// 0.1 cent and steady), what is not a note (silence, DC, hum, noise, out of range), a note
// change, a fading note, hostile input, and the audio thread's rules.
#include "dsp/FinePitch.h"
#include "tests/FineSignals.h"
#include "tests/PlayingSignals.h"
#include "tests/RealtimeGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

namespace
{
namespace fine = vey::test::fine;
namespace sig = vey::test;
using Kind = fine::Kind;
using State = vey::FinePitch::State;

constexpr double kWrongNoteCents = 50.0; // a reading this far off shows another note
constexpr double kFullSeconds = 0.4;     // after the onset: every window full of the note
constexpr double kToneSeconds = 0.7;
constexpr double kLeadSeconds = 0.05; // silence before the onset

struct Timed
{
    double seconds; // after the onset, at the end of the hop the reading analysed
    vey::FinePitch::Reading reading;
};

/** Every reading of `samples`, pushed a hop at a time; the onset is at sample `onset`. */
std::vector<Timed> readingsOf (vey::FinePitch& analysis, const std::vector<float>& samples, double rate, int onset = 0)
{
    std::vector<Timed> readings;
    const int hop = analysis.getHopSize();
    for (int start = 0; start + hop <= static_cast<int> (samples.size()); start += hop)
    {
        analysis.pushSamples (samples.data() + start, hop);
        readings.push_back ({ (start + hop - onset) / rate, analysis.getReading() });
    }
    return readings;
}

const char* stateName (State state)
{
    switch (state)
    {
        case State::noPitch:
            return "no pitch";
        case State::belowRange:
            return "below range";
        case State::aboveRange:
            return "above range";
        case State::pitch:
            return "pitch";
    }
    return "?";
}

//==============================================================================
struct NoteCase
{
    Kind kind;
    double hz;
    double rate;
    double bound; // cents, once full
};

std::string describe (const NoteCase& c)
{
    return std::string (fine::name (c.kind)) + " " + std::to_string (c.hz) + " Hz at " + std::to_string (c.rate)
           + " Hz";
}

// The bounds, in cents: the goals are 0.1 clean and 1 at 20 dB SNR; the method holds a fifth and
// a half of those, and a leakier window, a biased estimate or a lost average does not.
constexpr double kClean = 0.02;
constexpr double kNoisy = 0.5;
constexpr double kSteadyMoveCents = 0.01; // a clean note's reading to the next: the goal

// A few cents off the tempered notes, so that the fine step's error cannot hide in a round number.
const NoteCase kNotes[] = {
    { Kind::pure, 440.0 * 1.0101, 44100, kClean },
    { Kind::pure, 440.0 * 1.0101, 48000, kClean },
    { Kind::pure, 440.0 * 1.0101, 96000, kClean },
    { Kind::pure, 440.0 * 1.0101, 192000, kClean },
    { Kind::pure, 55.0 * 0.9923, 48000, kClean },                // A1, below the detector's range
    { Kind::pure, 84.839104979, 96000, kClean },                 // E2: a lone partial, kept in the longer frames
    { Kind::pure, vey::FinePitch::kHighestNote, 44100, kClean }, // C8
    { Kind::pure, vey::FinePitch::kHighestNote * 0.998, 192000, kClean },
    { Kind::harmonic, 82.4069 * 1.0042, 48000, kClean },          // E2
    { Kind::harmonic, 3520.0 * 0.9931, 44100, kClean },           // A7: its harmonics cut by the band
    { Kind::weakFundamental, 146.832 * 1.013, 96000, kClean },    // D3
    { Kind::weakFundamental, 1760.0 * 1.017, 44100, kClean },     // A6
    { Kind::missingFundamental, 195.998 * 0.987, 44100, kClean }, // G3
    { Kind::missingFundamental, 3520.0 * 1.011, 48000, kClean },  // A7
    { Kind::weakFundamental, 28.0, 48000, kClean },               // its onset: the octave above until a period fits
    { Kind::missingFundamental, 29.0, 96000, kClean },
    { Kind::bass, 30.8677 * 1.0061, 48000, kClean }, // B0
    { Kind::bass, 27.5, 48000, kClean },             // A0
    { Kind::bass, 27.5 * 1.0029, 192000, kClean },
    { Kind::bass, 41.2034 * 0.9962, 44100, kClean },
    { Kind::bass, 82.4069, 44100, kClean },    // E2: at its onset, a period too short until its octave shows
    { Kind::harmonic, 89.865, 44100, kClean }, // E1
    { Kind::plucked, 82.4069 * 0.9957, 48000, kClean },
    { Kind::plucked, 329.628 * 1.0071, 96000, kClean },
    { Kind::noisy, 110.0 * 1.0037, 48000, kNoisy },
    { Kind::noisy, 329.628 * 0.9981, 192000, kNoisy },
    { Kind::noisy, 29.1352 * 1.021, 44100, kNoisy }, // A#0
};

TEST (FinePitch, NotesReadRightWithinTheirBoundAndSteady)
{
    for (const auto& c : kNotes)
    {
        SCOPED_TRACE (describe (c));
        vey::FinePitch analysis;
        analysis.prepare (c.rate);
        const int onset = static_cast<int> (kLeadSeconds * c.rate);
        const auto samples = fine::tone (c.kind, c.hz, c.rate, onset + static_cast<int> (kToneSeconds * c.rate), onset);
        const auto readings = readingsOf (analysis, samples, c.rate, onset);

        double previous = 0.0;
        int full = 0;
        for (const auto& [seconds, reading] : readings)
        {
            // From the onset on: the right note or nothing yet, never another note or a range.
            if (c.kind != Kind::noisy || seconds >= 0.0)
            {
                ASSERT_TRUE (reading.state == State::pitch || reading.state == State::noPitch)
                    << stateName (reading.state) << " at " << seconds << " s";
            }
            if (seconds < 0.0)
            {
                EXPECT_EQ (reading.state, State::noPitch) << "before the onset, at " << seconds << " s";
                continue;
            }
            if (reading.state == State::pitch)
            {
                ASSERT_LT (std::abs (fine::cents (reading.frequency, c.hz)), kWrongNoteCents)
                    << reading.frequency << " Hz at " << seconds << " s";
            }
            if (seconds < kFullSeconds)
                continue;

            ++full;
            ASSERT_EQ (reading.state, State::pitch) << "at " << seconds << " s";
            EXPECT_LE (std::abs (fine::cents (reading.frequency, c.hz)), c.bound)
                << reading.frequency << " Hz at " << seconds << " s";
            if (previous > 0.0 && c.kind != Kind::noisy)
            {
                EXPECT_LE (std::abs (fine::cents (reading.frequency, previous)), kSteadyMoveCents)
                    << "moved at " << seconds << " s";
            }
            previous = reading.frequency;
        }
        EXPECT_GT (full, 10);
    }
}

TEST (FinePitch, FromE2UpTheFirstReadingWithinACentComesWithin100ms)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
        for (const double hz : { 82.4069 * 1.0021, 164.814, 659.255 * 0.994, 2637.02 })
            for (const Kind kind : { Kind::pure, Kind::harmonic, Kind::plucked })
            {
                SCOPED_TRACE (std::string (fine::name (kind)) + " " + std::to_string (hz) + " Hz at "
                              + std::to_string (rate));
                vey::FinePitch analysis;
                analysis.prepare (rate);
                const int onset = static_cast<int> (kLeadSeconds * rate);
                const auto samples = fine::tone (kind, hz, rate, onset + static_cast<int> (0.15 * rate), onset);
                double first = 1.0e9;
                for (const auto& [seconds, reading] : readingsOf (analysis, samples, rate, onset))
                    if (reading.state == State::pitch && std::abs (fine::cents (reading.frequency, hz)) <= 1.0)
                    {
                        first = seconds;
                        break;
                    }
                EXPECT_LE (first, 0.1);
            }
}

//==============================================================================
struct QuietCase
{
    const char* what;
    std::vector<float> samples;
    State last; // the state once the window is full
};

TEST (FinePitch, WhatIsNotANoteNeverReadsAsOne)
{
    for (const double rate : { 44100.0, 48000.0, 192000.0 })
    {
        const int count = static_cast<int> (0.5 * rate);
        auto dcOnHum = sig::sine (50.0, 0.0005, rate, count);
        for (auto& s : dcOnHum)
            s += 0.001f;
        const QuietCase cases[] = {
            { "silence", sig::constant (0.0f, count), State::noPitch },
            { "DC offset", sig::constant (0.001f, count), State::noPitch },
            { "a large DC offset", sig::constant (0.5f, count), State::noPitch },
            { "50 Hz hum, quiet, on DC", dcOnHum, State::noPitch },
            { "60 Hz hum, quiet", sig::sine (60.0, 0.0005, rate, count), State::noPitch },
            { "20 Hz, loud", sig::sine (20.0, 0.5, rate, count), State::belowRange },
            { "26.5 Hz (A0 - 60 cents)", sig::sine (26.5, 0.5, rate, count), State::belowRange },
            { "C8 + 60 cents", sig::sine (vey::FinePitch::kHighestNote * 1.0353, 0.5, rate, count), State::aboveRange },
            { "white noise", sig::noise (0.3, count), State::noPitch },
            { "white noise at -80 dBFS", vey::test::playing::whiteNoise (-80.0, count), State::noPitch },
            { "pink noise at -70 dBFS", vey::test::playing::pinkNoise (-70.0, count), State::noPitch },
            { "50 Hz hum and its harmonics at -50 dBFS", vey::test::playing::hum (50.0, -50.0, rate, count),
              State::noPitch },
            { "60 Hz hum and its harmonics at -60 dBFS", vey::test::playing::hum (60.0, -60.0, rate, count),
              State::noPitch },
        };
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.what) + " at " + std::to_string (rate));
            vey::FinePitch analysis;
            analysis.prepare (rate);
            const auto readings = readingsOf (analysis, c.samples, rate);
            for (const auto& [seconds, reading] : readings)
            {
                EXPECT_NE (reading.state, State::pitch) << reading.frequency << " Hz at " << seconds << " s";
                if (reading.state == State::noPitch)
                {
                    EXPECT_LE (reading.frequency, 0.0);
                }
            }
            EXPECT_EQ (readings.back().reading.state, c.last) << stateName (readings.back().reading.state);
        }
    }
}

TEST (FinePitch, AQuietNoteReadsAsALoudOneAndHumAtANoteOfTheTuningIsThatNote)
{
    // Down to -80 dBFS RMS, within a cent once settled (a quarter of a second).
    for (const double level : { -80.0, -70.0 })
        for (const double hz : { 110.0, 329.63 })
        {
            SCOPED_TRACE (std::to_string (hz) + " Hz at " + std::to_string (level) + " dBFS");
            auto note = fine::tone (fine::Kind::harmonic, hz, 48000.0, 48000);
            vey::test::playing::scaleToRms (note, level);
            vey::FinePitch analysis;
            analysis.prepare (48000.0);
            for (const auto& [seconds, reading] : readingsOf (analysis, note, 48000.0))
                if (seconds >= 0.25)
                {
                    ASSERT_EQ (reading.state, State::pitch) << seconds << " s";
                    EXPECT_NEAR (fine::cents (reading.frequency, hz), 0.0, 1.0) << seconds << " s";
                }
        }

    // At A4 = 400, A1 is 50 Hz: a tone there is that note, not hum.
    vey::FinePitch analysis;
    analysis.prepare (48000.0);
    analysis.setReference (400.0);
    const auto readings = readingsOf (analysis, vey::test::playing::hum (50.0, -30.0, 48000.0, 48000), 48000.0);
    EXPECT_EQ (readings.back().reading.state, State::pitch);
    EXPECT_NEAR (readings.back().reading.frequency, 50.0, 0.01);
}

TEST (FinePitch, AStiffStringReadsItsFirstPartial)
{
    // A piano's partials stretch above k times the first (f_k = k f0 sqrt(1 + B k^2)): the
    // reading is the first partial, as a piano technician tunes it, strong or 20 dB down, from
    // a quarter of a second on; the harmonics' mean lies 4 to 120 cents above it.
    struct Case
    {
        double hz, stretch, firstDb;
    };
    const Case cases[] = { { 27.5, 0.003, 0.0 },     { 65.41, 0.0004, -20.0 }, { 261.63, 0.001, 0.0 },
                           { 261.63, 0.003, -20.0 }, { 1046.5, 0.002, 0.0 },   { 4186.0, 0.003, -20.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.hz) + " Hz, B = " + std::to_string (c.stretch) + ", first partial "
                      + std::to_string (c.firstDb) + " dB");
        vey::FinePitch analysis;
        analysis.prepare (48000.0);
        for (const auto& [seconds, reading] : readingsOf (
                 analysis, vey::test::playing::stiffString (c.hz, c.stretch, 48000.0, 48000, c.firstDb), 48000.0))
            if (seconds >= 0.25)
            {
                ASSERT_EQ (reading.state, State::pitch) << seconds << " s";
                EXPECT_NEAR (fine::cents (reading.frequency, c.hz), 0.0, 0.05) << seconds << " s";
            }
    }
}

TEST (FinePitch, TwoStringsAtOnceShowAPlayedNoteAndThreeNeverAnother)
{
    // From a quarter of a second on: every reading one of the played notes, the louder one where
    // one is 6 dB louder; three notes, a played one or none.
    struct Case
    {
        const char* what;
        std::vector<double> hz, gainsDb;
        int louder; // the note every reading must show; -1: any played one
    };
    const Case cases[] = {
        { "A2+E3, a fifth", { 110.0, 164.81 }, { 0.0, 0.0 }, -1 },
        { "C3+E3, a third", { 130.81, 164.81 }, { 0.0, 0.0 }, -1 },
        { "E2+A2, a fourth, the upper louder", { 82.41, 110.0 }, { -6.0, 0.0 }, 1 },
        { "C3+E3, a third, the lower louder", { 130.81, 164.81 }, { 0.0, -6.0 }, 0 },
        { "G3+B3, a third, the upper louder", { 196.0, 246.94 }, { -6.0, 0.0 }, 1 },
        { "A2+C#3+E3", { 110.0, 138.59, 164.81 }, { 0.0, 0.0, 0.0 }, -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vey::FinePitch analysis;
        analysis.prepare (48000.0);
        int shown = 0;
        for (const auto& [seconds, reading] :
             readingsOf (analysis, vey::test::playing::chord (c.hz, c.gainsDb, 48000.0, 48000), 48000.0))
        {
            if (seconds < 0.25 || (c.hz.size() > 2 && reading.state == State::noPitch))
                continue;
            ASSERT_EQ (reading.state, State::pitch) << seconds << " s";
            ++shown;
            double nearest = 1.0e9;
            for (size_t i = 0; i < c.hz.size(); ++i)
                if (c.louder < 0 || static_cast<int> (i) == c.louder)
                    nearest = std::min (nearest, std::abs (fine::cents (reading.frequency, c.hz[i])));
            EXPECT_LT (nearest, 1.0) << seconds << " s: " << reading.frequency << " Hz";
        }
        if (c.hz.size() == 2)
        {
            EXPECT_GT (shown, 0);
        }
    }
}

TEST (FinePitch, AVibratoKeepsItsSwingAndItsTimingAndShowsItsCentre)
{
    // From the first second on, every reading is the note, the readings swing at least 90% of
    // the way, a sine fitted to them is within 10% of the truth's and at most 30 ms behind it,
    // and the centre lies within half a cent. A voice's swing reaches half a semitone: its far
    // side is still the note. A2's frames are the longest: once its harmonics agree, the
    // shorter ones.
    const struct
    {
        const char* what;
        double hz, depth, rateHz;
    } cases[] = { { "A2 10 cents either way at 5 Hz", 110.0, 10.0, 5.0 },
                  { "A4 20 cents either way at 5.5 Hz", 440.0, 20.0, 5.5 },
                  { "a voice's D5, 50 cents either way at 6 Hz", 587.33, 50.0, 6.0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vey::FinePitch analysis;
        analysis.prepare (48000.0);
        double widest = 0.0;
        int withCentre = 0, readings = 0;
        std::vector<std::pair<double, double>> secondsAndCents;
        for (const auto& [seconds, reading] :
             readingsOf (analysis, vey::test::playing::vibrato (c.hz, c.depth, c.rateHz, 48000.0, 48000 * 2), 48000.0))
        {
            if (seconds < 1.0)
                continue;
            ++readings;
            ASSERT_EQ (reading.state, State::pitch) << seconds << " s";
            widest = std::max (widest, std::abs (fine::cents (reading.frequency, c.hz)));
            secondsAndCents.emplace_back (seconds, fine::cents (reading.frequency, c.hz));
            if (reading.centre > 0.0)
            {
                ++withCentre;
                EXPECT_NEAR (fine::cents (reading.centre, c.hz), 0.0, 0.5) << seconds << " s";
            }
        }
        EXPECT_GT (widest, 0.9 * c.depth) << "the swing, not flattened";
        const auto fit = vey::test::playing::fitVibrato (secondsAndCents, c.rateHz);
        EXPECT_NEAR (fit.swing, c.depth, 0.1 * c.depth);
        EXPECT_LE (std::abs (fit.lagMs), 30.0) << "the timing";
        EXPECT_EQ (withCentre, readings);
    }
}

TEST (FinePitch, ANoteChangeShowsAtOnceAndAFadingNoteEndsInNoPitch)
{
    struct Change
    {
        Kind kind;
        double from, to, rate;
    };
    // Without a gap: a semitone, a major third and a fifth up, a fifth and an octave down, an
    // octave up, low notes whose window holds both for long (its NSDF repeating at a period
    // between them, or common to both, below them).
    const Change changes[] = { { Kind::harmonic, 220.0 * 1.003, 233.082, 48000 },
                               { Kind::harmonic, 220.0 * 1.003, 277.183 * 0.996, 48000 },
                               { Kind::harmonic, 110.0, 164.814 * 1.002, 48000 },
                               { Kind::harmonic, 329.628, 220.0 * 0.998, 48000 },
                               { Kind::harmonic, 880.0 * 1.004, 440.0, 48000 },
                               { Kind::harmonic, 82.4069, 164.814 * 1.001, 48000 },
                               { Kind::harmonic, 55.0, 65.4064, 48000 },
                               { Kind::harmonic, 82.4069, 41.2034, 48000 },
                               { Kind::pure, 55.0, 61.7354, 44100 },
                               { Kind::pure, 55.0, 43.6535, 44100 },
                               { Kind::harmonic, 55.0, 27.5, 44100 },
                               { Kind::pure, 82.41, 65.41, 44100 },
                               { Kind::pure, 110.0, 58.27, 44100 },
                               { Kind::harmonic, 880.0, 1244.51, 44100 },
                               { Kind::missingFundamental, 880.0, 1046.5, 44100 },
                               // Up to a harmonic of the held note: its latest samples still repeat at
                               // the held period.
                               { Kind::harmonic, 110.0, 330.0, 48000 },
                               { Kind::harmonic, 110.0 * 1.002, 440.0 * 1.002, 96000 },
                               { Kind::harmonic, 110.0, 550.0, 44100 },
                               { Kind::harmonic, 110.0, 660.0, 48000 },
                               { Kind::pure, 220.0, 1320.0, 192000 },
                               { Kind::noisy, 110.0, 220.0, 48000 },
                               // A semitone, pure: the latest samples repeat at the held period
                               // nearly as well (0.93), but the fine frequency has moved.
                               { Kind::pure, 440.0, 466.164, 44100 },
                               { Kind::pure, 55.0, 51.9131, 48000 },
                               { Kind::pure, 43.6535, 46.2493, 44100 } };
    for (const auto& [kind, from, to, rate] : changes)
    {
        SCOPED_TRACE (std::string (fine::name (kind)) + " " + std::to_string (from) + " Hz to " + std::to_string (to)
                      + " Hz at " + std::to_string (rate));
        const int half = static_cast<int> (0.5 * rate);
        auto samples = fine::tone (kind, from, rate, half);
        const auto second = fine::tone (kind, to, rate, half);
        samples.insert (samples.end(), second.begin(), second.end());

        vey::FinePitch analysis;
        analysis.prepare (rate);
        double changedAt = 1.0e9;
        for (const auto& [seconds, reading] : readingsOf (analysis, samples, rate, half))
        {
            if (seconds < 0.0)
                continue;
            ASSERT_NE (reading.state, State::belowRange);
            ASSERT_NE (reading.state, State::aboveRange);
            const double fromNew = std::abs (fine::cents (reading.frequency, to));
            const bool changed = changedAt < seconds;
            if (reading.state == State::noPitch)
            {
                ASSERT_FALSE (changed) << "lost at " << seconds << " s";
                continue;
            }
            // The first note or the second, never another (a common period's), and once the
            // second shows, it stays: no glide from one to the other.
            if (! changed)
            {
                ASSERT_TRUE (fromNew < kWrongNoteCents
                             || std::abs (fine::cents (reading.frequency, from)) < kWrongNoteCents)
                    << reading.frequency << " Hz at " << seconds << " s";
            }
            if (fromNew < kWrongNoteCents)
                changedAt = std::min (changedAt, seconds);
            if (changed)
            {
                ASSERT_LT (fromNew, kWrongNoteCents) << "back at " << seconds << " s";
            }
            if (seconds > 0.3)
            {
                EXPECT_LE (fromNew, 0.1) << "at " << seconds << " s";
            }
        }
        // Without a glide, from E2 up within about 100 ms (the window must hold more of the new
        // note than of the old, 93 ms at 44.1 kHz); below, a period takes longer to show in full.
        EXPECT_LE (changedAt, to >= 82.0 ? 0.11 : 0.2);
    }

    // A pluck dying away (40 dB in 0.4 s at the fundamental): the right note, then no pitch.
    const double rate = 48000.0;
    const int count = static_cast<int> (1.5 * rate);
    auto pluck = fine::tone (Kind::harmonic, 110.0, rate, count);
    for (int n = 0; n < count; ++n)
        pluck[static_cast<size_t> (n)] *= static_cast<float> (std::exp (-n / rate * 11.5));
    vey::FinePitch analysis;
    analysis.prepare (rate);
    const auto readings = readingsOf (analysis, pluck, rate);
    for (const auto& [seconds, reading] : readings)
    {
        ASSERT_TRUE (reading.state == State::pitch || reading.state == State::noPitch) << "at " << seconds;
        if (reading.state == State::pitch)
        {
            ASSERT_LT (std::abs (fine::cents (reading.frequency, 110.0)), kWrongNoteCents) << "at " << seconds;
        }
    }
    EXPECT_EQ (readings.back().reading.state, State::noPitch);
}

TEST (FinePitch, TonesChangingIntoTheLowestOctaveShowNoNoteBetween)
{
    // Legato, up or down into A0 to G#1. Pure: a window holding both notes puts the period a
    // few percent off the new note's, where its latest samples still repeat nearly as well, for
    // a hop or two; each of these showed a reading between the notes before a note's first
    // reading had to be the latest samples' own period. The last four show one without the
    // second reading that confirms a change, or when a doubt between the notes ends the first
    // (the next reading then counts as an onset, which needs no confirmation).
    struct Change
    {
        Kind kind;
        int from, to; // semitones above A0, tempered exactly (a cent's rounding moves where the window falls)
        double rate;
    };
    const Change changes[] = {
        { Kind::pure, 12, 0, 44100 },      { Kind::pure, 22, 1, 44100 },     { Kind::pure, 14, 2, 44100 },
        { Kind::pure, 9, 4, 44100 },       { Kind::pure, 36, 6, 44100 },     { Kind::pure, 0, 10, 44100 },
        { Kind::pure, 11, 0, 48000 },      { Kind::pure, 6, 2, 48000 },      { Kind::pure, 0, 9, 48000 },
        { Kind::pure, 34, 9, 48000 },      { Kind::pure, 2, 11, 48000 },     { Kind::pure, 16, 0, 96000 },
        { Kind::pure, 12, 5, 96000 },      { Kind::pure, 17, 8, 96000 },     { Kind::pure, 31, 11, 192000 },
        { Kind::pure, 14, 6, 192000 },     { Kind::pure, 33, 1, 44100 },     { Kind::harmonic, 15, 4, 96000 },
        { Kind::harmonic, 15, 4, 192000 }, { Kind::harmonic, 34, 8, 48000 },
    };
    for (const auto& [kind, fromSemitones, toSemitones, rate] : changes)
    {
        const double from = vey::FinePitch::kLowestNote * std::pow (2.0, fromSemitones / 12.0);
        const double to = vey::FinePitch::kLowestNote * std::pow (2.0, toSemitones / 12.0);
        SCOPED_TRACE (std::string (fine::name (kind)) + " " + std::to_string (from) + " Hz to " + std::to_string (to)
                      + " Hz at " + std::to_string (rate));
        const int length = static_cast<int> (0.6 * rate);
        auto samples = fine::tone (kind, from, rate, length);
        const auto second = fine::tone (kind, to, rate, length);
        samples.insert (samples.end(), second.begin(), second.end());

        vey::FinePitch analysis;
        analysis.prepare (rate);
        double changedAt = 1.0e9;
        int between = 0;
        for (const auto& [seconds, reading] : readingsOf (analysis, samples, rate, length))
        {
            if (seconds < 0.0 || reading.state != State::pitch)
                continue;
            const double fromNew = std::abs (fine::cents (reading.frequency, to));
            if (fromNew >= kWrongNoteCents && std::abs (fine::cents (reading.frequency, from)) >= kWrongNoteCents)
            {
                ++between;
                ADD_FAILURE() << reading.frequency << " Hz at " << seconds << " s";
            }
            if (fromNew < kWrongNoteCents)
                changedAt = std::min (changedAt, seconds);
        }
        EXPECT_EQ (between, 0);
        EXPECT_LE (changedAt, 0.25);
    }
}

TEST (FinePitch, AHeldNoteBentSlowlyIsFollowed)
{
    // Held for half a second, then bent by up to 40 cents over a second (ten harmonics), up and
    // down: the readings follow it, behind by the frames' span and the average of the last
    // readings (190 ms at E2: 7.5 cents), never held at where the bend began.
    constexpr double kBendCents = 40.0;
    constexpr double kHeldSeconds = 0.5;
    constexpr double kBendSeconds = 1.0;
    constexpr double kLagBound = 10.0; // cents
    struct Bend
    {
        double hz, rate, direction;
    };
    for (const auto& [hz, rate, direction] :
         { Bend { 110.0, 48000, 1.0 }, Bend { 440.0 * 1.003, 44100, -1.0 }, Bend { 82.4069, 192000, 1.0 } })
    {
        SCOPED_TRACE (std::to_string (hz) + " Hz at " + std::to_string (rate));
        const auto sign = direction; // a copy: a lambda may not capture a structured binding in C++17
        const auto centsAt = [sign] (double t)
        { return sign * kBendCents * std::clamp ((t - kHeldSeconds) / kBendSeconds, 0.0, 1.0); };
        const int count = static_cast<int> ((kHeldSeconds + kBendSeconds) * rate);
        std::vector<float> samples (static_cast<size_t> (count));
        double phase = 0.0; // in turns
        for (int n = 0; n < count; ++n)
        {
            double sum = 0.0;
            for (int k = 1; k <= 10; ++k)
                sum += std::sin (2.0 * M_PI * k * phase) / k;
            samples[static_cast<size_t> (n)] = static_cast<float> (0.2 * sum);
            phase += hz * std::pow (2.0, centsAt (n / rate) / 1200.0) / rate;
            phase -= std::floor (phase);
        }
        vey::FinePitch analysis;
        analysis.prepare (rate);
        int bent = 0;
        for (const auto& [seconds, reading] : readingsOf (analysis, samples, rate))
        {
            if (seconds < kHeldSeconds)
                continue;
            ASSERT_EQ (reading.state, State::pitch) << "at " << seconds << " s";
            EXPECT_LE (std::abs (fine::cents (reading.frequency, hz) - centsAt (seconds)), kLagBound)
                << reading.frequency << " Hz at " << seconds << " s";
            ++bent;
        }
        EXPECT_GT (bent, 40);
    }
}

//==============================================================================
TEST (FinePitch, HostileInputNeverGivesANonFiniteReading)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float specials[] = {
        nan,  inf,   -inf, tiny, -tiny, 1.0e-39f, std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
        1.0f, -1.0f, 0.0f
    };

    for (const double rate : { 44100.0, 96000.0, 8000.0, 384000.0, 0.0, -48000.0, static_cast<double> (nan) })
    {
        SCOPED_TRACE (rate);
        vey::FinePitch analysis;
        analysis.prepare (rate);
        const double playRate = rate > 0.0 ? rate : 48000.0;
        std::uint64_t state = 0x5eed;
        int readings = 0;
        for (int block = 0; block < 48; ++block)
        {
            // Stretches of one kind: specials at random, full-scale squares, noise, denormals.
            std::vector<float> samples (2048);
            for (size_t i = 0; i < samples.size(); ++i)
            {
                state = state * 6364136223846793005ull + 1442695040888963407ull;
                const auto pick = static_cast<size_t> (state >> 33);
                switch (block % 4)
                {
                    case 0:
                        samples[i] = specials[pick % std::size (specials)];
                        break;
                    case 1:
                        samples[i] = ((i / static_cast<size_t> (1 + block)) % 2 == 0) ? 1.0f : -1.0f;
                        break;
                    case 2:
                        samples[i] = static_cast<float> (pick % 2001) / 1000.0f - 1.0f;
                        break;
                    default:
                        samples[i] = (pick % 2 == 0 ? 1.0f : -1.0f) * tiny * static_cast<float> (pick % 7);
                        break;
                }
            }
            analysis.pushSamples (samples.data(), static_cast<int> (samples.size()));
            const auto reading = analysis.getReading();
            ASSERT_TRUE (std::isfinite (reading.frequency)) << "block " << block;
            ASSERT_TRUE (reading.clarity >= 0.0 && reading.clarity <= 1.0 + 1e-6) << reading.clarity;
            ASSERT_GE (reading.frequency, 0.0);
            if (reading.state == State::pitch)
            {
                ASSERT_TRUE (reading.frequency > 20.0 && reading.frequency < playRate / 2) << reading.frequency;
            }
            ++readings;
        }
        EXPECT_EQ (readings, 48);
        if (rate > 0.0)
        {
            EXPECT_GT (analysis.getReadingCount(), 1u);
        }
        else
        {
            EXPECT_EQ (analysis.getReading().state, State::noPitch);
        }
    }
}

TEST (FinePitch, ABlockIsReadAsItsSamplesPushedOneByOne)
{
    // A note with stretches no sample could be (taken as silence), then noise: pushed in blocks
    // of any size, hop or ring, the readings after each block are bit for bit those of the same
    // samples pushed one by one.
    constexpr double kRate = 48000.0;
    auto samples = fine::tone (Kind::harmonic, 110.0, kRate, static_cast<int> (0.5 * kRate));
    for (size_t i = 3000; i < 3400; ++i)
        samples[i] = i % 3 == 0 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity();
    const auto noise = sig::noise (0.3, static_cast<int> (0.2 * kRate));
    samples.insert (samples.end(), noise.begin(), noise.end());
    const auto total = static_cast<int> (samples.size());

    for (const int block : { 1, 7, 256, 1000, 3000, 20000 })
    {
        SCOPED_TRACE ("blocks of " + std::to_string (block));
        vey::FinePitch byBlock, bySample;
        byBlock.prepare (kRate);
        bySample.prepare (kRate);
        for (int start = 0; start < total; start += block)
        {
            const int count = std::min (block, total - start);
            byBlock.pushSamples (samples.data() + start, count);
            for (int i = start; i < start + count; ++i)
                bySample.pushSample (samples[static_cast<size_t> (i)]);
            const auto a = byBlock.getReading(), b = bySample.getReading();
            ASSERT_EQ (byBlock.getReadingCount(), bySample.getReadingCount()) << "at " << start;
            ASSERT_EQ (a.state, b.state) << "at " << start;
            ASSERT_EQ (a.frequency, b.frequency) << "at " << start;
            ASSERT_EQ (a.clarity, b.clarity) << "at " << start;
            ASSERT_EQ (a.centre, b.centre) << "at " << start;
        }
        EXPECT_GT (byBlock.getReadingCount(), 30u);
    }
}

TEST (FinePitch, PushingAfterPrepareNeitherAllocatesNorLocksNorCallsTheSystem)
{
    if (! sig::realtimeCheckAvailable())
        GTEST_SKIP() << "the checker interposes the allocator, which sanitizer builds own";

    for (const double rate : { 44100.0, 192000.0 })
    {
        vey::FinePitch analysis;
        analysis.prepare (rate);
        // A low note, a high one, a stiff string, two strings at once, noise and silence: every
        // step of the analysis runs.
        std::vector<float> samples = fine::tone (Kind::bass, 30.0, rate, static_cast<int> (0.4 * rate));
        for (const auto& part :
             { fine::tone (Kind::harmonic, 2000.0, rate, static_cast<int> (0.1 * rate)),
               vey::test::playing::stiffString (261.63, 0.002, rate, static_cast<int> (0.3 * rate)),
               vey::test::playing::chord ({ 110.0, 164.81 }, { 0.0, 0.0 }, rate, static_cast<int> (0.3 * rate)),
               sig::noise (0.3, static_cast<int> (0.1 * rate)), sig::constant (0.0f, static_cast<int> (0.1 * rate)) })
            samples.insert (samples.end(), part.begin(), part.end());

        sig::RealtimeReport report;
        std::uint64_t readings = 0;
        std::thread audio (
            [&]
            {
                report = sig::checkRealtime (
                    [&]
                    {
                        analysis.pushSamples (samples.data(), static_cast<int> (samples.size()));
                        for (const float s : samples)
                            analysis.pushSample (s);
                        analysis.reset();
                        readings = analysis.getReadingCount();
                    });
            });
        audio.join();
        EXPECT_EQ (report.violations, 0) << "at " << rate << ": first " << report.first;
        EXPECT_GT (readings, 2 * samples.size() / static_cast<size_t> (analysis.getHopSize()));
    }
}

} // namespace
