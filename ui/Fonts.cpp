/*
 * Builds the kit's two faces at a requested height, and measures how much of that height a capital
 * fills in each face and weight.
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
    return juce::Font (juce::FontOptions (14.0f, juce::Font::plain)
                           .withName (juce::Font::getDefaultMonospacedFontName())
                           .withHeight (height)
                           .withStyle (bold ? "Bold" : "Regular"));
}

float capShare (bool mono, bool bold)
{
    const auto measure = [] (const juce::Font& font)
    {
        juce::GlyphArrangement glyphs;
        // An H has a flat top and foot, so its outline's bounds carry no overshoot as a round
        // letter's would.
        glyphs.addLineOfText (font, "H", 0.0f, 0.0f);
        juce::Path outline;
        glyphs.createPath (outline);
        return outline.getBounds().getHeight() / font.getHeight();
    };
    constexpr float kHeight = 100.0f;
    // Static, so the four outlines are built on the first call only; later calls just index by
    // face, then weight.
    static const float shares[2][2] = { { measure (sansFont (kHeight, false)), measure (sansFont (kHeight, true)) },
                                        { measure (monoFont (kHeight, false)), measure (monoFont (kHeight, true)) } };
    return shares[mono ? 1 : 0][bold ? 1 : 0];
}

} // namespace vey::ui
