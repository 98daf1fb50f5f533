#pragma once

#include "plugin/TunerDisplay.h"

namespace vey::cli
{

/** What the plug-in's window, at its own size, shows for a published frequency. */
inline TunerDisplay describeReading (float frequency)
{
    return TunerDisplay::describe (frequency, kWindowWidth, kWindowHeight, ui::theme());
}

/** One reading as a printed line: "   0.043 s   A2   110.1 Hz   +1 cents". */
inline juce::String readingLine (double seconds, const TunerDisplay& display)
{
    return juce::String (seconds, 3).paddedLeft (' ', 8) + " s   " + display.noteText.paddedRight (' ', 5)
           + display.readout;
}

/** One reading as a JSON object: time, frequency, note (null without pitch), cents and text. */
inline juce::var readingObject (double seconds, float frequency, const TunerDisplay& display)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("time", seconds);
    object->setProperty ("frequency", static_cast<double> (frequency));
    object->setProperty ("note", display.hasPitch ? juce::var (display.noteText) : juce::var());
    object->setProperty ("cents", display.cents);
    object->setProperty ("text", display.readout);
    return juce::var (object);
}

} // namespace vey::cli
