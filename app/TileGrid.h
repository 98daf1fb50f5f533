#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace vey::app
{

constexpr int kTileGap = 4; // between two displays, in the background's colour

/** Where `count` displays go in `area`, `gap` apart: rows filled left to right, with as many
    columns as make the tiles closest to the single display's proportions (the note's size
    follows the smaller of a tile's height and width). One tile is the whole area. */
std::vector<juce::Rectangle<int>> layOutTiles (int count, juce::Rectangle<int> area, int gap);

/** The same, with as many columns as give the tiles the highest `score` (of a tile's width and
    height): what reads best, where the shape alone does not say it. */
std::vector<juce::Rectangle<int>> layOutTiles (int count, juce::Rectangle<int> area, int gap,
                                               const std::function<float (int width, int height)>& score);

} // namespace vey::app
