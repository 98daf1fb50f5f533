/*
 * Turns a list of strings into a frame of rows in two steps. describe() does the arithmetic: it
 * cuts the margin and header off the bounds, shares the remaining height among the strings and
 * fixes each row's rectangles, colours and needle position. paint() then draws that stored result,
 * deriving only small details such as the needle's size from the bar. The text heights are shared
 * by all the rows, so they are settled before the loop that builds them.
 */
#include "app/StrumDisplay.h"

#include "ui/Fonts.h"

#include <algorithm>

namespace vey::app
{

namespace
{
// The margin is a share of the shorter side, the header a share of the height inside the margins,
// and the smallest header is in pixels.
constexpr float kMarginShare = 0.02f, kHeaderShare = 0.065f, kSmallestHeader = 24.0f;
constexpr float kNoteOfRow = 0.6f, kCentsOfRow = 0.42f; // the texts' heights, of a row's
constexpr float kSmallestText = 12.0f;
constexpr float kBarOfRow = 0.22f;                        // the meter's track, of a row's height
constexpr float kNeedleOfBar = 2.2f;                      // the needle's height, of the track's
constexpr float kNoteColumn = 0.17f, kCentsColumn = 0.3f; // of the width
} // namespace

StrumDisplay StrumDisplay::describe (const std::vector<view::StringModel>& strings, const juce::String& title,
                                     int width, int height, const ui::Theme& theme)
{
    StrumDisplay d;
    const auto palette = ui::ReadingPalette::stage (theme);
    d.title = title;
    d.bounds = { 0, 0, std::max (width, 0), std::max (height, 0) };
    const auto margin = juce::roundToInt (static_cast<float> (std::min (width, height)) * kMarginShare);
    auto area = d.bounds.reduced (margin);
    // The outer min keeps the header within the area when that is shorter than 24 px. At 800 by
    // 600 the margin is 12, leaving 576, and the header takes 37 of it.
    d.header = area.removeFromTop (
        std::min (area.getHeight(),
                  juce::roundToInt (std::max (kSmallestHeader, static_cast<float> (area.getHeight()) * kHeaderShare))));
    d.titleHeight = std::max (kSmallestText, static_cast<float> (d.header.getHeight()) * 0.5f);

    // At least one, so that an empty list doesn't divide by zero; the loop then adds no rows.
    const auto count = std::max (1, static_cast<int> (strings.size()));
    const auto rowHeight = static_cast<float> (area.getHeight()) / static_cast<float> (count);
    // The texts in proportion to a row, held to the columns' widths, and never under 12 px where
    // the row has room for that.
    const auto fit = [rowHeight] (float share)
    { return std::max (std::min (kSmallestText, rowHeight), rowHeight * share); };
    const auto columns = static_cast<float> (area.getWidth());
    d.noteHeight = fit (kNoteOfRow);
    // The limit by width comes after the floor in fit, so in a narrow area the width has the last
    // word.
    d.numberHeight = std::min (fit (kCentsOfRow), columns * 0.04f);
    d.centsHeight = fit (kCentsOfRow);
    // The widest cents and note a row shows, within their columns.
    static const auto unitCents =
        juce::GlyphArrangement::getStringWidth (ui::monoFont (100.0f, true), "-50.0 cents") / 100.0f;
    // Measured once at 100 px and divided by 100, this is the text's width per pixel of font
    // height. A column's width divided by it gives the tallest font that still fits.
    static const auto unitNote = juce::GlyphArrangement::getStringWidth (ui::sansFont (100.0f, true), "Sol#4") / 100.0f;
    d.centsHeight = std::min (d.centsHeight, columns * kCentsColumn / unitCents);
    d.noteHeight = std::min (d.noteHeight, columns * kNoteColumn / unitNote);

    for (size_t index = 0; index < strings.size(); ++index)
    {
        Row row;
        row.string = strings[index];
        // Both edges are rounded from the running total, so a row's bottom is the next one's top.
        // Rounding a single height and adding it up would let the error grow down the display.
        const auto top = area.getY() + juce::roundToInt (rowHeight * static_cast<float> (index));
        const auto bottom = area.getY() + juce::roundToInt (rowHeight * static_cast<float> (index + 1));
        row.area = { area.getX(), top, area.getWidth(), bottom - top };
        auto rest = row.area;
        row.number = rest.removeFromLeft (juce::roundToInt (columns * 0.07f));
        row.note = rest.removeFromLeft (juce::roundToInt (columns * kNoteColumn));
        row.cents = rest.removeFromRight (juce::roundToInt (columns * kCentsColumn));
        // The meter gets what the other columns leave, so they must be cut off first: 0.46 of the
        // width, less 0.02 at each side.
        row.meter = rest.reduced (juce::roundToInt (columns * 0.02f), 0);
        const auto barHeight = std::max (2.0f, static_cast<float> (row.area.getHeight()) * kBarOfRow);
        row.bar = row.meter.toFloat().withSizeKeepingCentre (static_cast<float> (row.meter.getWidth()), barHeight);
        row.noteColour = row.string.sounding ? palette.noteFor (view::ReadingModel {}) : theme.textDim;
        row.centsColour = row.string.sounding ? palette.secondary : theme.textDim;
        if (row.string.sounding)
        {
            // Position 0 is the bar's centre and -1 and 1 its ends; it isn't clamped here. On a
            // bar 320 px wide, 0.5 puts the needle 80 px right of the centre.
            row.needleX = row.bar.getCentreX() + row.string.position * row.bar.getWidth() * 0.5f;
            row.needleColour = palette.needleFor (row.string.band);
            if (row.string.band == view::Band::inTune)
                row.noteColour = palette.inTune;
        }
        d.rows.push_back (row);
    }
    return d;
}

void StrumDisplay::paint (juce::Graphics& g, const ui::Theme& theme) const
{
    // The rows' colours were chosen in describe(), so pass the same theme to both or the two sets
    // of colours will differ.
    const auto palette = ui::ReadingPalette::stage (theme);
    g.fillAll (theme.background);
    g.setColour (theme.accent);
    g.setFont (ui::monoFont (titleHeight, true));
    g.drawText (title, header.toFloat(), juce::Justification::centredLeft, true);

    for (const auto& row : rows)
    {
        g.setColour (palette.secondary);
        g.setFont (ui::monoFont (numberHeight, false));
        g.drawText (juce::String (row.string.number), row.number.toFloat(), juce::Justification::centred, false);
        g.setColour (row.noteColour);
        g.setFont (ui::sansFont (noteHeight, true));
        g.drawText (row.string.note, row.note.toFloat(), juce::Justification::centredLeft, false);

        g.setColour (theme.surfaceHigh);
        g.fillRoundedRectangle (row.bar, row.bar.getHeight() * 0.2f);
        g.setColour (palette.secondary);
        // Reaches 0.4 of the track's height beyond it above and below; the needle, drawn later and
        // reaching 0.6, stays visible over it.
        g.fillRect (juce::Rectangle<float> (row.bar.getCentreX() - 1.0f, row.bar.getY() - row.bar.getHeight() * 0.4f,
                                            2.0f, row.bar.getHeight() * 1.8f));
        // A silent string's needle position and colour were never set, so this must test the same
        // flag as describe().
        if (row.string.sounding)
        {
            const auto needleHeight = row.bar.getHeight() * kNeedleOfBar;
            const auto needleWidth = std::max (3.0f, row.bar.getHeight() * 0.5f);
            g.setColour (row.needleColour);
            g.fillRoundedRectangle ({ row.needleX - needleWidth * 0.5f, row.bar.getCentreY() - needleHeight * 0.5f,
                                      needleWidth, needleHeight },
                                    needleWidth * 0.3f);
        }
        g.setColour (row.centsColour);
        g.setFont (ui::monoFont (centsHeight, true));
        g.drawText (row.string.sounding ? row.string.centsText : juce::String (kNoneText), row.cents.toFloat(),
                    juce::Justification::centredRight, false);
    }
}

} // namespace vey::app
