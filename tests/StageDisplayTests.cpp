// The app's display for a room: its layout's rules at every size, the scale where the cents put
// it, every band and a held note told apart without colour, and with colour under colour
// blindness.
#include "app/StageDisplay.h"
#include "app/StrumDisplay.h"
#include "app/TileGrid.h"
#include "app/WindowLayout.h"
#include "dsp/Instrument.h"
#include "dsp/ScaleTuning.h"
#include "tests/support/Frames.h"
#include "ui/Fonts.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <iostream>
#include <set>
#include <vector>

namespace
{
using vey::app::StageDisplay;
using vey::ui::ReadingPalette;
using Reading = vey::view::Reading;

const vey::ui::Theme& theme() { return vey::ui::theme(); }

/** A display's frame, painted as the app paints it. */
juce::Image frameOf (const StageDisplay& d)
{
    juce::Image image (juce::Image::RGB, d.bounds.getWidth(), d.bounds.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    d.paint (g, theme());
    return image;
}

Reading pitchAt (double cents, double reference = 440.0)
{
    return { Reading::State::pitch, reference * std::pow (2.0, cents / 1200.0) };
}

// From a corner of a laptop's screen to a 1920 by 1080 screen at full screen (less the status
// strip), 4:3 to 21:9, and a tall narrow one.
const std::array<std::pair<int, int>, 8> kSizes { { { 360, 300 },
                                                    { 460, 340 },
                                                    { 800, 600 },
                                                    { 1280, 720 },
                                                    { 1920, 1024 },
                                                    { 1400, 600 },
                                                    { 2520, 1024 },
                                                    { 400, 900 } } };

TEST (StageDisplay, EverySizeKeepsItsRowsApartInsideTheWindowAndTheNoteLarge)
{
    for (const auto& [width, height] : kSizes)
    {
        SCOPED_TRACE (std::to_string (width) + " x " + std::to_string (height));
        const auto d = StageDisplay::describe (pitchAt (-3.0), 440.0, width, height, theme());

        // Top to bottom, each row inside the window and below the one before.
        const juce::Rectangle<int> rows[] = { d.header, d.noteRow, d.meterRow, d.readoutRow, d.stateRow };
        for (size_t i = 0; i < std::size (rows); ++i)
        {
            EXPECT_TRUE (d.bounds.contains (rows[i])) << i;
            EXPECT_FALSE (rows[i].isEmpty()) << i;
            if (i > 0)
            {
                EXPECT_LE (rows[i - 1].getBottom(), rows[i].getY()) << i;
            }
        }
        EXPECT_TRUE (d.meterRow.toFloat().contains (d.bar));

        // The note's letter inked over more than a third of the height wherever the width allows
        // it (4:3 and wider), its widest name in about half the width, its ink inside its row.
        const auto letterInk = d.noteFontHeight * vey::ui::capShare (false, true);
        const auto unit = vey::ui::sansFont (d.noteFontHeight, true),
                   small = vey::ui::sansFont (d.noteFontHeight * 0.5f, true);
        const auto widestName =
            juce::GlyphArrangement::getStringWidth (unit, "D") + juce::GlyphArrangement::getStringWidth (small, "-1");
        EXPECT_LE (widestName, 0.56f * static_cast<float> (width));
        EXPECT_LE (letterInk, static_cast<float> (d.noteRow.getHeight()));
        if (width * 3 >= height * 4)
        {
            EXPECT_GE (letterInk, static_cast<float> (height) / 3.0f);
        }

        // The longest readout and the longest advice fit their rows; no text under 12 px.
        const auto hertz = vey::ui::monoFont (d.hertzHeight, true), cents = vey::ui::monoFont (d.centsHeight, true);
        EXPECT_LE (juce::GlyphArrangement::getStringWidth (hertz, "4186.01 Hz")
                       + juce::GlyphArrangement::getStringWidth (cents, " -49.9 cents"),
                   static_cast<float> (d.readoutRow.getWidth()));
        EXPECT_LE (d.centsHeight * vey::ui::capShare (true, true), static_cast<float> (d.readoutRow.getHeight()));
        EXPECT_LE (
            juce::GlyphArrangement::getStringWidth (vey::ui::sansFont (d.textHeight, true), "near: sharp, tune down"),
            static_cast<float> (d.stateRow.getWidth()));
        for (const auto text : { d.titleHeight, d.labelHeight, d.textHeight, d.hertzHeight })
            EXPECT_GE (text, 12.0f);

        // Every label on the scale inside the meter, none touching another; 0 and the ends
        // always labelled.
        for (const auto& tick : d.ticks)
        {
            if (! tick.labelled)
                continue;
            EXPECT_TRUE (d.meterRow.toFloat().contains (tick.labelArea)) << tick.label;
            EXPECT_GT (tick.labelArea.getY(), d.bar.getBottom()) << tick.label;
            for (const auto& other : d.ticks)
                if (&other != &tick && other.labelled)
                {
                    EXPECT_FALSE (other.labelArea.intersects (tick.labelArea)) << tick.label << " and " << other.label;
                }
        }
        for (const auto& tick : d.ticks)
            if (std::abs (tick.cents) > 49.0 || std::abs (tick.cents) < 1.0)
            {
                EXPECT_TRUE (tick.labelled) << tick.label;
            }
    }

    // Kept for a person to look at.
    for (const auto& [width, height] : kSizes)
    {
        const auto d = StageDisplay::describe (pitchAt (-8.3), 440.0, width, height, theme());
        juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
        juce::Graphics g (image);
        d.paint (g, theme());
        EXPECT_TRUE (vey::test::keepFrame (image, "stage-" + juce::String (width) + "x" + juce::String (height)));
    }
}

TEST (StageDisplay, ATuningsTargetsNamesAndStringsShowInTheDisplay)
{
    // The tone client's B string, 250 Hz: 21 cents sharp of the equal B3 (far), 17 of
    // Werckmeister III's (near).
    const Reading b3 { Reading::State::pitch, 250.0 };
    EXPECT_EQ (StageDisplay::describe (b3, 440.0, 460, 340, theme()).values.band, vey::view::Band::far);
    vey::view::TuningChoice werckmeister;
    werckmeister.tuning = { 440.0, vey::tuning::Temperament::werckmeister3, 0, nullptr };
    const auto tempered = StageDisplay::describe (b3, werckmeister, 460, 340, theme());
    EXPECT_EQ (tempered.values.band, vey::view::Band::near);
    EXPECT_EQ (tempered.stateText, "near: sharp, tune down");

    // An instrument's string, said before the advice; a German name, longer than an English
    // one, still inside its row at every size.
    vey::view::TuningChoice guitar;
    guitar.strings = vey::tuning::stringsOf (*vey::tuning::instrumentNamed ("guitar"));
    const auto a2 = StageDisplay::describe ({ Reading::State::pitch, 110.0 }, guitar, 460, 340, theme());
    EXPECT_EQ (a2.stateText, "string 5: in tune");
    EXPECT_LE (juce::GlyphArrangement::getStringWidth (vey::ui::sansFont (a2.textHeight, true),
                                                       "string 7: near: sharp, tune down"),
               static_cast<float> (a2.stateRow.getWidth()));
    for (const auto& [width, height] : kSizes)
    {
        vey::view::TuningChoice german;
        german.names = vey::view::NoteNames::german;
        const auto cis = StageDisplay::describe (pitchAt (-1200.0 + 400.0), german, width, height, theme());
        ASSERT_EQ (cis.values.noteText, "Cis4");
        const auto letter = vey::ui::sansFont (cis.noteFontHeight, true),
                   small = vey::ui::sansFont (cis.noteFontHeight * 0.5f, true);
        EXPECT_LE (juce::GlyphArrangement::getStringWidth (letter, "Cis")
                       + juce::GlyphArrangement::getStringWidth (small, "4"),
                   static_cast<float> (cis.noteRow.getWidth()))
            << width << " x " << height;
    }
}

TEST (StageDisplay, TheScaleAndTheNeedleAreWhereTheCentsPutThem)
{
    const auto d = StageDisplay::describe (pitchAt (20.0), 440.0, 800, 600, theme());
    const std::array<double, 9> expected { -50, -20, -10, -5, 0, 5, 10, 20, 50 };
    ASSERT_EQ (d.ticks.size(), expected.size());
    const auto half = d.bar.getWidth() * 0.5f;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (d.ticks[i].cents, expected[i]);
        EXPECT_NEAR (d.ticks[i].x, d.bar.getCentreX() + static_cast<float> (expected[i] / 50.0) * half, 1e-3);
        const auto whole = static_cast<int> (expected[i]);
        EXPECT_EQ (d.ticks[i].label, whole > 0 ? "+" + juce::String (whole) : juce::String (whole));
    }
    EXPECT_NEAR (d.needleX, d.ticks[7].x, 1e-3) << "+20 cents on the +20 mark";
    EXPECT_NEAR (d.needle().getCentreX(), d.needleX, 1e-3);
}

TEST (StageDisplay, TheCentreIsMarkedUnderTheBarWhereItsCentsPutIt)
{
    // The mark's ink in the frame: under the bar at the centre's cents, following the centre
    // whatever the needle does, at a laptop's size, full screen and in one of 64 tiles.
    const auto palette = ReadingPalette::stage (theme());
    constexpr int kTolerance = 40; // the mark's edges are smoothed; a small one has few pixels whole
    const std::pair<double, double> readings[] = {
        { 15.0, -12.0 }, // a vibrato swung sharp of a flat centre
        { 15.0, 8.0 },   // of a sharp one
        { -30.0, 15.0 }, // swung flat
        { 2.0, 2.0 },    // a held note in tune: the mark under the wide needle
    };
    for (const auto& [width, height] : { std::pair { 460, 340 }, std::pair { 1920, 1024 }, std::pair { 188, 139 } })
        for (const auto& [cents, centre] : readings)
        {
            SCOPED_TRACE (std::to_string (width) + " x " + std::to_string (height) + ", the centre at "
                          + std::to_string (centre));
            auto reading = pitchAt (cents);
            reading.centre = pitchAt (centre).frequency;
            const auto d = StageDisplay::describe (reading, 440.0, width, height, theme());
            const auto image = frameOf (d);
            const auto ink = vey::test::columnsOf (image, d.bounds, palette.centre, kTolerance);
            ASSERT_FALSE (ink.isEmpty());
            const auto expected = d.bar.getCentreX() + static_cast<float> (centre / 50.0) * d.bar.getWidth() * 0.5f;
            EXPECT_NEAR (static_cast<float> (ink.getStart() + ink.getEnd()) * 0.5f, expected, 1.5f);
            EXPECT_LE (ink.getLength(), static_cast<int> (d.bar.getHeight()) + 1) << "a small mark";
            const auto barBottom = static_cast<int> (std::ceil (d.bar.getBottom()));
            EXPECT_EQ (vey::test::countPixels (image, d.bounds.withBottom (barBottom), palette.centre, kTolerance), 0)
                << "under the bar";
            EXPECT_EQ (vey::test::countPixels (image, d.meterRow.withTop (barBottom), palette.centre, kTolerance),
                       vey::test::countPixels (image, d.bounds, palette.centre, kTolerance))
                << "on the scale";
            if (centre < 0.0)
            {
                vey::test::keepFrame (image, "stage-centre-" + juce::String (width) + "x" + juce::String (height));
            }
        }

    // No mark without a centre, without a pitch to place it by, or for an absent input.
    auto held = pitchAt (-3.0);
    auto quiet = Reading { Reading::State::noPitch, 0.0, 440.0 };
    vey::app::StageContext absent;
    absent.absent = true;
    auto gone = pitchAt (0.0);
    gone.centre = 440.0;
    for (const auto& d : { StageDisplay::describe (held, 440.0, 460, 340, theme()),
                           StageDisplay::describe (quiet, 440.0, 460, 340, theme()),
                           StageDisplay::describe (gone, 440.0, 460, 340, theme(), absent) })
        EXPECT_EQ (vey::test::countPixels (frameOf (d), d.bounds, palette.centre, kTolerance), 0) << d.values.readout;
}

TEST (StageDisplay, AScalesKeyNamedByDegreeFitsItsShareOfTheWidth)
{
    // The widest degree of 19, 31, 72 and 1200 equal steps, on the pixels: the name within the
    // note's share of the width (as "D" over "-1" is), at a laptop's size and in a small tile.
    for (const int degrees : { 19, 31, 72, 1200 })
        for (const auto& [width, height] : { std::pair { 460, 340 }, std::pair { 188, 139 } })
        {
            SCOPED_TRACE (std::to_string (degrees) + " degrees at " + std::to_string (width) + " x "
                          + std::to_string (height));
            vey::tuning::Scale scale;
            for (int degree = 1; degree <= degrees; ++degree)
                scale.cents.push_back (1200.0 * degree / degrees);
            vey::view::TuningChoice choice;
            choice.tuning.scale = std::make_shared<const vey::tuning::ScaleTuning> (scale, std::nullopt, 440.0);
            // The last degree below C4's key 60: period 3.
            const Reading reading { Reading::State::pitch, choice.tuning.scale->targetOf (59)->frequency };
            const auto d = StageDisplay::describe (reading, choice, width, height, theme());
            EXPECT_EQ (d.values.noteText, juce::String (degrees - 1) + "(3)");
            const auto image = frameOf (d);
            const auto ink = vey::test::columnsOf (image, d.noteRow, d.noteColour, 40);
            ASSERT_FALSE (ink.isEmpty());
            EXPECT_LE (ink.getLength(), juce::roundToInt (0.54f * static_cast<float> (width))) << ink.getLength();
            EXPECT_GT (ink.getStart(), 0);
            EXPECT_LT (ink.getEnd(), width);
        }
}

TEST (StageDisplay, TheStrobeBandsStripesStandWhereTheirPhasePutsThemInTheNeedlesPlace)
{
    // A stripe starts at the band's left plus the phase's share of a stripe, and every stripe
    // width after: found on the real pixels of a row through the band, at a laptop's size and
    // full screen. No needle, no centre's mark and no scale's labels are drawn.
    const auto palette = ReadingPalette::stage (theme());
    for (const auto& [width, height] : { std::pair { 460, 340 }, std::pair { 1920, 1024 } })
        for (const auto phase : { 0.0, 0.25, 0.6 })
        {
            SCOPED_TRACE (std::to_string (width) + " x " + std::to_string (height) + ", phase "
                          + std::to_string (phase));
            vey::app::StageContext context;
            context.strobe = phase;
            auto reading = pitchAt (1.0); // in tune: a needle would have its mark above the bar
            reading.centre = reading.frequency;
            const auto d = StageDisplay::describe (reading, 440.0, width, height, theme(), context);
            ASSERT_TRUE (d.strobe);
            ASSERT_TRUE (d.inTune);
            EXPECT_TRUE (d.meterRow.toFloat().contains (d.strobeBand));
            EXPECT_GT (d.strobeBand.getHeight(), d.bar.getHeight()) << "taller than the bar it replaces";
            const auto image = frameOf (d);
            const auto y = juce::roundToInt (d.strobeBand.getCentreY());
            std::vector<int> starts;
            bool inStripe = true; // a stripe cut at the band's left edge is not a start
            for (int x = juce::roundToInt (d.strobeBand.getX()); x < juce::roundToInt (d.strobeBand.getRight()); ++x)
            {
                const auto lit = vey::test::countPixels (image, { x, y, 1, 1 }, d.needleColour, 60) == 1;
                if (lit && ! inStripe)
                    starts.push_back (x);
                inStripe = lit;
            }
            ASSERT_GE (starts.size(), 15u);
            for (const auto start : starts)
            {
                const auto fromLeft =
                    (static_cast<float> (start) - d.strobeBand.getX() - d.strobeOffset) / d.stripeWidth;
                EXPECT_NEAR (fromLeft, std::round (fromLeft), 1.5f / d.stripeWidth) << start;
            }
            EXPECT_NEAR (d.strobeOffset, static_cast<float> (phase) * d.stripeWidth, 1e-3f);
            const auto above = d.meterRow.withBottom (static_cast<int> (std::floor (d.strobeBand.getY())) - 1);
            EXPECT_EQ (vey::test::countPixels (image, above, d.needleColour, 20), 0)
                << "no in-tune mark above the band";
            EXPECT_EQ (vey::test::countPixels (image, d.bounds, palette.centre, 20), 0) << "no centre's mark";
            if (juce::exactlyEqual (phase, 0.25) && width == 460)
            {
                vey::test::keepFrame (image, "stage-strobe");
            }
        }

    // Without a pitch the stripes are dim, and stand where they were.
    vey::app::StageContext context;
    context.strobe = 0.5;
    const auto quiet = StageDisplay::describe ({}, 440.0, 460, 340, theme(), context);
    const auto image = frameOf (quiet);
    EXPECT_GT (vey::test::countPixels (image, quiet.strobeBand.toNearestInt(), theme().textDim, 20), 100);
    for (const auto band : { vey::view::Band::inTune, vey::view::Band::near, vey::view::Band::far })
        EXPECT_EQ (vey::test::countPixels (image, quiet.bounds, palette.needleFor (band), 20), 0);
}

TEST (StageDisplay, TheStateIsSaidInWordsAndColours)
{
    const auto palette = ReadingPalette::stage (theme());
    struct Case
    {
        Reading reading;
        const char* state;
        const char* note;
        juce::Colour noteColour, needleColour, readoutColour, stateColour;
        bool inTune;
        bool absent = false; // its input's channels are not there
        bool held = false;   // the last note, held through a gap
    };
    const auto p = palette;
    const Case cases[] = {
        { pitchAt (0.0), "in tune", "A4", p.inTune, p.inTune, p.note, p.inTune, true },
        { pitchAt (-5.0), "in tune", "A4", p.inTune, p.inTune, p.note, p.inTune, true },
        { pitchAt (-5.2), "near: flat, tune up", "A4", p.note, p.near, p.note, p.secondary, false },
        { pitchAt (12.0), "near: sharp, tune down", "A4", p.note, p.near, p.note, p.secondary, false },
        { pitchAt (-20.0), "near: flat, tune up", "A4", p.note, p.near, p.note, p.secondary, false },
        { pitchAt (-20.2), "far: flat, tune up", "A4", p.note, p.far, p.note, p.secondary, false },
        { pitchAt (45.0), "far: sharp, tune down", "A4", p.note, p.far, p.note, p.secondary, false },
        { { Reading::State::belowRange, 20.0 }, "", "--", p.note, {}, p.note, p.secondary, false },
        { { Reading::State::noPitch, 0.0 }, "", "--", p.note, {}, p.note, p.secondary, false },
        { pitchAt (0.0), "input not there", "--", p.note, {}, p.note, p.secondary, false, true },
        // Held: the last note in its place, dimmed, whatever its band; said, with no advice.
        { pitchAt (0.0), "held", "A4", p.held, p.held, p.secondary, p.secondary, false, false, true },
        { pitchAt (-30.0), "held", "A4", p.held, p.held, p.secondary, p.secondary, false, false, true },
        { pitchAt (0.0), "input not there", "--", p.note, {}, p.note, p.secondary, false, true, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.reading.frequency) + (c.held ? ", held" : "") + (c.absent ? ", absent" : ""));
        vey::app::StageContext context;
        context.absent = c.absent;
        context.held = c.held;
        auto reading = c.reading;
        reading.centre = reading.frequency; // a centre known: marked only on a note heard now
        const auto d = StageDisplay::describe (reading, 440.0, 800, 600, theme(), context);
        EXPECT_EQ (d.values.readout.isEmpty(), c.absent) << "an absent input has nothing to play";
        EXPECT_EQ (d.stateText, c.state);
        EXPECT_EQ (d.values.noteText, c.note);
        EXPECT_EQ (d.noteColour, c.noteColour);
        EXPECT_EQ (d.readoutColour, c.readoutColour);
        EXPECT_EQ (d.stateColour, c.stateColour);
        EXPECT_EQ (d.inTune, c.inTune);
        EXPECT_EQ (d.held, c.held && ! c.absent);
        EXPECT_EQ (d.hasCentre, d.values.hasPitch && ! c.held);
        if (d.values.hasPitch)
        {
            EXPECT_EQ (d.needleColour, c.needleColour);
            EXPECT_EQ (d.needleShape, vey::view::lookOf (d.values.band).shape) << "a held needle keeps its shape";
        }
    }
    // The readout to a tenth of a cent and a hundredth of a hertz, for any reference.
    EXPECT_EQ (StageDisplay::describe (pitchAt (0.0, 442.0), 440.0, 800, 600, theme()).values.readout,
               "442.00 Hz   +7.9 cents");
    // With the plug-in's analysis, as the plug-in shows it.
    vey::app::StageContext plugin;
    plugin.analysis = vey::view::Analysis::plugin;
    EXPECT_EQ (StageDisplay::describe (pitchAt (0.0, 442.0), 440.0, 800, 600, theme(), plugin).values.readout,
               "442.0 Hz   +8 cents");
}

