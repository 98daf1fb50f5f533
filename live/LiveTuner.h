#pragma once

#include "dsp/FinePitch.h"
#include "dsp/StrumAnalysis.h"
#include "live/InputRoutes.h"
#include "plugin/PluginProcessor.h"
#include "view/Analysis.h"
#include "view/Reading.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <memory>
#include <vector>

namespace vey::live
{

/** Feeds a live input to an analysis from an audio device's callback: the plug-in's own
    processor (its published reading, one per window), or the fine analysis (one per hop).

    By default the device's active input channels are the tuner's one input: one is tuned as it
    is, two are mixed as the plug-in mixes a stereo track, and any further channels are ignored.
    The fine analysis can instead tune a list of inputs (up to kMaxInputs), each a device channel
    or a pair mixed, each with an analysis of its own: their channels are found among the active
    ones at every start, and one that is not there reads as silence (InputRoutes). The outputs
    always get silence, so a microphone never reaches the speakers.

    Each analysis's reading goes into a lock-free queue that one reader on another thread drains
    with popAnalysis(), with every input's reading of that hop; when nobody drains it (the app shows getReading()),
   readings that find it full are dropped. Once the device has started, the callback allocates, locks and calls nothing:
   it copies the input into a buffer sized before the start and splits the device's block at the analysis windows' ends,
   so every analysis is read, whatever the block size.

    Every start (a JACK device restarts its callback on each connection change) begins from
    silence: the last run's reading is not shown as this one's.
*/
class LiveTuner final : public juce::AudioIODeviceCallback
{
public:
    static constexpr int kMaxInputs = 64;

    /** `inputs`: channel numbers from 1, one or two per input; empty: the device's active
        channels. Several inputs take the fine analysis (the plug-in's processor is one). */
    LiveTuner (TunerProcessor& processorToFeed, view::Analysis analysisChoice,
               std::vector<juce::Array<int>> inputs = {});

    /** One analysis: its number since the device started (1, 2, ...) and what it published. */
    struct Analysis
    {
        juce::int64 analysis = 0;
        view::Reading reading;               // the first input's
        std::vector<view::Reading> readings; // every input's, in order
        StrumAnalysis::Reading strum;        // in strum mode, the first input's strings
    };

    view::Analysis getChosenAnalysis() const noexcept { return chosen; }
    int getNumInputs() const noexcept { return static_cast<int> (fine.size()); }

    /** Takes another analysis and list of inputs, as the constructor does. Only while no device
        runs the tuner (before it is added to a device, or after it was removed): the app's
        choice changing. Every input's reading starts from silence. */
    void reconfigure (view::Analysis analysisChoice, std::vector<juce::Array<int>> inputs);

    /** The tuning's A4 for the fine analyses (they tell mains hum from a note at its frequency),
        kept for analyses made later. From the thread that reconfigures the tuner; the audio
        thread reads it at every hop. */
    void setReference (double a4) noexcept;

    /** Strum mode, with the fine analysis: every open string, tuned to `targets` (Hz, string 1
        first), read at once from the first input beside its reading; none: off. Only while no
        device runs the tuner, as reconfigure(). */
    void setStrum (std::vector<double> targets);
    bool isStrumming() const noexcept { return ! strumTargets.empty(); }

    /** In strum mode, what the last hop heard of each string. */
    StrumAnalysis::Reading getStrumReading() const noexcept { return strum.getReading(); }

    /** Whether any channel of an input is among the running device's active ones (false while
        none runs). A listed input that is not there reads as silence. From any thread. */
    bool isInputPresent (int input) const noexcept;

    /** The latest published reading of an input, from any thread. */
    view::Reading getReading (int input = 0) const noexcept;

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

    /** What the running device gives the tuner: its rate, and the device channels it reads (0,
        1 or 2 for the device's own input; with a list, those of its channels present). */
    double getSampleRate() const noexcept { return sampleRate.load(); }
    int getNumChannelsTuned() const noexcept { return channelsTuned.load(); }

    //==============================================================================
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                           float* const* outputChannelData, int numOutputChannels, int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;

private:
    void makeAnalyses();
    void tune (const float* const* inputs, int available, int offset, int count) noexcept;
    const float* channelAt (const float* const* inputs, int available, int place, int offset) const noexcept;
    void publishSilence() noexcept;
    void queueReading() noexcept;

    static constexpr int kQueueSize = 256; // about five seconds of readings at 96 kHz

    TunerProcessor& processor;
    view::Analysis chosen;
    InputRoutes routes; // placed at every start
    std::vector<std::unique_ptr<FinePitch>>
        fine;              // one per input, prepared at a start whose rate they were not prepared for
    double fineRate = 0.0; // the rate they were prepared for
    StrumAnalysis strum;
    std::vector<double> strumTargets, strumPreparedFor; // none: strum mode off
    double strumRate = 0.0;
    bool strumming = false;   // strum mode on since the start
    std::vector<float> mixed; // an input's mix, a device block of it, sized at the start
    std::atomic<double> reference { tuning::kConcertA };
    std::vector<float> zeros;         // a device block of silence, for a channel that is not there
    juce::AudioBuffer<float> scratch; // the input copied for the processor, sized at the start
    int scratchCapacity = 0;          // its samples per channel as allocated
    juce::AudioBuffer<float> silence { 2, PitchDetector::kWindowSize }; // one window of zeros
    juce::MidiBuffer noMidi;

    juce::AbstractFifo queueIndex { kQueueSize };
    std::vector<Analysis> queue;       // every slot sized for every input at construction
    juce::int64 samplesSinceStart = 0; // the callback's own count

    std::atomic<juce::int64> samplesTuned { 0 }, callbacks { 0 };
    std::atomic<double> sampleRate { 0.0 };
    std::atomic<int> channelsTuned { 0 };
    std::atomic<juce::uint64> presentInputs { 0 }; // a bit per input, set at a start
    std::atomic<int> samplesPerAnalysis { PitchDetector::kWindowSize };
    std::atomic<bool> running { false };
    // Held by the callback while it tunes and by clearReading(); neither side waits for the other.
    std::atomic<bool> busy { false };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LiveTuner)
};

} // namespace vey::live
