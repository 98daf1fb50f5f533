/*
 * Checks the shared theme record, the font helpers and the look-and-feel that draws from them. The
 * theme tests pin the record's values and its single address, even when several threads ask for it
 * at once. The look-and-feel tests compare its colour table with literal values, then render a
 * rotary slider into an in-memory image through drawKnob or drawKnobIn and read back chosen
 * pixels. Expected colours are mostly taken from the same theme record, so a test that edits the
 * record has to put it back for whatever runs later in the process.
 */
#include "ui/Fonts.h"
#include "ui/Theme.h"
#include "ui/VeyLookAndFeel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

namespace
{
using namespace vey::ui;

juce::uint32 argb (juce::Colour c) { return c.getARGB(); }

//==============================================================================
TEST (Theme, HoldsTheObsidianPaletteAndMetrics)
{
    const auto& t = theme();
    const juce::uint32 colours[] = {
        argb (t.background), argb (t.surface), argb (t.surfaceRaised), argb (t.surfaceHigh),
        argb (t.outline),    argb (t.accent),  argb (t.accentLight),   argb (t.accentDark),
        argb (t.accentDeep), argb (t.teal),    argb (t.tealLight),     argb (t.text),
        argb (t.textMuted),  argb (t.textDim), argb (t.red),           argb (t.green),
    };
    const juce::uint32 expected[] = {
        0xff0c0c0e, 0xff141417, 0xff1a1a1e, 0xff26262b, 0xff34343b, 0xffe8b24c, 0xfff3d38a, 0xffc9922f,
        0xff8a2f1c, 0xff37b9a8, 0xff7fe6d6, 0xffeceae6, 0xffa6988a, 0xff6f6357, 0xffff5c4d, 0xff8fcb6e,
    };
    // The two arrays are paired by position, so a new colour goes at the same index in both. The
    // index in a failure message counts from 0: colour 9 is teal, 0xff37b9a8.
    for (size_t i = 0; i < std::size (expected); ++i)
        EXPECT_EQ (colours[i], expected[i]) << "colour " << i;

    EXPECT_EQ (t.radius, 12.0f);
    // A share of the knob's radius, not a length in pixels: for the radius of 44 in the worked
    // example below, 0.16 * 44 = 7.04, which is the track from 36.96 to 44.
    EXPECT_EQ (t.arcThickness, 0.16f);
    EXPECT_EQ (t.spacing, 6.0f);
    EXPECT_EQ (t.titleSize, 22.0f);
    EXPECT_EQ (t.headingSize, 15.0f);
    EXPECT_EQ (t.bodySize, 12.0f);
    EXPECT_EQ (t.labelSize, 11.0f);
    EXPECT_EQ (t.captionSize, 10.0f);
    EXPECT_EQ (t.captionSize + 1.0f, 11.0f);

    // A field added to Theme stops this test compiling until the counts here are updated, a
    // reminder to check the new field's value above as well.
    static_assert (sizeof (Theme) == 16 * sizeof (juce::Colour) + 8 * sizeof (float), "24 fields, nothing else");
    static_assert (std::is_trivially_copyable_v<Theme> && std::is_trivially_destructible_v<Theme>);
}

TEST (Theme, OneRecordBehindBothAccessors)
{
    // Comparing addresses, not values, proves that a write through mutableTheme() is what theme()
    // reads next; two equal copies would fail here.
    EXPECT_EQ (&theme(), &mutableTheme());
    EXPECT_EQ (&theme(), &theme());
}

TEST (Theme, ConcurrentFirstUseFillsOneRecordOnce)
{
    // ctest runs each test in a process of its own, so this is the process's first use.
    constexpr int kThreads = 8;
    // A start gate: each thread counts itself in and spins until the count reaches 0, so all eight
    // reach theme() as close together as possible. Without it the first thread could finish before
    // the last had started, and the race would hardly be exercised.
    std::atomic<int> waiting { kThreads };
    // Sized before the threads start and indexed by thread number, so each thread writes its own
    // element and no lock is needed. The results are read after the joins, which make those writes
    // visible here.
    std::vector<const Theme*> seen (kThreads);
    std::vector<juce::uint32> accents (kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back (
            [&, i]
            {
                --waiting;
                while (waiting.load() > 0)
                {
                }
                seen[static_cast<size_t> (i)] = &theme();
                accents[static_cast<size_t> (i)] = theme().accent.getARGB();
            });
    for (auto& t : threads)
        t.join();

    for (int i = 0; i < kThreads; ++i)
    {
        EXPECT_EQ (seen[static_cast<size_t> (i)], seen.front());
        // The pointers alone could agree while a thread read a record not yet filled; the accent
        // each one read at once shows that the values were there too.
        EXPECT_EQ (accents[static_cast<size_t> (i)], 0xffe8b24cu);
    }
}

//==============================================================================
TEST (Fonts, NameTheDefaultFacesAtTheHeightGiven)
{
    struct Case
    {
        juce::Font font;
        juce::String typeface, style;
        float height;
    };
    // The names are asked of JUCE instead of being spelled out, so the test does not depend on
    // which fonts a platform has.
    const auto sans = juce::Font::getDefaultSansSerifFontName();
    const auto mono = juce::Font::getDefaultMonospacedFontName();
    const Case cases[] = {
        // The calls one paint of the tuner makes, in order.
        { monoFont (11.0f, true), mono, "Bold", 11.0f },
        { sansFont (22.0f, true), sans, "Bold", 22.0f },
        { sansFont (11.0f, false), sans, "Regular", 11.0f },
        { sansFont (72.0f, true), sans, "Bold", 72.0f },
        { monoFont (12.0f, true), mono, "Bold", 12.0f },
        // A height passes through untouched, also one that is not a whole pixel.
        { sansFont (22.0f, false), sans, "Regular", 22.0f },
        { monoFont (13.5f, true), mono, "Bold", 13.5f },
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ (c.font.getTypefaceName(), c.typeface);
        EXPECT_EQ (c.font.getTypefaceStyle(), c.style) << c.typeface;
        EXPECT_EQ (c.font.getHeight(), c.height) << c.typeface;
        EXPECT_FALSE (c.font.isItalic());
        EXPECT_FALSE (c.font.isUnderlined());
    }
}

//==============================================================================
TEST (LookAndFeel, RecoloursTheFrameworkComponentsFromTheTheme)
{
    const VeyLookAndFeel lf;
    // Literal values, so a wrong theme field and a wrong mapping both show. Two entries are not
    // plain theme colours: the slider's text box outline is fully transparent, and the menu
    // highlight is the accent at alpha 0x40, about a quarter.
    const std::pair<int, juce::uint32> expected[] = {
        { juce::ResizableWindow::backgroundColourId, 0xff0c0c0e },
        { juce::Slider::textBoxTextColourId, 0xffeceae6 },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::Label::textColourId, 0xffeceae6 },
        { juce::ComboBox::backgroundColourId, 0xff0c0c0e },
        { juce::ComboBox::textColourId, 0xffeceae6 },
        { juce::ComboBox::outlineColourId, 0xff34343b },
        { juce::ComboBox::arrowColourId, 0xffe8b24c },
        { juce::PopupMenu::backgroundColourId, 0xff141417 },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x40e8b24c },
        { juce::TextButton::buttonColourId, 0xff141417 },
        { juce::TextButton::buttonOnColourId, 0xffe8b24c },
        { juce::TextButton::textColourOffId, 0xffa6988a },
        { juce::TextButton::textColourOnId, 0xff0c0c0e },
    };
    for (const auto& [id, colour] : expected)
        EXPECT_EQ (lf.findColour (id).getARGB(), colour) << std::hex << id;

