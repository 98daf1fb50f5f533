#include "live/JackDeviceType.h"

#include "live/Interrupts.h"
#include "live/JackHeartbeat.h"
#include "live/JackLibrary.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace vey::live
{

namespace
{
/** The framework's devices whose server quit, with their type. Never destroyed: the JACK
    library's late call may come at any time, the program's exit included. */
struct KeptDevices
{
    struct Kept
    {
        std::shared_ptr<juce::AudioIODeviceType> type;
        std::unique_ptr<juce::AudioIODevice> device;
    };

    std::mutex lock;
    std::vector<Kept> devices;
};

KeptDevices& keptDevices()
{
    static auto* const kept = new KeptDevices();
    return *kept;
}

/** The framework's JACK device, relayed; see JackDeviceType. */
class JackDevice final : public juce::AudioIODevice, private juce::AudioIODeviceCallback
{
public:
    JackDevice (std::shared_ptr<juce::AudioIODeviceType> frameworkType, std::unique_ptr<juce::AudioIODevice> device)
        : AudioIODevice (device->getName(), device->getTypeName())
        , type (std::move (frameworkType))
        , framework (std::move (device))
    {
    }

    ~JackDevice() override
    {
        if (! stoppedByServer.load (std::memory_order_acquire))
            return; // deleting it closes its client, and with it the library's calls
        auto& kept = keptDevices();
        const std::lock_guard<std::mutex> held (kept.lock);
        kept.devices.push_back ({ std::move (type), std::move (framework) });
    }

    juce::AudioIODevice& getFrameworkDevice() const noexcept { return *framework; }

    juce::StringArray getOutputChannelNames() override { return framework->getOutputChannelNames(); }
    juce::StringArray getInputChannelNames() override { return framework->getInputChannelNames(); }
    std::optional<juce::BigInteger> getDefaultOutputChannels() const override
    {
        return framework->getDefaultOutputChannels();
    }
    std::optional<juce::BigInteger> getDefaultInputChannels() const override
    {
        return framework->getDefaultInputChannels();
    }
    juce::Array<double> getAvailableSampleRates() override { return framework->getAvailableSampleRates(); }
    juce::Array<int> getAvailableBufferSizes() override { return framework->getAvailableBufferSizes(); }
    int getDefaultBufferSize() override { return framework->getDefaultBufferSize(); }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double sampleRate,
                       int bufferSizeSamples) override
    {
        return framework->open (inputChannels, outputChannels, sampleRate, bufferSizeSamples);
    }

    // Once its server shut it down, the framework's device is left alone: the library's thread
    // may still be closing it.
    void close() override
    {
        if (! stoppedByServer.load())
            framework->close();
    }
    bool isOpen() override { return ! stoppedByServer.load() && framework->isOpen(); }

    void start (juce::AudioIODeviceCallback* callback) override
    {
        if (callback == nullptr)
        {
            stop();
            return;
        }
        if (stoppedByServer.load())
            return;
        if (owner != nullptr && callback != owner)
            framework->stop(); // the audio thread calls the old owner no more
        owner = callback;
        framework->start (this);
    }
    void stop() override
    {
        if (! stoppedByServer.load())
            framework->stop();
    }
    bool isPlaying() override { return ! stoppedByServer.load() && framework->isPlaying(); }

    juce::String getLastError() override { return framework->getLastError(); }
    int getCurrentBufferSizeSamples() override { return framework->getCurrentBufferSizeSamples(); }
    double getCurrentSampleRate() override { return framework->getCurrentSampleRate(); }
    int getCurrentBitDepth() override { return framework->getCurrentBitDepth(); }
    juce::BigInteger getActiveOutputChannels() const override { return framework->getActiveOutputChannels(); }
    juce::BigInteger getActiveInputChannels() const override { return framework->getActiveInputChannels(); }
    int getOutputLatencyInSamples() override { return framework->getOutputLatencyInSamples(); }
    int getInputLatencyInSamples() override { return framework->getInputLatencyInSamples(); }
    juce::AudioWorkgroup getWorkgroup() const override { return framework->getWorkgroup(); }
    bool hasControlPanel() const override { return framework->hasControlPanel(); }
    bool showControlPanel() override { return framework->showControlPanel(); }
    bool setAudioPreprocessingEnabled (bool enabled) override
    {
        return framework->setAudioPreprocessingEnabled (enabled);
    }
    int getXRunCount() const noexcept override { return framework->getXRunCount(); }

private:
    void audioDeviceIOCallbackWithContext (const float* const* inputs, int numInputs, float* const* outputs,
                                           int numOutputs, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        owner->audioDeviceIOCallbackWithContext (inputs, numInputs, outputs, numOutputs, numSamples, context);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override { owner->audioDeviceAboutToStart (this); }

    void audioDeviceStopped() override
    {
        // Its owner and the framework's own restarts stop it on the thread that made it; only
        // the library's shutdown handler stops it on another.
        if (std::this_thread::get_id() != creator)
            stoppedByServer.store (true, std::memory_order_release);
        owner->audioDeviceStopped();
    }

    void audioDeviceError (const juce::String& message) override { owner->audioDeviceError (message); }

    std::shared_ptr<juce::AudioIODeviceType> type;
    std::unique_ptr<juce::AudioIODevice> framework;
    juce::AudioIODeviceCallback* owner = nullptr;
    const std::thread::id creator = std::this_thread::get_id();
    std::atomic<bool> stoppedByServer { false };

    JUCE_DECLARE_NON_COPYABLE (JackDevice)
};
} // namespace

JackDeviceType::JackDeviceType (std::unique_ptr<juce::AudioIODeviceType> frameworkType)
    : AudioIODeviceType (frameworkType->getTypeName())
    , framework (std::move (frameworkType))
{
    framework->addListener (this);
}

JackDeviceType::~JackDeviceType() { framework->removeListener (this); }

void JackDeviceType::scanForDevices() { framework->scanForDevices(); }

juce::StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const
{
    return framework->getDeviceNames (wantInputNames);
}

int JackDeviceType::getDefaultDeviceIndex (bool forInput) const { return framework->getDefaultDeviceIndex (forInput); }

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    if (auto* relayed = dynamic_cast<JackDevice*> (device))
        device = &relayed->getFrameworkDevice();
    return framework->getIndexOfDevice (device, asInput);
}

bool JackDeviceType::hasSeparateInputsAndOutputs() const { return framework->hasSeparateInputsAndOutputs(); }

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName,
                                                   const juce::String& inputDeviceName)
{
    std::unique_ptr<juce::AudioIODevice> device (framework->createDevice (outputDeviceName, inputDeviceName));
    // The framework's device points the library's error printer at its own log, which a debug
    // build writes to stderr from the library's threads, threads the library cancels when it
    // closes a client: one cancelled mid-write would leave stderr locked.
    JackLibrary::silence();
    if (device == nullptr)
        return nullptr;
    return new JackDevice (framework, std::move (device));
}

int JackDeviceType::countKeptDevices()
{
    auto& kept = keptDevices();
    const std::lock_guard<std::mutex> held (kept.lock);
    return static_cast<int> (kept.devices.size());
}

void JackDeviceType::endProcessIfDevicesKept (int exitCode)
{
    // An opening left waiting on a stalled server may hold the library's locks, which its static
    // destructors would wait for; so may the clients kept after their server went.
    if (countKeptDevices() > 0 || JackHeartbeat::countKeptClients() > 0 || JackLibrary::wasLeftWaiting())
        endProcessNow (exitCode);
}

void JackDeviceType::audioDeviceListChanged() { callDeviceChangeListeners(); }

} // namespace vey::live
