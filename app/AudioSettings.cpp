/*
 * Puts the framework's device selector above one switch and reports each click on that switch to
 * the owner's callback, which is left to store and apply it.
 */
#include "app/AudioSettings.h"

namespace vey::app
{

namespace
{
constexpr int kWidth = 480, kSelectorHeight = 300, kSwitchHeight = 28, kMargin = 8;
}

AudioSettings::AudioSettings (juce::AudioDeviceManager& devices, int maxChannels, bool eachChannelOnItsOwn,
                              std::function<void (bool)> onEachChannelChange)
    : selector (devices, 1, maxChannels, 0, 0, false, false, false, false)
{
    addAndMakeVisible (selector);
    eachChannel.setToggleState (eachChannelOnItsOwn, juce::dontSendNotification);
    eachChannel.setTooltip ("Off: one tuner, of the first chosen channel, or the first two mixed as a stereo track");
    eachChannel.onClick = [this, onChange = std::move (onEachChannelChange)]
    { onChange (eachChannel.getToggleState()); };
    addAndMakeVisible (eachChannel);
    // Sizing calls resized() at once, which places both children: 300 + 28 + 2 * 8 gives a height
    // of 344.
    setSize (kWidth, kSelectorHeight + kSwitchHeight + 2 * kMargin);
}

void AudioSettings::resized()
{
    auto area = getLocalBounds();
    // The strip is 44 high; 8 off top and bottom leaves the switch its 28.
    eachChannel.setBounds (area.removeFromBottom (kSwitchHeight + 2 * kMargin).reduced (kMargin * 2, kMargin));
    selector.setBounds (area);
}

} // namespace vey::app
