#pragma once

#include "live/LiveTuner.h"

#include <juce_data_structures/juce_data_structures.h>

namespace vey::app
{

/** Where the app remembers its choices between runs: `$XDG_CONFIG_HOME/vey-tuner/app.settings`,
    or `~/.config/vey-tuner/app.settings`. Each save returns false when the file cannot be
    written; each load gives the default when there is nothing (or nothing valid) to read. */
juce::File settingsFile();

/** The audio device state (the input and its channels), or null when there is none yet. */
std::unique_ptr<juce::XmlElement> loadDeviceState();
bool saveDeviceState (const juce::XmlElement& state);

/** The reference pitch (A4, Hz); concert A when there is none or it is out of bounds. */
double loadReference();
bool saveReference (double reference);

/** The analysis the display reads with: the fine one unless the plug-in's was chosen. */
live::LiveTuner::Method loadAnalysis();
bool saveAnalysis (live::LiveTuner::Method analysis);

/** Whether each chosen channel gets a tuner of its own, rather than one tuner of the first one
    or two mixed; off by default. */
bool loadEachChannelOnItsOwn();
bool saveEachChannelOnItsOwn (bool eachOnItsOwn);

} // namespace vey::app