    // Everything else is the base's.
    const juce::LookAndFeel_V4 base;
    // The casts give the list one element type: the ids come from different unnamed enums, from
    // which the loop could not deduce one.
    for (const int id : { int (juce::Slider::thumbColourId), int (juce::TextEditor::backgroundColourId),
                          int (juce::Label::backgroundColourId) })
        EXPECT_EQ (lf.findColour (id), base.findColour (id)) << std::hex << id;
}

/** A rotary slider drawn by the look-and-feel into the given bounds of an image over a known
    background, turning from 7 o'clock clockwise to 5 o'clock. */
juce::Image drawKnobIn (juce::Rectangle<int> bounds, int imageWidth, int imageHeight, float position,
                        juce::Colour background = juce::Colours::black)
{
    // The false leaves the new pixels uncleared, so the clear on the next line must stay ahead of
    // any drawing. The software image type keeps the rendering off the platform's own graphics,
    // whose edge blending could differ.
    juce::Image image (juce::Image::ARGB, imageWidth, imageHeight, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), background);
    juce::Graphics g (image);
    VeyLookAndFeel lf;
    juce::Slider slider;
    // Angles run clockwise from 12 o'clock, and the sweep is 1.6 pi. Position 0.5 gives 1.2 pi +
    // 0.8 pi = 2 pi, which is straight up.
    lf.drawRotarySlider (g, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), position,
                         1.2f * juce::MathConstants<float>::pi, 2.8f * juce::MathConstants<float>::pi, slider);
    return image;
}

