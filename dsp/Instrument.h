#pragma once

#include "dsp/Temperament.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>
#include <vector>

namespace vey::tuning
{

/** An instrument's open strings, numbered as players count them: string 1 the highest-pitched
    (a guitar's low E is string 6), the short fifth string of a banjo and a ukulele's re-entrant G
    where their players put them. Notes are numbers, 60 for C4. */
struct InstrumentTable
{
    const char* name;        // as the options and the settings spell it
    const char* description; // for the tool's list
    std::array<int, 7> strings;
    int count;
};

/** The instruments: one table, string 1 first. */
inline constexpr std::array<InstrumentTable, 17> kInstruments { {
    { "guitar", "guitar, standard: E2 A2 D3 G3 B3 E4", { 64, 59, 55, 50, 45, 40 }, 6 },
    { "guitar-drop-d", "guitar, drop D: D2 A2 D3 G3 B3 E4", { 64, 59, 55, 50, 45, 38 }, 6 },
    { "guitar-dadgad", "guitar, DADGAD: D2 A2 D3 G3 A3 D4", { 62, 57, 55, 50, 45, 38 }, 6 },
    { "guitar-open-g", "guitar, open G: D2 G2 D3 G3 B3 D4", { 62, 59, 55, 50, 43, 38 }, 6 },
    { "guitar-open-d", "guitar, open D: D2 A2 D3 F#3 A3 D4", { 62, 57, 54, 50, 45, 38 }, 6 },
    { "guitar-half-down", "guitar, half a step down: D#2 G#2 C#3 F#3 A#3 D#4", { 63, 58, 54, 49, 44, 39 }, 6 },
    { "guitar7", "seven-string guitar: B1 E2 A2 D3 G3 B3 E4", { 64, 59, 55, 50, 45, 40, 35 }, 7 },
    { "bass", "bass, four strings: E1 A1 D2 G2", { 43, 38, 33, 28 }, 4 },
    { "bass5", "bass, five strings with a low B: B0 E1 A1 D2 G2", { 43, 38, 33, 28, 23 }, 5 },
    { "bass6", "bass, six strings: B0 E1 A1 D2 G2 C3", { 48, 43, 38, 33, 28, 23 }, 6 },
    { "ukulele", "ukulele, re-entrant: G4 C4 E4 A4 (string 4 the G)", { 69, 64, 60, 67 }, 4 },
    { "mandolin", "mandolin: G3 D4 A4 E5", { 76, 69, 62, 55 }, 4 },
    { "violin", "violin: G3 D4 A4 E5", { 76, 69, 62, 55 }, 4 },
    { "viola", "viola: C3 G3 D4 A4", { 69, 62, 55, 48 }, 4 },
    { "cello", "cello: C2 G2 D3 A3", { 57, 50, 43, 36 }, 4 },
    { "double-bass", "double bass: E1 A1 D2 G2", { 43, 38, 33, 28 }, 4 },
    { "banjo", "banjo, open G: G4 D3 G3 B3 D4 (string 5 the short G)", { 62, 59, 55, 50, 67 }, 5 },
} };

inline const InstrumentTable* instrumentNamed (std::string_view name) noexcept
{
    for (const auto& instrument : kInstruments)
        if (name == instrument.name)
            return &instrument;
    return nullptr;
}

/** An instrument's strings as a list, string 1 first. */
inline std::vector<int> stringsOf (const InstrumentTable& instrument)
{
    return { instrument.strings.begin(), instrument.strings.begin() + instrument.count };
}

/** Strings given by their notes in any order (as a tuning is written, low to high), numbered
    as players count them: from the highest-pitched. */
inline std::vector<int> numberedFromTheHighest (std::vector<int> notes)
{
    std::stable_sort (notes.begin(), notes.end(), [] (int a, int b) { return a > b; });
    return notes;
}

/** The string a frequency is nearest to, in the tuning, and its cents against that string's
    note, however far: a string tuned a semitone flat is still that string. Number 0 if no string
    has a target (every one on a silent key of a scale). */
struct StringPlace
{
    int number = 0; // from 1
    int note = 0;
    double cents = 0.0;
    double target = 0.0; // Hz
};

inline StringPlace placeOnString (double frequency, const std::vector<int>& strings, const Tuning& tuning) noexcept
{
    StringPlace best;
    for (size_t index = 0; index < strings.size(); ++index)
    {
        const auto target = targetFrequency (strings[index], tuning);
        const auto cents = 1200.0 * std::log2 (frequency / target);
        if (std::isnan (cents)) // a string on a key the scale's keyboard map leaves silent
            continue;
        if (best.number == 0 || std::abs (cents) < std::abs (best.cents))
            best = { static_cast<int> (index) + 1, strings[index], cents, target };
    }
    return best;
}

} // namespace vey::tuning
