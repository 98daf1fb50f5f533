#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace vey::app
{

/** Where the app remembers its input between runs: `$XDG_CONFIG_HOME/vey-tuner/app.settings`,
    or `~/.config/vey-tuner/app.settings`. */
juce::File settingsFile();

/** The remembered audio device state, or null when there is none yet (or it cannot be read). */
std::unique_ptr<juce::XmlElement> loadDeviceState();

/** Remembers the audio device state; false when the file cannot be written. */
bool saveDeviceState (const juce::XmlElement& state);

/** The remembered reference pitch (A4, Hz); concert A when there is none or it is out of bounds. */
double loadReference();

/** Remembers the reference pitch; false when the file cannot be written. */
bool saveReference (double reference);

} // namespace vey::app
