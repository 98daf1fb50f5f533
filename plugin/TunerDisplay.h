#pragma once

#include "plugin/WindowSize.h"
#include "ui/Theme.h"
#include "view/ReadingModel.h"

/** One frame of the plug-in's window: the display model of a reading (view/), laid out in the
    window's 460 by 340 geometry and coloured in the plug-in's palette.

    Pure arithmetic, so that tests and tools can use it without a Graphics context;
    TunerEditor::paint draws exactly this. */
struct TunerDisplay : vey::view::ReadingModel
{
    /** The plug-in's frame for its published frequency in Hz (0, negative or NaN: no pitch) in a
        view of the given size, at concert A. */
    static TunerDisplay describe (float frequency, int width, int height, const vey::ui::Theme& theme);

    /** The frame for any analysis's reading, with A4 at `reference` Hz. */
    static TunerDisplay describe (const vey::view::Reading& reading, double reference, vey::view::Analysis analysis,
                                  int width, int height, const vey::ui::Theme& theme);

    juce::Colour noteColour;
    juce::Colour needleColour; // meaningful with pitch only

    juce::Rectangle<int> noteRow, bar, readoutRow;
    float barCentreX = 0.0f; // unrounded
    float needleX = 0.0f;    // the needle's centre

    juce::Rectangle<float> needle() const;

    /** Draws the frame: header, note, meter and readout, in that order. */
    void paint (juce::Graphics& g, const vey::ui::Theme& theme) const;

private:
    static TunerDisplay layOut (const vey::view::ReadingModel& model, int width, int height,
                                const vey::ui::Theme& theme);
};
