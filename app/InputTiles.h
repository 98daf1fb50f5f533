#pragma once

#include "app/ReadingView.h"

namespace vey::app
{

/** The app's displays, one per input of the live tuner, side by side in a grid that follows the
    window's size (layOutTiles). One input fills the whole area, as the single display did. */
class InputTiles final : public juce::Component
{
public:
    explicit InputTiles (const live::LiveTuner& tunerToShow);

    /** A display per input of the tuner as it is now, each under its title (one per input). */
    void showInputs (const juce::StringArray& titles);

    /** The tuning, for every display: the reference and the rest. */
    void setTuning (const view::TuningChoice& newChoice);

    /** Every display's meter a strobe band, or the needle. */
    void setStrobe (bool showStrobe);

    int getNumTiles() const noexcept { return tiles.size(); }
    const ReadingView& getTile (int index) const { return *tiles.getUnchecked (index); }

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    const live::LiveTuner& tuner;
    juce::OwnedArray<ReadingView> tiles;
    view::TuningChoice choice;
    bool strobe = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputTiles)
};

} // namespace vey::app
