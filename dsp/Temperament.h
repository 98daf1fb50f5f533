#pragma once

#include "dsp/ScaleTuning.h"
#include "dsp/Tuning.h"

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string_view>

namespace vey::tuning
{

/** The temperaments the app and the tool tune to, besides equal temperament. Each is a table of
    its twelve notes in cents above its tonic; A4 keeps the reference's frequency and the
    temperament moves the other notes around it, as most tuners do (so on C, Werckmeister III's
    E lies 1.955 cents above the equal-tempered E). The plug-in knows only equal temperament. */
enum class Temperament
{
    equal,
    just,
    pythagorean,
    meantone,
    werckmeister3,
    kirnberger3,
    vallotti,
    young2
};

struct TemperamentTable
{
    Temperament temperament;
    const char* name;             // as the options and the settings spell it
    const char* description;      // what it is, for the tool's list
    std::array<double, 12> cents; // each note from the tonic up, in cents above it
};

/** The table: every temperament's notes, to the thousandth of a cent as published. */
inline constexpr std::array<TemperamentTable, 8> kTemperaments { {
    { Temperament::equal,
      "equal",
      "twelve equal semitones (the default)",
      { 0.0, 100.0, 200.0, 300.0, 400.0, 500.0, 600.0, 700.0, 800.0, 900.0, 1000.0, 1100.0 } },
    { Temperament::just,
      "just",
      "5-limit just intonation: 16/15, 9/8, 6/5, 5/4, 4/3, 45/32, 3/2, 8/5, 5/3, 9/5, 15/8",
      { 0.0, 111.731, 203.910, 315.641, 386.314, 498.045, 590.224, 701.955, 813.686, 884.359, 1017.596, 1088.269 } },
    { Temperament::pythagorean,
      "pythagorean",
      "pure fifths from the tonic's minor third to its augmented fifth",
      { 0.0, 113.685, 203.910, 294.135, 407.820, 498.045, 611.730, 701.955, 815.640, 905.865, 996.090, 1109.775 } },
    { Temperament::meantone,
      "meantone",
      "quarter-comma meantone: pure major thirds, the wolf between G# and Eb",
      { 0.0, 76.049, 193.157, 310.265, 386.314, 503.422, 579.471, 696.578, 772.627, 889.735, 1006.843, 1082.892 } },
    { Temperament::werckmeister3,
      "werckmeister3",
      "Werckmeister III: C-G-D-A and B-F# narrowed by a quarter Pythagorean comma",
      { 0.0, 90.225, 192.180, 294.135, 390.225, 498.045, 588.270, 696.090, 792.180, 888.270, 996.090, 1092.180 } },
    { Temperament::kirnberger3,
      "kirnberger3",
      "Kirnberger III: C-G-D-A-E narrowed by a quarter syntonic comma, F#-C# by a schisma",
      { 0.0, 90.225, 193.157, 294.135, 386.314, 498.045, 590.224, 696.578, 792.180, 889.735, 996.090, 1088.269 } },
    { Temperament::vallotti,
      "vallotti",
      "Vallotti: F-C-G-D-A-E-B narrowed by a sixth Pythagorean comma",
      { 0.0, 94.135, 196.090, 298.045, 392.180, 501.955, 592.180, 698.045, 796.090, 894.135, 1000.000, 1090.225 } },
    { Temperament::young2,
      "young2",
      "Young's second: C-G-D-A-E-B-F# narrowed by a sixth Pythagorean comma",
      { 0.0, 90.225, 196.090, 294.135, 392.180, 498.045, 588.270, 698.045, 792.180, 894.135, 996.090, 1090.225 } },
} };

inline const TemperamentTable& tableOf (Temperament temperament) noexcept
{
    return kTemperaments[static_cast<size_t> (temperament)];
}

inline std::optional<Temperament> temperamentNamed (std::string_view name) noexcept
{
    for (const auto& table : kTemperaments)
        if (name == table.name)
            return table.temperament;
    return std::nullopt;
}

/** A tuning: the reference's A4, the temperament and its tonic (a pitch class, C = 0); or, in
    their place, a Scala scale on the keys (whose keyboard map may set its own reference). */
struct Tuning
{
    double reference = kConcertA;
    Temperament temperament = Temperament::equal;
    int tonic = 0;
    std::shared_ptr<const ScaleTuning> scale; // null: the temperament
};

/** A note's place in its temperament: the cents it lies from its equal-tempered self. */
inline double temperedOffset (int noteNumber, const Tuning& tuning) noexcept
{
    const auto degree = (((noteNumber - tuning.tonic) % 12) + 12) % 12;
    return tableOf (tuning.temperament).cents[static_cast<size_t> (degree)] - 100.0 * degree;
}

/** The frequency the tuning gives a note; A4 (note 69) is always the reference in a temperament.
    In a scale, the key's, or NaN for a key its keyboard map leaves silent. */
inline double targetFrequency (int noteNumber, const Tuning& tuning) noexcept
{
    if (tuning.scale != nullptr)
    {
        const auto* target = tuning.scale->targetOf (noteNumber);
        return target != nullptr ? target->frequency : std::numeric_limits<double>::quiet_NaN();
    }
    const auto cents = 100.0 * (noteNumber - 69) + temperedOffset (noteNumber, tuning) - temperedOffset (69, tuning);
    return tuning.reference * std::pow (2.0, cents / 1200.0);
}

/** A frequency's nearest target in the tuning, and how far from it. In equal temperament this
    is placeNote() exactly. */
struct TunedPlace
{
    int noteNumber = 0;
    double cents = 0.0;  // from the target, unrounded
    double target = 0.0; // Hz
};

inline TunedPlace placeTuned (double frequency, const Tuning& tuning) noexcept
{
    if (tuning.scale != nullptr)
    {
        const auto& target = *tuning.scale->nearest (frequency); // a pitch is above 0
        return { target.key, 1200.0 * std::log2 (frequency / target.frequency), target.frequency };
    }
    const auto equal = placeNote (frequency, tuning.reference);
    if (tuning.temperament == Temperament::equal)
        return { equal.noteNumber, equal.cents, targetFrequency (equal.noteNumber, tuning) };
    // A tempered note lies at most a quarter tone from its equal self: the nearest target is this
    // note's or a neighbour's.
    TunedPlace best;
    for (int note = equal.noteNumber - 1; note <= equal.noteNumber + 1; ++note)
    {
        const auto target = targetFrequency (note, tuning);
        const auto cents = 1200.0 * std::log2 (frequency / target);
        if (note == equal.noteNumber - 1 || std::abs (cents) < std::abs (best.cents))
            best = { note, cents, target };
    }
    return best;
}

} // namespace vey::tuning
