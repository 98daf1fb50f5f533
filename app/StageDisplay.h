#pragma once

#include "plugin/TunerDisplay.h"

#include <vector>

namespace vey::app
{

/** The app's colours for a reading, chosen to stay apart under colour blindness (protanopia,
    deuteranopia, tritanopia, checked by simulation in the tests) and to read as text on the
    background at WCAG's 4.5:1. In tune is also told by text and by the needle's shape, never by
    colour alone. */
struct StagePalette
{
    juce::Colour inTune;    // sky blue: the note and the needle within the in-tune band
    juce::Colour near;      // orange: the needle within the near band
    juce::Colour far;       // rose: the needle beyond it
    juce::Colour note;      // the note out of tune, and the idle placeholder
    juce::Colour secondary; // the readout, the scale's labels and the state line

    static StagePalette forTheme (const ui::Theme& theme);
};

/** What a display shows beside its reading: whose it is, and how precisely it reads. */
struct StageContext
{
    juce::String title { "VEY TUNER" };                                // in the header
    TunerDisplay::Precision precision = TunerDisplay::Precision::fine; // the analysis's
    bool absent = false; // its input's channels are not there: the idle display, saying so
};

/** Everything one frame of the app's display shows, laid out in proportion to its size so that
    it reads across a room at full screen: the note (at least a third of the height), a meter
    with a labelled scale that says which way is flat, the readout with cents to a tenth and
    hertz to a hundredth, a line that says in words what to do, and the reference pitch.

    Pure arithmetic and formatting, like TunerDisplay, so the tests can hold its layout's rules
    at any size; StageView paints exactly this. */
struct StageDisplay
{
    static constexpr const char* kAbsentText = "input not there";

    static StageDisplay describe (const TunerDisplay::Reading& reading, double reference, int width, int height,
                                  const ui::Theme& theme, const StageContext& context = {});

    /** A mark on the meter's scale, at its cents. */
    struct Tick
    {
        double cents = 0.0;
        float x = 0.0f;
        bool labelled = false;            // labels that would touch a nearer one are left out
        juce::Rectangle<float> labelArea; // meaningful when labelled
        juce::String label;               // "0", "-5", "+50"
    };

    static constexpr double kTickCents[] = { -50.0, -20.0, -10.0, -5.0, 0.0, 5.0, 10.0, 20.0, 50.0 };

    TunerDisplay values; // the note, the cents and the readout, at the analysis's precision
    juce::String title;
    bool inTune = false;
    juce::String stateText;     // "in tune", "flat: tune up", "sharp: tune down", or what is wrong
    juce::String referenceText; // "A4 = 440 Hz"
    juce::Colour noteColour, needleColour;

    juce::Rectangle<int> bounds, header, noteRow, meterRow, readoutRow, stateRow;
    juce::Rectangle<float> bar;
    float noteFontHeight = 0.0f, textHeight = 0.0f, labelHeight = 0.0f;
    float needleX = 0.0f; // the needle's centre
    std::vector<Tick> ticks;

    /** Where the cents put a mark on the bar: its centre at 0, its ends at the meter's span. */
    float xForCents (double cents) const;

    /** The needle: a thin bar, or in tune a wide one between two inward-pointing marks. */
    juce::Rectangle<float> needle() const;

    void paint (juce::Graphics& g, const ui::Theme& theme) const;
};

} // namespace vey::app
