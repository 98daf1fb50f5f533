#include "PluginEditor.h"

TunerEditor::TunerEditor (TunerProcessor& processorToShow)
    : AudioProcessorEditor (processorToShow)
    , tunerProcessor (processorToShow)
{
    setSize (460, 340);
}

TunerEditor::~TunerEditor() = default;

void TunerEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colours::black);
}

void TunerEditor::resized() {}
