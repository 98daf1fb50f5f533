#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vey::ui
{

/** The kit's colours and sizes: one process-wide record, read at every point of use. */
struct Theme
{
    juce::Colour background;
    juce::Colour surface;
    juce::Colour surfaceRaised;
    juce::Colour surfaceHigh;
    juce::Colour outline;
    juce::Colour accent;
    juce::Colour accentLight;
    juce::Colour accentDark;
    juce::Colour accentDeep;
    juce::Colour teal;
    juce::Colour tealLight;
    juce::Colour text;
    juce::Colour textMuted;
    juce::Colour textDim;
    juce::Colour red;
    juce::Colour green;

    float radius;       // logical pixels
    float arcThickness; // fraction of a rotary knob's radius
    float spacing;      // logical pixels
    float titleSize;    // font heights, in logical pixels
    float headingSize;
    float bodySize;
    float labelSize;
    float captionSize;
};

/** The dark obsidian palette and metrics. */
Theme obsidianTheme();

/** The process-wide record, filled with obsidianTheme() on first use. Change it on the message
    thread only: readers take no lock. */
Theme& mutableTheme();

/** The process-wide record, read-only: what every reader uses. */
const Theme& theme();

} // namespace vey::ui