juce::Image drawKnob (int width, int height, float position, juce::Colour background = juce::Colours::black)
{
    return drawKnobIn ({ width, height }, width, height, position, background);
}

// Gives the colour expected where a translucent layer lies on an opaque one. The accent at alpha
// 0x40 over black comes to roughly red 58, green 45, blue 19.
juce::Colour over (juce::Colour top, juce::Colour bottom) { return bottom.overlaidWith (top); }

// Alpha is not compared. A tolerance of 0 suits pixels wholly inside one shape; the glow checks
// allow 1, because blending may round differently in the renderer and in over().
void expectNear (juce::Colour actual, juce::Colour expected, int tolerance, const char* where)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << where;
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << where;
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << where;
}

TEST (LookAndFeel, RotarySliderWorkedExample)
{
    // 100 by 100, half way: centre (50, 50), r 44, track 36.96..44, glow 33.44..47.52,
    // value arc from 7 o'clock round the left to 12 o'clock, body radius 32.03, pointer up.
    const auto image = drawKnob (100, 100, 0.5f);
    const auto& t = theme();
    const auto black = juce::Colours::black;

    // Pixels are sampled at their centres: (90, 50) lies at (90.5, 50.5), about 40.5 from the
    // middle and so well inside the track. Likewise (4, 50) is 45.5 out and (15, 50) is 34.5 out,
    // in the two strips where the glow shows beyond the track. Moving a sample by a few pixels can
    // put it on a blended edge.
    expectNear (image.getPixelAt (90, 50), t.surfaceHigh, 0, "track at 3 o'clock, no value there");
    expectNear (image.getPixelAt (9, 50), t.accent, 0, "value arc at 9 o'clock");
    expectNear (image.getPixelAt (4, 50), over (t.accent.withAlpha ((juce::uint8) 0x40), black), 1,
                "glow outside the track at 9 o'clock");
    expectNear (image.getPixelAt (15, 50), over (t.accent.withAlpha ((juce::uint8) 0x40), black), 1,
                "glow inside the track at 9 o'clock");
    expectNear (image.getPixelAt (96, 50), black, 0, "no glow where there is no value");
    expectNear (image.getPixelAt (50, 70), juce::Colour (0xff2e2e32), 0, "knob body");
    expectNear (image.getPixelAt (50, 30), t.accentLight, 0, "pointer standing up");
    expectNear (image.getPixelAt (50, 92), black, 0, "the gap at 6 o'clock");

    // The rim: one pixel ring of outline colour at 32.03 from the centre, blended at its edges.
    const auto rim = image.getPixelAt (50, 18);
    EXPECT_NE (rim.getARGB(), juce::Colour (0xff2e2e32).getARGB());
    EXPECT_GT (rim.getBrightness(), juce::Colour (0xff2e2e32).getBrightness());
}

TEST (LookAndFeel, PointerTurnsClockwiseWithTheValue)
{
    // This position puts the value angle at 2.5 pi, a quarter turn clockwise from 12 o'clock.
    const auto image = drawKnob (100, 100, (2.5f - 1.2f) / 1.6f);
    expectNear (image.getPixelAt (70, 50), theme().accentLight, 0, "pointer at 3 o'clock");
    expectNear (image.getPixelAt (50, 30), juce::Colour (0xff2e2e32), 0, "nothing at 12 o'clock");
}

