// The note follower's rules over sequences of hops, with no audio: each hop an observation in,
// a reading out.
#include "dsp/NoteFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using vey::FineState;
using vey::HopObservation;
using vey::NoteFollower;

constexpr double kRate = 48000.0;
constexpr int kHop = 1024;
constexpr int kFrame = 2048; // both frames lie within a note from its fourth reading (3072 >= 2560 samples)

constexpr double kA4 = 440.0, kB4 = 493.883, kC5 = 523.251;

double shifted (double hz, double cents) { return hz * std::pow (2.0, cents / 1200.0); }

/** A hop of a clear note at `hz`, its fine estimate `fine` (the same, unless given), the
    latest samples repeating at its period alone, their own period `ownCents` off it. */
HopObservation note (double hz, double fine = 0.0, double ownCents = 0.0, bool alone = true)
{
    HopObservation seen;
    seen.found = true;
    seen.clarity = 0.95;
    seen.coarse = hz;
    seen.fineMeasured = true;
    seen.fine = fine > 0.0 ? fine : hz;
    seen.frameLength = kFrame;
    seen.lag = kRate / hz;
    seen.latestPeriod = seen.lag * std::pow (2.0, ownCents / 1200.0);
    seen.latestRepeats = alone;
    return seen;
}

/** A note's hop whose harmonics scatter `spreadCents` (one standard deviation of the estimate)
    about its fine estimate. */
HopObservation scattered (double hz, double fine, double spreadCents)
{
    auto seen = note (hz, fine);
    const double sd = seen.fine * spreadCents * std::log (2.0) / 1200.0;
    seen.fineVariance = sd * sd;
    return seen;
}

double centsOff (double hz, double reference) { return 1200.0 * std::log2 (hz / reference); }

HopObservation silence()
{
    HopObservation seen;
    seen.clarity = 0.1;
    return seen;
}

/** A period whose fine step found no note's harmonics (a doubt, not the end of a note). */
HopObservation doubt (double hz)
{
    auto seen = note (hz);
    seen.fine = 0.0;
    return seen;
}

struct Shown
{
    FineState state;
    double hz; // 0: any (a note's reading, checked by other tests)
};
constexpr Shown none { FineState::noPitch, 0.0 };
Shown shows (double hz) { return { FineState::pitch, hz }; }

struct SequenceCase
{
    const char* what;
    std::vector<HopObservation> hops;
    std::vector<Shown> readings;
};

std::vector<HopObservation> held (double hz, int hops)
{
    return std::vector<HopObservation> (static_cast<size_t> (hops), note (hz));
}

std::vector<HopObservation> operator+ (std::vector<HopObservation> a, const std::vector<HopObservation>& b)
{
    a.insert (a.end(), b.begin(), b.end());
    return a;
}

void run (const SequenceCase& c)
{
    SCOPED_TRACE (c.what);
    ASSERT_EQ (c.hops.size(), c.readings.size());
    NoteFollower follower (kHop);
    for (size_t i = 0; i < c.hops.size(); ++i)
    {
        const auto reading = follower.follow (c.hops[i]);
        const auto& expected = c.readings[i];
        EXPECT_EQ (reading.state, expected.state) << "hop " << i;
        EXPECT_EQ (reading.clarity, c.hops[i].clarity) << "hop " << i;
        if (expected.state == FineState::noPitch)
        {
            EXPECT_EQ (reading.frequency, 0.0) << "hop " << i;
        }
        if (expected.hz > 0.0)
        {
            EXPECT_NEAR (reading.frequency, expected.hz, 1.0e-9) << "hop " << i;
        }
    }
}

TEST (NoteFollower, ANotesFirstReadingIsTheLatestSamplesOwnPeriod)
{
    const SequenceCase cases[] = {
        { "their period itself", { note (kA4) }, { shows (kA4) } },
        { "19 cents off", { note (kA4, 0.0, 19.0) }, { shows (kA4) } },
        { "25 cents off: no pitch until it settles",
          { note (kA4, 0.0, 25.0), note (kA4, 0.0, -25.0), note (kA4) },
          { none, none, shows (kA4) } },
        { "no period of their own",
          { []
            {
                auto n = note (kA4);
                n.latestPeriod = 0.0;
                return n;
            }() },
          { none } },
        { "after silence, again",
          held (kA4, 3) + std::vector { silence(), note (kA4, 0.0, 30.0), note (kA4) },
          { shows (kA4), shows (kA4), shows (kA4), none, none, shows (kA4) } },
        // Within the note, nothing is asked of the latest samples.
        { "held",
          held (kA4, 2) + std::vector { note (kA4, 0.0, 30.0), note (kA4, 0.0, 0.0, false) },
          { shows (kA4), shows (kA4), shows (kA4), shows (kA4) } },
    };
    for (const auto& c : cases)
        run (c);
}

