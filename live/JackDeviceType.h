#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace vey::live
{

/** The framework's JACK device type, with its devices made safe to delete after their server
    quits.

    When the server quits, the JACK library calls the framework device's shutdown handler on the
    library's own thread, and can call it a second time a moment later (once for the server's
    notice, once when its socket closes). After the first call the framework no longer closes its
    client, so the second still points at the device, even once the device has been deleted: a
    use after free whenever the program closes its input as soon as it hears the input stopped.

    Each device this type makes wraps the framework's and relays its callback. A device that
    stops itself on any thread but the one that made it has been shut down by its server: when
    it is deleted, the framework's device is kept for the rest of the process instead (a few
    hundred bytes per server quit), where the library's late call finds it intact. A device
    stopped by its owner, or restarted by the framework on a connection change (on the message
    thread), is deleted as usual, which closes its client.

    It also keeps the JACK library quiet (JackLibrary::silence()), the framework's devices included.
*/
class JackDeviceType final : public juce::AudioIODeviceType, private juce::AudioIODeviceType::Listener
{
public:
    /** Wraps `framework` (the framework's JACK type, or a stand-in for it). */
    explicit JackDeviceType (std::unique_ptr<juce::AudioIODeviceType> framework);
    ~JackDeviceType() override;

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override;
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName,
                                       const juce::String& inputDeviceName) override;

    /** How many of the framework's devices have been kept after their server quit. */
    static int countKeptDevices();

    /** Ends the process with `exitCode` when a device was kept: it must outlive static
        destruction too, where the framework's leak checks would report it. So too when an
        opening was left waiting on a stalled server (JackLibrary::wasLeftWaiting()), and when a
        heartbeat's client was kept after its server went (JackHeartbeat). Call it
        last, once the program has closed everything else. */
    static void endProcessIfDevicesKept (int exitCode);

private:
    void audioDeviceListChanged() override;

    // Shared with the devices it made: a kept device's framework type must outlive it too.
    std::shared_ptr<juce::AudioIODeviceType> framework;

    JUCE_DECLARE_NON_COPYABLE (JackDeviceType)
};

} // namespace vey::live
