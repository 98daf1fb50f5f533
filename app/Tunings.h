#pragma once

#include "dsp/Instrument.h"
#include "dsp/ScaleTuning.h"
#include "view/ReadingModel.h"

#include <memory>

namespace vey::app
{

/** The app's tuning, as its settings keep it: the temperament on its tonic or a Scala scale (with
    its keyboard map or not) in its place, the note names, and either a transposing instrument or
    an instrument's strings or one's own (never both: written notes against sounding strings). The reference
    stays the knob's, unless the keyboard map gives its own. And how the meter shows the cents:
    a needle, or a strobe band. */
struct Tunings
{
    static constexpr const char* kOwnStrings = "own strings"; // the instrument of one's own strings

    tuning::Temperament temperament = tuning::Temperament::equal;
    int tonic = 0;             // a pitch class, C = 0
    juce::String scaleFile;    // a .scl file's full path; empty: the temperament
    juce::String keyboardFile; // a .kbm file's, with a scale; empty: degree 0 on C4, A4 at the knob
    view::NoteNames names = view::NoteNames::english;
    juce::String transpose;  // "Bb", "Eb"...; empty: concert pitch
    juce::String instrument; // a name of the instruments' table, or kOwnStrings; empty: every note
    juce::String ownStrings; // with kOwnStrings, their notes as "D2,A2,D3,G3,B3,E4"
    bool strobe = false;     // the meter a strobe band, not a needle
    bool strum = false;      // with strings: every string at once, a row each

    /** The display model's choice at this reference, with the scale as read from its files
        (null: the temperament). */
    view::TuningChoice choiceAt (double reference, std::shared_ptr<const tuning::ScaleTuning> scale = nullptr) const
    {
        view::TuningChoice choice;
        choice.tuning = { reference, temperament, tonic, std::move (scale) };
        choice.names = names;
        if (const auto* table = tuning::instrumentNamed (instrument.toStdString()))
            choice.strings = tuning::stringsOf (*table);
        else if (const auto own = view::stringsNamed (ownStrings); own && instrument == kOwnStrings)
            choice.strings = tuning::numberedFromTheHighest (*own);
        else
            choice.transpose = view::transpositionNamed (transpose).value_or (0);
        return choice;
    }

    bool operator== (const Tunings& other) const
    {
        return temperament == other.temperament && tonic == other.tonic && scaleFile == other.scaleFile
               && keyboardFile == other.keyboardFile && names == other.names && transpose == other.transpose
               && instrument == other.instrument && ownStrings == other.ownStrings && strobe == other.strobe
               && strum == other.strum;
    }
    bool operator!= (const Tunings& other) const { return ! (*this == other); }
};

} // namespace vey::app
