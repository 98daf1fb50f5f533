#pragma once

#include "plugin/WindowSize.h"
#include "ui/Theme.h"

/** Everything one frame of the tuner shows, worked out from one reading of the frequency.

    Pure arithmetic and formatting, so that tests and tools can use it without a Graphics
    context; TunerEditor::paint draws exactly this.
*/
struct TunerDisplay
{
    /** The frame for a frequency in Hz (0, negative or NaN: no pitch) in a view of the given size. */
    static TunerDisplay describe (float frequency, int width, int height, const vey::ui::Theme& theme);

    bool hasPitch = false;
    juce::String noteText; // "A4", "C#-1", or "--" without pitch
    int cents = 0;         // -50 .. +50, 0 without pitch
    juce::Colour noteColour;
    juce::Colour needleColour; // meaningful with pitch only
    juce::String readout;      // "440.4 Hz   +1 cents", or the prompt without pitch

    juce::Rectangle<int> noteRow, bar, readoutRow;
    float barCentreX = 0.0f; // unrounded
    float needleX = 0.0f;    // the needle's centre

    juce::Rectangle<float> needle() const;

    /** Draws the frame: header, note, meter and readout, in that order. */
    void paint (juce::Graphics& g, const vey::ui::Theme& theme) const;
};
