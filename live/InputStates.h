#pragma once

#include "live/InputDevices.h"
#include "live/InputWatchdog.h"
#include "live/JackLibrary.h"

namespace vey::live
{

/** The one wording of each state an audio input can be in, shared by the app and the tool. Each
    front end adds only its own advice, colour or exit code, and the app starts its sentences
    with a capital (sentence()). `input` names the input as the front end shows it:
    "vey-tone (JACK)" or "vey-tone (JACK), channel 2". */
namespace inputState
{
/** "no audio input: no JACK server is running and ALSA lists no capture device" */
inline juce::String noInput (const juce::String& reason) { return "no audio input: " + reason; }
inline juce::String noInputFound() { return noInput (InputDeviceManager::kNoInputs); }
inline juce::String serverDoesNotAnswer() { return noInput (kServerDoesNotAnswer); }

/** The device said it stopped: its server quit, or it was unplugged. */
inline juce::String wentAway (const juce::String& input) { return "the audio input stopped: " + input + " went away"; }

/** The device stopped calling back without a word (a stalled server, a read error).
    `space` joins the number and its unit: the app keeps them on one line. */
inline juce::String sentNothing (const juce::String& input, const juce::String& space = " ")
{
    return "the audio input stopped: " + input + " has sent nothing for "
           + juce::String (InputWatchdog::kStallMilliseconds / 1000) + space + "s";
}

/** A JACK port with nothing connected: not a stop, the tuner reads again once it is. */
inline juce::String nothingConnected (const juce::String& input)
{
    return "no signal: nothing is connected to the tuner's input from " + input;
}

inline juce::String noChannelOn() { return "no input channel is on"; }

/** The text with its first letter a capital, for a line that starts a sentence. */
inline juce::String sentence (const juce::String& text)
{
    return text.substring (0, 1).toUpperCase() + text.substring (1);
}
} // namespace inputState

} // namespace vey::live
