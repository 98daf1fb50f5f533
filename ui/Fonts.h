#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vey::ui
{

/** The framework's default sans-serif face at the given height (not point size), bold or regular. */
juce::Font sansFont (float height, bool bold);

/** The framework's default monospaced face at the given height; bold unless asked for regular. */
juce::Font monoFont (float height, bool bold);

/** The ink height of a capital letter (or a digit) of the kit's sans-serif or monospaced face, as a
    share of the font's height: what the eye sees of a text set at that height. */
float capShare (bool mono, bool bold);

} // namespace vey::ui
