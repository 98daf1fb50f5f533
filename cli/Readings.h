#pragma once

#include "cli/FileName.h"
#include "cli/Options.h"
#include "view/ReadingModel.h"
#include "view/StrumModel.h"

namespace vey::cli
{

/** The options' tuning: the reference, the temperament on its tonic, the names, the transposition. */
inline view::TuningChoice tuningOf (const Options& options)
{
    view::TuningChoice choice;
    choice.tuning = { options.reference, options.temperament, options.tonic, options.scale };
    choice.names = options.names;
    choice.transpose = options.transpose;
    choice.strings = options.strings;
    return choice;
}

/** What the tuner shows for a reading, in the options' tuning and analysis. */
inline view::ReadingModel describeReading (const view::Reading& reading, const Options& options)
{
    return view::ReadingModel::describe (reading, tuningOf (options), options.analysis);
}

/** One reading as a printed line: "   0.043 s   A2   110.1 Hz   +1 cents". */
inline juce::String readingLine (double seconds, const view::ReadingModel& display)
{
    return juce::String (seconds, 3).paddedLeft (' ', 8) + " s   " + display.noteText.paddedRight (' ', 5)
           + display.readout + (display.stringNumber > 0 ? "   string " + juce::String (display.stringNumber) : "");
}

/** A strum's string as a printed line, under its reading: "      string 1  E4    329.63 Hz   +0.0 cents",
    or "      string 3  D3    none". */
inline juce::String stringLine (const view::StringModel& string)
{
    const auto name =
        ("string " + juce::String (string.number)).paddedRight (' ', 10) + string.note.paddedRight (' ', 6);
    return juce::String::repeatedString (" ", 14) + name
           + (string.sounding ? juce::String (string.frequency, 2) + " Hz   " + string.centsText
                              : juce::String ("none"));
}

/** A strum's strings as JSON: one object per string from 1, its note, and its frequency and
    cents (null where it does not sound), its state "pitch" or "none". */
inline juce::var stringsArray (const std::vector<view::StringModel>& strings)
{
    juce::Array<juce::var> each;
    for (const auto& string : strings)
    {
        auto* object = new juce::DynamicObject();
        object->setProperty ("number", string.number);
        object->setProperty ("note", string.note);
        object->setProperty ("frequency", string.sounding ? juce::var (string.frequency) : juce::var());
        object->setProperty ("cents", string.sounding ? juce::var (string.exactCents) : juce::var());
        object->setProperty ("state", string.sounding ? "pitch" : "none");
        each.add (juce::var (object));
    }
    return each;
}

inline const char* stateName (view::Reading::State state)
{
    switch (state)
    {
        case view::Reading::State::pitch:
            return "pitch";
        case view::Reading::State::belowRange:
            return "below";
        case view::Reading::State::aboveRange:
            return "above";
        case view::Reading::State::noPitch:
            break;
    }
    return "none";
}

/** One reading as a JSON object: time, frequency, note (null without pitch), target (the note's
    frequency in the tuning, at concert pitch; null without pitch), cents and text.
    The plug-in's reading gives the frequency it published and its whole cents, as its window
    shows them; the fine analysis's gives both unrounded, its state ("pitch", "none", or
    "below" or "above" the notes it reads) and the held note's centre in Hz (null until known). */
inline juce::var readingObject (double seconds, const view::Reading& reading, const view::ReadingModel& display,
                                view::Analysis analysis)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("time", seconds);
    object->setProperty ("frequency", display.state == view::Reading::State::noPitch ? 0.0 : reading.frequency);
    object->setProperty ("note", display.hasPitch ? juce::var (display.noteText) : juce::var());
    object->setProperty ("target", display.hasPitch ? juce::var (display.target) : juce::var());
    if (display.stringNumber > 0)
    {
        auto* string = new juce::DynamicObject();
        string->setProperty ("number", display.stringNumber);
        string->setProperty ("note", display.noteText);
        object->setProperty ("string", juce::var (string));
    }
    if (analysis == view::Analysis::plugin)
        object->setProperty ("cents", static_cast<int> (display.cents));
    else
    {
        object->setProperty ("cents", display.exactCents);
        object->setProperty ("state", stateName (display.state));
        object->setProperty ("centre", display.hasCentre ? juce::var (reading.centre) : juce::var());
    }
    object->setProperty ("text", display.readout);
    return juce::var (object);
}

/** The analysis and the reference, for a header line: "the fine analysis (A4 = 442 Hz)". */
inline juce::String analysisName (const Options& options)
{
    if (options.analysis == view::Analysis::plugin)
        return "the plug-in's analysis (A4 = " + juce::String (tuning::kConcertA) + " Hz)";
    auto text = "the fine analysis (A4 = " + juce::String (options.reference) + " Hz";
    if (options.scale != nullptr)
    {
        text = "the fine analysis (" + printableFileName (options.scaleFile) + ", "
               + juce::String (options.scale->getScale().size()) + " degrees, ";
        if (options.scale->hasKeyboardMap())
            text << "mapped by " << printableFileName (options.keyboardFile);
        else
            text << "A4 = " << options.reference << " Hz";
    }
    else if (options.temperament != tuning::Temperament::equal)
        text << ", " << tuning::tableOf (options.temperament).name << " on "
             << view::noteNameParts (options.tonic).base + view::noteNameParts (options.tonic).accidental;
    if (options.transposeName.isNotEmpty())
        text << ", written for " << options.transposeName;
    if (options.instrument.isNotEmpty())
        text << ", " << options.instrument << "'s strings" << (options.strum ? ", strummed" : "");
    return text + ")";
}

/** The analysis and the reference, for a JSON document or a live run's header. */
inline void describeAnalysis (juce::DynamicObject& object, const Options& options)
{
    object.setProperty ("analysis", view::nameOf (options.analysis));
    const auto* scale = options.scale.get();
    object.setProperty ("reference", scale != nullptr ? scale->referenceFrequency() : options.reference);
    // A scale stands in the temperament's place: the one or the other.
    object.setProperty ("temperament",
                        scale != nullptr ? juce::var() : juce::var (tuning::tableOf (options.temperament).name));
    const auto tonic = view::noteNameParts (options.tonic);
    object.setProperty ("tonic", scale != nullptr ? juce::var() : juce::var (tonic.base + tonic.accidental));
    if (scale != nullptr)
    {
        auto* described = new juce::DynamicObject();
        described->setProperty ("file", printableFileName (options.scaleFile));
        described->setProperty ("description", juce::String::fromUTF8 (scale->getScale().description.c_str()));
        described->setProperty ("degrees", scale->getScale().size());
        described->setProperty (
            "keyboard", scale->hasKeyboardMap() ? juce::var (printableFileName (options.keyboardFile)) : juce::var());
        object.setProperty ("scale", juce::var (described));
    }
    else
        object.setProperty ("scale", juce::var());
    object.setProperty ("names", view::nameOf (options.names));
    object.setProperty ("transpose", options.transposeName.isEmpty() ? juce::var() : juce::var (options.transposeName));
    object.setProperty ("instrument", options.instrument.isEmpty() ? juce::var() : juce::var (options.instrument));
    object.setProperty ("strum", options.strum);
    if (! options.strings.empty())
    {
        juce::Array<juce::var> strings;
        for (const auto note : options.strings)
            strings.add (view::noteName (note, options.names));
        object.setProperty ("strings", strings);
    }
}

} // namespace vey::cli
