#include "plugin/PluginEditor.h"
#include "tests/TestSignals.h"
#include "tests/support/Frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace
{
constexpr int kWidth = vey::kWindowWidth, kHeight = vey::kWindowHeight;
using vey::test::countPixels;
using vey::test::keepFrame;
using vey::ui::theme;

//==============================================================================
struct DisplayCase
{
    float frequency;
    const char* note;
    int cents;
    juce::Colour vey::ui::Theme::*noteColour;
    juce::Colour vey::ui::Theme::*needleColour; // null: no needle
    float needleX;
    const char* readout;
};

using T = vey::ui::Theme;

const DisplayCase kDisplayCases[] = {
    { 440.0f, "A4", 0, &T::teal, &T::teal, 230.0f, "440.0 Hz   +0 cents" },
    { 48000.0f / 436.0f, "A2", 1, &T::teal, &T::teal, 233.64f, "110.1 Hz   +1 cents" },
    { 48000.0f / 109.0f, "A4", 1, &T::teal, &T::teal, 233.64f, "440.4 Hz   +1 cents" },
    { 27.5f, "A0", 0, &T::teal, &T::teal, 230.0f, "27.5 Hz   +0 cents" },
    { 82.0f, "E2", -9, &T::text, &T::accentLight, 197.24f, "82.0 Hz   -9 cents" },
    { 441.373f, "A4", 5, &T::teal, &T::teal, 248.2f, "441.4 Hz   +5 cents" },
    { 441.4248f, "A4", 6, &T::text, &T::accentLight, 251.84f, "441.4 Hz   +6 cents" },
    { 445.0f, "A4", 20, &T::text, &T::accentLight, 302.8f, "445.0 Hz   +20 cents" },
    { 445.2668f, "A4", 21, &T::text, &T::red, 306.44f, "445.3 Hz   +21 cents" },
    { 452.8f, "A4", 50, &T::text, &T::red, 412.0f, "452.8 Hz   +50 cents" },
    { 452.9f, "A#4", -50, &T::text, &T::red, 48.0f, "452.9 Hz   -50 cents" },
    { 440.25f, "A4", 1, &T::teal, &T::teal, 233.64f, "440.2 Hz   +1 cents" },
    { 1500.0f, "F#6", 23, &T::text, &T::red, 313.72f, "1500.0 Hz   +23 cents" },
    { 15.0f, "B-1", -49, &T::text, &T::red, 51.64f, "15.0 Hz   -49 cents" },
    // Within a millionth of a cent of the half-way point between D#0 and E0: only a note
    // position worked out in double lands on the right side.
    { 20.0152321f, "E0", -50, &T::text, &T::red, 48.0f, "20.0 Hz   -50 cents" },
};

const juce::String kPrompt = juce::String (juce::CharPointer_UTF8 ("play a note\xe2\x80\xa6"));

TEST (TunerDisplay, NoteCentsColoursNeedleAndReadoutFollowTheFrequency)
{
    const auto& t = theme();
    for (const auto& c : kDisplayCases)
    {
        const auto d = TunerDisplay::describe (c.frequency, kWidth, kHeight, t);
        SCOPED_TRACE (c.frequency);
        EXPECT_TRUE (d.hasPitch);
        EXPECT_EQ (d.noteText, c.note);
        EXPECT_EQ (static_cast<int> (d.cents), c.cents);
        EXPECT_EQ (d.noteColour, t.*c.noteColour);
        EXPECT_EQ (d.needleColour, t.*c.needleColour);
        EXPECT_NEAR (d.needleX, c.needleX, 1e-3);
        EXPECT_EQ (d.needle(), juce::Rectangle<float> (d.needleX - 4.0f, 198.0f, 8.0f, 28.0f));
        EXPECT_EQ (d.readout, c.readout);
    }
}

TEST (TunerDisplay, NoPitchShowsThePrompt)
{
    for (const float f :
         { 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity() })
    {
        const auto d = TunerDisplay::describe (f, kWidth, kHeight, theme());
        EXPECT_FALSE (d.hasPitch) << f;
        EXPECT_EQ (d.noteText, "--");
        EXPECT_EQ (static_cast<int> (d.cents), 0);
        EXPECT_EQ (d.noteColour, theme().text);
        EXPECT_EQ (d.readout, kPrompt);
        EXPECT_EQ (d.readout.length(), 12);
    }
}

//==============================================================================
struct FineCase
{
    double frequency, reference;
    const char* note;
    double cents; // as shown, to a tenth
    juce::Colour T::*noteColour;
    juce::Colour T::*needleColour;
    const char* readout;
};

double hzAt (double cents, double reference = 440.0) { return reference * std::pow (2.0, cents / 1200.0); }

// The fine reading: tenths of a cent and hundredths of a hertz, the bands at their edges, and
// the reference moving the notes.
const FineCase kFineCases[] = {
    { 440.0, 440.0, "A4", 0.0, &T::teal, &T::teal, "440.00 Hz   +0.0 cents" },
    { hzAt (-0.04), 440.0, "A4", 0.0, &T::teal, &T::teal, "439.99 Hz   +0.0 cents" }, // never "-0.0"
    { hzAt (0.26), 440.0, "A4", 0.3, &T::teal, &T::teal, "440.07 Hz   +0.3 cents" },
    { hzAt (5.04), 440.0, "A4", 5.0, &T::teal, &T::teal, "441.28 Hz   +5.0 cents" },
    { hzAt (5.06), 440.0, "A4", 5.1, &T::text, &T::accentLight, "441.29 Hz   +5.1 cents" },
    { hzAt (-20.04), 440.0, "A4", -20.0, &T::text, &T::accentLight, "434.94 Hz   -20.0 cents" },
    { hzAt (-20.06), 440.0, "A4", -20.1, &T::text, &T::red, "434.93 Hz   -20.1 cents" },
    { 440.0, 442.0, "A4", -7.9, &T::text, &T::accentLight, "440.00 Hz   -7.9 cents" },
    { 440.0, 415.0, "A#4", 1.3, &T::teal, &T::teal, "440.00 Hz   +1.3 cents" },
    { 27.5, 440.0, "A0", 0.0, &T::teal, &T::teal, "27.50 Hz   +0.0 cents" },
};

TEST (TunerDisplay, TheFineReadingShowsTenthsOfACentForAnyReference)
{
    using Reading = vey::view::Reading;
    const auto& t = theme();
    for (const auto& c : kFineCases)
    {
        SCOPED_TRACE (juce::String (c.frequency, 4) + " Hz at A4 = " + juce::String (c.reference));
        const auto d = TunerDisplay::describe (Reading { Reading::State::pitch, c.frequency }, c.reference,
                                               vey::view::Analysis::fine, kWidth, kHeight, t);
        EXPECT_TRUE (d.hasPitch);
        EXPECT_EQ (d.noteText, c.note);
        EXPECT_NEAR (d.cents, c.cents, 1e-9);
        EXPECT_NEAR (d.exactCents, c.cents, 0.051);
        EXPECT_EQ (d.noteColour, t.*c.noteColour);
        EXPECT_EQ (d.needleColour, t.*c.needleColour);
        EXPECT_EQ (d.readout, c.readout);
        EXPECT_NEAR (d.needleX, d.barCentreX + static_cast<float> (c.cents / 50.0) * 182.0f, 1e-3);
    }

    // Outside the notes the analysis reads, it says which side, and shows no note.
    struct Outside
    {
        Reading reading;
        const char* readout;
        Reading::State state; // as the display, and the tool's JSON, give it
    };
    const Outside outside[] = {
        { { Reading::State::belowRange, 20.0 }, "below the lowest note", Reading::State::belowRange },
        { { Reading::State::aboveRange, 5000.0 }, "above the highest note", Reading::State::aboveRange },
        { { Reading::State::noPitch, 440.0 }, "play a note", Reading::State::noPitch },
        { { Reading::State::pitch, 0.0 }, "play a note", Reading::State::noPitch },
    };
    for (const auto& [reading, readout, state] : outside)
    {
        const auto d = TunerDisplay::describe (reading, 440.0, vey::view::Analysis::fine, kWidth, kHeight, t);
        EXPECT_FALSE (d.hasPitch) << readout;
        EXPECT_EQ (d.noteText, "--");
        EXPECT_TRUE (d.readout.startsWith (readout)) << d.readout;
        EXPECT_EQ (d.state, state) << readout;
        EXPECT_EQ (d.needleX, d.barCentreX);
    }
}

TEST (TunerDisplay, NoteNamesCoverEveryPitchClassAndNegativeOctaves)
{
    // Exact equal-tempered pitches of MIDI notes 0..127: each reads its own name at 0 cents.
    const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    for (int note = 0; note < 128; ++note)
    {
        const auto hz = static_cast<float> (440.0 * std::pow (2.0, (note - 69) / 12.0));
        const auto d = TunerDisplay::describe (hz, kWidth, kHeight, theme());
        EXPECT_EQ (d.noteText, juce::String (names[note % 12]) + juce::String (note / 12 - 1)) << note;
        EXPECT_EQ (static_cast<int> (d.cents), 0) << note;
    }

    // Below note 0 the name still comes from the non-negative remainder: 7 Hz is note -3, an A.
    EXPECT_TRUE (TunerDisplay::describe (7.0f, kWidth, kHeight, theme()).noteText.startsWith ("A-"));
}

TEST (TunerDisplay, LayoutAtFullAndSmallSizes)
{
    const auto full = TunerDisplay::describe (440.0f, kWidth, kHeight, theme());
    EXPECT_EQ (full.noteRow, juce::Rectangle<int> (18, 82, 424, 100));
    EXPECT_EQ (full.bar, juce::Rectangle<int> (48, 202, 364, 20));
    EXPECT_EQ (full.readoutRow, juce::Rectangle<int> (18, 242, 424, 24));
    EXPECT_EQ (full.barCentreX, 230.0f);

    // At 300 by 200 the note row keeps its 100 pixels and everything below shrinks to nothing.
    const auto small = TunerDisplay::describe (48000.0f / 109.0f, 300, 200, theme());
    EXPECT_EQ (small.noteRow, juce::Rectangle<int> (18, 82, 264, 100));
    EXPECT_EQ (small.bar, juce::Rectangle<int> (48, 202, 204, 0));
    EXPECT_EQ (small.readoutRow.getHeight(), 0);
    EXPECT_EQ (small.barCentreX, 150.0f);
    EXPECT_NEAR (small.needleX, 150.0f + 102.0f * 0.02f, 1e-4);
    EXPECT_EQ (small.needle(), juce::Rectangle<float> (small.needleX - 4.0f, 198.0f, 8.0f, 8.0f));

    // An odd width puts the bar's centre between two pixels, and there it stays.
    const auto odd = TunerDisplay::describe (48000.0f / 109.0f, kWidth + 1, kHeight, theme());
    EXPECT_EQ (odd.bar, juce::Rectangle<int> (48, 202, 365, 20));
    EXPECT_EQ (odd.barCentreX, 230.5f);
    EXPECT_EQ (odd.needleX, 230.5f + 365.0f * 0.02f * 0.5f);

    const auto tiny = TunerDisplay::describe (440.0f, 20, 10, theme());
    EXPECT_EQ (tiny.bar.getWidth(), 0);
    EXPECT_EQ (tiny.noteRow.getHeight(), 0);
}

//==============================================================================
/** A frame painted headlessly, and kept as a PNG in the build tree for a person to look at. */
juce::Image paintFrame (float frequency, int width, int height, const juce::String& name)
{
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        TunerDisplay::describe (frequency, width, height, theme()).paint (g, theme());
    }
    EXPECT_TRUE (keepFrame (image, name)) << name;
    return image;
}

