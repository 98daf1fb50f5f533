#include "view/ReadingModel.h"

#include "dsp/Instrument.h"
#include "dsp/Tuning.h"

#include <cmath>

namespace vey::view
{

namespace
{
juce::String formatCents (double cents, Precision precision)
{
    const auto number = precision.centsDigits == 0 ? juce::String (static_cast<int> (cents))
                                                   : juce::String (cents, precision.centsDigits);
    return (cents >= 0.0 ? "+" : "") + number + " cents";
}

juce::String promptFor (Reading::State state)
{
    if (state == Reading::State::belowRange)
        return "below the lowest note";
    if (state == Reading::State::aboveRange)
        return "above the highest note";
    return juce::String (juce::CharPointer_UTF8 ("play a note\xe2\x80\xa6"));
}
} // namespace

ReadingModel ReadingModel::describe (const Reading& reading, double reference, Analysis analysis)
{
    TuningChoice choice;
    choice.tuning.reference = reference;
    return describe (reading, choice, analysis);
}

ReadingModel ReadingModel::describe (const Reading& reading, const TuningChoice& choice, Analysis analysis)
{
    ReadingModel m;
    m.hasPitch = reading.hasPitch();
    m.state = m.hasPitch || reading.state != Reading::State::pitch ? reading.state : Reading::State::noPitch;
    if (! m.hasPitch)
    {
        m.noteText = m.noteLetter = "--";
        m.readout = promptFor (m.state);
        return m;
    }

    const auto precision = precisionOf (analysis);
    // With an instrument, the nearest string and the cents from its note, however far.
    auto place = tuning::placeTuned (reading.frequency, choice.tuning);
    if (! choice.strings.empty())
    {
        const auto string = tuning::placeOnString (reading.frequency, choice.strings, choice.tuning);
        if (string.number > 0)
            place = { string.note, string.cents, string.target };
        m.stringNumber = string.number;
    }
    m.exactCents = place.cents;
    m.cents = precision.round (place.cents);
    m.target = place.target;
    // A scale of other than twelve degrees has no note names: its keys are named by degree.
    const auto* scale = choice.tuning.scale.get();
    const auto* degree =
        scale != nullptr && scale->getScale().size() != 12 ? scale->targetOf (place.noteNumber) : nullptr;
    const auto parts = degree != nullptr ? degreeNameParts (degree->degree, degree->period)
                                         : noteNameParts (place.noteNumber + choice.transpose, choice.names);
    m.noteText = parts.base + parts.accidental + parts.octave;
    m.noteLetter = parts.base;
    m.noteAccidental = parts.accidental;
    m.noteOctave = parts.octave;
    m.band = bandOf (m.cents);
    m.position = positionOf (m.cents);
    m.hasCentre = reading.centre > 0.0; // false for NaN
    if (m.hasCentre)
    {
        // From the note shown, so that mark and needle share one scale (a vibrato across the
        // semitone's edge names the other note: its centre lies beyond the meter's end).
        m.centreCents = precision.round (place.cents + 1200.0 * std::log2 (reading.centre / reading.frequency));
        m.centrePosition = positionOf (m.centreCents);
    }
    m.frequencyText = juce::String (reading.frequency, precision.hertzDigits) + " Hz";
    m.centsText = formatCents (m.cents, precision);
    m.readout = m.frequencyText + "   " + m.centsText;
    // The band's word first, so that near and far are told in words as well as in colour.
    const juce::String word = lookOf (m.band).word;
    m.advice = m.band == Band::inTune ? word : word + (m.cents < 0.0 ? ": flat, tune up" : ": sharp, tune down");
    return m;
}

ReadingModel ReadingModel::describe (float frequency)
{
    return describe (Reading { Reading::State::pitch, static_cast<double> (frequency) }, tuning::kConcertA,
                     Analysis::plugin);
}

} // namespace vey::view
