/*
 * Tries each column count from one to the number of tiles, keeps the one giving the largest tile,
 * and places the tiles row by row.
 */
#include "app/TileGrid.h"

#include "plugin/WindowSize.h"

namespace vey::app
{

std::vector<juce::Rectangle<int>> layOutTiles (int count, juce::Rectangle<int> area, int gap)
{
    if (count <= 0)
        return {};
    const auto aspect = static_cast<float> (kWindowWidth) / static_cast<float> (kWindowHeight);
    // Whole pixels are left over at the far edge: 1000 split in 3 with gaps of 10 gives 326 each,
    // leaving 2.
    const auto share = [gap] (int length, int parts) { return std::max (0, (length - gap * (parts - 1)) / parts); };
    // Rounds up: 5 tiles in 2 columns need 3 rows.
    const auto rowsFor = [count] (int columns) { return (count + columns - 1) / columns; };

    int bestColumns = 1;
    // Below any real size, so one column wins even when tiles shrink to zero.
    float bestSize = -1.0f;
    for (int columns = 1; columns <= count; ++columns)
    {
        const auto size = std::min (static_cast<float> (share (area.getWidth(), columns)) / aspect,
                                    static_cast<float> (share (area.getHeight(), rowsFor (columns))));
        // Strict, so a tie keeps fewer columns.
        if (size > bestSize)
        {
            bestSize = size;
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