TEST (TunerFrame, PaintsTheLayoutAndTheColoursOfTheReading)
{
    const auto& t = theme();
    for (const auto& c : kDisplayCases)
    {
        SCOPED_TRACE (c.frequency);
        const auto name = "frame-" + juce::String (c.frequency, 2).replaceCharacter ('.', '_');
        const auto image = paintFrame (c.frequency, kWidth, kHeight, name);
        const int needleX = static_cast<int> (c.needleX);

        EXPECT_EQ (image.getPixelAt (5, 5), t.background);
        EXPECT_EQ (image.getPixelAt (5, 300), t.background) << "below the readout stays empty";
        EXPECT_EQ (image.getPixelAt (needleX < 130 ? 400 : 60, 212), t.surfaceHigh) << "the bar";
        EXPECT_EQ (image.getPixelAt (230, 197), t.textDim) << "the centre mark above the needle";
        EXPECT_EQ (image.getPixelAt (needleX, 200), t.*c.needleColour) << "the needle";
        EXPECT_EQ (image.getPixelAt (needleX, 224), t.*c.needleColour) << "the needle below the bar";
        EXPECT_EQ (image.getPixelAt (needleX, 195), t.background) << "nothing above the needle and the mark";
        EXPECT_GT (countPixels (image, { 18, 82, 424, 100 }, t.*c.noteColour), 200) << "the note";
        EXPECT_GT (countPixels (image, { 18, 242, 424, 24 }, t.textMuted), 5) << "the readout";
        EXPECT_GT (countPixels (image, { 20, 16, 60, 14 }, t.accent), 5) << "the wordmark";
    }
}

