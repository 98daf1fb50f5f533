/*
 * Divides an area into equal tiles in a grid, one per display. The overload without a score builds
 * one from the window's proportions and calls the other. That one tries each column count from 1
 * to `count`, then places the tiles row by row.
 */
#include "app/TileGrid.h"

#include "plugin/WindowSize.h"

namespace vey::app
{

std::vector<juce::Rectangle<int>> layOutTiles (int count, juce::Rectangle<int> area, int gap)
{
    // The note's size follows the smaller of a tile's height and its width in the display's shape.
    const auto aspect = static_cast<float> (kWindowWidth) / static_cast<float> (kWindowHeight);
    return layOutTiles (count, area, gap,
                        [aspect] (int width, int height)
                        { return std::min (static_cast<float> (width) / aspect, static_cast<float> (height)); });
}

std::vector<juce::Rectangle<int>> layOutTiles (int count, juce::Rectangle<int> area, int gap,
                                               const std::function<float (int width, int height)>& score)
{
    if (count <= 0)
        return {};
    // The gaps come off before the division, which rounds down: 100 px in 3 parts with a gap of 4
    // gives (100 - 8) / 3 = 30. Gaps wider than the length give 0, not a negative size.
    const auto share = [gap] (int length, int parts) { return std::max (0, (length - gap * (parts - 1)) / parts); };
    const auto rowsFor = [count] (int columns) { return (count + columns - 1) / columns; };
    int bestColumns = 1;
    float bestScore = -1.0f;
    for (int columns = 1; columns <= count; ++columns)
    {
        const auto tileScore = score (share (area.getWidth(), columns), share (area.getHeight(), rowsFor (columns)));
        // Strictly greater, so on a tie the fewer columns stay.
        if (tileScore > bestScore)
        {
            bestScore = tileScore;
            bestColumns = columns;
        }
    }
    const auto width = share (area.getWidth(), bestColumns), height = share (area.getHeight(), rowsFor (bestColumns));
    std::vector<juce::Rectangle<int>> places;
    for (int index = 0; index < count; ++index)
        places.emplace_back (area.getX() + (index % bestColumns) * (width + gap),
                             area.getY() + (index / bestColumns) * (height + gap), width, height);
    return places;
}

} // namespace vey::app
