#include "LiveTuner.h"

namespace vey::live
{

namespace
{
constexpr int kWindowSize = PitchDetector::kWindowSize;
}

LiveTuner::LiveTuner (TunerProcessor& processorToFeed)
    : processor (processorToFeed)
{
}

bool LiveTuner::popReading (Reading& reading) noexcept
{
    const auto scope = queueIndex.read (1);
    if (scope.blockSize1 == 0)
        return false;
    reading = queue[static_cast<size_t> (scope.startIndex1)];
    return true;
}

void LiveTuner::audioDeviceAboutToStart (juce::AudioIODevice* device)
{
    const auto channels = std::min (device->getActiveInputChannels().countNumberOfSetBits(), 2);
    const auto rate = device->getCurrentSampleRate();
    const auto blockSize = std::max (device->getCurrentBufferSizeSamples(), 1);

    // The processor mixes what its layout holds; with no input it is left as it was.
    if (channels > 0)
    {
        const auto layout = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout);
        buses.outputBuses.add (layout);
        processor.setBusesLayout (buses);
        processor.prepareToPlay (rate, blockSize);
    }

    scratch.setSize (std::max (channels, 1), blockSize);
    scratchCapacity = blockSize;
    samplesSinceStart = 0;
    samplesTuned = 0;
    sampleRate = rate;
    channelsTuned = channels;
    running = true;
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

    const auto channels = std::min (channelsTuned.load (std::memory_order_relaxed), numInputChannels);
    if (channels <= 0 || numSamples <= 0)
        return;

    // Pieces end where an analysis window ends, so that each analysis is read as it publishes.
    for (int done = 0; done < numSamples;)
    {
        const auto toWindowEnd = kWindowSize - static_cast<int> (samplesSinceStart % kWindowSize);
        const auto count = std::min ({ numSamples - done, toWindowEnd, scratchCapacity });
        tune (inputChannelData, channels, done, count);
        done += count;
    }
    samplesTuned.store (samplesSinceStart, std::memory_order_release);
}

void LiveTuner::tune (const float* const* inputs, int channels, int offset, int count) noexcept
{
    // The buffer was sized at the start, so this only narrows it.
    scratch.setSize (channels, count, false, false, true);
    for (int channel = 0; channel < channels; ++channel)
        scratch.copyFrom (channel, 0, inputs[channel] + offset, count);
    processor.processBlock (scratch, noMidi);

    samplesSinceStart += count;
    if (samplesSinceStart % kWindowSize != 0)
        return;

    const auto scope = queueIndex.write (1);
    if (scope.blockSize1 == 0)
    {
        dropped.fetch_add (1, std::memory_order_relaxed);
        return;
    }
    queue[static_cast<size_t> (scope.startIndex1)] = { samplesSinceStart / kWindowSize, processor.getFrequency() };
}

} // namespace vey::live