TEST (TunerFrame, IdleFrameHasNoNeedleAndShowsThePrompt)
{
    const auto& t = theme();
    const auto image = paintFrame (0.0f, kWidth, kHeight, "frame-idle");
    EXPECT_EQ (image.getPixelAt (230, 200), t.textDim) << "the centre mark, uncovered";
    EXPECT_EQ (image.getPixelAt (231, 200), t.background);
    EXPECT_EQ (image.getPixelAt (234, 212), t.surfaceHigh);
    EXPECT_GT (countPixels (image, { 18, 82, 424, 100 }, t.text), 50) << "the placeholder";
    EXPECT_EQ (countPixels (image, { 18, 82, 424, 100 }, t.teal), 0);
    EXPECT_GT (countPixels (image, { 18, 242, 424, 24 }, t.textMuted), 5) << "the prompt";
}

TEST (TunerFrame, SmallWindowKeepsTheHeaderAndTheNote)
{
    const auto& t = theme();
    const auto image = paintFrame (48000.0f / 109.0f, 300, 200, "frame-small-300x200");
    EXPECT_EQ (image.getPixelAt (5, 5), t.background);
    EXPECT_EQ (image.getPixelAt (150, 197), t.textDim) << "the centre mark's top";
    EXPECT_EQ (image.getPixelAt (152, 198), t.teal) << "the needle's top";
    EXPECT_EQ (image.getPixelAt (152, 199), t.teal);
    EXPECT_GT (countPixels (image, { 18, 82, 264, 100 }, t.teal), 200) << "the note";
    EXPECT_GT (countPixels (image, { 20, 28, 360, 30 }, t.text), 20) << "the title";
}

