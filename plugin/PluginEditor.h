#pragma once

#include "PluginProcessor.h"

/** The tuner's window: a fixed 460 by 340 view of the published frequency. */
class TunerEditor final : public juce::AudioProcessorEditor
{
public:
    explicit TunerEditor (TunerProcessor& processorToShow);
    ~TunerEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    TunerProcessor& tunerProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerEditor)
};
