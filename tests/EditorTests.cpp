#include "PluginEditor.h"
#include "TestSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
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
};

const juce::String kPrompt = juce::String (juce::CharPointer_UTF8 ("play a note\xe2\x80\xa6"));

TEST (TunerDisplay, NoteCentsColoursNeedleAndReadoutFollowTheFrequency)
{
    const auto& t = theme();
    for (const auto& c : kDisplayCases)
    {
        const auto d = TunerDisplay::describe (c.frequency, 460, 340, t);
        SCOPED_TRACE (c.frequency);
        EXPECT_TRUE (d.hasPitch);
        EXPECT_EQ (d.noteText, c.note);
        EXPECT_EQ (d.cents, c.cents);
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
        const auto d = TunerDisplay::describe (f, 460, 340, theme());
        EXPECT_FALSE (d.hasPitch) << f;
        EXPECT_EQ (d.noteText, "--");
        EXPECT_EQ (d.cents, 0);
        EXPECT_EQ (d.noteColour, theme().text);
        EXPECT_EQ (d.readout, kPrompt);
        EXPECT_EQ (d.readout.length(), 12);
    }
}

TEST (TunerDisplay, NoteNamesCoverEveryPitchClassAndNegativeOctaves)
{
    // Exact equal-tempered pitches of MIDI notes 0..127: each reads its own name at 0 cents.
    const char* names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    for (int note = 0; note < 128; ++note)
    {
        const auto hz = static_cast<float> (440.0 * std::pow (2.0, (note - 69) / 12.0));
        const auto d = TunerDisplay::describe (hz, 460, 340, theme());
        EXPECT_EQ (d.noteText, juce::String (names[note % 12]) + juce::String (note / 12 - 1)) << note;
        EXPECT_EQ (d.cents, 0) << note;
    }
}

TEST (TunerDisplay, LayoutAtFullAndSmallSizes)
{
    const auto full = TunerDisplay::describe (440.0f, 460, 340, theme());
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

    const auto file = juce::File (VEY_FRAME_DIR).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out)) << file.getFullPathName();
    return image;
}

int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += image.getPixelAt (x, y).getARGB() == colour.getARGB() ? 1 : 0;
    return count;
}

TEST (TunerFrame, PaintsTheLayoutAndTheColoursOfTheReading)
{
    const auto& t = theme();
    for (const auto& c : kDisplayCases)
    {
        SCOPED_TRACE (c.frequency);
        const auto name = "frame-" + juce::String (c.frequency, 2).replaceCharacter ('.', '_');
        const auto image = paintFrame (c.frequency, 460, 340, name);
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
    const auto image = paintFrame (0.0f, 460, 340, "frame-idle");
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

struct EditorFixture : testing::Test
{
    OpenEditor openEditor() { return ::openEditor (processor); }

    TunerProcessor processor;
};

TEST_F (EditorFixture, IsAFixed460By340ViewWithItsOwnLookAndFeel)
{
    auto editor = openEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_NE (dynamic_cast<TunerEditor*> (editor.get()), nullptr);
    EXPECT_EQ (editor->getWidth(), 460);
    EXPECT_EQ (editor->getHeight(), 340);
    EXPECT_FALSE (editor->isResizable());
    EXPECT_FALSE (editor->isOpaque());
    EXPECT_EQ (editor->getNumChildComponents(), 0);
    EXPECT_NE (dynamic_cast<vey::ui::VeyLookAndFeel*> (&editor->getLookAndFeel()), nullptr);
    EXPECT_NE (&editor->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel());
}

TEST_F (EditorFixture, PaintsTheProcessorsReading)
{
    // The A string road: a ten-harmonic 110 Hz tone reads 48000 / 436, A2 at +1 cent.
    processor.prepareToPlay (48000.0, 512);
    auto tone = vey::test::harmonicTone (110.0, 48000.0, 2048);
    juce::AudioBuffer<float> buffer (2, 2048);
    buffer.copyFrom (0, 0, tone.data(), 2048);
    buffer.copyFrom (1, 0, tone.data(), 2048);
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    ASSERT_EQ (processor.getFrequency(), static_cast<float> (48000.0 / 436.0));

    auto editor = openEditor();
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (233, 200), theme().teal) << "the needle one cent right";
    EXPECT_EQ (image.getPixelAt (228, 200), theme().background);
    EXPECT_GT (countPixels (image, { 18, 82, 424, 100 }, theme().teal), 200) << "A2 in teal";

    const auto file = juce::File (VEY_FRAME_DIR).getChildFile ("editor-a2.png");
    file.deleteFile();
    juce::FileOutputStream out (file);
    EXPECT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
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

TEST_F (EditorFixture, RepaintsTwentyTimesASecondWhileTheMessageLoopRuns)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "needs a display (tools/test.sh starts Xvfb)";

    PaintCounter window;
    auto editor = openEditor();
    window.addAndMakeVisible (*editor);
    window.setSize (460, 340);
    window.addToDesktop (0);
    window.setVisible (true);

    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    window.paints = 0;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1000);
    const int paintsInOneSecond = window.paints;

    // Close just after a tick and keep the loop running: nothing may reach the dead editor.
    window.removeChildComponent (editor.get());
    editor.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100); // the repaint that removal asks for
    window.paints = 0;
    juce::MessageManager::getInstance()->runDispatchLoopUntil (300);
    window.removeFromDesktop();

    EXPECT_GE (paintsInOneSecond, 10) << "20 ticks a second, with room for a busy machine";
    EXPECT_LE (paintsInOneSecond, 25);
    EXPECT_EQ (window.paints, 0) << "no repaint requests once the editor is gone";
}

} // namespace
