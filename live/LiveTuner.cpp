#include "live/LiveTuner.h"

namespace vey::live
{

namespace
{
constexpr int kWindowSize = PitchDetector::kWindowSize;
}

LiveTuner::LiveTuner (TunerProcessor& processorToFeed, Method analysisMethod)
    : processor (processorToFeed)
    , method (analysisMethod)
{
    silence.clear();
}

TunerDisplay::Reading LiveTuner::getReading() const noexcept
{
    using State = TunerDisplay::Reading::State;
    if (method == Method::plugin)
    {
        const auto frequency = processor.getFrequency();
        return { frequency > 0.0f ? State::pitch : State::noPitch, static_cast<double> (frequency) };
    }

    const auto reading = fine.getReading();
    switch (reading.state)
    {
        case FinePitch::State::pitch: return { State::pitch, reading.frequency };
        case FinePitch::State::belowRange: return { State::belowRange, reading.frequency };
        case FinePitch::State::aboveRange: return { State::aboveRange, reading.frequency };
        case FinePitch::State::noPitch: break;
    }
    return {};
}

bool LiveTuner::popAnalysis (Analysis& analysis) noexcept
{
    const auto scope = queueIndex.read (1);
    if (scope.blockSize1 == 0)
        return false;
    analysis = queue[static_cast<size_t> (scope.startIndex1)];
    return true;
}

void LiveTuner::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const auto channels = std::min (device->getActiveInputChannels().countNumberOfSetBits(), 2);
    const auto rate = device->getCurrentSampleRate();
    const auto blockSize = std::max (device->getCurrentBufferSizeSamples(), 1);

    // The processor mixes what its layout holds; with no input it is left as it was.
    auto tuned = channels;
    if (channels > 0 && ! processor.prepareForChannels (channels, rate, blockSize))
        tuned = 0;

    scratch.setSize (std::max (channels, 1), blockSize);
    scratchCapacity = blockSize;
    if (method == Method::fine && ! juce::exactlyEqual (fineRate, rate))
    {
        fine.prepare (rate); // sizes and plans its transforms: only when the rate changes
        fineRate = rate;
    }
    samplesPerAnalysis = method == Method::fine && fine.getHopSize() > 0 ? fine.getHopSize()
                                                                         : PitchDetector::kWindowSize;
    samplesSinceStart = 0;
    samplesTuned = 0;
    sampleRate = rate;
    // The callback is not running here: the device calls this before it sets the callback.
    publishSilence();
    channelsTuned = tuned;
    running = true;
}

bool LiveTuner::clearReading() noexcept
{
    if (busy.exchange (true, std::memory_order_acquire))
        return false;
    publishSilence();
    samplesSinceStart = 0; // the callback's windows start again with the detector's
    busy.store (false, std::memory_order_release);
    return true;
}

void LiveTuner::publishSilence() noexcept
{
    // A new window, filled with zeros, publishes "no pitch" and leaves the next window empty. (The
    // zeros must not finish a window begun with the input: that would read as a made-up note.)
    const auto rate = sampleRate.load();
    processor.prepareToPlay (rate > 0.0 ? rate : 48000.0, kWindowSize);
    processor.processBlock (silence, noMidi);
    fine.reset();
}

void LiveTuner::audioDeviceStopped()
{
    running = false;
    processor.releaseResources();
}

void LiveTuner::audioDeviceIOCallbackWithContext (const float* const* inputChannelData, int numInputChannels,
                                                  float* const* outputChannelData, int numOutputChannels,
                                                  int numSamples, const juce::AudioIODeviceCallbackContext&)
{
    callbacks.fetch_add (1, std::memory_order_relaxed);

    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (outputChannelData[channel] != nullptr)
            juce::FloatVectorOperations::clear (outputChannelData[channel], numSamples);

    if (channelsTuned.load (std::memory_order_relaxed) <= 0 || numInputChannels <= 0 || numSamples <= 0)
        return;
    if (busy.exchange (true, std::memory_order_acquire))
        return; // clearReading() is at work: this block is dropped

    // Pieces end where an analysis window ends, so that each analysis is read as it publishes.
    for (int done = 0; done < numSamples;)
    {
        const auto perAnalysis = samplesPerAnalysis.load (std::memory_order_relaxed);
        const auto toAnalysis = perAnalysis - static_cast<int> (samplesSinceStart % perAnalysis);
        const auto count = std::min ({ numSamples - done, toAnalysis, scratchCapacity });
        tune (inputChannelData, numInputChannels, done, count);
        done += count;
    }
    samplesTuned.store (samplesSinceStart, std::memory_order_release);
    busy.store (false, std::memory_order_release);
}

void LiveTuner::tune (const float* const* inputs, int available, int offset, int count) noexcept
{
    // The buffer was sized at the start, so this only narrows it. A block with fewer channels
    // than the layout (the device's count changing under a restart) repeats its last one.
    const auto channels = channelsTuned.load (std::memory_order_relaxed);
    if (method == Method::plugin)
    {
        scratch.setSize (channels, count, false, false, true);
        for (int channel = 0; channel < channels; ++channel)
            scratch.copyFrom (channel, 0, inputs[std::min (channel, available - 1)] + offset, count);
        processor.processBlock (scratch, noMidi);
    }
    else
    {
        // Mixed as the plug-in mixes a stereo track.
        const float* const first = inputs[0] + offset;
        const float* const second = channels >= 2 ? inputs[std::min (1, available - 1)] + offset : first;
        for (int i = 0; i < count; ++i)
            fine.pushSample ((first[i] + second[i]) * 0.5f);
    }

    samplesSinceStart += count;
    if (samplesSinceStart % samplesPerAnalysis.load (std::memory_order_relaxed) == 0)
        queueReading();
}

void LiveTuner::queueReading() noexcept
{
    const auto scope = queueIndex.write (1);
    if (scope.blockSize1 == 0)
        return; // full: nobody is reading
    queue[static_cast<size_t> (scope.startIndex1)] = {
        samplesSinceStart / samplesPerAnalysis.load (std::memory_order_relaxed), getReading()
    };
}

} // namespace vey::live
