#include "app/StrumView.h"

namespace vey::app
{

StrumView::StrumView (const live::LiveTuner& tunerToShow)
    : tuner (tunerToShow)
{
    setOpaque (true);
}

StrumView::~StrumView() { stopTimer(); }

void StrumView::setTuning (const view::TuningChoice& newChoice, const juce::String& newTitle)
{
    choice = newChoice;
    title = newTitle;
    repaint();
}

StrumDisplay StrumView::describe() const
{
    // Until the tuner strums (a restart on its way), every string says none.
    std::vector<view::StringHeard> heard;
    if (tuner.isStrumming())
    {
        const auto reading = tuner.getStrumReading();
        for (int s = 0; s < reading.strings; ++s)
            heard.push_back (
                { reading.each[static_cast<size_t> (s)].sounding, reading.each[static_cast<size_t> (s)].frequency });
    }
    return StrumDisplay::describe (view::describeStrings (heard, choice), title, getWidth(), getHeight(), ui::theme());
}

void StrumView::visibilityChanged()
{
    // Redrawn only while it shows: out of strum mode it stands hidden.
    if (isVisible())
        startTimer (50);
    else
        stopTimer();
}

void StrumView::paint (juce::Graphics& g) { describe().paint (g, ui::theme()); }

} // namespace vey::app
