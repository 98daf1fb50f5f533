#pragma once

#include "plugin/PluginProcessor.h"
#include "plugin/TunerDisplay.h"
#include "ui/VeyLookAndFeel.h"

/** The tuner's window: a view of the published frequency at the fixed window size, repainted
    20 times a second.
*/
class TunerEditor final : public juce::AudioProcessorEditor, private juce::Timer
{
public:
    explicit TunerEditor (TunerProcessor& processorToShow);
    ~TunerEditor() override;

    //==============================================================================
    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;

    TunerProcessor& tunerProcessor;
    vey::ui::VeyLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TunerEditor)
};
