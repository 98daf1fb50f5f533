#include "app/ReadingView.h"

namespace vey::app
{

namespace
{
constexpr int kRefreshIntervalMs = 50;
}

ReadingView::ReadingView (const live::LiveTuner& tunerToShow, int inputToShow, juce::String titleToShow)
    : tuner (tunerToShow)
    , input (inputToShow)
    , title (std::move (titleToShow))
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
    StageContext context;
    context.title = title;
    context.analysis = tuner.getChosenAnalysis();
    // One input alone is the device's: the status line says when it has nothing.
    context.absent = tuner.getNumInputs() > 1 && tuner.isRunning() && ! tuner.isInputPresent (input);
    return StageDisplay::describe (tuner.getReading (input), reference, getWidth(), getHeight(), ui::theme(), context);
}

void ReadingView::paint (juce::Graphics& g)
{
    // One reading per frame, so the note, the meter and the readout always agree.
    describe().paint (g, ui::theme());
}

} // namespace vey::app
