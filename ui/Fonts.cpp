/*
 * Builds the kit's fonts from a height and a weight, given as a style flag for sans and as a style
 * name for monospaced.
 */
#include "ui/Fonts.h"

namespace vey::ui
{

juce::Font sansFont (float height, bool bold)
{
    return juce::Font (juce::FontOptions (height, bold ? juce::Font::bold : juce::Font::plain));
}

juce::Font monoFont (float height, bool bold)
{
    // The 14 is only a starting value; withHeight() replaces it.
    return juce::Font (juce::FontOptions (14.0f, juce::Font::plain)
                           .withName (juce::Font::getDefaultMonospacedFontName())
                           .withHeight (height)
                           .withStyle (bold ? "Bold" : "Regular"));
}

} // namespace vey::ui
