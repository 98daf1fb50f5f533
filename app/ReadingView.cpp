#include "app/ReadingView.h"

namespace vey::app
{

namespace
{
constexpr int kRefreshIntervalMs = 50;
}

ReadingView::ReadingView (const live::LiveTuner& tunerToShow)
    : tuner (tunerToShow)
{
    setOpaque (true);
    startTimer (kRefreshIntervalMs);
}

ReadingView::~ReadingView() { stopTimer(); }

void ReadingView::setReference (double newReference)
{
    reference = newReference;
    repaint();
}

StageDisplay ReadingView::describe() const
{
    return StageDisplay::describe (tuner.getReading(), reference, getWidth(), getHeight(), ui::theme());
}

void ReadingView::paint (juce::Graphics& g)
{
    // One reading per frame, so the note, the meter and the readout always agree.
    describe().paint (g, ui::theme());
}

} // namespace vey::app
