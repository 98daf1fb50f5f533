#pragma once

#include "app/StageDisplay.h"
#include "dsp/Tuning.h"
#include "live/LiveTuner.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vey::app
{

/** The app's display of one of the live tuner's inputs: its latest reading at its analysis's
    precision and the player's reference pitch, laid out for the view's size (StageDisplay), 20
    times a second. With several inputs, one whose channels are not there says so. */
class ReadingView final : public juce::Component, private juce::Timer
{
public:
    ReadingView (const live::LiveTuner& tunerToShow, int inputToShow, juce::String titleToShow);
    ~ReadingView() override;

    /** A4 in Hz; the note names and cents follow it from the next frame on. */
    void setReference (double newReference);
    double getReference() const noexcept { return reference; }

    /** The frame the view shows now, at its size. */
    StageDisplay describe() const;

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override { repaint(); }

    const live::LiveTuner& tuner;
    const int input;
    const juce::String title;
    double reference = tuning::kConcertA;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadingView)
};

} // namespace vey::app
