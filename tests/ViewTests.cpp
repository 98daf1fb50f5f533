// The display model: what a reading shows whatever draws it. Cents to band, word, needle and
// place on the meter at the bands' edges; the note's name; the texts at each analysis's precision;
// the last note held through a gap without pitch.
#include "dsp/Tuning.h"
#include "view/ReadingHold.h"
#include "view/ReadingModel.h"
#include "view/Strobe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using vey::view::Analysis;
using vey::view::Band;
using vey::view::NeedleShape;
using vey::view::Reading;
using vey::view::ReadingModel;

// Builds a pitch reading that lies a number of cents from the reference: 1200 cents double the
// frequency, so 0 gives 440 Hz and 1200 would give 880. The centre is left at its default; tests
// that need one set it afterwards.
Reading pitchAt (double cents, double reference = 440.0)
{
    return { Reading::State::pitch, reference * std::pow (2.0, cents / 1200.0) };
}

TEST (ReadingModel, CentsAtTheBandsEdgesGiveTheirBandWordNeedleAndPlace)
{
    struct Case
    {
        double cents; // as shown
        Band band;
        const char* word;
        NeedleShape shape;
        float position;
    };
    const Case cases[] = {
        { 0.0, Band::inTune, "in tune", NeedleShape::marked, 0.0f },
        { 5.0, Band::inTune, "in tune", NeedleShape::marked, 0.1f },
        { -5.0, Band::inTune, "in tune", NeedleShape::marked, -0.1f },
        { 5.1, Band::near, "near", NeedleShape::plain, 0.102f },
        { -20.0, Band::near, "near", NeedleShape::plain, -0.4f },
        { 20.1, Band::far, "far", NeedleShape::pointing, 0.402f },
        { -50.0, Band::far, "far", NeedleShape::pointing, -1.0f },
        { 50.0, Band::far, "far", NeedleShape::pointing, 1.0f },
        { 70.0, Band::far, "far", NeedleShape::pointing, 1.0f }, // the needle stops at the meter's end
        { -70.0, Band::far, "far", NeedleShape::pointing, -1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.cents);
        EXPECT_EQ (vey::view::bandOf (c.cents), c.band);
        // The look is taken from the expected band, not from bandOf's answer, so a wrong band edge
        // fails only the check above. The words are C strings: STREQ compares their characters,
        // where EQ would compare pointers.
        EXPECT_STREQ (vey::view::lookOf (c.band).word, c.word);
        EXPECT_EQ (vey::view::lookOf (c.band).shape, c.shape);
        EXPECT_FLOAT_EQ (vey::view::positionOf (c.cents), c.position);
    }
}

TEST (ReadingModel, TheBandIsOfTheCentsAsShownAtTheAnalysisPrecision)
{
    struct Case
    {
        double cents; // played
        Analysis analysis;
        double shown;
        Band band;
        // Negative cents are flat and call for tuning up, positive ones are sharp and call for
        // tuning down; in tune, no direction is given.
        const char* advice;
        // The hertz are those played, not recomputed from the rounded cents: 5.04 cents is 441.28
        // Hz, while the 5.0 shown would be 441.27. The fine analysis prints two decimals of hertz
        // and the plugin one, and the cents carry a sign even at zero.
        const char* readout;
    };
    const Case cases[] = {
        { 5.04, Analysis::fine, 5.0, Band::inTune, "in tune", "441.28 Hz   +5.0 cents" },
        { -5.06, Analysis::fine, -5.1, Band::near, "near: flat, tune up", "438.72 Hz   -5.1 cents" },
        { 5.4, Analysis::plugin, 5.0, Band::inTune, "in tune", "441.4 Hz   +5 cents" },
        { -5.6, Analysis::plugin, -6.0, Band::near, "near: flat, tune up", "438.6 Hz   -6 cents" },
        { 20.04, Analysis::fine, 20.0, Band::near, "near: sharp, tune down", "445.12 Hz   +20.0 cents" },
        { 20.06, Analysis::fine, 20.1, Band::far, "far: sharp, tune down", "445.13 Hz   +20.1 cents" },
        { -20.06, Analysis::fine, -20.1, Band::far, "far: flat, tune up", "434.93 Hz   -20.1 cents" },
        { -0.04, Analysis::fine, 0.0, Band::inTune, "in tune", "439.99 Hz   +0.0 cents" }, // never "-0.0"
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.readout);
        const auto m = ReadingModel::describe (pitchAt (c.cents), 440.0, c.analysis);
        EXPECT_TRUE (m.hasPitch);
        EXPECT_EQ (m.noteText, "A4");
        // Negative zero compares equal to zero here, so only the readout text can tell whether the
        // sign of a rounded -0.04 was dropped.
        EXPECT_DOUBLE_EQ (m.cents, c.shown);
        // The unrounded cents stay available beside the shown ones. They have been through a power
        // and a logarithm, hence a tolerance instead of equality.
        EXPECT_NEAR (m.exactCents, c.cents, 1e-9);
        EXPECT_EQ (m.band, c.band);
        EXPECT_EQ (m.advice, c.advice);
        EXPECT_EQ (m.readout, c.readout);
        // The needle follows the cents as shown: 5.04 played at the fine analysis stands at the
        // place of 5.0, which is 0.1.
        EXPECT_FLOAT_EQ (m.position, vey::view::positionOf (c.shown));
    }
}

