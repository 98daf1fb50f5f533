#pragma once

#include "plugin/WindowSize.h"
#include "ui/Theme.h"

/** Everything one frame of the tuner shows, worked out from one reading of the frequency.

    Pure arithmetic and formatting, so that tests and tools can use it without a Graphics
    context; TunerEditor::paint draws exactly this.
*/
struct TunerDisplay
{
    /** What an analysis found: the plug-in's detector gives a frequency or none; the fine
        analysis also says when a clear pitch lies outside the notes it reads. */
    struct Reading
    {
        enum class State
        {
            noPitch,
            belowRange,
            aboveRange,
            pitch
        };

        State state = State::noPitch;
        double frequency = 0.0; // Hz, meaningful with a pitch only
    };

    /** How finely the readout speaks: the plug-in's whole cents and tenths of a hertz, or the
        fine analysis's tenths of a cent and hundredths of a hertz. */
    enum class Precision
    {
        plugin,
        fine
    };

    /** The plug-in's frame for its published frequency in Hz (0, negative or NaN: no pitch) in a
        view of the given size, at concert A. */
    static TunerDisplay describe (float frequency, int width, int height, const vey::ui::Theme& theme);

    /** The frame for any analysis's reading, with A4 at `reference` Hz. */
    static TunerDisplay describe (const Reading& reading, double reference, Precision precision, int width, int height,
                                  const vey::ui::Theme& theme);

    Reading::State state = Reading::State::noPitch;
    bool hasPitch = false;
    juce::String noteText;   // "A4", "C#-1", or "--" without pitch
    double cents = 0.0;      // as shown (whole cents, or tenths), -50 .. +50; 0 without pitch
    double exactCents = 0.0; // unrounded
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