/** One line of text as the frame should set it: what, in which colour and face, where and how aligned. */
struct TextLine
{
    juce::String text;
    juce::Colour colour;
    juce::FontOptions font;
    juce::Rectangle<float> box;
    juce::Justification justification;
};

/** The texts of a frame drawn on their own over the background, from the faces and boxes the
    layout gives them rather than from the kit's font helpers. */
juce::Image textOnlyFrame (const std::vector<TextLine>& lines, int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.fillAll (theme().background);
    for (const auto& line : lines)
    {
        g.setColour (line.colour);
        g.setFont (juce::Font (line.font));
        g.drawText (line.text, line.box, line.justification, true);
    }
    return image;
}

TEST (TunerFrame, EveryTextInItsFaceColourBoxAndAlignment)
{
    const auto& t = theme();
    const auto mono = juce::Font::getDefaultMonospacedFontName();
    const auto left = juce::Justification::left, centred = juce::Justification::centred;

    struct Case
    {
        float frequency;
        int width, height;
        juce::String note;
        juce::Colour noteColour;
        juce::String readout;
    };
    const Case cases[] = {
        { 440.0f, kWidth, kHeight, "A4", t.teal, "440.0 Hz   +0 cents" },
        { 82.0f, kWidth, kHeight, "E2", t.text, "82.0 Hz   -9 cents" },
        { 452.9f, kWidth, kHeight, "A#4", t.text, "452.9 Hz   -50 cents" },
        { 15.0f, kWidth, kHeight, "B-1", t.text, "15.0 Hz   -49 cents" },
        { 0.0f, kWidth, kHeight, "--", t.text, kPrompt },
        { 48000.0f / 109.0f, 300, 200, "A4", t.teal, "440.4 Hz   +1 cents" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.frequency) + " Hz at " + juce::String (c.width) + "x" + juce::String (c.height));
        const auto d = TunerDisplay::describe (c.frequency, c.width, c.height, t);
        const auto frame = paintFrame (c.frequency, c.width, c.height,
                                       "texts-" + juce::String (c.frequency, 1) + "-" + juce::String (c.width));
        const auto expected = textOnlyFrame (
            {
                { "VEY", t.accent, juce::FontOptions (mono, 11.0f, juce::Font::bold), { 20, 16, 60, 14 }, left },
                { "TUNER", t.text, juce::FontOptions (22.0f, juce::Font::bold), { 20, 28, 360, 30 }, left },
                { "Chromatic tuner",
                  t.textDim,
                  juce::FontOptions (11.0f, juce::Font::plain),
                  { 20, 58, 360, 16 },
                  left },
                { c.note, c.noteColour, juce::FontOptions (72.0f, juce::Font::bold), d.noteRow.toFloat(), centred },
                { c.readout, t.textMuted, juce::FontOptions (mono, 12.0f, juce::Font::bold), d.readoutRow.toFloat(),
                  centred },
            },
            c.width, c.height);

        // Everything outside the meter's band (the mark reaches 6 pixels beyond the bar) is text or background.
        const int bandTop = d.bar.getY() - 6, bandBottom = d.bar.getBottom() + 6;
        int differing = 0;
        juce::Point<int> first;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                if ((y < bandTop || y >= bandBottom) && frame.getPixelAt (x, y) != expected.getPixelAt (x, y))
                    if (differing++ == 0)
                        first = { x, y };
        EXPECT_EQ (differing, 0) << "first at " << first.toString();
    }
}

