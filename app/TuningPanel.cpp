#include "app/TuningPanel.h"

namespace vey::app
{

namespace
{
constexpr const char* kTranspositions[] = { "Bb", "Eb", "F", "A", "G", "D" };
constexpr int kRowHeight = 28, kLabelWidth = 110, kGap = 8;

juce::String pitchClassName (int pitchClass)
{
    const auto parts = view::noteNameParts (pitchClass);
    return parts.base + parts.accidental;
}
} // namespace

TuningPanel::TuningPanel (const Tunings& initial, std::function<void (const Tunings&)> onChangeToCall)
    : onChange (std::move (onChangeToCall))
{
    // Item ids from 1: each box's index plus one.
    for (const auto& table : tuning::kTemperaments)
        temperament.addItem (table.name, temperament.getNumItems() + 1);
    temperament.setSelectedItemIndex (static_cast<int> (initial.temperament), juce::dontSendNotification);
    for (int pitchClass = 0; pitchClass < 12; ++pitchClass)
        tonic.addItem (pitchClassName (pitchClass), pitchClass + 1);
    tonic.setSelectedItemIndex (initial.tonic, juce::dontSendNotification);
    for (const auto each :
         { view::NoteNames::english, view::NoteNames::englishFlats, view::NoteNames::german, view::NoteNames::solfege })
        names.addItem (view::nameOf (each), static_cast<int> (each) + 1);
    names.setSelectedItemIndex (static_cast<int> (initial.names), juce::dontSendNotification);
    instrument.addItem ("none", 1);
    for (const auto& table : tuning::kInstruments)
        instrument.addItem (table.name, instrument.getNumItems() + 1);
    instrument.setText (initial.instrument.isEmpty() ? juce::String ("none") : initial.instrument,
                        juce::dontSendNotification);
    transpose.addItem ("concert pitch", 1);
    for (const auto* each : kTranspositions)
        transpose.addItem (each, transpose.getNumItems() + 1);
    transpose.setText (initial.transpose.isEmpty() ? juce::String ("concert pitch") : initial.transpose,
                       juce::dontSendNotification);

    const std::pair<juce::ComboBox*, const char*> rows[] = { { &temperament, "Temperament" },
                                                             { &tonic, "Tonic" },
                                                             { &names, "Note names" },
                                                             { &instrument, "Strings of" },
                                                             { &transpose, "Written for" } };
    for (const auto& [box, text] : rows)
    {
        auto* label = labels.add (std::make_unique<juce::Label> (juce::String(), text));
        label->attachToComponent (box, true);
        addAndMakeVisible (box);
        box->onChange = [this, box = box] { changed (*box); };
    }
    setSize (kLabelWidth + 220 + 2 * kGap, static_cast<int> (std::size (rows)) * (kRowHeight + kGap) + kGap);
}

Tunings TuningPanel::getTunings() const
{
    Tunings tunings;
    tunings.temperament = static_cast<tuning::Temperament> (std::max (0, temperament.getSelectedItemIndex()));
    tunings.tonic = std::max (0, tonic.getSelectedItemIndex());
    tunings.names = static_cast<view::NoteNames> (std::max (0, names.getSelectedItemIndex()));
    tunings.instrument = instrument.getSelectedItemIndex() > 0 ? instrument.getText() : juce::String();
    tunings.transpose = transpose.getSelectedItemIndex() > 0 ? transpose.getText() : juce::String();
    return tunings;
}

void TuningPanel::changed (juce::ComboBox& box)
{
    // Written notes and sounding strings do not go together: the last choice wins.
    if (&box == &instrument && instrument.getSelectedItemIndex() > 0)
        transpose.setSelectedItemIndex (0, juce::dontSendNotification);
    if (&box == &transpose && transpose.getSelectedItemIndex() > 0)
        instrument.setSelectedItemIndex (0, juce::dontSendNotification);
    if (onChange)
        onChange (getTunings());
}

void TuningPanel::resized()
{
    auto area = getLocalBounds().reduced (kGap);
    for (auto* box : { &temperament, &tonic, &names, &instrument, &transpose })
    {
        box->setBounds (area.removeFromTop (kRowHeight).withTrimmedLeft (kLabelWidth));
        area.removeFromTop (kGap);
    }
}

} // namespace vey::app
