#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace vey::app
{

/** The heights the app's window gives its controls, its status strip and the bar above several
    displays, in proportion to the window's height: the analysis choice, the reference and the
    status stay legible across a room (their capitals' ink at least 2% of the height), and never
    smaller than the kit's body text. */
struct WindowLayout
{
    static constexpr int kLeastStatusHeight = 56; // three lines of body text
    static constexpr int kLeastBarHeight = 36;

    /** The controls' and the status line's text height (not point size). */
    static float controlTextHeight (int windowHeight);

    /** The status strip at the window's foot: two lines of the status text at least. */
    static int statusHeight (int windowHeight);

    /** The bar above several displays, with the title and the controls. */
    static int barHeight (int windowHeight);

    /** Where the controls go in `area` (a display's header or the bar), from its right: the
        reference's knob with its text box left of it, then the analysis choice. */
    struct Controls
    {
        juce::Rectangle<int> analysis, reference, referenceText;
        int textBoxWidth = 0, controlHeight = 0;
    };
    static Controls placeControls (juce::Rectangle<int> area, int windowHeight);

    /** The status strip's line and its buttons (the tuning's, then the audio settings'), in a
        window of this size. */
    struct Strip
    {
        juce::Rectangle<int> status, tuningButton, settingsButton;
    };
    static constexpr const char* kTuningButtonText = "Tuning...";
    static constexpr const char* kSettingsButtonText = "Audio settings...";
    static Strip placeStrip (int width, int height);

    /** Where `tiles` displays go in a window of this size: above the status strip, below the bar
        when there are several. */
    static juce::Rectangle<int> tilesArea (int tiles, int width, int height);

    /** Each display's place in that area, in the grid that reads best (StageDisplay::legibility). */
    static std::vector<juce::Rectangle<int>> placeTiles (int tiles, int width, int height);

    /** The least window, in this one's proportions, where each of `tiles` displays reads: none of
        its texts under 12 px. This size when it already does. */
    static juce::Point<int> legibleSize (int tiles, int width, int height);
};

} // namespace vey::app
