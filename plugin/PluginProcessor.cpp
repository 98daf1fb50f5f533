/*
 * Mixes the input to one channel and pushes it into a pitch detector, leaving the buffer untouched
 * so that the audio passes through. prepareToPlay() gives the detector its sample rate before
 * processBlock() feeds it. prepareForChannels() is the way in for a caller that knows only a
 * channel count: it sets the buses first, and the bus layout in turn decides how processBlock()
 * mixes.
 */
#include "plugin/PluginProcessor.h"

#include "plugin/PluginEditor.h"

TunerProcessor::TunerProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
}

TunerProcessor::~TunerProcessor() = default;

//==============================================================================
const juce::String TunerProcessor::getName() const { return JucePlugin_Name; }

// The block size goes unused because samples reach the detector one at a time.
void TunerProcessor::prepareToPlay (double sampleRate, int) { detector.prepare (sampleRate); }

void TunerProcessor::releaseResources() {}

bool TunerProcessor::prepareForChannels (int numChannels, double sampleRate, int maximumBlockSize)
{
    // Any count but 1 picks stereo here, but the count test below comes before setBusesLayout():
    // with 3 channels the function returns false with the buses and the detector as they were.
    const auto layout = numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    BusesLayout buses;
    buses.inputBuses.add (layout);
    buses.outputBuses.add (layout);
    if ((numChannels != 1 && numChannels != 2) || ! setBusesLayout (buses))
        return false;
    prepareToPlay (sampleRate, maximumBlockSize);
    return true;
}

void TunerProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const juce::ScopedNoDenormals noDenormals;

    const int numSamples = buffer.getNumSamples();
    if (numSamples <= 0)
        return;

    // A mono layout mixes channel 0 with itself, so its samples reach the detector unchanged.
    const float* const first = buffer.getReadPointer (0);
    // The output count can stand for the input's because isBusesLayoutSupported() accepts only
    // equal layouts. In stereo, samples of 0.2 and 0.6 reach the detector as 0.4, while 0.5 and
    // -0.5 cancel to 0.
    const float* const second = getTotalNumOutputChannels() >= 2 ? buffer.getReadPointer (1) : first;

    for (int i = 0; i < numSamples; ++i)
        detector.pushSample ((first[i] + second[i]) * 0.5f);
}

double TunerProcessor::getTailLengthSeconds() const { return 0.0; }
bool TunerProcessor::acceptsMidi() const { return false; }
bool TunerProcessor::producesMidi() const { return false; }
bool TunerProcessor::isMidiEffect() const { return false; }

//==============================================================================
juce::AudioProcessorEditor* TunerProcessor::createEditor() { return new TunerEditor (*this); }
bool TunerProcessor::hasEditor() const { return true; }

//==============================================================================
int TunerProcessor::getNumPrograms() { return 1; }
int TunerProcessor::getCurrentProgram() { return 0; }
void TunerProcessor::setCurrentProgram (int) {}
const juce::String TunerProcessor::getProgramName (int) { return "Tuner"; }
void TunerProcessor::changeProgramName (int, const juce::String&) {}

//==============================================================================
// The tuner has no settings of its own; the framework appends its bypass record to this.
void TunerProcessor::getStateInformation (juce::MemoryBlock&) {}
void TunerProcessor::setStateInformation (const void*, int) {}

//==============================================================================
bool TunerProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // Both accessors answer an empty set when the layout has no such bus.
    const auto mainOutput = layouts.getMainOutputChannelSet();
    if (mainOutput != juce::AudioChannelSet::mono() && mainOutput != juce::AudioChannelSet::stereo())
        return false;

    const auto mainInput = layouts.getMainInputChannelSet();
    // Since the output is mono or stereo by now, a missing input bus is refused too, as its empty
    // set matches neither. Mono into stereo is also refused, so channel 1 carries input whenever
    // processBlock() reads it.
    return mainInput == mainOutput;
}

//==============================================================================
// The framework's entry for making the processor; the framework owns what it returns.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TunerProcessor(); }
