#include "app/ReadingView.h"

namespace vey::app
{

namespace
{
constexpr int kRefreshIntervalMs = 50, kStrobeIntervalMs = 16;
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

void ReadingView::setStrobe (bool showStrobe)
{
    if (showStrobe == showsStrobe())
        return;
    strobe.reset();
    if (showStrobe)
        strobe.emplace();
    lastTick = juce::Time::getMillisecondCounterHiRes() * 0.001;
    startTimer (showStrobe ? kStrobeIntervalMs : kRefreshIntervalMs);
    repaint();
}

void ReadingView::takeReading()
{
    // One input alone is the device's: the status line says when it has nothing.
    const auto absent = tuner.getNumInputs() > 1 && tuner.isRunning() && ! tuner.isInputPresent (input);
    const auto now = juce::Time::getMillisecondCounterHiRes() * 0.001;
    shown = hold.show (tuner.getReading (input), now, ! absent);
    if (strobe)
    {
        // The stripes move with the note heard now; a held one is no longer heard.
        const auto model = view::ReadingModel::describe (shown.reading, choice, tuner.getChosenAnalysis());
        if (model.hasPitch && ! shown.held && ! shown.absent)
            strobe->advance (model.exactCents, now - lastTick);
    }
    lastTick = now;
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
    if (strobe)
        context.strobe = strobe->stripes();
    return StageDisplay::describe (shown.reading, choice, getWidth(), getHeight(), ui::theme(), context);
}

void ReadingView::paint (juce::Graphics& g)
{
    // One reading per frame, so the note, the meter and the readout always agree.
    describe().paint (g, ui::theme());
}

} // namespace vey::app