TEST (TunerFrame, TheCentreMarkAndTheNeedleCoverTheirWholeExtent)
{
    const auto& t = theme();
    const auto column = [] (const juce::Image& image, int x, int from, int to)
    {
        std::vector<juce::uint32> pixels;
        for (int y = from; y < to; ++y)
            pixels.push_back (image.getPixelAt (x, y).getARGB());
        return pixels;
    };
    const auto runOf = [] (juce::Colour colour, int count)
    { return std::vector<juce::uint32> (size_t (count), colour.getARGB()); };

    // Idle: the mark runs from 6 above the bar to 6 below it (196 to 227), one pixel wide.
    const auto idle = paintFrame (0.0f, kWidth, kHeight, "frame-idle-mark");
    EXPECT_EQ (column (idle, 230, 196, 228), runOf (t.textDim, 32));
    for (const auto& [x, y] : { std::pair { 230, 195 }, { 230, 228 }, { 229, 197 }, { 231, 197 }, { 231, 226 } })
        EXPECT_EQ (idle.getPixelAt (x, y), t.background) << x << ", " << y;

    // In tune at 440 Hz the needle is 8 pixels wide (226 to 233) and 4 beyond the bar each way.
    const auto a4 = paintFrame (440.0f, kWidth, kHeight, "frame-440-needle");
    std::vector<juce::uint32> row;
    for (int x = 224; x < 236; ++x)
        row.push_back (a4.getPixelAt (x, 212).getARGB());
    auto expectedRow = runOf (t.teal, 12);
    expectedRow.front() = expectedRow[1] = expectedRow[10] = expectedRow.back() = t.surfaceHigh.getARGB();
    EXPECT_EQ (row, expectedRow);
    EXPECT_EQ (column (a4, 229, 198, 226), runOf (t.teal, 28));
    EXPECT_EQ (a4.getPixelAt (229, 197), t.background);
    EXPECT_EQ (a4.getPixelAt (229, 226), t.background);
    EXPECT_EQ (a4.getPixelAt (230, 197), t.textDim) << "the mark shows above the needle";

    // An odd width: the bar's centre is 230.5, the mark stays on pixel 230 and the needle straddles it.
    const auto odd = paintFrame (440.0f, kWidth + 1, kHeight, "frame-440-odd-width");
    EXPECT_EQ (odd.getPixelAt (230, 197), t.textDim);
    EXPECT_EQ (odd.getPixelAt (231, 197), t.background);
    EXPECT_EQ (odd.getPixelAt (227, 212), t.teal);
    EXPECT_EQ (odd.getPixelAt (233, 212), t.teal);
    EXPECT_NE (odd.getPixelAt (226, 212), t.teal) << "half covered";
    EXPECT_NE (odd.getPixelAt (234, 212), t.teal) << "half covered";
}

