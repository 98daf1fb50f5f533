/*
 * Finds an audio input by name, opens it without an output, and words the outcome for a person.
 * The base class calls createAudioDeviceTypes() when it first needs the types, and the order they
 * are added in is the order openInput() and describeInputs() go through them. openInput() settles
 * on a type and a device name, opens them with the wanted channels, then checks those channels
 * against the open device. The describe methods ask for the current device at each call and keep
 * nothing.
 */
#include "live/InputDevices.h"

#include "live/InputStates.h"

#include "live/JackDeviceType.h"
#include "live/JackLibrary.h"

#include <alsa/asoundlib.h>

namespace vey::live
{

namespace
{
void ignoreAlsaMessage (const char*, int, const char*, int, const char*, ...) {}
} // namespace

juce::String InputDeviceManager::describeChannels (const juce::Array<int>& channels)
{
    juce::String text (channels.size() == 1 ? "channel " : "channels ");
    // The test for the last channel comes before the comma, so 1, 2 and 4 get no separator, then a
    // comma, then " and ". An empty list would leave the bare word "channels", which is why
    // describeOpenInput() handles that case itself.
    for (int i = 0; i < channels.size(); ++i)
        text << (i == 0 ? "" : i == channels.size() - 1 ? " and " : ", ") << channels[i];
    return text;
}

detail::QuietAudioLibraries::QuietAudioLibraries()
{
    JackLibrary::silence();
    // ALSA's error handler is global to the process, so it stays installed after this object is
    // gone.
    snd_lib_error_set_handler (ignoreAlsaMessage);
}

InputDeviceManager::InputDeviceManager (bool withJack)
    : useJack (withJack)
{
}

void InputDeviceManager::createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types)
{
    // Not when its server does not answer: it would hold every scan.
    auto* jack = useJack ? juce::AudioIODeviceType::createAudioIODeviceType_JACK() : nullptr;
    // JACK has to be added before ALSA, because openInput() stops at the first type with a match.
    // The wrapper takes ownership of the framework's type, and the array owns the wrapper.
    if (jack != nullptr)
        types.add (new JackDeviceType (std::unique_ptr<juce::AudioIODeviceType> (jack)));
    if (auto* alsa = juce::AudioIODeviceType::createAudioIODeviceType_ALSA())
        types.add (alsa);
}

juce::StringArray InputDeviceManager::describeInputs()
{
    juce::StringArray inputs;
    for (auto* type : getAvailableDeviceTypes())
        for (const auto& name : type->getDeviceNames (true))
            inputs.add (type->getTypeName() + ": " + name);
    return inputs;
}

juce::String InputDeviceManager::describeOpenInput()
{
    auto* device = getCurrentAudioDevice();
    if (device == nullptr)
        return {};

    juce::Array<int> channels;
    const auto active = device->getActiveInputChannels();
    // Bits count from 0 and channels from 1: bits 0 and 2 read as channels 1 and 3.
    for (int bit = active.findNextSetBit (0); bit >= 0; bit = active.findNextSetBit (bit + 1))
        channels.add (bit + 1);

    return describeOpenDevice() + ", "
           + (channels.isEmpty() ? juce::String ("no channel") : describeChannels (channels));
}

juce::String InputDeviceManager::describeOpenDevice()
{
    auto* device = getCurrentAudioDevice();
    return device == nullptr ? juce::String() : device->getName() + " (" + device->getTypeName() + ")";
}

juce::String InputDeviceManager::openInput (const juce::String& deviceName, const juce::Array<int>& channels)
{
    jassert (! channels.isEmpty());

    juce::AudioIODeviceType* chosenType = nullptr;
    juce::String chosenName;
    for (auto* type : getAvailableDeviceTypes())
    {
        const auto names = type->getDeviceNames (true);
        // With no name given, the first type that lists an input wins; a type with none leaves
        // chosenName empty and the search goes on. A negative default index becomes 0, the first
        // name.
        if (deviceName.isEmpty() && ! names.isEmpty())
            chosenName = names[juce::jmax (0, type->getDefaultDeviceIndex (true))];
        else if (names.contains (deviceName))
            chosenName = deviceName;
        if (chosenName.isNotEmpty())
        {
            chosenType = type;
            break;
        }
    }

    if (chosenType == nullptr)
    {
        const auto inputs = describeInputs();
        if (inputs.isEmpty())
            return inputState::noInputFound();
        return "no audio input named \"" + deviceName + "\" (inputs: " + inputs.joinIntoString ("; ") + ")";
    }

    // Asks for no channels first, so that switching the type opens no default device (the
    // framework's default setup would include an output).
    initialise (0, 0, nullptr, false);
    setCurrentAudioDeviceType (chosenType->getTypeName(), false);
    AudioDeviceSetup setup;
    setup.inputDeviceName = chosenName;
    setup.outputDeviceName = {};
    setup.useDefaultInputChannels = false;
    setup.useDefaultOutputChannels = false;
    // The reverse shift of describeOpenInput(): channel 3 sets bit 2.
    for (const auto channel : channels)
        setup.inputChannels.setBit (channel - 1);

    const auto what = chosenType->getTypeName() + " input \"" + chosenName + "\"";
    if (const auto error = setAudioDeviceSetup (setup, true); error.isNotEmpty())
    {
        closeAudioDevice();
        return "cannot open " + what + ": " + error;
    }

    auto* device = getCurrentAudioDevice();
    if (device == nullptr)
        return "cannot open " + what;

    const auto available = device->getInputChannelNames().size();
    // The channel count comes from the open device, so this check has to follow the opening.
    // Asking a two-channel device for channel 3 closes it again, so that the error leaves no input
    // open.
    for (const auto channel : channels)
    {
        if (channel > available)
        {
            closeAudioDevice();
            return what + " has " + juce::String (available) + (available == 1 ? " channel" : " channels")
                   + "; there is no channel " + juce::String (channel);
        }
    }
    return {};
}

} // namespace vey::live