TEST (StageDisplay, EachBandsNeedleHasItsOwnMarkFarsPointingTheWayToTune)
{
    struct Case
    {
        double cents;
        vey::view::NeedleShape shape;
        int towards; // where the mark is: above the needle (0), right of it (+1), left of it (-1); none: 2
    };
    using Shape = vey::view::NeedleShape;
    const Case cases[] = {
        { 0.0, Shape::marked, 0 },     { -4.0, Shape::marked, 0 },    { 12.0, Shape::plain, 2 },
        { -20.0, Shape::plain, 2 },    { -20.2, Shape::pointing, 1 }, // flat: the arrow to the right, tune up
        { 35.0, Shape::pointing, -1 },                                // sharp: to the left, tune down
        { -49.0, Shape::pointing, 1 },                                // by the meter's end, inside the bar
        { 49.0, Shape::pointing, -1 },
    };
    for (const auto& [width, height] : { std::pair { 460, 340 }, std::pair { 188, 139 } })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::to_string (c.cents) + " cents, " + std::to_string (width));
            const auto d = StageDisplay::describe (pitchAt (c.cents), 440.0, width, height, theme());
            EXPECT_EQ (d.needleShape, c.shape);
            const auto mark = d.needleMark().getBounds();
            const auto n = d.needle();
            if (c.towards == 2)
            {
                EXPECT_TRUE (mark.isEmpty());
                continue;
            }
            ASSERT_FALSE (mark.isEmpty());
            EXPECT_TRUE (d.meterRow.toFloat().contains (mark));
            if (c.towards == 0)
            {
                EXPECT_LE (mark.getBottom(), n.getY());
                EXPECT_NEAR (mark.getCentreX(), d.needleX, 1e-3);
                continue;
            }
            // Beside the needle, clear of it, as high as it, its point towards the centre.
            EXPECT_TRUE (c.towards > 0 ? mark.getX() > n.getRight() : mark.getRight() < n.getX());
            EXPECT_NEAR (mark.getY(), n.getY(), 1e-3);
            EXPECT_NEAR (mark.getBottom(), n.getBottom(), 1e-3);
            EXPECT_TRUE (d.bar.getHorizontalRange().contains (mark.getHorizontalRange()));
            juce::Path path = d.needleMark();
            const auto tip = c.towards > 0 ? mark.getRight() - 0.5f : mark.getX() + 0.5f;
            EXPECT_TRUE (path.contains (tip, d.bar.getCentreY())) << "its point at the bar's middle";
            EXPECT_FALSE (path.contains (tip, d.bar.getY() + d.bar.getHeight() * 0.2f));
        }
}

