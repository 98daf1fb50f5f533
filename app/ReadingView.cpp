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

void ReadingView::paint (juce::Graphics& g)
{
    // One reading per frame, so the note, the meter and the readout always agree.
    const auto& theme = ui::theme();
    const auto precision = tuner.getMethod() == live::LiveTuner::Method::plugin ? TunerDisplay::Precision::plugin
                                                                                : TunerDisplay::Precision::fine;
    TunerDisplay::describe (tuner.getReading(), reference, precision, getWidth(), getHeight(), theme).paint (g, theme);
}

} // namespace vey::app
