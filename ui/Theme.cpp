#include "Theme.h"

namespace vey::ui
{

Theme obsidianTheme()
{
    return {
        juce::Colour (0xff0c0c0eu), // background
        juce::Colour (0xff141417u), // surface
        juce::Colour (0xff1a1a1eu), // surfaceRaised
        juce::Colour (0xff26262bu), // surfaceHigh
        juce::Colour (0xff34343bu), // outline
        juce::Colour (0xffe8b24cu), // accent
        juce::Colour (0xfff3d38au), // accentLight
        juce::Colour (0xffc9922fu), // accentDark
        juce::Colour (0xff8a2f1cu), // accentDeep
        juce::Colour (0xff37b9a8u), // teal
        juce::Colour (0xff7fe6d6u), // tealLight
        juce::Colour (0xffeceae6u), // text
        juce::Colour (0xffa6988au), // textMuted
        juce::Colour (0xff6f6357u), // textDim
        juce::Colour (0xffff5c4du), // red
        juce::Colour (0xff8fcb6eu), // green
        12.0f,                      // radius
        0.16f,                      // arcThickness
        6.0f,                       // spacing
        22.0f,                      // titleSize
        15.0f,                      // headingSize
        12.0f,                      // bodySize
        11.0f,                      // labelSize
        10.0f,                      // captionSize
    };
}

Theme& mutableTheme()
{
    // Filled once, under the language's thread-safe initialisation of statics.
    static Theme t = obsidianTheme();
    return t;
}

const Theme& theme() { return mutableTheme(); }

} // namespace vey::ui