TEST (TileGrid, TheDisplaysFillTheWindowApartInTheShapeThatKeepsThemLargest)
{
    struct Case
    {
        int count, width, height;
        int columns, rows;
    };
    const Case cases[] = {
        { 1, 460, 304, 1, 1 },                               // one input: the whole area, as the single display
        { 2, 1920, 1000, 2, 1 },                             // a wide screen: side by side
        { 2, 400, 900, 1, 2 },                               // a tall one: one above the other
        { 3, 1280, 720, 2, 2 },                              // the last row part full
        { 4, 1600, 900, 2, 2 },    { 16, 1920, 1000, 4, 4 }, // a band's stage box
        { 64, 1920, 1000, 10, 7 },
    };
    constexpr int gap = 4;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.count) + " in " + std::to_string (c.width) + " x " + std::to_string (c.height));
        const juce::Rectangle<int> area (10, 20, c.width, c.height);
        const auto tiles = vey::app::layOutTiles (c.count, area, gap);
        ASSERT_EQ (tiles.size(), static_cast<size_t> (c.count));
        std::set<int> columns, rows;
        for (size_t i = 0; i < tiles.size(); ++i)
        {
            columns.insert (tiles[i].getX());
            rows.insert (tiles[i].getY());
            EXPECT_TRUE (area.contains (tiles[i])) << i;
            EXPECT_EQ (tiles[i].getWidth(), tiles[0].getWidth());
            EXPECT_EQ (tiles[i].getHeight(), tiles[0].getHeight());
            for (size_t j = 0; j < i; ++j)
                EXPECT_FALSE (tiles[i].expanded (gap / 2 - 1).intersects (tiles[j].expanded (gap / 2 - 1))) << i << j;
        }
        EXPECT_EQ (columns.size(), static_cast<size_t> (c.columns));
        EXPECT_EQ (rows.size(), static_cast<size_t> (c.rows));
        EXPECT_EQ (tiles[static_cast<size_t> (c.columns - 1)].getY(), tiles[0].getY()) << "rows filled first";
        // The grid fills the area to within a tile's rounding.
        EXPECT_GE (tiles[0].getWidth() * c.columns + gap * (c.columns - 1), c.width - c.columns);
        EXPECT_GE (tiles[0].getHeight() * c.rows + gap * (c.rows - 1), c.height - c.rows);
    }
    EXPECT_TRUE (vey::app::layOutTiles (0, { 0, 0, 100, 100 }, gap).empty());
}

