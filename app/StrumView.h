#pragma once

#include "app/StrumDisplay.h"
#include "live/LiveTuner.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vey::app
{

/** Strum mode's view: every string of the instrument at once, as the live tuner's strum analysis
    heard them last (StrumDisplay), 20 times a second. */
class StrumView final : public juce::Component, private juce::Timer
{
public:
    explicit StrumView (const live::LiveTuner& tunerToShow);
    ~StrumView() override;

    /** The strings and their tuning (the instrument's, or one's own). */
    void setTuning (const view::TuningChoice& newChoice, const juce::String& newTitle);

    StrumDisplay describe() const;
    void paint (juce::Graphics& g) override;
    void visibilityChanged() override;

private:
    void timerCallback() override { repaint(); }

    const live::LiveTuner& tuner;
    view::TuningChoice choice;
    juce::String title;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StrumView)
};

} // namespace vey::app