TEST (LookAndFeel, AWideKnobIsSizedByItsHeightAndCentredInItsBounds)
{
    // Bounds (10, 20, 100, 60): less the margin 88 by 48, so r 24 about (60, 50); the track lies
    // 20.16..24 from the centre, the body within 17.47, the pointer 6.9..15.4 from the centre.
    const auto& t = theme();
    const auto black = juce::Colours::black;
    const auto body = juce::Colour (0xff2e2e32);

    struct Case
    {
        float position;
        juce::Point<int> at;
        juce::Colour expected;
        const char* where;
    };
    // The samples for 7 and 5 o'clock mirror each other: (53, 58) and (66, 58) have their centres
    // 6.5 to either side of x = 60 and 8.5 below y = 50, about 10.7 out and within the pointer's
    // 6.9..15.4.
    const Case cases[] = {
        { 0.5f, { 82, 49 }, t.surfaceHigh, "track at 3 o'clock, no value there" },
        { 0.5f, { 37, 49 }, t.accent, "value arc at 9 o'clock" },
        { 0.5f, { 59, 38 }, t.accentLight, "pointer standing up" },
        { 0.5f, { 60, 57 }, body, "knob body below the centre" },
        { 0.5f, { 60, 22 }, black, "above the glow: the height sets the size" },
        { 0.5f, { 30, 49 }, black, "left of the track, inside the bounds" },
        { 0.5f, { 89, 49 }, black, "right of the track, inside the bounds" },
        // At the start the value arc has no length and the pointer looks to 7 o'clock.
        { 0.0f, { 37, 49 }, t.surfaceHigh, "no value at 9 o'clock" },
        { 0.0f, { 82, 49 }, t.surfaceHigh, "no value at 3 o'clock" },
        { 0.0f, { 53, 58 }, t.accentLight, "pointer towards 7 o'clock" },
        { 0.0f, { 59, 38 }, body, "nothing at 12 o'clock" },
        // At the end the value covers the whole track and the pointer looks to 5 o'clock.
        { 1.0f, { 37, 49 }, t.accent, "value at 9 o'clock" },
        { 1.0f, { 82, 49 }, t.accent, "value at 3 o'clock" },
        { 1.0f, { 66, 58 }, t.accentLight, "pointer towards 5 o'clock" },
        { 1.0f, { 53, 58 }, body, "nothing towards 7 o'clock" },
    };
    for (const auto& c : cases)
    {
        const auto image = drawKnobIn ({ 10, 20, 100, 60 }, 120, 90, c.position);
        // The joined string is a temporary that lives until the end of this full expression, so
        // the raw pointer stays valid for the whole call.
        expectNear (image.getPixelAt (c.at.x, c.at.y), c.expected, 0,
                    (juce::String (c.where) + " at " + juce::String (c.position)).toRawUTF8());
    }
}

TEST (LookAndFeel, ATinyKnobCollapsesOntoItsCentre)
{
    const auto marker = juce::Colour (0xff123456);
    // The margin of 6 on each side uses up all 12 pixels, leaving a radius of 0. The unusual
    // background colour makes any stray paint visible, black included.
    const auto image = drawKnob (12, 12, 0.7f, marker);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
        {
            // Measured from pixel centres to the knob's centre at (6, 6). The 1.5 pixels leave
            // room for what strokes of a collapsed shape may still mark there.
            if (std::hypot (x + 0.5 - 6.0, y + 0.5 - 6.0) > 1.5)
            {
                EXPECT_EQ (image.getPixelAt (x, y).getARGB(), marker.getARGB()) << x << ", " << y;
            }
        }
}

TEST (LookAndFeel, ThemeChangesReachTheKnobButNotAnExistingColourTable)
{
    auto& t = mutableTheme();
    // A copy, not a reference, since auto drops it; otherwise the restore below would assign the
    // record to itself.
    const auto saved = t;
    const VeyLookAndFeel before;

    t.surfaceHigh = juce::Colour (0xff00ff00);
    t.outline = juce::Colour (0xff0000ff);
    const VeyLookAndFeel after;
    // Must come before the restore: drawKnob reads the theme while it draws, and (90, 50) is a
    // track pixel that the value arc does not cover at 0.5.
    const auto image = drawKnob (100, 100, 0.5f);
    t = saved;

    EXPECT_EQ (image.getPixelAt (90, 50).getARGB(), 0xff00ff00u) << "the track reads the theme afresh";
    // The table is filled at construction, so the look-and-feel made before the edit keeps the old
    // outline, while the one made after it holds the edited blue even though the theme is already
    // restored.
    EXPECT_EQ (before.findColour (juce::ComboBox::outlineColourId).getARGB(), 0xff34343bu);
    EXPECT_EQ (after.findColour (juce::ComboBox::outlineColourId).getARGB(), 0xff0000ffu);
}

} // namespace
