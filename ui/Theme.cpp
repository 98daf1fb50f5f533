#include "ui/Theme.h"

namespace vey::ui
{

Theme obsidianTheme()
{
    // By name, so that the record's order can change without swapping a colour.
    Theme t {};
    t.background = juce::Colour (0xff0c0c0eu);
    t.surface = juce::Colour (0xff141417u);
    t.surfaceRaised = juce::Colour (0xff1a1a1eu);
    t.surfaceHigh = juce::Colour (0xff26262bu);
    t.outline = juce::Colour (0xff34343bu);
    t.accent = juce::Colour (0xffe8b24cu);
    t.accentLight = juce::Colour (0xfff3d38au);
    t.accentDark = juce::Colour (0xffc9922fu);
    t.accentDeep = juce::Colour (0xff8a2f1cu);
    t.teal = juce::Colour (0xff37b9a8u);
    t.tealLight = juce::Colour (0xff7fe6d6u);
    t.text = juce::Colour (0xffeceae6u);
    t.textMuted = juce::Colour (0xffa6988au);
    t.textDim = juce::Colour (0xff6f6357u);
    t.red = juce::Colour (0xffff5c4du);
    t.green = juce::Colour (0xff8fcb6eu);
    t.radius = 12.0f;
    t.arcThickness = 0.16f;
    t.spacing = 6.0f;
    t.titleSize = 22.0f;
    t.headingSize = 15.0f;
    t.bodySize = 12.0f;
    t.labelSize = 11.0f;
    t.captionSize = 10.0f;
    return t;
}

Theme& mutableTheme()
{
    // Filled once, under the language's thread-safe initialisation of statics.
    static Theme t = obsidianTheme();
    return t;
}

const Theme& theme() { return mutableTheme(); }

} // namespace vey::ui
