#include "ui/ReadingPalette.h"

namespace vey::ui
{

juce::Colour ReadingPalette::needleFor (view::Band band) const
{
    switch (band)
    {
        case view::Band::inTune:
            return inTune;
        case view::Band::near:
            return near;
        case view::Band::far:
            break;
    }
    return far;
}

juce::Colour ReadingPalette::noteFor (const view::ReadingModel& reading) const
{
    return reading.hasPitch && reading.band == view::Band::inTune ? inTune : note;
}

ReadingPalette ReadingPalette::plugin (const Theme& theme)
{
    return { theme.teal, theme.accentLight, theme.red, theme.text, theme.textMuted, theme.text, theme.textDim };
}

ReadingPalette ReadingPalette::stage (const Theme& theme)
{
    // Azure, amber, brick red, the note's near-white text and a dusky violet keep at least 44
    // apart (CIE76) under every common colour blindness, where the plug-in's teal, amber and red
    // do not (its red turns to olive beside the amber). Found by a search over the colours that
    // keep their hues and contrasts; the palette's test holds the distances.
    const juce::Colour yellow (0xfff0e442u); // the centre's mark
    return { juce::Colour (0xff2b8cfbu),
             juce::Colour (0xffffaf00u),
             juce::Colour (0xffd94941u),
             theme.text,
             theme.textMuted,
             yellow,
             juce::Colour (0xff6b587eu) };
}

} // namespace vey::ui