//==============================================================================
/** Closes an editor the way the plug-in wrapper does: tell the processor, then delete it. */
struct EditorCloser
{
    void operator() (juce::AudioProcessorEditor* editor) const
    {
        editor->processor.editorBeingDeleted (editor);
        delete editor;
    }
};
using OpenEditor = std::unique_ptr<juce::AudioProcessorEditor, EditorCloser>;

OpenEditor openEditor (TunerProcessor& processor) { return OpenEditor (processor.createEditorIfNeeded()); }

/** The editor's refresh timer, as the framework reports it. The base is private, and a C-style
    cast is the one conversion the language allows past that; it is still the plain base conversion. */
const juce::Timer& refreshTimerOf (const juce::AudioProcessorEditor& editor)
{
    const auto* tuner = dynamic_cast<const TunerEditor*> (&editor);
    EXPECT_NE (tuner, nullptr);
    return *(const juce::Timer*) tuner;
}

struct EditorFixture : testing::Test
{
    OpenEditor openEditor() { return ::openEditor (processor); }

    /** Runs one window of the A string through the processor: the reading becomes A2, +1 cent. */
    void playTheAString()
    {
        processor.prepareToPlay (48000.0, 512);
        auto tone = vey::test::harmonicTone (110.0, 48000.0, 2048);
        juce::AudioBuffer<float> buffer (2, 2048);
        buffer.copyFrom (0, 0, tone.data(), 2048);
        buffer.copyFrom (1, 0, tone.data(), 2048);
        juce::MidiBuffer midi;
        processor.processBlock (buffer, midi);
        ASSERT_EQ (processor.getFrequency(), static_cast<float> (48000.0 / 436.0));
    }

    TunerProcessor processor;
};

TEST_F (EditorFixture, IsAViewOfTheWindowsFixedSizeWithItsOwnLookAndFeel)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<TunerEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getWidth(), kWidth);
    EXPECT_EQ (editor->getHeight(), kHeight);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_FALSE (editor->isOpaque());
    EXPECT_EQ (editor->getNumChildComponents(), 0);
    EXPECT_NE (dynamic_cast<vey::ui::VeyLookAndFeel*> (&editor->getLookAndFeel()), nullptr);
    EXPECT_NE (&editor->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
}

TEST_F (EditorFixture, PaintsTheProcessorsReading)
{
    // The A string road: a ten-harmonic 110 Hz tone reads 48000 / 436, A2 at +1 cent.
    playTheAString();

    auto editor = openEditor();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (233, 200), theme().teal) << "the needle one cent right";
    EXPECT_EQ (image.getPixelAt (228, 200), theme().background);
    EXPECT_GT (countPixels (image, { 18, 82, 424, 100 }, theme().teal), 200) << "A2 in teal";

    EXPECT_TRUE (keepFrame (image, "editor-a2"));
}

TEST_F (EditorFixture, AThemeChangedBeforeAPaintReachesThatPaint)
{
    playTheAString();
    auto editor = openEditor();
    const auto before = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

    auto& t = vey::ui::mutableTheme();
    const auto saved = t;
    t.teal = juce::Colour (0xff00ff00);
    const auto after = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    t = saved;

    EXPECT_EQ (before.getPixelAt (233, 200), saved.teal);
    EXPECT_EQ (after.getPixelAt (233, 200).getARGB(), 0xff00ff00u) << "the needle in the new teal";
}

/** Put inside an editor to watch it close: detaching the editor's look-and-feel reaches its
    children, and each sighting notes whether the refresh timer was still running then. */
struct TeardownProbe final : juce::Component
{
    void lookAndFeelChanged() override
    {
        if (watched != nullptr)
            sightings.push_back (
                { watched->isTimerRunning(), &getLookAndFeel() == &juce::LookAndFeel::getDefaultLookAndFeel() });
    }

    // Leaving the editor comes after its timer has gone: stop watching it.
    void parentHierarchyChanged() override
    {
        if (getParentComponent() == nullptr)
            watched = nullptr;
    }

    struct Sighting
    {
        bool timerRunning, defaultLookAndFeel;
    };
    const juce::Timer* watched = nullptr;
    std::vector<Sighting> sightings;
};