TEST (NoteFollower, AnotherNoteShowsOnceTwoReadingsInARowAgreeAndTheLatestSamplesRepeatAtItsPeriod)
{
    const auto lead = held (kA4, 4);
    const std::vector<Shown> leadShown (4, Shown { FineState::pitch, 0.0 });
    const auto after = [&] (std::vector<Shown> shown)
    {
        auto all = leadShown;
        all.insert (all.end(), shown.begin(), shown.end());
        return all;
    };
    const SequenceCase cases[] = {
        { "two in a row", lead + held (kB4, 2), after ({ none, shows (kB4) }) },
        { "a third note between is never shown", lead + std::vector { note (kB4), note (kC5), note (kC5) },
          after ({ none, none, shows (kC5) }) },
        { "the second agreeing within half a semitone", lead + std::vector { note (kB4), note (shifted (kB4, 40.0)) },
          after ({ none, shows (shifted (kB4, 40.0)) }) },
        { "not until the latest samples repeat at it alone",
          lead + std::vector { note (kB4, 0.0, 0.0, false), note (kB4), note (kB4) },
          after ({ none, none, shows (kB4) }) },
        { "nor when it is not their own period", lead + std::vector { note (kB4), note (kB4, 0.0, 30.0), note (kB4) },
          after ({ none, none, shows (kB4) }) },
        { "half a semitone away is still the note", lead + std::vector { note (shifted (kA4, 45.0)) },
          after ({ shows (0.0) }) },
        { "silence between: no confirmation", lead + std::vector { silence(), note (kB4) },
          after ({ none, shows (kB4) }) },
        { "a range between: no confirmation",
          lead
              + std::vector { []
                              {
                                  auto n = note (20.0);
                                  n.fineMeasured = false;
                                  return n;
                              }(),
                              note (kB4) },
          after ({ { FineState::belowRange, 20.0 }, shows (kB4) }) },
    };
    for (const auto& c : cases)
        run (c);
}

TEST (NoteFollower, ADoubtKeepsTheNoteAndSilenceEndsIt)
{
    // Frames straddling a change (a fine estimate away from the period) or a period without a
    // note's harmonics: no pitch, or within the note the period's frequency; the note goes on,
    // its mean too.
    const SequenceCase cases[] = {
        { "a refused period within the note",
          held (kA4, 5) + std::vector { doubt (kA4), note (kA4, 0.0, 30.0) },
          { shows (kA4), shows (kA4), shows (kA4), shows (kA4), shows (kA4), none, shows (kA4) } },
        { "a refused period first", { doubt (kA4), note (kA4) }, { none, shows (kA4) } },
        { "frames straddling within the note: the period's frequency",
          held (kA4, 2) + std::vector { note (kA4, shifted (kA4, 30.0)) },
          { shows (kA4), shows (kA4), shows (kA4) } },
        { "frames straddling first: no pitch", { note (kA4, shifted (kA4, 30.0)), note (kA4) }, { none, shows (kA4) } },
        { "a fine estimate 19 cents off the period is the reading",
          { note (kA4, shifted (kA4, 19.0)) },
          { shows (shifted (kA4, 19.0)) } },
        { "the period open: below the range",
          { []
            {
                auto n = note (kA4);
                n.open = true;
                n.fineMeasured = false;
                return n;
            }() },
          { { FineState::belowRange, kA4 } } },
    };
    for (const auto& c : cases)
        run (c);

    // Within the note, frames off its period whose harmonics agree are the note moving (a wide
    // vibrato the period's window lags behind): the estimate, not the period's frequency.
    for (const auto& [spread, shown] : { std::pair { 0.5, shifted (kA4, 30.0) }, std::pair { 5.0, kA4 } })
    {
        NoteFollower follower (kHop);
        for (const auto& hop : held (kA4, 2))
            follower.follow (hop);
        const auto reading = follower.follow (scattered (kA4, shifted (kA4, 30.0), spread));
        EXPECT_EQ (reading.state, FineState::pitch);
        EXPECT_NEAR (reading.frequency, shown, 1.0e-9) << "harmonics " << spread << " cents apart";
    }

    // Frames straddling within the note once it is smoothed: the period's frequency, weighed as
    // the rough stand-in it is, barely moves the reading.
    {
        NoteFollower follower (kHop);
        for (int i = 0; i < 6; ++i)
            follower.follow (scattered (kA4, shifted (kA4, 2.0), 0.5));
        const auto reading = follower.follow (note (kA4, shifted (kA4, 30.0)));
        EXPECT_GT (centsOff (reading.frequency, kA4), 1.9);
    }

    // After a doubt the smoothing goes on; after silence the note starts again, unsmoothed.
    for (const bool silent : { false, true })
    {
        NoteFollower follower (kHop);
        for (int i = 0; i < 6; ++i)
            follower.follow (scattered (kA4, kA4, 1.0));
        follower.follow (silent ? silence() : doubt (kA4));
        const auto reading = follower.follow (scattered (kA4, shifted (kA4, 2.0), 1.0));
        if (silent)
        {
            EXPECT_NEAR (reading.frequency, shifted (kA4, 2.0), 1.0e-9) << "silence";
        }
        else
        {
            EXPECT_LT (centsOff (reading.frequency, kA4), 1.0) << "doubt";
        }
    }
}

