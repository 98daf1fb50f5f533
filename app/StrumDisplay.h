#pragma once

#include "ui/ReadingPalette.h"
#include "view/StrumModel.h"

#include <vector>

namespace vey::app
{

/** Strum mode's frame: a row per string, string 1 (the highest) at the top, as a player looks
    down at the neck. Each row: the string's number and note, a small meter whose needle stands
    at its cents in its band's colour (a mark at the centre), and its cents, or "none" where the
    string does not sound. Laid out in proportion to its size, its texts never under 12 px where
    there is room; pure arithmetic, so that the tests can hold it at any size. */
struct StrumDisplay
{
    static constexpr const char* kNoneText = "none";

    struct Row
    {
        view::StringModel string;
        juce::Rectangle<int> area, number, note, meter, cents;
        juce::Rectangle<float> bar; // the meter's track
        float needleX = 0.0f;       // while the string sounds
        juce::Colour noteColour, needleColour, centsColour;
    };

    static StrumDisplay describe (const std::vector<view::StringModel>& strings, const juce::String& title, int width,
                                  int height, const ui::Theme& theme);

    juce::Rectangle<int> bounds, header;
    juce::String title;
    std::vector<Row> rows;
    float titleHeight = 0.0f, noteHeight = 0.0f, numberHeight = 0.0f, centsHeight = 0.0f;

    /** The least height its texts are set at. */
    float smallestText() const { return std::min ({ titleHeight, numberHeight, centsHeight }); }

    void paint (juce::Graphics& g, const ui::Theme& theme) const;
};

} // namespace vey::app
