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
    takeReading();
    startTimer (kRefreshIntervalMs);
}

ReadingView::~ReadingView() { stopTimer(); }

void ReadingView::setTuning (const view::TuningChoice& newChoice)
{
    choice = newChoice;
    repaint();
}

void ReadingView::takeReading()
{
    // One input alone is the device's: the status line says when it has nothing.
    const auto absent = tuner.getNumInputs() > 1 && tuner.isRunning() && ! tuner.isInputPresent (input);
    shown = hold.show (tuner.getReading (input), juce::Time::getMillisecondCounterHiRes() * 0.001, ! absent);
}

void ReadingView::timerCallback()
{
    takeReading();
    repaint();
}

StageDisplay ReadingView::describe() const
{
    StageContext context;
    context.title = title;
    context.analysis = tuner.getChosenAnalysis();
    context.absent = shown.absent;
    context.held = shown.held;
    return StageDisplay::describe (shown.reading, choice, getWidth(), getHeight(), ui::theme(), context);
}

void ReadingView::paint (juce::Graphics& g)
{
    // One reading per frame, so the note, the meter and the readout always agree.
    describe().paint (g, ui::theme());
}

} // namespace vey::app