TEST (NoteFollower, ANotesReadingsAreSmoothedByHowSureEachEstimateIs)
{
    // Once both frames lie within the note (its fourth reading): an estimate its harmonics agree
    // on is shown as it is, a vibrato's every step; one they scatter about is weighed against
    // the readings before it, so noise of a cent either way shows as half of one at most.
    struct Case
    {
        const char* what;
        double spreadCents;            // of each estimate; 0: one harmonic, or exact agreement
        std::vector<double> fineCents; // the estimates, cents from A4
        double within;                 // every reading from the fourth on within this of its truth
        double truth;                  // cents from A4; NaN: each estimate is its own truth
    };
    const double each = std::nan ("");
    const Case cases[] = {
        { "a vibrato's steps, harmonics agreeing", 0.0, { 0, 0, 0, 0, 12, 20, 12, 0, -12, -20, -12, 0 }, 1.0e-6, each },
        { "a vibrato's steps, harmonics within a tenth",
          0.1,
          { 0, 0, 0, 0, 12, 20, 12, 0, -12, -20, -12, 0 },
          0.5,
          each },
        { "noise of a cent, held", 1.0, { 0, 0, 0, 0, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1, 1, -1 }, 0.55, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        NoteFollower follower (kHop);
        for (size_t i = 0; i < c.fineCents.size(); ++i)
        {
            // The period follows the note, as a held note's does.
            const auto fine = shifted (kA4, c.fineCents[i]);
            const auto reading = follower.follow (scattered (fine, fine, c.spreadCents));
            ASSERT_EQ (reading.state, FineState::pitch);
            EXPECT_EQ (follower.lastFineFrequency(), fine);
            const double truth = std::isnan (c.truth) ? c.fineCents[i] : c.truth;
            if (i < 3)
            {
                EXPECT_NEAR (reading.frequency, fine, 1.0e-9) << "hop " << i << ": its frames reach before the note";
            }
            else
            {
                EXPECT_NEAR (centsOff (reading.frequency, kA4), truth, c.within) << "hop " << i;
            }
        }
    }

    // In estimates of a cent's noise, a step of 10 cents is the note moving: followed at once. One
    // of 2 cents is not told from the noise at once: approached, not left behind.
    for (const double step : { 10.0, 2.0 })
    {
        NoteFollower follower (kHop);
        for (int i = 0; i < 8; ++i)
            follower.follow (scattered (kA4, kA4, 1.0));
        double previous = 0.0;
        for (int i = 0; i < 40; ++i)
        {
            const auto fine = shifted (kA4, step);
            const double shown = centsOff (follower.follow (scattered (fine, fine, 1.0)).frequency, kA4);
            if (i == 0)
            {
                EXPECT_NEAR (shown, step > 5.0 ? step : 0.5, step > 5.0 ? 0.1 : 0.5) << step << " cents";
            }
            EXPECT_GE (shown, previous - 1.0e-9);
            previous = shown;
        }
        EXPECT_GT (previous, 0.9 * step) << step << " cents";
    }
    // Among estimates of a cent's noise, one whose few harmonics agree by chance is no surer than
    // the note's have been: its 4 cents are noise, not a move.
    {
        NoteFollower noisy (kHop);
        for (int i = 0; i < 8; ++i)
            noisy.follow (scattered (kA4, kA4, 1.0));
        const auto fine = shifted (kA4, 4.0);
        EXPECT_LT (centsOff (noisy.follow (scattered (fine, fine, 0.05)).frequency, kA4), 2.5);
    }

    NoteFollower follower (kHop);
    for (int i = 0; i < 8; ++i)
        follower.follow (scattered (kA4, kA4, 1.0));

    // A bend of 10 cents a hop: followed while the note's slow mean keeps up, then no pitch, as a
    // glide into another note would be (the mean of the last eight lags it by 70 cents).
    {
        NoteFollower bending (kHop);
        int withoutPitch = 0;
        for (int i = 0; i < 16; ++i)
        {
            const auto fine = shifted (kA4, 10.0 * i);
            withoutPitch += bending.follow (note (fine, fine)).state == FineState::noPitch ? 1 : 0;
        }
        EXPECT_GT (withoutPitch, 0);
    }

    // Another note starts its own smoothing.
    const auto shortFrames = [] (double hz, double spread)
    {
        auto n = scattered (hz, hz, spread);
        n.frameLength = 512; // both frames within it from its first reading
        return n;
    };
    for (int i = 0; i < 30; ++i)
        follower.follow (scattered (kA4, kA4, 1.0));
    EXPECT_NEAR (follower.follow (scattered (kA4, kA4, 1.0)).centre, kA4, 1.0e-9) << "the held note's centre";
    EXPECT_EQ (follower.follow (shortFrames (kB4, 1.0)).state, FineState::noPitch); // awaiting a second reading
    EXPECT_NEAR (follower.follow (shortFrames (kB4, 1.0)).frequency, kB4, 1.0e-9);
    // Its own centre, after half a second of its own readings.
    for (int i = 1; i < vey::NoteCentre::kLeast; ++i)
        EXPECT_EQ (follower.follow (shortFrames (kB4, 1.0)).centre, 0.0) << "reading " << i;
    EXPECT_NEAR (follower.follow (shortFrames (kB4, 1.0)).centre, kB4, 1.0e-9);
}

TEST (NoteFollower, MainsHumIsNoNoteUnlessANoteOfTheTuningLiesThere)
{
    struct Case
    {
        double reference, hz;
        bool isNote;
    };
    const Case cases[] = {
        { 440.0, 50.0, false },
        { 440.0, 60.0, false },
        { 440.0, shifted (50.0, 19.0), false },
        { 440.0, shifted (60.0, -19.0), false },
        { 440.0, shifted (50.0, 21.0), true },
        { 440.0, 49.0, true },
        { 440.0, 61.735, true },
        { 440.0, 100.0, true },
        { 400.0, 50.0, true },
        { 480.0, 60.0, true },
        { 453.3, 60.0, true },  // A1 at 400, A1 at 480, B-flat 1
        { 410.0, 50.0, false }, // A1 at 51.25 Hz, 43 cents away
    };
    for (const auto& c : cases)
    {
        NoteFollower follower (kHop);
        auto hop = note (c.hz);
        hop.reference = c.reference;
        const auto reading = follower.follow (hop);
        EXPECT_EQ (reading.state, c.isNote ? FineState::pitch : FineState::noPitch)
            << c.hz << " Hz at A4 = " << c.reference;
    }
}

TEST (NoteFollower, TheRangeEndsAtHalfASemitoneBeyondA0AndC8)
{
    struct Case
    {
        double cents; // from the end of the range
        bool top;
        FineState state;
    };
    const Case cases[] = {
        { -60.0, false, FineState::belowRange },
        { -40.0, false, FineState::pitch },
        { 40.0, true, FineState::pitch },
        { 60.0, true, FineState::aboveRange },
    };
    for (const auto& c : cases)
    {
        NoteFollower follower (kHop);
        const double hz = shifted (c.top ? vey::kFineHighestNote : vey::kFineLowestNote, c.cents);
        auto seen = note (hz);
        seen.fineMeasured = ! vey::isAboveRange (hz);
        const auto reading = follower.follow (seen);
        EXPECT_EQ (reading.state, c.state) << hz;
        EXPECT_NEAR (reading.frequency, hz, 1.0e-9);
    }
}

TEST (NoteFollower, AStiffStringsPeriodLiesBetweenItsFirstPartialAndItsHarmonicsMean)
{
    // A4's first partial, its harmonics' mean 100 cents above (fineStretch), the period where
    // the NSDF put it: anywhere from 20 cents below the first partial to 20 above the mean.
    const auto stiff = [] (double periodCents, double stretchCents)
    {
        auto seen = note (shifted (kA4, periodCents), kA4);
        seen.fineStretch = shifted (1.0, stretchCents);
        return seen;
    };
    const SequenceCase cases[] = {
        { "the period between", { stiff (60.0, 100.0), stiff (60.0, 100.0) }, { shows (kA4), shows (kA4) } },
        { "at the mean, and 19 cents beyond",
          { stiff (100.0, 100.0), stiff (119.0, 100.0) },
          { shows (kA4), shows (kA4) } },
        { "19 cents below the first partial", { stiff (-19.0, 100.0) }, { shows (kA4) } },
        { "21 cents beyond the mean", { stiff (121.0, 100.0) }, { none } },
        { "21 cents below the first partial", { stiff (-21.0, 100.0) }, { none } },
        { "harmonic: 60 cents from the period is off the note", { stiff (60.0, 0.0) }, { none } },
    };
    for (const auto& c : cases)
        run (c);

    // The held note's period stays where the NSDF put it, beside its fine frequency.
    NoteFollower follower (kHop);
    follower.follow (stiff (60.0, 100.0));
    EXPECT_NEAR (follower.lastPeriodFrequency(), shifted (kA4, 60.0), 1.0e-9);
    follower.follow (note (kB4));
    follower.follow (note (kB4));
    EXPECT_DOUBLE_EQ (follower.lastPeriodFrequency(), kB4);
}

TEST (NoteFollower, TheHeldNoteIsItsLastFineReadingWithin20Cents)
{
    NoteFollower follower (kHop);
    EXPECT_EQ (follower.lastFineFrequency(), 0.0);
    EXPECT_TRUE (follower.checksLatest (note (kA4)));
    follower.follow (note (kA4));
    EXPECT_EQ (follower.lastFineFrequency(), kA4);
    EXPECT_FALSE (follower.checksLatest (note (kA4)));
    EXPECT_TRUE (follower.checksLatest (note (kB4)));
    for (const double cents : { -19.0, 0.0, 19.0 })
        EXPECT_TRUE (follower.holds (shifted (kA4, cents))) << cents;
    for (const double cents : { -21.0, 21.0, 1200.0 })
        EXPECT_FALSE (follower.holds (shifted (kA4, cents))) << cents;
    EXPECT_FALSE (follower.holds (0.0));

    follower.follow (silence());
    EXPECT_EQ (follower.lastFineFrequency(), 0.0);
    follower.follow (note (kA4));
    follower.reset();
    EXPECT_EQ (follower.lastFineFrequency(), 0.0);
    EXPECT_TRUE (follower.checksLatest (note (kA4)));
}

} // namespace