TEST (TileGrid, SixteenDisplaysReadAtFullScreenAndASmallerWindowKnowsTheSizeTheyNeed)
{
    using vey::app::WindowLayout;
    const auto describeTile = [] (juce::Rectangle<int> tile)
    { return StageDisplay::describe (pitchAt (-8.3), 440.0, tile.getWidth(), tile.getHeight(), theme()); };

    // At full screen on 1920 by 1080, each of 9 to 16 displays' note inked over a third of its
    // height, its cents over 24 px, no text under 12 (by their shape alone, 16 would take six
    // columns, too narrow for the cents; by the note alone, 14 would take five). Fewer are
    // larger, their notes held to the width.
    for (int count = 9; count <= 16; ++count)
    {
        SCOPED_TRACE (count);
        const auto places = WindowLayout::placeTiles (count, 1920, 1080);
        ASSERT_EQ (places.size(), static_cast<size_t> (count));
        const auto tile = describeTile (places.front());
        EXPECT_GE (tile.noteInk() * 3.0f, static_cast<float> (places.front().getHeight()));
        EXPECT_GE (tile.centsInk(), 24.0f);
        EXPECT_GE (tile.smallestText(), 12.0f);
        EXPECT_EQ (WindowLayout::legibleSize (count, 1920, 1080), juce::Point<int> (1920, 1080));
    }
    const auto places = WindowLayout::placeTiles (16, 1920, 1080);

    // In the first window's size they do not read: the size they need does, a step smaller not.
    const auto needed = WindowLayout::legibleSize (16, 460, 396);
    EXPECT_GT (needed.x, 460);
    EXPECT_GE (describeTile (WindowLayout::placeTiles (16, needed.x, needed.y).front()).smallestText(), 12.0f);
    const auto smaller = WindowLayout::placeTiles (16, needed.x * 19 / 20, needed.y * 19 / 20).front();
    EXPECT_LT (describeTile (smaller).smallestText(), 12.0f);
    EXPECT_EQ (WindowLayout::legibleSize (1, 460, 396), juce::Point<int> (460, 396));

    juce::Image image (juce::Image::RGB, 1920, 1080, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        for (const auto& place : places)
        {
            juce::Graphics::ScopedSaveState state (g);
            const auto at = place + WindowLayout::tilesArea (16, 1920, 1080).getPosition();
            g.reduceClipRegion (at);
            g.setOrigin (at.getPosition());
            describeTile (place).paint (g, theme());
        }
    }
    EXPECT_TRUE (vey::test::keepFrame (image, "stage-16-tiles"));
}

