#pragma once

#include "app/Tunings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vey::app
{

/** The tuning's choices in a window of their own: the temperament and its tonic or a Scala scale
    and keyboard map in their place, the note names, an instrument's strings or a transposing
    instrument, and the meter's look (needle or strobe). Choosing an instrument's strings clears
    the transposition, and the other way round; a scale sets the temperament aside. Each change
    is handed on at once. */
class TuningPanel final : public juce::Component
{
public:
    TuningPanel (const Tunings& initial, std::function<void (const Tunings&)> onChange);

    void resized() override;

    /** Row `index` (from 0, the temperament's) of the panel's boxes, right of their labels. */
    static juce::Rectangle<int> rowBounds (int index);
    static constexpr int kStrumRow = 7;

    /** The choices, as the boxes show them. */
    Tunings getTunings() const;

    /** A scale's or a keyboard map's file, as its chooser hands it over; an empty one: none. */
    void chooseScale (const juce::File& file);
    void chooseKeyboardMap (const juce::File& file);

    juce::ComboBox temperament, tonic, scale, keyboard, names, instrument, transpose, meter;
    juce::TextEditor ownStrings;                         // with "own strings": their notes, "D2,A2,D3,G3,B3,E4"
    juce::ToggleButton strum { "every string at once" }; // strum mode, with strings

private:
    void changed (juce::ComboBox& box);
    void ownStringsEdited();
    void showFiles();
    void browse (juce::ComboBox& box);

    juce::String scaleFile, keyboardFile;
    juce::String lastOwnStrings; // the last own strings that read
    std::unique_ptr<juce::FileChooser> chooser;

    std::function<void (const Tunings&)> onChange;
    juce::OwnedArray<juce::Label> labels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuningPanel)
};

} // namespace vey::app