TEST (NoteFollower, ASwingsFarSideThatComesBackIsTheNotesOwn)
{
    // A wide vibrato's swing: 30 cents up, two hops 60 up (moving too fast for the latest
    // samples to repeat at the period), 30 up, back. The first time, the far side is no pitch
    // (another note, not confirmed); back on the note it was the note's own swing, and its slow
    // mean holds it: the next swing there is the note. A swing that stays is another note.
    const double half = shifted (kA4, 30.0), far = shifted (kA4, 60.0);
    const std::vector<HopObservation> swing { note (half, 0.0, 10.0), note (far, 0.0, 25.0), note (far, 0.0, 25.0),
                                              note (half, 0.0, 10.0) };
    const auto pitched = [] (int hops) { return std::vector<Shown> (static_cast<size_t> (hops), shows (0.0)); };
    const auto join = [] (std::vector<Shown> a, const std::vector<Shown>& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };
    run ({ "a swing that comes back, twice", held (kA4, 12) + swing + held (kA4, 3) + swing + held (kA4, 3),
           join (join (pitched (13), { none, none }), pitched (1 + 3 + 4 + 3)) });
    run ({ "a swing that stays",
           held (kA4, 12) + std::vector<HopObservation> (swing.begin(), swing.begin() + 3) + held (far, 3),
           join (join (pitched (13), { none, none }), pitched (3)) });
    // An octave's candidates are no swing: back on the note, its mean has not moved.
    const std::vector<HopObservation> octave (2, note (2.0 * kA4, 0.0, 25.0));
    run ({ "an octave that comes back", held (kA4, 12) + octave + held (kA4, 4),
           join (join (pitched (12), { none, none }), pitched (4)) });
}