/** The frame as a grey picture: what a reader who sees no colour sees. The coloured one is kept
    as `name` for a person to look at. */
juce::Image greyFrame (const StageDisplay& d, const juce::String& name = {})
{
    juce::Image image (juce::Image::RGB, d.bounds.getWidth(), d.bounds.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        d.paint (g, theme());
    }
    if (name.isNotEmpty())
        vey::test::keepFrame (image, name);
    image.desaturate();
    return image;
}

int differingPixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count +=
                std::abs (a.getPixelAt (x, y).getBrightness() - b.getPixelAt (x, y).getBrightness()) > 0.2f ? 1 : 0;
    return count;
}

TEST (StageDisplay, EveryBandAndAHeldNoteShowWithoutColour)
{
    // Either side of each band's edge: the same note, the needle a hair apart (a pixel or two).
    // Without colour the words and the needle's shape still tell them apart, and a held note
    // from one heard.
    struct Case
    {
        const char* what;
        double cents, otherCents;
        bool otherHeld;
    };
    const Case cases[] = {
        { "in tune and near", -4.9, -5.1, false },     { "near and far, flat", -19.9, -20.2, false },
        { "near and far, sharp", 19.9, 20.2, false },  { "heard and held, in tune", 0.0, 0.0, true },
        { "heard and held, far", -30.0, -30.0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        vey::app::StageContext held;
        held.held = c.otherHeld;
        const auto one = StageDisplay::describe (pitchAt (c.cents), 440.0, 460, 340, theme());
        const auto other = StageDisplay::describe (pitchAt (c.otherCents), 440.0, 460, 340, theme(), held);
        const auto name = juce::String (c.what).replace (" ", "-").removeCharacters (",");
        const auto oneGrey = greyFrame (one), otherGrey = greyFrame (other, "stage-" + name);
        vey::test::keepFrame (otherGrey, "stage-grey-" + name);
        EXPECT_GT (differingPixels (oneGrey, otherGrey, one.stateRow), 100) << "the words";
        if (! c.otherHeld)
        {
            EXPECT_GT (differingPixels (oneGrey, otherGrey, one.meterRow), 150) << "the needle's shape and its mark";
        }
        else
        {
            EXPECT_GT (differingPixels (oneGrey, otherGrey, one.readoutRow), 100) << "the readout, dimmed";
        }
    }
    const auto in = StageDisplay::describe (pitchAt (-4.9), 440.0, 460, 340, theme());
    const auto out = StageDisplay::describe (pitchAt (-5.1), 440.0, 460, 340, theme());
    EXPECT_GE (in.needle().getWidth(), 3.0f * out.needle().getWidth() - 1e-3f) << "in tune, the needle is wide";
}

//==============================================================================
// Colour blindness, simulated by the matrices of Machado, Oliveira and Fernandes, "A
// Physiologically-based Model for Simulation of Color Vision Deficiency" (IEEE TVCG 15(6), 2009)
// at severity 1.0, applied in linear RGB; differences as CIE76 distances in Lab (D65).
using Matrix = std::array<std::array<double, 3>, 3>;

const std::pair<const char*, Matrix> kVisions[] = {
    { "normal", { { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } } } },
    { "protanopia",
      { { { 0.152286, 1.052583, -0.204868 }, { 0.114503, 0.786281, 0.099216 }, { -0.003882, -0.048116, 1.051998 } } } },
    { "deuteranopia",
      { { { 0.367322, 0.860646, -0.227968 }, { 0.280085, 0.672501, 0.047413 }, { -0.011820, 0.042940, 0.968881 } } } },
    { "tritanopia",
      { { { 1.255528, -0.076749, -0.178779 }, { -0.078411, 0.930809, 0.147602 }, { 0.004733, 0.691367, 0.303900 } } } },
};

