#pragma once

#include "dsp/FinePitch.h"
#include "plugin/PluginProcessor.h"
#include "plugin/TunerDisplay.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <array>
#include <atomic>

namespace vey::live
{

/** Feeds a live input to an analysis from an audio device's callback: the plug-in's own
    processor (its published reading, one per window), or the fine analysis (one per hop).

    The device's active input channels are the tuner's input: one is tuned as it is, two are
    mixed as the plug-in mixes a stereo track, and any further channels are ignored. The outputs
    always get silence, so a microphone never reaches the speakers.

    Each analysis's reading goes into a lock-free queue that one reader on another thread drains
    with popAnalysis(); when nobody drains it (the app shows getReading()), readings
    that find it full are dropped. Once the device has started, the callback allocates, locks and calls
    nothing: it copies the input into a buffer sized before the start and splits the device's
    block at the analysis windows' ends, so every analysis is read, whatever the block size.

    Every start (a JACK device restarts its callback on each connection change) begins from
    silence: the last run's reading is not shown as this one's.
*/
class LiveTuner final : public juce::AudioIODeviceCallback
{
public:
    enum class Method
    {
        fine,  // the fine analysis, for the app's and the tool's reading
        plugin // exactly what the plug-in publishes
    };

    LiveTuner (TunerProcessor& processorToFeed, Method analysisMethod);

    /** One analysis: its number since the device started (1, 2, ...) and what it published. */
    struct Analysis
    {
        juce::int64 analysis = 0;
        TunerDisplay::Reading reading;
    };

    Method getMethod() const noexcept { return method; }

    /** The latest published reading, from any thread. */
    TunerDisplay::Reading getReading() const noexcept;

    /** Samples per analysis at the running device's rate: one window, or one hop. */
    int getSamplesPerAnalysis() const noexcept { return samplesPerAnalysis.load(); }

    /** The oldest analysis not yet taken; false when there is none. One reader at a time. */
    bool popAnalysis (Analysis& analysis) noexcept;

    /** Whether a device is between audioDeviceAboutToStart and audioDeviceStopped. */
    bool isRunning() const noexcept { return running.load(); }

    /** Samples tuned since the device last started. */
    juce::int64 getSamplesTuned() const noexcept { return samplesTuned.load(); }

    /** Device callbacks so far, whether or not they carried input: the device's heartbeat. */
    juce::int64 getCallbacks() const noexcept { return callbacks.load(); }

    /** Returns the published reading to silence (the idle display) and starts a new window, for
        an input that stopped delivering. From any thread but the callback's; it never waits for
        the callback: while one runs it does nothing and returns false, and a callback that comes
        while it runs skips its block. */
    bool clearReading() noexcept;

    /** What the running device gives the tuner: its rate, and the channels mixed (0, 1 or 2). */
    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getNumChannelsTuned() const noexcept { return channelsTuned.load(); }

    //==============================================================================
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

private:
    void tune (const float* const* inputs, int available, int offset, int count) noexcept;
    void publishSilence() noexcept;
    void queueReading() noexcept;

    static constexpr int kQueueSize = 256; // about five seconds of readings at 96 kHz

    TunerProcessor& processor;
    const Method method;
    FinePitch fine;          // prepared at a start whose rate it was not prepared for
    double fineRate = 0.0;   // the rate it was prepared for
    juce::AudioBuffer<float> scratch; // the input copied for the processor, sized at the start
    int scratchCapacity = 0;          // its samples per channel as allocated
    juce::AudioBuffer<float> silence { 2, PitchDetector::kWindowSize }; // one window of zeros
    juce::MidiBuffer noMidi;

    juce::AbstractFifo queueIndex { kQueueSize };
    std::array<Analysis, kQueueSize> queue {};
    juce::int64 samplesSinceStart = 0; // the callback's own count

    std::atomic<juce::int64> samplesTuned { 0 }, callbacks { 0 };
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<int> channelsTuned { 0 };
    std::atomic<int> samplesPerAnalysis { PitchDetector::kWindowSize };
    std::atomic<bool> running { false };
    // Held by the callback while it tunes and by clearReading(); neither side waits for the other.
    std::atomic<bool> busy { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveTuner)
};

} // namespace vey::live
