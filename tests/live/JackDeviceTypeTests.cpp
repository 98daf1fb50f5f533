// The JACK device type's relay, on a stand-in for the framework's device that can be shut down by
// its server on another thread, as the JACK library does.
#include "live/JackDeviceType.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <utility>

namespace
{
// Shared by all tests of the process, so each test compares it with the value it read at its own
// start.
std::atomic<int> frameworkDevicesDeleted { 0 };

/** Stands in for the framework's JACK device: it starts and stops its callback as the
    framework's does, and counts what reaches it. */
class ServerDevice final : public juce::AudioIODevice
{
public:
    ServerDevice()
        : AudioIODevice ("tone", "JACK")
    {
    }
    ~ServerDevice() override { ++frameworkDevicesDeleted; }

    /** What the library's shutdown handler does, on the library's thread. */
    void shutDownByServer()
    {
        // Closing runs on a thread of its own, but the join means it has finished on return, so
        // the test can then read the device's plain fields without a race.
        std::thread ([this] { close(); }).join();
    }

    /** What the framework does on a connection change, on the message thread. */
    void restart()
    {
        // stop() clears the callback, so it is saved first. The device stays open throughout,
        // which start() needs; the callback hears one stop and then a new start.
        auto* const old = callback;
        stop();
        start (old);
    }

    void deliver (int numSamples)
    {
        // The block holds one float whatever numSamples says; Owner adds up the count and does not
        // look at the data. A callback must have been started, as the pointer is used unchecked.
        float sample = 0.0f;
        float* channels[] = { &sample };
        callback->audioDeviceIOCallbackWithContext (channels, 1, nullptr, 0, numSamples, {});
    }

    juce::StringArray getOutputChannelNames() override { return {}; }
    juce::StringArray getInputChannelNames() override { return { "in_1" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 256 }; }
    int getDefaultBufferSize() override { return 256; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override
    {
        opened = true;
        return {};
    }
    void close() override
    {
        // Every call counts, even on a device already closed, so a test can tell whether a second
        // close got through.
        ++closes;
        // Must come before opened is cleared: start() returns early on a closed device, so in the
        // other order the callback would never hear audioDeviceStopped().
        stop();
        opened = false;
    }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        // Passing the callback already in place does nothing. As stop() is start (nullptr), a
        // second stop is silent and the callback hears of each stop once.
        if (! opened || newCallback == callback)
            return;
        // The new callback is prepared before it is installed, and the old one hears its stop only
        // after it has been replaced.
        if (newCallback != nullptr)
            newCallback->audioDeviceAboutToStart (this);
        auto* const old = std::exchange (callback, newCallback);
        if (old != nullptr)
            old->audioDeviceStopped();
    }
    void stop() override { start (nullptr); }
    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 256; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return 0; }
    juce::BigInteger getActiveInputChannels() const override { return 1; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    int closes = 0;

private:
    bool opened = false;
    juce::AudioIODeviceCallback* callback = nullptr;
};

class ServerDeviceType final : public juce::AudioIODeviceType
{
public:
    ServerDeviceType()
        : AudioIODeviceType ("JACK")
    {
    }

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "tone" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override
    {
        // Finds only a ServerDevice itself. A device that wraps one gets -1, so the relay has to
        // pass on the device it wraps for the settings to find it.
        return dynamic_cast<ServerDevice*> (device) != nullptr ? 0 : -1;
    }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override
    {
        // The caller owns the device; this pointer only lets the test reach it, and it dangles
        // once the device is deleted.
        made = new ServerDevice();
        return made;
    }

    ServerDevice* made = nullptr;
};

/** What the device manager's handler hears. */
struct Owner final : public juce::AudioIODeviceCallback
{
    void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        samples += numSamples;
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { startedBy = device; }
    // Runs on the server's thread when the server shuts the device down, hence the atomic count.
    void audioDeviceStopped() override { ++stops; }

