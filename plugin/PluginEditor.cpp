/*
 * A timer asks for a repaint every 50 ms, and each paint reads the processor's frequency afresh
 * and lays out the whole display from it, so the editor keeps no reading of its own.
 */
#include "plugin/PluginEditor.h"

namespace
{
constexpr int kRefreshIntervalMs = 50;
} // namespace

//==============================================================================
TunerEditor::TunerEditor (TunerProcessor& processorToShow)
    : AudioProcessorEditor (processorToShow)
    , tunerProcessor (processorToShow)
{
    setLookAndFeel (&lookAndFeel);
    startTimer (kRefreshIntervalMs);
    setSize (vey::kWindowWidth, vey::kWindowHeight);
}

TunerEditor::~TunerEditor()
{
    stopTimer();
    // The look-and-feel is a member, destroyed before the base component that points to it, so it
    // is detached first.
    setLookAndFeel (nullptr);
}

//==============================================================================
void TunerEditor::paint (juce::Graphics& g)
{
    // One reading per frame, so the note, the meter and the readout always agree.
    const auto& theme = vey::ui::theme();
    TunerDisplay::describe (tunerProcessor.getFrequency(), getWidth(), getHeight(), theme).paint (g, theme);
}

void TunerEditor::resized() {}

void TunerEditor::timerCallback() { repaint(); }
