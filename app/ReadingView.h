#pragma once

#include "app/StageDisplay.h"
#include "dsp/Tuning.h"
#include "live/LiveTuner.h"
#include "view/ReadingHold.h"
#include "view/Strobe.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vey::app
{

/** The app's display of one of the live tuner's inputs: its latest reading at its analysis's
    precision and the player's reference pitch, laid out for the view's size (StageDisplay), 20
    times a second (60 with the strobe band). Through a gap without pitch it holds the last note (view::ReadingHold).
   With several inputs, one whose channels are not there says so. */
class ReadingView final : public juce::Component, private juce::Timer
{
public:
    ReadingView (const live::LiveTuner& tunerToShow, int inputToShow, juce::String titleToShow);
    ~ReadingView() override;

    /** The reference, the temperament, the names, a transposition or the strings. */
    void setTuning (const view::TuningChoice& newChoice);
    const view::TuningChoice& getTuning() const noexcept { return choice; }

    /** The meter as a strobe band, redrawn at the screen's pace so that its stripes drift
        smoothly; or as the needle, 20 times a second. */
    void setStrobe (bool showStrobe);
    bool showsStrobe() const noexcept { return strobe.has_value(); }

    /** The frame the view shows now, at its size. */
    StageDisplay describe() const;

    void paint (juce::Graphics& g) override;

private:
    void timerCallback() override;

    /** Takes the tuner's latest reading into the hold, at the time it is taken. */
    void takeReading();

    const live::LiveTuner& tuner;
    const int input;
    const juce::String title;
    view::TuningChoice choice;
    view::ReadingHold hold;
    view::ReadingHold::Shown shown;          // what the next frames show, taken at the last tick
    std::optional<view::StrobePhase> strobe; // none: the needle
    double lastTick = 0.0;                   // s, when the stripes last moved on

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ReadingView)
};

} // namespace vey::app