    juce::AudioIODevice* startedBy = nullptr;
    int samples = 0;
    std::atomic<int> stops { 0 };
};

// A relay opened and started with an owner listening, as each test needs it.
struct Opened
{
    Opened()
    {
        auto framework = std::make_unique<ServerDeviceType>();
        // Taken before the move hands the type to the relay; valid for as long as the relay's type
        // lives.
        frameworkType = framework.get();
        type = std::make_unique<vey::live::JackDeviceType> (std::move (framework));
        device.reset (type->createDevice ({}, "tone"));
        // The channel arguments are bit masks: 1 is the first input, 0 no outputs. Opening has to
        // come before start(), which ServerDevice ignores while closed.
        EXPECT_EQ (device->open (1, 0, 48000.0, 256), "");
        device->start (&owner);
    }

    ServerDevice& framework() const { return *frameworkType->made; }

    // Members are destroyed in reverse order, so the device goes first, then its type, and the
    // owner outlives both and can still be told of a stop.
    Owner owner;
    ServerDeviceType* frameworkType = nullptr;
    std::unique_ptr<vey::live::JackDeviceType> type;
    std::unique_ptr<juce::AudioIODevice> device;
};

TEST (JackDeviceType, RelaysTheFrameworksDeviceToItsOwner)
{
    Opened opened;
    EXPECT_EQ (opened.device->getTypeName(), "JACK");
    EXPECT_EQ (opened.owner.startedBy, opened.device.get()) << "the owner sees the device it opened";
    opened.framework().deliver (256);
    EXPECT_EQ (opened.owner.samples, 256);
    EXPECT_EQ (opened.type->getIndexOfDevice (opened.device.get(), true), 0) << "the settings find the open device";
}

TEST (JackDeviceType, ADeviceItsServerShutDownIsKeptWhenDeletedAndLeftAlone)
{
    // A kept device outlives its test, so the count is compared with the one at the start and the
    // tests can run in any order.
    const auto keptBefore = vey::live::JackDeviceType::countKeptDevices();
    const auto deletedBefore = frameworkDevicesDeleted.load();
    Opened opened;
    auto& framework = opened.framework();

    framework.shutDownByServer();
    EXPECT_EQ (opened.owner.stops.load(), 1) << "the owner hears that the input stopped";
    EXPECT_FALSE (opened.device->isOpen());
    opened.device->close();
    // The one close is the server's own. Had the owner's close() been passed on, the count would
    // be 2.
    EXPECT_EQ (framework.closes, 1) << "closed again while the library's thread may still be closing it";

    // Both are gone before the counts are read, so neither the device's destructor nor the type's
    // may delete the framework's device.
    opened.device.reset();
    opened.type.reset();
    EXPECT_EQ (frameworkDevicesDeleted.load(), deletedBefore) << "deleted while the library may still call it";
    EXPECT_EQ (vey::live::JackDeviceType::countKeptDevices(), keptBefore + 1);
}

TEST (JackDeviceType, ADeviceStoppedByItsOwnerOrRestartedByTheFrameworkIsDeleted)
{
    const auto keptBefore = vey::live::JackDeviceType::countKeptDevices();
    const auto deletedBefore = frameworkDevicesDeleted.load();
    Opened opened;

    opened.framework().restart(); // a connection change
    EXPECT_TRUE (opened.device->isPlaying());
    opened.framework().deliver (64);
    EXPECT_EQ (opened.owner.samples, 64);
    opened.device->stop();
    opened.device->close();
    // One stop from the restart and one from the owner's stop(). The close adds none, because no
    // callback is left to tell.
    EXPECT_EQ (opened.owner.stops.load(), 2);

    opened.device.reset();
    // The opposite of the shutdown case: one more deleted and none kept, so a restart's stop must
    // not be taken for the server going away.
    EXPECT_EQ (frameworkDevicesDeleted.load(), deletedBefore + 1);
    EXPECT_EQ (vey::live::JackDeviceType::countKeptDevices(), keptBefore);
}
} // namespace
