#pragma once

#include "dsp/Temperament.h"
#include "view/Analysis.h"
#include "view/Meter.h"
#include "view/NoteNames.h"
#include "view/Reading.h"

#include <vector>

namespace vey::view
{

/** What one reading shows, whatever draws it and at whatever size: the note's name, the cents at
    the analysis's precision, their band and place on the meter, and the texts. Every front end
    lays this out and paints it in its own way; none works any of it out again. */
/** How the app and the tool tune and name a reading: the tuning (reference, temperament, tonic),
    the note names, and a transposing instrument's semitones up to its written note. The plug-in's
    is the default, at concert A. */
struct TuningChoice
{
    tuning::Tuning tuning;
    NoteNames names = NoteNames::english;
    int transpose = 0;
    std::vector<int> strings; // an instrument's open strings, string 1 first; empty: every note
};

struct ReadingModel
{
    /** The model of a reading, with A4 at `reference` Hz. A reading of a pitch at 0 Hz, a
        negative one or NaN is no pitch. */
    static ReadingModel describe (const Reading& reading, double reference, Analysis analysis);

    /** The same in any tuning, with its notes named and transposed as chosen: the cents against
        the tempered target, the note the one written for a transposing instrument. */
    static ReadingModel describe (const Reading& reading, const TuningChoice& choice, Analysis analysis);

    /** The plug-in's: its published frequency (0, negative or NaN: no pitch) at concert A. */
    static ReadingModel describe (float frequency);

    Reading::State state = Reading::State::noPitch;
    bool hasPitch = false;
    juce::String noteText;       // "A4", "C#-1", or "--" without pitch
    juce::String noteLetter;     // "A", "C", or "--" without pitch
    juce::String noteAccidental; // "#" or empty
    juce::String noteOctave;     // "4", "-1", or empty without pitch
    double cents = 0.0;       // as shown (whole cents, or tenths), -50 .. +50 (beyond from a string); 0 without pitch
    double target = 0.0;      // the shown note's frequency in its tuning (concert pitch), Hz; 0 without pitch
    int stringNumber = 0;     // with an instrument, the nearest string (from 1) whose note is shown; 0 otherwise
    double exactCents = 0.0;  // unrounded
    Band band = Band::inTune; // of the cents as shown; meaningful with pitch only
    float position = 0.0f;    // on the meter (positionOf); 0 without pitch
    bool hasCentre = false;   // a pitch whose held note's centre is known
    double centreCents = 0.0; // the centre's, from the note shown, as shown; 0 without a centre
    float centrePosition = 0.0f; // its mark's place on the meter, as the needle's; 0 without a centre
    juce::String readout;        // "440.4 Hz   +1 cents", or the prompt without pitch
    juce::String frequencyText;  // "440.4 Hz"; empty without pitch
    juce::String centsText;      // "+1 cents"; empty without pitch
    juce::String advice;         // "in tune", "near: flat, tune up", "far: sharp, tune down"...; empty without pitch
};

} // namespace vey::view
