/*
 * Works out the sizes and places of the window's parts from its width and height alone, keeping no
 * state. One text height, derived from the window's height, sets the status strip, the bar and the
 * controls, so they grow together. The tiles get what the strip and the bar leave. legibleSize()
 * runs that layout at trial scales to find a window whose displays can be read.
 */
#include "app/WindowLayout.h"

#include "app/StageDisplay.h"
#include "app/StageLookAndFeel.h"
#include "app/TileGrid.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vey::app
{

namespace
{
constexpr float kLeastCapitalShare = 0.022f; // a little over the 2% a reader across the room needs
constexpr float kStatusLines = 2.3f, kStatusPadding = 10.0f, kBarOfText = 1.7f;
} // namespace

float WindowLayout::controlTextHeight (int windowHeight)
{
    // The share is meant for the capitals, so it is divided by the part of the text height they
    // take up. If that part were 0.7, a 1000 px window would give 22 / 0.7, about 31 px.
    return std::max (ui::theme().bodySize,
                     static_cast<float> (windowHeight) * kLeastCapitalShare / ui::capShare (false, false));
}

int WindowLayout::statusHeight (int windowHeight)
{
    // A text height of 20 gives 20 * 2.3 + 10 = 56, just the least height; smaller text leaves the
    // strip at 56.
    return std::max (kLeastStatusHeight,
                     static_cast<int> (std::lround (controlTextHeight (windowHeight) * kStatusLines + kStatusPadding)));
}

int WindowLayout::barHeight (int windowHeight)
{
    return std::max (kLeastBarHeight, static_cast<int> (std::lround (controlTextHeight (windowHeight) * kBarOfText)));
}

namespace
{
int widthOf (const juce::String& words, float textHeight)
{
    return juce::roundToInt (juce::GlyphArrangement::getStringWidth (ui::sansFont (textHeight, false), words));
}
} // namespace

WindowLayout::Controls WindowLayout::placeControls (juce::Rectangle<int> area, int windowHeight)
{
    // Each box in proportion to its text, the text to the window.
    const auto text = controlTextHeight (windowHeight);
    Controls c;
    c.controlHeight = juce::roundToInt (text / StageLookAndFeel::kTextOfControl);
    // The knob is 1.4 times the control's height, 42 px for a control of 30, and no taller than
    // the area, but 28 px at least even where the area is lower.
    const auto knob =
        std::max (28, std::min (area.getHeight(), juce::roundToInt (static_cast<float> (c.controlHeight) * 1.4f)));
    c.textBoxWidth = widthOf ("A4 445 Hz", text) + c.controlHeight / 2;
    // The reference spans text box and knob together; the text box then takes its left part, which
    // leaves the knob the right.
    c.reference = area.withLeft (area.getRight() - c.textBoxWidth - knob)
                      .withSizeKeepingCentre (c.textBoxWidth + knob, std::max (knob, c.controlHeight));
    c.referenceText = c.reference.withWidth (c.textBoxWidth).withSizeKeepingCentre (c.textBoxWidth, c.controlHeight);
    const auto choice = widthOf ("Plug-in", text) + c.controlHeight * 3 / 2; // the text and the arrow
    c.analysis =
        juce::Rectangle<int> (c.reference.getX() - choice - c.controlHeight / 4, area.getY(), choice, area.getHeight())
            .withSizeKeepingCentre (choice, c.controlHeight);
    return c;
}

WindowLayout::Strip WindowLayout::placeStrip (int width, int height)
{
    const auto text = controlTextHeight (height);
    const auto control = juce::roundToInt (text / StageLookAndFeel::kTextOfControl);
    auto strip = juce::Rectangle<int> (0, 0, width, height)
                     .removeFromBottom (std::min (height, statusHeight (height)))
                     .reduced (8, 5);
    // Each button as high as a control, its text set as the controls' are.
    const auto button = [&] (const char* words)
    {
        const auto wide = widthOf (words, text) + control;
        return strip.removeFromRight (wide).withSizeKeepingCentre (wide, std::min (strip.getHeight(), control));
    };
    Strip s;
    s.settingsButton = button (kSettingsButtonText);
    strip.removeFromRight (6);
    s.tuningButton = button (kTuningButtonText);
    s.status = strip.withTrimmedRight (6);
    return s;
}

juce::Rectangle<int> WindowLayout::tilesArea (int tiles, int width, int height)
{
    auto area = juce::Rectangle<int> (0, 0, width, height).withTrimmedBottom (statusHeight (height));
    if (tiles > 1)
        area.removeFromTop (barHeight (height));
    return area;
}

std::vector<juce::Rectangle<int>> WindowLayout::placeTiles (int tiles, int width, int height)
{
    const auto area = tilesArea (tiles, width, height);
    // The places count from the tiles area's own corner, not the window's: with a bar above, a
    // caller has to add the area's origin.
    return layOutTiles (tiles, area.withZeroOrigin(), kTileGap, StageDisplay::legibility);
}

juce::Point<int> WindowLayout::legibleSize (int tiles, int width, int height)
{
    constexpr float kLeastText = 12.0f, kLargest = 8.0f, kPrecision = 1.005f;
    const auto sized = [&] (float scale)
    {
        return juce::Point<int> (juce::roundToInt (static_cast<float> (width) * scale),
                                 juce::roundToInt (static_cast<float> (height) * scale));
    };
    const auto legible = [&] (float scale)
    {
        const auto size = sized (scale);
        const auto places = placeTiles (tiles, size.x, size.y);
        if (places.empty())
            return true;
        // All tiles have the same size, so the first speaks for the rest.
        const auto tile = StageDisplay::describe ({}, tuning::kConcertA, places.front().getWidth(),
                                                  places.front().getHeight(), ui::theme());
        return tile.smallestText() >= kLeastText;
    };
    if (legible (1.0f))
        return { width, height };
    // The text grows with the window: halve the range between a size too small and one that
    // reads, to within half a percent.
    float small = 1.0f, large = 2.0f;
    // Doubles until a scale reads, keeping `small` at the last one that did not. The ceiling of 8
    // is not tried itself; it is the answer when no smaller scale tried reads.
    while (large < kLargest && ! legible (large))
        small = std::exchange (large, large * 2.0f);
    large = std::min (large, kLargest);
    while (large / small > kPrecision)
    {
        // The geometric mean halves the range as a ratio. The range starts as a factor of 2, so
        // eight steps bring it to about 1.003, under the precision.
        const auto middle = std::sqrt (small * large);
        (legible (middle) ? large : small) = middle;
    }
    // The upper end, since `small` is a scale that failed.
    return sized (large);
}

} // namespace vey::app
