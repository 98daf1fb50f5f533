#pragma once

#include "dsp/PitchDetector.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** The tuner's audio processor: passes the audio through untouched and feeds a mono mix of the
    first two channels to the pitch detector, whose result the editor reads through getFrequency().
*/
class TunerProcessor final : public juce::AudioProcessor
{
public:
    TunerProcessor();
    ~TunerProcessor() override;

    //==============================================================================
    const juce::String getName() const override;

    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;

    using AudioProcessor::processBlock;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    //==============================================================================
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    //==============================================================================
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    //==============================================================================
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    //==============================================================================
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Outside a host (the tool, the live input): a mono (1) or stereo (2) layout on both buses,
        then prepared for the rate and block size. False, and left as it was, when the layout is
        refused. */
    bool prepareForChannels (int numChannels, double sampleRate, int maximumBlockSize);

    /** The last published frequency in Hz, 0 while no pitch is found; read without a lock. */
    float getFrequency() const noexcept { return detector.getFrequency(); }

private:
    vey::PitchDetector detector;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerProcessor)
};