double linear (juce::uint8 channel)
{
    const auto c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
}

std::array<double, 3> seenAsLab (juce::Colour colour, const Matrix& vision)
{
    const std::array<double, 3> rgb { linear (colour.getRed()), linear (colour.getGreen()), linear (colour.getBlue()) };
    std::array<double, 3> seen {};
    for (size_t i = 0; i < 3; ++i)
        seen[i] = std::clamp (vision[i][0] * rgb[0] + vision[i][1] * rgb[1] + vision[i][2] * rgb[2], 0.0, 1.0);
    const auto x = (0.4124 * seen[0] + 0.3576 * seen[1] + 0.1805 * seen[2]) / 0.95047;
    const auto y = 0.2126 * seen[0] + 0.7152 * seen[1] + 0.0722 * seen[2];
    const auto z = (0.0193 * seen[0] + 0.1192 * seen[1] + 0.9505 * seen[2]) / 1.08883;
    const auto f = [] (double t) { return t > 0.008856 ? std::cbrt (t) : 7.787 * t + 16.0 / 116.0; };
    return { 116.0 * f (y) - 16.0, 500.0 * (f (x) - f (y)), 200.0 * (f (y) - f (z)) };
}

double distanceSeen (juce::Colour a, juce::Colour b, const Matrix& vision)
{
    const auto p = seenAsLab (a, vision), q = seenAsLab (b, vision);
    return std::hypot (p[0] - q[0], p[1] - q[1], p[2] - q[2]);
}

