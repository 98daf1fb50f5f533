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
    return { theme.teal, theme.accentLight, theme.red, theme.text, theme.textMuted, theme.text };
}

ReadingPalette ReadingPalette::stage (const Theme& theme)
{
    // Sky blue, orange and rose keep apart under every common colour blindness, where the
    // plug-in's teal, amber and red do not (its red turns to olive beside the amber).
    const juce::Colour yellow (0xfff0e442u); // the centre's mark, apart from all three
    return { juce::Colour (0xff56b4e9u),
             juce::Colour (0xffe69f00u),
             juce::Colour (0xfff0587au),
             theme.text,
             theme.textMuted,
             yellow };
}

} // namespace vey::ui
