#pragma once

// Frames the tests look at: pixels of a colour counted in an area, and a frame kept as a PNG in
// the build tree (VEY_FRAME_DIR) for a person to look at.
#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace vey::test
{

/** Whether a pixel's red, green and blue are each within `tolerance` of `colour`'s: 0 for a
    painted frame's exact colours, a little more for a screen capture's. */
inline bool isColour (juce::Colour pixel, juce::Colour colour, int tolerance)
{
    return std::abs (pixel.getRed() - colour.getRed()) <= tolerance
           && std::abs (pixel.getGreen() - colour.getGreen()) <= tolerance
           && std::abs (pixel.getBlue() - colour.getBlue()) <= tolerance;
}

/** The pixels in `area` of `colour` (isColour). */
inline int countPixels (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 0)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += isColour (image.getPixelAt (x, y), colour, tolerance) ? 1 : 0;
    return count;
}

/** From the first column of `area` holding a pixel of `colour` to the last: the width of what
    was drawn in it. Empty when there is none. */
inline juce::Range<int> columnsOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                                   int tolerance = 0)
{
    juce::Range<int> columns;
    area = area.getIntersection (image.getBounds());
    for (int x = area.getX(); x < area.getRight(); ++x)
        for (int y = area.getY(); y < area.getBottom(); ++y)
            if (isColour (image.getPixelAt (x, y), colour, tolerance))
            {
                columns = columns.isEmpty() ? juce::Range<int> (x, x + 1) : columns.withEnd (x + 1);
                break;
            }
    return columns;
}

/** From the first row of `area` holding a pixel of `colour` to the last: the height of its ink. */
inline juce::Range<int> rowsOf (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                                int tolerance = 0)
{
    juce::Range<int> rows;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (isColour (image.getPixelAt (x, y), colour, tolerance))
            {
                rows = rows.isEmpty() ? juce::Range<int> (y, y + 1) : rows.withEnd (y + 1);
                break;
            }
    return rows;
}

/** From the first row of `area` holding a pixel other than `background` (isColour) to the last:
    the height of whatever was drawn in it. Empty when there is none. */
inline juce::Range<int> inkedRows (const juce::Image& image, juce::Rectangle<int> area, juce::Colour background,
                                   int tolerance = 0)
{
    juce::Range<int> rows;
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (! isColour (image.getPixelAt (x, y), background, tolerance))
            {
                rows = rows.isEmpty() ? juce::Range<int> (y, y + 1) : rows.withEnd (y + 1);
                break;
            }
    return rows;
}

/** Keeps `frame` as `name`.png beside the other tests' frames (the README's pictures come from
    there); false when it could not be written. */
inline bool keepFrame (const juce::Image& frame, const juce::String& name)
{
    const auto file = juce::File (VEY_FRAME_DIR).getChildFile (name + ".png");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    juce::FileOutputStream out (file);
    return frame.isValid() && out.openedOk() && juce::PNGImageFormat().writeImageToStream (frame, out);
}

} // namespace vey::test
