/*
 * Rebuilds the displays from scratch for each new set of inputs, keeping the last tuning and meter
 * choice here so that new displays start with them.
 */
#include "app/InputTiles.h"

#include "app/StageDisplay.h"
#include "app/TileGrid.h"

namespace vey::app
{

InputTiles::InputTiles (const live::LiveTuner& tunerToShow)
    : tuner (tunerToShow)
{
    // Holds only while paint() fills the whole area.
    setOpaque (true);
}

void InputTiles::showInputs (const juce::StringArray& titles)
{
    jassert (titles.size() == tuner.getNumInputs());
    // Deletes the old displays: a reference from getTile() does not outlive this.
    tiles.clear();
    for (int input = 0; input < titles.size(); ++input)
    {
        auto* tile = tiles.add (std::make_unique<ReadingView> (tuner, input, titles[input]));
        tile->setTuning (choice);
        tile->setStrobe (strobe);
        addAndMakeVisible (tile);
    }
    // New displays have no bounds yet, and an unchanged size here would bring no layout.
    resized();
}

void InputTiles::setTuning (const view::TuningChoice& newChoice)
{
    choice = newChoice;
    for (auto* tile : tiles)
        tile->setTuning (choice);
}

void InputTiles::setStrobe (bool showStrobe)
{
    strobe = showStrobe;
    for (auto* tile : tiles)
        tile->setStrobe (strobe);
}

void InputTiles::paint (juce::Graphics& g) { g.fillAll (ui::theme().surface); }

void InputTiles::resized()
{
    const auto places = layOutTiles (tiles.size(), getLocalBounds(), kTileGap, StageDisplay::legibility);
    // Needs a place for every tile, in input order.
    for (int index = 0; index < tiles.size(); ++index)
        tiles.getUnchecked (index)->setBounds (places[static_cast<size_t> (index)]);
}

} // namespace vey::app
