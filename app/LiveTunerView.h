#pragma once

#include "InputDevices.h"
#include "LiveTuner.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vey::app
{

/** The desktop app's whole window: the plug-in's own editor on a live input, with a status line
    below it that names the input or says what is wrong, and a button for the audio settings.

    The input is remembered between runs; the outputs are never opened.
*/
class LiveTunerView final : public juce::Component, private juce::ChangeListener, private juce::Timer
{
public:
    LiveTunerView();
    ~LiveTunerView() override;

    static constexpr int kStatusHeight = 56; // three lines of status

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void timerCallback() override;

    void openRememberedInput();
    void showSettings();
    void updateStatus();
    void setStatus (const juce::String& text, bool isProblem);

    live::InputDeviceManager devices;
    TunerProcessor processor;
    live::LiveTuner tuner { processor };
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    juce::Label status;
    juce::TextButton settingsButton { "Audio settings..." };
    juce::Component::SafePointer<juce::DialogWindow> settingsWindow; // while the settings are open
    juce::String startError;                                         // why no input could be opened at the start
    juce::String missingInput; // the remembered input, when the start had to take another
    bool showingProblem = false;

    // The device's heartbeat: some devices (ALSA's, on a read error) stop calling back without
    // saying so.
    juce::int64 lastCallbacks = -1;
    juce::uint32 lastCallbackTime = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveTunerView)
};

} // namespace vey::app
