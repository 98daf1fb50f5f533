// The app's audio settings, driven as a user drives them: the switch for one tuner per channel.
#include "app/AudioSettings.h"
#include "tests/support/StubDevice.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

/** One stub device, so that the settings never scan the machine's own interfaces. */
class StubDeviceType final : public juce::AudioIODeviceType
{
public:
    StubDeviceType()
        : AudioIODeviceType ("stub")
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "stub" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice*, bool) const override { return 0; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override
    {
        // Ownership passes to the caller, which is how the framework treats every device a type
        // creates.
        return new vey::test::StubDevice (4, 256);
    }
};

// Searches the direct children only and matches the exact label, so rewording the button or moving
// it into a nested component gives null here.
juce::ToggleButton* eachChannelSwitch (juce::Component& settings)
{
    for (auto* child : settings.getChildren())
        if (auto* toggle = dynamic_cast<juce::ToggleButton*> (child))
            if (toggle->getButtonText() == "Tune each chosen channel on its own")
                return toggle;
    return nullptr;
}

} // namespace

TEST (AudioSettings, TheSwitchShowsTheRememberedChoiceAndReportsEachClick)
{
    for (const bool remembered : { false, true })
    {
        SCOPED_TRACE (remembered ? "remembered on" : "remembered off");
        juce::AudioDeviceManager devices;
        devices.addAudioDeviceType (std::make_unique<StubDeviceType>());
        // Declared before the settings, whose callback captures it by reference, so it is
        // destroyed after them.
        std::vector<bool> heard;
        vey::app::AudioSettings settings (devices, 64, remembered, [&heard] (bool on) { heard.push_back (on); });

        auto* toggle = eachChannelSwitch (settings);
        ASSERT_NE (toggle, nullptr);
        EXPECT_TRUE (toggle->isVisible());
        // A child's bounds are relative to its parent, so this holds only if the whole switch fits
        // inside the settings at the size they gave themselves.
        EXPECT_TRUE (settings.getLocalBounds().contains (toggle->getBounds()));
        EXPECT_EQ (toggle->getToggleState(), remembered);

        // A click arrives as a message, as the mouse's does.
        for (const auto expected : { ! remembered, remembered })
        {
            // Counted afresh for each click, so that the wait and the checks below concern this
            // click alone. With the choice remembered off, the list grows to { true } and then to
            // { true, false }.
            const auto before = heard.size();
            toggle->triggerClick();
            // triggerClick only posts the click, so the loop has to run the message queue itself.
            // It leaves as soon as a report comes; the five seconds bound a failure.
            const auto deadline = juce::Time::getMillisecondCounter() + 5000;
            while (heard.size() == before && juce::Time::getMillisecondCounter() < deadline)
                juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
            // Exactly one more: a click reported twice fails too. It has to stop the test, since
            // back() on a list still empty would be undefined.
            ASSERT_EQ (heard.size(), before + 1);
            EXPECT_EQ (heard.back(), expected);
            EXPECT_EQ (toggle->getToggleState(), expected);
        }
    }
}
