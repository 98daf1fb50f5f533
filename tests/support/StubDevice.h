/*
 * Answers as an audio device that is already open and playing, with a fixed rate of 48000 Hz and
 * the input channels and block size given at construction. start() ignores its callback, so no
 * audio block is ever delivered, and stop() and close() change nothing.
 */
#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace vey::test
{

/** A device that only answers what the tuner asks as it starts. */
class StubDevice final : public juce::AudioIODevice
{
public:
    // Sets bits 0 to inputs - 1, so 2 inputs give the mask 0b11.
    StubDevice (int inputs, int blockSize)
        : StubDevice (juce::BigInteger().setRange (0, inputs, true), blockSize)
    {
    }

    /** Some channels active, others not: a JACK device's unconnected ports. */
    StubDevice (const juce::BigInteger& activeChannels, int blockSize)
        : AudioIODevice ("stub", "stub")
        , active (activeChannels)
        , block (blockSize)
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "out" }; }
    juce::StringArray getInputChannelNames() override
    {
        juce::StringArray names;
        // Names reach up to the highest active channel, with at least three. Channels 0 and 4
        // active give "1" to "5", so inactive channels between them are named too; with none
        // active the highest bit is -1 and three names remain.
        for (int channel = 1; channel <= std::max (active.getHighestBit() + 1, 3); ++channel)
            names.add (juce::String (channel));
        return names;
    }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { block }; }
    int getDefaultBufferSize() override { return block; }
    juce::String open (const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start (juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return block; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    // A bit mask, not a count: bit 0 is the one channel named "out".
    juce::BigInteger getActiveOutputChannels() const override { return 1; }
    juce::BigInteger getActiveInputChannels() const override { return active; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    const juce::BigInteger active;
    const int block;
};

} // namespace vey::test
