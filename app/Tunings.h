#pragma once

#include "dsp/Instrument.h"
#include "view/ReadingModel.h"

namespace vey::app
{

/** The app's tuning, as its settings keep it: the temperament on its tonic, the note names, and
    either a transposing instrument or an instrument's strings (never both: written notes against
    sounding strings). The reference stays the knob's. */
struct Tunings
{
    tuning::Temperament temperament = tuning::Temperament::equal;
    int tonic = 0; // a pitch class, C = 0
    view::NoteNames names = view::NoteNames::english;
    juce::String transpose;  // "Bb", "Eb"...; empty: concert pitch
    juce::String instrument; // a name of the instruments' table; empty: every note

    /** The display model's choice at this reference. */
    view::TuningChoice choiceAt (double reference) const
    {
        view::TuningChoice choice;
        choice.tuning = { reference, temperament, tonic, nullptr };
        choice.names = names;
        if (const auto* table = tuning::instrumentNamed (instrument.toStdString()))
            choice.strings = tuning::stringsOf (*table);
        else
            choice.transpose = view::transpositionNamed (transpose).value_or (0);
        return choice;
    }

    bool operator== (const Tunings& other) const
    {
        return temperament == other.temperament && tonic == other.tonic && names == other.names
               && transpose == other.transpose && instrument == other.instrument;
    }
    bool operator!= (const Tunings& other) const { return ! (*this == other); }
};

} // namespace vey::app
