#pragma once

#include "app/StageDisplay.h"
#include "dsp/Tuning.h"
#include "live/LiveTuner.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vey::app
{

/** The app's tuner display: the live tuner's latest reading with the fine analysis's precision
    and the player's reference pitch, laid out for the view's size (StageDisplay), 20 times a
    second. */
class ReadingView final : public juce::Component, private juce::Timer
{
public:
    explicit ReadingView (const live::LiveTuner& tunerToShow);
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
    double reference = tuning::kConcertA;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadingView)
};

} // namespace vey::app
