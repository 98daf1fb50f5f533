#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace vey::view
{

/** How notes are named: English with sharps (the default) or flats, German (H for B natural, B
    for B-flat, -is and -es for the others: C Cis D Es E F Fis G Gis A B H), or solfège (Do Ré Mi
    Fa Sol La Si, sharps as "#"). Each with its octave: A4, La4; note 60 is C4. */
enum class NoteNames
{
    english,
    englishFlats,
    german,
    solfege
};

juce::String noteName (int noteNumber, NoteNames names = NoteNames::english);

/** A note's name in its parts: its base ("C", "Cis", "Ré"), its accidental ("#", "b" or empty)
    and its octave ("4", "-1"). */
struct NoteNameParts
{
    juce::String base, accidental, octave;
};
NoteNameParts noteNameParts (int noteNumber, NoteNames names = NoteNames::english);

/** A key of a scale that has no note names, by its degree and period: degree 7 of period 4 is
    "7" and "(4)", shown "7(4)" (the middle key, degree 0, is in period 4, as key 60 is C4). */
NoteNameParts degreeNameParts (int degree, int period);

/** The option's and the settings' spelling: "english", "english-flats", "german", "solfege". */
const char* nameOf (NoteNames names);
std::optional<NoteNames> noteNamesNamed (const juce::String& name);

/** A pitch class (C = 0 .. B = 11) from an English name without its octave: "C", "F#", "Bb". */
std::optional<int> pitchClassNamed (const juce::String& name);

/** A note from its English name with its octave: "E2" 40, "F#3" 54, "Bb0" 22, "C-1" 0; none
    outside notes 0 to 127. */
std::optional<int> noteNumberNamed (const juce::String& name);

/** Open strings from their English names with octaves joined by commas, as "E2,A2,D3": up to
    twelve, in the order given; none if any does not read. */
std::optional<std::vector<int>> stringsNamed (const juce::String& text);

/** A transposing instrument's semitones from the sounding note up to the written one, by the
    note its written C sounds as, at or below it: "Bb" 2 (a concert B-flat 3 shows C4), "Eb" 9
    (a concert E-flat 4 shows C5), "F" 7, "A" 3, "G" 5, "D" 10, "C" 0. */
std::optional<int> transpositionNamed (const juce::String& name);

} // namespace vey::view
