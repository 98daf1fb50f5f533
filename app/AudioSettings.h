#pragma once

#include <juce_audio_utils/juce_audio_utils.h>

#include <functional>

namespace vey::app
{

/** The app's audio settings: the framework's device selector, any number of its input channels
    (never an output), and whether each chosen channel gets a tuner of its own. */
class AudioSettings final : public juce::Component
{
public:
    /** `onEachChannelChange` hears the switch turned, with its new state. */
    AudioSettings (juce::AudioDeviceManager& devices, int maxChannels, bool eachChannelOnItsOwn,
                   std::function<void (bool)> onEachChannelChange);

    void resized() override;

private:
    juce::AudioDeviceSelectorComponent selector;
    juce::ToggleButton eachChannel { "Tune each chosen channel on its own" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AudioSettings)
};

} // namespace vey::app