// The centre is measured from the note that the reading's own frequency names, even when the
// centre alone would name another. At 60 cents above A4 the note shown is A#4, 100 cents up, so a
// centre at +20 becomes 20 - 100 = -80 and its mark stops at -1. At -65 the note is G#4, and a
// centre at -30 becomes -30 + 100 = 70, stopping at +1.
TEST (ReadingModel, TheCentreIsMarkedFromTheNoteShownAsTheNeedleIs)
{
    struct Case
    {
        const char* what;
        double cents, centre; // the reading's and its centre's, from A4 = 440 Hz (NaN: no centre)
        bool hasCentre;
        // Rounded like the reading's cents before it is placed: 6.06 becomes 6.1, and 6.1 / 50
        // gives the position 0.122.
        double shown; // the centre's cents from the note shown, at the fine analysis's tenths
        float position;
    };
    const auto none = std::nan ("");
    const Case cases[] = {
        { "a held note: the mark under the needle", 3.0, 3.0, true, 3.0, 0.06f },
        { "a vibrato swung sharp over a flat centre", 14.0, -8.04, true, -8.0, -0.16f },
        { "swung flat over a sharp centre", -18.0, 6.06, true, 6.1, 0.122f },
        { "swung into the next note: from A#4, not the centre's own A4", 60.0, 20.0, true, -80.0, -1.0f },
        { "swung below the note under it: from G#4", -65.0, -30.0, true, 70.0, 1.0f },
        { "none yet", 12.0, none, false, 0.0, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto reading = pitchAt (c.cents);
        // NaN marks a missing centre in the table only; the reading itself says it with 0 Hz.
        reading.centre = std::isnan (c.centre) ? 0.0 : 440.0 * std::pow (2.0, c.centre / 1200.0);
        const auto m = ReadingModel::describe (reading, 440.0, Analysis::fine);
        EXPECT_EQ (m.hasCentre, c.hasCentre);
        EXPECT_DOUBLE_EQ (m.centreCents, c.shown);
        EXPECT_FLOAT_EQ (m.centrePosition, c.position);
    }

    // Beside another reference; never a centre of nothing, or without a pitch to place it by.
    auto at415 = pitchAt (10.0, 415.0);
    at415.centre = 415.0 * std::pow (2.0, -4.0 / 1200.0);
    EXPECT_DOUBLE_EQ (ReadingModel::describe (at415, 415.0, Analysis::fine).centreCents, -4.0);
    // Neither value equals 0, so a test against the 0 Hz marker alone would let both through. NaN
    // also fails every ordered comparison, so rejecting centre <= 0 would stop -440 but not NaN.
    for (const auto centre : { -440.0, std::nan ("") })
        EXPECT_FALSE (
            ReadingModel::describe ({ Reading::State::pitch, 440.0, centre }, 440.0, Analysis::fine).hasCentre)
            << centre;
    // The centre given here is a usable 20 Hz, so it is the state that rules it out: without a
    // pitch there is no note to measure it from.
    for (const auto state : { Reading::State::noPitch, Reading::State::belowRange })
    {
        const auto m = ReadingModel::describe ({ state, 20.0, 20.0 }, 440.0, Analysis::fine);
        EXPECT_FALSE (m.hasCentre);
        EXPECT_EQ (m.centrePosition, 0.0f);
    }
}

// What survives depends on the state. A pitch keeps both frequency and centre; a frequency out of
// range is kept but its centre is set to 0; without a pitch both become 0, even where the analysis
// still supplied 441.0 and 440.5.
TEST (Reading, TheFineAnalysisKeepsItsStateFrequencyAndAPitchsCentre)
{
    using vey::FineState;
    struct Case
    {
        vey::FineReading fine;
        Reading shown;
    };
    const Case cases[] = {
        { { 441.0, 0.9, FineState::pitch, 440.5 }, { Reading::State::pitch, 441.0, 440.5 } },
        { { 441.0, 0.9, FineState::pitch, 0.0 }, { Reading::State::pitch, 441.0, 0.0 } }, // no centre yet
        { { 20.0, 0.9, FineState::belowRange, 20.5 }, { Reading::State::belowRange, 20.0, 0.0 } },
        { { 5000.0, 0.9, FineState::aboveRange, 0.0 }, { Reading::State::aboveRange, 5000.0, 0.0 } },
        { { 441.0, 0.1, FineState::noPitch, 440.5 }, { Reading::State::noPitch, 0.0, 0.0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.fine.frequency);
        const auto shown = Reading::fine (c.fine);
        EXPECT_EQ (shown.state, c.shown.state);
        // Exact equality is meant: the values are passed on or replaced by 0, never recalculated.
        EXPECT_EQ (shown.frequency, c.shown.frequency);
        EXPECT_EQ (shown.centre, c.shown.centre);
    }
}

// The reference decides the name as much as the frequency does: 415 Hz is A4 at a reference of 415
// and G#4 at 440. For the lowest case, 7.72 Hz is note number -1; -1 / 12 truncates to 0, and one
// less gives octave -1, where a rounding down would give -2.
TEST (ReadingModel, NotesAreNamedWithSharpsAndOctavesFromC)
{
    struct Case
    {
        double frequency, reference;
        const char* note;
    };
    // The octave by truncating division, as the plug-in has always named them: the note below C-1
    // is B-1.
    const Case cases[] = {
        { 440.0, 440.0, "A4" }, { 261.63, 440.0, "C4" }, { 277.18, 440.0, "C#4" }, { 246.94, 440.0, "B3" },
        { 27.5, 440.0, "A0" },  { 4186.0, 440.0, "C8" }, { 8.18, 440.0, "C-1" },   { 8.66, 440.0, "C#-1" },
        { 7.72, 440.0, "B-1" }, { 415.0, 415.0, "A4" },  { 415.0, 440.0, "G#4" },  { 369.99, 440.0, "F#4" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.frequency);
        EXPECT_EQ (
            ReadingModel::describe ({ Reading::State::pitch, c.frequency }, c.reference, Analysis::fine).noteText,
            c.note);
    }
}

TEST (ReadingModel, WithoutAPitchItSaysWhyAndShowsNoNote)
{
    struct Case
    {
        Reading reading;
        // Differs from the state passed in wherever a reading claims a pitch but its frequency is
        // zero, negative or NaN: such a reading is treated as no pitch, so no note is computed
        // from it.
        Reading::State state;
        const char* readout;
    };
    const Case cases[] = {
        { { Reading::State::noPitch, 0.0 }, Reading::State::noPitch, "play a note" },
        { { Reading::State::pitch, 0.0 }, Reading::State::noPitch, "play a note" },
        { { Reading::State::pitch, -3.0 }, Reading::State::noPitch, "play a note" },
        { { Reading::State::pitch, std::nan ("") }, Reading::State::noPitch, "play a note" },
        { { Reading::State::belowRange, 20.0 }, Reading::State::belowRange, "below the lowest note" },
        { { Reading::State::aboveRange, 5000.0 }, Reading::State::aboveRange, "above the highest note" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.readout);
        const auto m = ReadingModel::describe (c.reading, 440.0, Analysis::fine);
        EXPECT_FALSE (m.hasPitch);
        EXPECT_EQ (m.state, c.state);
        EXPECT_EQ (m.noteText, "--");
        // Only the opening words are fixed here; the readout may go on after them.
        EXPECT_TRUE (m.readout.startsWith (c.readout)) << m.readout;
        EXPECT_TRUE (m.advice.isEmpty());
        EXPECT_EQ (m.position, 0.0f) << "the needle rests at the centre";
    }
    // The overload that takes a bare float follows the same rule: 0 Hz means no pitch.
    EXPECT_FALSE (ReadingModel::describe (0.0f).hasPitch);
}

// The one-argument form must agree with the full one given concert A and the plugin's precision.
// 48000 / 109 is 440.367 Hz, 1.44 cents above A4, so one decimal of hertz and whole cents give
// 440.4 and +1.
TEST (ReadingModel, ThePluginsPublishedFrequencyReadsAtConcertAInWholeCents)
{
    // 48000 / 109 Hz: A2's neighbour a few cents sharp, as the plug-in's lag of 109 samples gives it.
    const auto published = ReadingModel::describe (static_cast<float> (48000.0 / 109.0));
    const auto same = ReadingModel::describe (Reading::published (static_cast<float> (48000.0 / 109.0)),
                                              vey::tuning::kConcertA, Analysis::plugin);
    EXPECT_EQ (published.noteText, same.noteText);
    EXPECT_EQ (published.readout, same.readout);
    EXPECT_EQ (published.readout, "440.4 Hz   +1 cents");
    // The published value is a lone number with no state beside it, so 0 and NaN have to be turned
    // into the no-pitch state here.
    EXPECT_EQ (Reading::published (0.0f).state, Reading::State::noPitch);
    EXPECT_EQ (Reading::published (std::nanf ("")).state, Reading::State::noPitch);
}

TEST (Analysis, EachHasOneNameThatReadsBackAndItsPrecision)
{
    // Names must survive the round trip, since a name written out is matched whole when read back:
    // a different case, a trailing space or an extra letter gives no analysis at all.
    for (const auto analysis : { Analysis::fine, Analysis::plugin })
        EXPECT_EQ (vey::view::analysisNamed (vey::view::nameOf (analysis).toStdString()), analysis);
    EXPECT_EQ (vey::view::nameOf (Analysis::fine), "fine");
    EXPECT_EQ (vey::view::nameOf (Analysis::plugin), "plugin");
    for (const auto* other : { "", "Fine", "plug-in", "fine ", "pluginx" })
        EXPECT_FALSE (vey::view::analysisNamed (other).has_value()) << other;

    EXPECT_EQ (vey::view::precisionOf (Analysis::fine).round (12.349), 12.3);
    EXPECT_EQ (vey::view::precisionOf (Analysis::fine).round (-0.04), 0.0);
    // Halves go away from zero on both sides. Rounding to even would give 12 here, and floor (x +
    // 0.5) would give -12 for the next line, making flat and sharp readings unequal.
    EXPECT_EQ (vey::view::precisionOf (Analysis::plugin).round (12.5), 13.0);
    EXPECT_EQ (vey::view::precisionOf (Analysis::plugin).round (-12.5), -13.0);
    EXPECT_EQ (vey::view::precisionOf (Analysis::plugin).hertzDigits, 1);
    EXPECT_EQ (vey::view::precisionOf (Analysis::fine).hertzDigits, 2);
}

// Marks come in order from the flat end to the sharp end, and each pair at equal distance shares a
// rank. Rank does not follow distance: 0 is the centre, 1 the two ends, then 20, 10 and 5 cents
// inwards. The labels are literal text, so changing one of the constants fails here until its
// label is changed too.
TEST (Scale, MarksEveryBandsEdgeAndTheEndsLabelledFromTheCentreOut)
{
    using vey::tuning::kInTuneCents, vey::tuning::kNearCents, vey::tuning::kMeterSpanCents,
        vey::tuning::kMeterMarkCents;
    const auto marks = vey::view::scaleMarks();
    struct Expected
    {
        double cents;
        int rank;
        const char* label;
    };
    const Expected expected[] = {
        { -kMeterSpanCents, 1, "-50" }, { -kNearCents, 2, "-20" }, { -kMeterMarkCents, 3, "-10" },
        { -kInTuneCents, 4, "-5" },     { 0.0, 0, "0" },           { kInTuneCents, 4, "+5" },
        { kMeterMarkCents, 3, "+10" },  { kNearCents, 2, "+20" },  { kMeterSpanCents, 1, "+50" },
    };
    // Must stop the test on a mismatch: the loop runs to marks.size() and indexes expected with
    // it, so extra marks would read past the array.
    ASSERT_EQ (marks.size(), std::size (expected));
    for (size_t i = 0; i < marks.size(); ++i)
    {
        SCOPED_TRACE (expected[i].label);
        EXPECT_EQ (marks[i].cents, expected[i].cents);
        EXPECT_EQ (marks[i].rank, expected[i].rank);
        EXPECT_EQ (marks[i].label, expected[i].label);
    }
}

//==============================================================================
// The hold: readings in, with their times, and what a display shows of each.
struct Step
{
    // Handed to the hold as the time of the reading. Within a case the times only go forward.
    double seconds;
    Reading reading;
    // Whether there is an input at all, which is different from an input that is present but has
    // no pitch.
    bool present;
    // What is shown: a note (nullptr: the reading as the analysis read it), and whether it is held.
    const Reading* note;
    bool held;
};

// a4's centre differs from its frequency, so a hold that kept only the frequency, or put it in
// place of the centre, would be noticed. The steps keep pointers to these objects, which therefore
// have to outlive the cases.
const Reading a4 { Reading::State::pitch, 440.0, 440.5 }, b4 { Reading::State::pitch, 493.9 };
const Reading none {}, below { Reading::State::belowRange, 20.0 };
// Names for the two bool columns of the steps. Both columns have the same type, so the compiler
// would not notice values given in the wrong order.
constexpr bool present = true, gone = false, live = false, held = true;

struct HoldCase
{
    const char* what;
    std::vector<Step> steps;
};

// The half second runs from the first reading without pitch, not from the last note, and ends at
// exactly 0.5 s. In the third case the gap opens at 0.5: at 0.9375 it is 0.4375 s old and the note
// is held, at 1.0 it is dropped. Times around that limit are sums of powers of two, exact in
// binary, so rounding cannot decide the outcome.
TEST (ReadingHold, AGapWithoutPitchHoldsTheLastNoteForHalfASecondAndANoteReplacesItAtOnce)
{
    const HoldCase cases[] = {
        { "a gap of 100 ms holds",
          { { 0.0, a4, present, &a4, live },
            { 0.05, none, present, &a4, held },
            { 0.15, none, present, &a4, held },
            { 0.2, a4, present, &a4, live } } },
        { "a gap of 300 ms holds, and the next note replaces the held one at once",
          { { 0.0, a4, present, &a4, live },
            { 0.05, none, present, &a4, held },
            { 0.2, none, present, &a4, held },
            { 0.35, none, present, &a4, held },
            { 0.4, b4, present, &b4, live } } },
        { "half a second without pitch shows no note, until one is played",
          { { 0.25, a4, present, &a4, live },
            { 0.5, none, present, &a4, held },
            { 0.9375, none, present, &a4, held },
            { 1.0, none, present, nullptr, live },
            { 1.5, none, present, nullptr, live },
            { 1.55, b4, present, &b4, live } } },
        { "a note change without a gap",
          { { 0.0, a4, present, &a4, live }, { 0.05, b4, present, &b4, live }, { 0.1, a4, present, &a4, live } } },
        { "a note change through a gap: the old note held until the new one reads",
          { { 0.0, a4, present, &a4, live },
            { 0.05, none, present, &a4, held },
            { 0.1, b4, present, &b4, live },
            { 0.15, none, present, &b4, held },
            { 0.2, b4, present, &b4, live } } },
        { "the gap is timed from its first reading without pitch, however late that is taken",
          { { 0.0, a4, present, &a4, live },
            { 1.0, none, present, &a4, held },
            { 1.4375, none, present, &a4, held },
            { 1.5, none, present, nullptr, live } } },
        { "each gap timed afresh",
          { { 0.0, a4, present, &a4, live },
            { 0.25, none, present, &a4, held },
            { 0.5, a4, present, &a4, live },
            { 0.625, none, present, &a4, held },
            { 1.0625, none, present, &a4, held },
            { 1.125, none, present, nullptr, live } } },
        { "a pitch outside the range is held through as no pitch is, then shown",
          { { 0.0, a4, present, &a4, live },
            { 0.25, below, present, &a4, held },
            { 0.75, below, present, nullptr, live } } },
        { "a pitch of 0 Hz is no pitch",
          { { 0.0, a4, present, &a4, live }, { 0.05, { Reading::State::pitch, 0.0 }, present, &a4, held } } },
        { "an absent input is absent at once, and holds nothing for its return",
          { { 0.0, a4, present, &a4, live },
            { 0.05, a4, gone, nullptr, live },
            { 0.1, none, present, nullptr, live },
            { 0.15, b4, present, &b4, live } } },
        { "an input absent from the start", { { 0.0, none, gone, nullptr, live }, { 0.05, a4, present, &a4, live } } },
        { "nothing to hold before the first note",
          { { 0.0, none, present, nullptr, live }, { 1.0, none, present, nullptr, live } } },
    };
    for (const auto& c : cases)
    {
        // A new hold for each case, because it remembers the last note and the start of the gap
        // from one step to the next; the steps must run in order.
        vey::view::ReadingHold hold;
        for (const auto& step : c.steps)
        {
            SCOPED_TRACE (std::string (c.what) + ", at " + std::to_string (step.seconds) + " s");
            const auto shown = hold.show (step.reading, step.seconds, step.present);
            EXPECT_EQ (shown.absent, ! step.present);
            EXPECT_EQ (shown.held, step.held);
            if (step.note == nullptr)
            {
                // With nothing held, a present input's reading passes through unchanged, so
                // "below" still says it is below the range. An absent input shows no pitch and 0
                // Hz whatever reading came with it, as in the step that passes a4 while gone.
                EXPECT_EQ (shown.reading.state, step.present ? step.reading.state : Reading::State::noPitch);
                EXPECT_EQ (shown.reading.frequency, step.present ? step.reading.frequency : 0.0);
            }
            else
            {
                // Holds for live and held steps alike: a held note is shown as a pitch although
                // the reading just taken has none.
                EXPECT_EQ (shown.reading.state, Reading::State::pitch);
                EXPECT_EQ (shown.reading.frequency, step.note->frequency);
                EXPECT_EQ (shown.reading.centre, step.note->centre) << "a held note keeps its centre";
            }
        }
    }
}

} // namespace

// The phase is the sum of 0.5 * cents * seconds, wrapped into one stripe. 2.5 cents for 60 frames
// of 1/60 s gives 1.25, shown as 0.25; -0.1 cents for one second gives -0.05, shown as 0.95. The
// +1 and -1 cases both land on 0.5, so it is the 0.1 pair that tells the direction.
TEST (StrobePhase, TheStripesDriftWithTheCentsAndStandStillInTune)
{
    // Half a stripe a second a cent, sharp one way and flat the other; a late frame moves them
    // no further than a quarter second would.
    const struct
    {
        double cents;
        int steps;
        // Each step counts for at most 0.25 s: one frame of 2 s at 1 cent moves 0.125, not a whole
        // stripe. A negative time, like NaN cents, moves nothing, so one bad frame cannot spoil
        // the phase for those after it.
        double secondsEach;
        double stripes;
    } cases[] = {
        { 1.0, 4, 0.25, 0.5 },          { -1.0, 4, 0.25, 0.5 },        { 0.1, 20, 0.1, 0.1 },  { -0.1, 10, 0.1, 0.95 },
        { 0.0, 100, 0.1, 0.0 },         { 2.5, 60, 1.0 / 60.0, 0.25 }, { 1.0, 1, 2.0, 0.125 }, { 50.0, 3, 0.016, 0.2 },
        { std::nan (""), 5, 0.1, 0.0 }, { 1.0, 3, -0.1, 0.0 },
    };
    for (const auto& c : cases)
    {
        vey::view::StrobePhase strobe;
        for (int step = 0; step < c.steps; ++step)
            strobe.advance (c.cents, c.secondsEach);
        EXPECT_NEAR (strobe.stripes(), c.stripes, 1e-9) << c.cents << " cents, " << c.steps << " x " << c.secondsEach;
        // The range is half open. The tolerance above would accept a value slightly under 0 where
        // 0 is expected, so the bounds are checked on their own.
        EXPECT_GE (strobe.stripes(), 0.0);
        EXPECT_LT (strobe.stripes(), 1.0);
    }
}
