/*
 * Turns note numbers into names in four styles, and reads English names back into numbers. Each
 * style is a table of twelve names indexed by pitch class, to which writing adds the octave.
 * Reading starts from a pitch-class lookup, on which single notes, lists of strings and
 * transpositions build; text that does not match gives an empty optional.
 */
#include "view/NoteNames.h"

#include <array>

namespace vey::view
{

namespace
{
using Names = std::array<const char*, 12>;

const Names kEnglish { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
const Names kEnglishFlats { "C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B" };
// B stands at 10 and H at 11, where the English tables have B at 11. Name parsing does not search
// this table.
const Names kGerman { "C", "Cis", "D", "Es", "E", "F", "Fis", "G", "Gis", "A", "B", "H" };
const Names kSolfege { "Do", "Do#", "R\xc3\xa9", "R\xc3\xa9#", "Mi", "Fa", "Fa#", "Sol", "Sol#", "La", "La#", "Si" };

const Names& tableOf (NoteNames names)
{
    switch (names)
    {
        case NoteNames::englishFlats:
            return kEnglishFlats;
        case NoteNames::german:
            return kGerman;
        case NoteNames::solfege:
            return kSolfege;
        case NoteNames::english:
            break;
    }
    return kEnglish;
}

// Read back by exact match, so settings saved with a spelling stop being recognised if it changes
// here.
constexpr std::array<std::pair<NoteNames, const char*>, 4> kSpellings { { { NoteNames::english, "english" },
                                                                          { NoteNames::englishFlats, "english-flats" },
                                                                          { NoteNames::german, "german" },
                                                                          { NoteNames::solfege, "solfege" } } };
} // namespace

NoteNameParts noteNameParts (int noteNumber, NoteNames names)
{
    // Non-negative remainder for the name, truncating division for the octave: note 60 is C4.
    const int index = ((noteNumber % 12) + 12) % 12;
    const int octave = noteNumber / 12 - 1;
    NoteNameParts parts;
    parts.base = juce::String (juce::CharPointer_UTF8 (tableOf (names)[static_cast<size_t> (index)]));
    const auto last = parts.base.getLastCharacter();
    // Splits "Db" into "D" and "b", and "Ré#" into "Ré" and "#". German names stay whole, as "Cis"
    // and "Es" carry their accidental in letters.
    if (parts.base.length() > 1 && (last == '#' || (names == NoteNames::englishFlats && last == 'b')))
    {
        parts.accidental = juce::String::charToString (last);
        parts.base = parts.base.dropLastCharacters (1);
    }
    parts.octave = juce::String (octave);
    return parts;
}

NoteNameParts degreeNameParts (int degree, int period)
{
    // The bracketed period takes the octave's place, so code that joins the three parts needs no
    // special case for degrees.
    return { juce::String (degree), {}, "(" + juce::String (period) + ")" };
}

juce::String noteName (int noteNumber, NoteNames names)
{
    const auto parts = noteNameParts (noteNumber, names);
    return parts.base + parts.accidental + parts.octave;
}

const char* nameOf (NoteNames names)
{
    for (const auto& [each, spelling] : kSpellings)
        if (each == names)
            return spelling;
    return "english";
}

std::optional<NoteNames> noteNamesNamed (const juce::String& name)
{
    for (const auto& [each, spelling] : kSpellings)
        if (name == spelling)
            return each;
    return std::nullopt;
}

std::optional<int> pitchClassNamed (const juce::String& name)
{
    // "A#" and "Bb" both give 10. The match is case-sensitive and covers listed spellings only, so
    // "Cb" and "E#" give none.
    for (const auto* table : { &kEnglish, &kEnglishFlats })
        for (size_t index = 0; index < table->size(); ++index)
            if (name == (*table)[index])
                return static_cast<int> (index);
    return std::nullopt;
}

std::optional<std::vector<int>> stringsNamed (const juce::String& text)
{
    constexpr int kMostStrings = 12;
    const auto names = juce::StringArray::fromTokens (text, ",", "");
    if (names.isEmpty() || names.size() > kMostStrings)
        return std::nullopt;
    std::vector<int> notes;
    for (const auto& name : names)
    {
        // Names are not trimmed, so the space in "E2, A2" makes the whole list fail.
        const auto note = noteNumberNamed (name);
        if (! note)
            return std::nullopt;
        notes.push_back (*note);
    }
    return notes;
}

std::optional<int> noteNumberNamed (const juce::String& name)
{
    // The pitch class is the longest English name the text starts with; the rest its octave.
    for (const int length : { 2, 1 })
    {
        const auto pitchClass = pitchClassNamed (name.substring (0, length));
        const auto octave = name.substring (length);
        // The octave is one to three characters, digits with at most one leading minus. "E2" fails
        // here at length 2, as "E2" is no pitch class, and is read at length 1 as "E" and "2".
        if (! pitchClass || octave.isEmpty() || ! octave.trimCharactersAtStart ("-").containsOnly ("0123456789")
            || octave.trimCharactersAtStart ("-").isEmpty() || octave.lastIndexOfChar ('-') > 0 || octave.length() > 3)
            continue;
        // Octave -1 starts at note 0, hence the + 1: "F#3" is (3 + 1) * 12 + 6 = 54. "G9" reaches
        // 127, and "G#9" is refused.
        const auto note = (octave.getIntValue() + 1) * 12 + *pitchClass;
        if (note >= 0 && note <= 127)
            return note;
        return std::nullopt;
    }
    return std::nullopt;
}

// For "Bb" this is (12 - 10) % 12 = 2; the remainder turns the 12 that "C" would give into 0.
std::optional<int> transpositionNamed (const juce::String& name)
{
    // Up from the sounding note to the C above it (itself for C).
    if (const auto sounding = pitchClassNamed (name))
        return (12 - *sounding) % 12;
    return std::nullopt;
}

} // namespace vey::view