TEST_F (EditorFixture, EachEditorHasItsOwnFiftyMillisecondTimer)
{
    TunerProcessor other;
    auto first = openEditor();
    auto second = ::openEditor (other);
    const auto& secondTimer = refreshTimerOf (*second);

    for (const auto* timer : { &refreshTimerOf (*first), &secondTimer })
    {
        EXPECT_TRUE (timer->isTimerRunning());
        EXPECT_EQ (timer->getTimerInterval(), 50);
    }

    first.reset();
    EXPECT_TRUE (secondTimer.isTimerRunning()) << "closing one view leaves the other's timer alone";
    EXPECT_EQ (secondTimer.getTimerInterval(), 50);
}

TEST_F (EditorFixture, ClosingStopsTheTimerBeforeTheLookAndFeelIsDetached)
{
    TeardownProbe probe;
    auto editor = openEditor();
    editor->addChildComponent (probe);
    probe.watched = &refreshTimerOf (*editor);

    editor.reset();

    ASSERT_EQ (probe.sightings.size(), 1u) << "the look-and-feel is detached once, while the editor still stands";
    EXPECT_FALSE (probe.sightings[0].timerRunning) << "no tick may reach an editor being torn down";
    EXPECT_TRUE (probe.sightings[0].defaultLookAndFeel);
    EXPECT_EQ (probe.getParentComponent(), nullptr);
}

TEST_F (EditorFixture, OpensAndClosesManyTimesAlongsideAnotherInstance)
{
    // A look-and-feel still installed when it dies, or any leak, trips the framework's assertions.
    TunerProcessor other;
    const auto otherEditor = ::openEditor (other);
    for (int i = 0; i < 200; ++i)
    {
        auto editor = openEditor();
        ASSERT_NE (editor, nullptr);
        EXPECT_NE (&editor->getLookAndFeel(), &otherEditor->getLookAndFeel());
        const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
        EXPECT_EQ (image.getPixelAt (5, 5), theme().background);
    }
}

/** Counts the paints of the area behind the editor: a non-opaque editor repaints its parent. */
struct PaintCounter final : juce::Component
{
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

/** A host's window around one editor, on the desktop at its own place. */
struct ViewWindow
{
    ViewWindow (juce::AudioProcessorEditor& editor, int x)
    {
        window.addAndMakeVisible (editor);
        window.setBounds (x, 0, kWidth, kHeight);
        window.addToDesktop (0);
        window.setVisible (true);
    }
    ~ViewWindow() { window.removeFromDesktop(); }

    PaintCounter window;
};

TEST_F (EditorFixture, EveryOpenViewRepaintsTwentyTimesASecondAndAClosedOneNoMore)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display (tools/test.sh starts Xvfb)";

    // One view shows a note, the other the idle frame: both must keep ticking.
    playTheAString();
    TunerProcessor idle;
    auto staying = openEditor();
    auto closing = ::openEditor (idle);
    ViewWindow closingView (*closing, 0), stayingView (*staying, 500);
    auto& loop = *juce::MessageManager::getInstance();

    // A loaded machine paints late, never early: the loop runs until each view has painted five
    // times, and the count is held to the ticks that fit in the time it took.
    const auto runUntilPainted = [&] (double atLeastSeconds, const std::function<bool()>& painted)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto elapsed = [&] { return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0; };
        while (elapsed() < 10.0 && (elapsed() < atLeastSeconds || ! painted()))
            loop.runDispatchLoopUntil (50);
        return elapsed();
    };

    loop.runDispatchLoopUntil (300);
    closingView.window.paints = stayingView.window.paints = 0;
    const auto seconds =
        runUntilPainted (1.0, [&] { return closingView.window.paints >= 5 && stayingView.window.paints >= 5; });
    const int closingPaints = closingView.window.paints, stayingPaints = stayingView.window.paints;

    // Closed the way the wrapper closes it: deleted while still in its window.
    closing.reset();
    loop.runDispatchLoopUntil (100); // the repaint that the removal asks for
    closingView.window.paints = stayingView.window.paints = 0;
    runUntilPainted (0.5, [&] { return stayingView.window.paints >= 5; });

    for (const int paints : { closingPaints, stayingPaints })
    {
        // 20 ticks a second (the interval itself is read exactly above), with room for the
        // paints the window itself asks for.
        EXPECT_GE (paints, 5);
        EXPECT_LE (static_cast<double> (paints), 20.0 * seconds + 5.0);
    }
    EXPECT_EQ (closingView.window.paints, 0) << "nothing repaints the closed view's window";
    EXPECT_GE (stayingView.window.paints, 5) << "the other view goes on repainting";
}

} // namespace