double contrastRatio (juce::Colour a, juce::Colour b)
{
    const auto luminance = [] (juce::Colour c)
    { return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue()); };
    const auto la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

/** The closest two colours of `pairs` come under any of the visions. */
double closestSeen (const std::vector<std::pair<juce::Colour, juce::Colour>>& pairs)
{
    auto closest = 1e9;
    for (const auto& [vision, matrix] : kVisions)
        for (const auto& [first, second] : pairs)
            closest = std::min (closest, distanceSeen (first, second, matrix));
    return closest;
}

TEST (ReadingPalette, EveryTwoStatesStayApartUnderColourBlindnessAndReadAsText)
{
    // The states a reading is shown in: each band, the note out of tune (and the idle display),
    // and a held note. Every two at least 40 apart under each vision.
    constexpr double kLeastDistance = 40.0;
    const auto p = ReadingPalette::stage (theme());
    const std::pair<const char*, juce::Colour> states[] = {
        { "in tune", p.inTune }, { "near", p.near }, { "far", p.far }, { "the note", p.note }, { "held", p.held },
    };
    std::vector<std::pair<juce::Colour, juce::Colour>> stage;
    std::string closest;
    for (const auto& [vision, matrix] : kVisions)
    {
        auto least = 1e9;
        for (size_t i = 0; i < std::size (states); ++i)
            for (size_t j = i + 1; j < std::size (states); ++j)
            {
                const auto distance = distanceSeen (states[i].second, states[j].second, matrix);
                EXPECT_GE (distance, kLeastDistance) << states[i].first << " and " << states[j].first << ", " << vision;
                least = std::min (least, distance);
                stage.push_back ({ states[i].second, states[j].second });
            }
        closest += std::string (closest.empty() ? "" : ", ") + vision + " " + juce::String (least, 1).toStdString();
    }

    // The plug-in's colours for the same states, which the app's replace: its teal comes close
    // to the note's text, and its red to its amber.
    const auto& t = theme();
    const auto plugin =
        closestSeen ({ { t.teal, t.text }, { t.teal, t.accentLight }, { t.teal, t.red }, { t.accentLight, t.red } });
    EXPECT_LT (plugin, 30.0);

    // Every colour that draws text, against the background: WCAG's 4.5:1 for text; the held
    // note's, drawn only as the large note and the needle, its 3:1 for large text and graphics.
    auto lowest = 1e9;
    for (const auto colour : { p.inTune, p.near, p.far, p.note, p.secondary })
    {
        const auto ratio = contrastRatio (colour, theme().background);
        EXPECT_GE (ratio, 4.5) << colour.toDisplayString (false);
        lowest = std::min (lowest, ratio);
    }
    EXPECT_GE (contrastRatio (p.held, theme().background), 3.0);
    // Dimmed: darker than any note heard, whatever the hue.
    for (const auto heard : { p.inTune, p.note })
        EXPECT_LT (seenAsLab (p.held, kVisions[0].second)[0], seenAsLab (heard, kVisions[0].second)[0] - 15.0);
    std::cout << "closest two states under each vision (CIE76): " << closest << "; the app's closest "
              << closestSeen (stage) << ", the plug-in's " << plugin << "; lowest text contrast " << lowest
              << ":1, the held note's " << contrastRatio (p.held, theme().background) << ":1" << std::endl;
}

} // namespace

