#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace vey::live
{

/** The live tuner's audio devices: JACK first, so that a running JACK server wins over the
    cards it holds, then ALSA. The JACK library's own messages (it prints several lines when no
    server runs) are silenced: the tuner says what went wrong in its own words.
*/
namespace detail
{
/** Silences the JACK and ALSA libraries' own printing; a base, so that it comes first. */
struct QuietAudioLibraries
{
    QuietAudioLibraries();
};
} // namespace detail

class InputDeviceManager final : private detail::QuietAudioLibraries, public juce::AudioDeviceManager
{
public:
    /** Why there is no input at all, when neither JACK nor ALSA offers one. */
    static constexpr const char* kNoInputs = "no JACK server is running and ALSA lists no capture device";

    /** The device types: JACK's too unless `withJack` is false (its server does not answer). */
    explicit InputDeviceManager (bool withJack = true);

    /** Opens an input and no output. `deviceName` empty: the first type's default input.
        `channels` are 1-based: the ones the tuner's inputs read. Returns why it could not, or an
        empty string. */
    juce::String openInput (const juce::String& deviceName, const juce::Array<int>& channels);

    /** Every input the device types list, as "JACK: system". */
    juce::StringArray describeInputs();

    /** The open input as a person reads it: "system (JACK), channel 1"; empty when none is open. */
    juce::String describeOpenInput();

    /** The open device alone: "system (JACK)"; empty when none is open. */
    juce::String describeOpenDevice();

    /** Channels as a person reads them: "channel 1", "channels 1 and 2", "channels 1, 2 and 4". */
    static juce::String describeChannels (const juce::Array<int>& channels);

private:
    void createAudioDeviceTypes (juce::OwnedArray<juce::AudioIODeviceType>& types) override;

    const bool useJack;
};

} // namespace vey::live
