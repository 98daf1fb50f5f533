#pragma once

#include "app/Tunings.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace vey::app
{

/** The tuning's choices in a window of their own: the temperament and its tonic, the note names,
    and an instrument's strings or a transposing instrument. Choosing an instrument's strings
    clears the transposition, and the other way round. Each change is handed on at once. */
class TuningPanel final : public juce::Component
{
public:
    TuningPanel (const Tunings& initial, std::function<void (const Tunings&)> onChange);

    void resized() override;

    /** The choices, as the boxes show them. */
    Tunings getTunings() const;

    juce::ComboBox temperament, tonic, names, instrument, transpose;

private:
    void changed (juce::ComboBox& box);

    std::function<void (const Tunings&)> onChange;
    juce::OwnedArray<juce::Label> labels;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TuningPanel)
};

} // namespace vey::app