TEST (StrumDisplay, EveryRowReadsAtEverySizeTheStageDisplayPromises)
{
    // Four, six and twelve strings at every size of the stage display's: the rows apart inside
    // the window, each text fitting its column and never under 12 px where the rows have room.
    for (const auto strings : { 4, 6, 12 })
        for (const auto& [width, height] : kSizes)
        {
            SCOPED_TRACE (std::to_string (strings) + " strings at " + std::to_string (width) + " x "
                          + std::to_string (height));
            std::vector<vey::view::StringModel> models (static_cast<size_t> (strings));
            for (size_t i = 0; i < models.size(); ++i)
            {
                models[i].number = static_cast<int> (i) + 1;
                models[i].note = "Sol#4";
                models[i].sounding = i % 2 == 0;
                models[i].centsText = "-49.9 cents";
            }
            const auto d =
                vey::app::StrumDisplay::describe (models, "VEY TUNER: guitar, strummed", width, height, theme());
            ASSERT_EQ (d.rows.size(), static_cast<size_t> (strings));
            EXPECT_GE (d.smallestText(), 12.0f);
            EXPECT_GE (d.noteHeight, 12.0f);
            for (size_t i = 0; i < d.rows.size(); ++i)
            {
                const auto& row = d.rows[i];
                EXPECT_TRUE (d.bounds.contains (row.area));
                if (i > 0)
                {
                    EXPECT_GE (row.area.getY(), d.rows[i - 1].area.getBottom());
                }
                EXPECT_LE (juce::GlyphArrangement::getStringWidth (vey::ui::monoFont (d.centsHeight, true),
                                                                   row.string.centsText),
                           static_cast<float> (row.cents.getWidth()) + 0.5f);
                EXPECT_LE (
                    juce::GlyphArrangement::getStringWidth (vey::ui::sansFont (d.noteHeight, true), row.string.note),
                    static_cast<float> (row.note.getWidth()) + 0.5f);
                EXPECT_GT (row.bar.getWidth(), 0.2f * static_cast<float> (width)) << "a meter to read";
            }
        }
}
