// The tunings a player chooses: each temperament against its published construction, the
// targets around a fixed A4, the nearest target, the note names and the transposing instruments.
#include "dsp/Instrument.h"
#include "dsp/Temperament.h"
#include "view/NoteNames.h"
#include "view/ReadingModel.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

namespace
{
using vey::tuning::Temperament;
using vey::view::NoteNames;
using vey::view::Reading;
using vey::view::ReadingModel;

double centsOf (double ratio) { return 1200.0 * std::log2 (ratio); }

const double kPythagoreanComma = centsOf (531441.0 / 524288.0); // 23.460
const double kSyntonicComma = centsOf (81.0 / 80.0);            // 21.506
const double kSchisma = kPythagoreanComma - kSyntonicComma;     // 1.954
const double kPureFifth = centsOf (1.5);

/** A well temperament from its circle of fifths C G D A E B F# C# G# Eb Bb F (C), each fifth
    narrowed by its share: the notes in cents above C, by pitch class. */
std::array<double, 12> fromFifths (const std::array<double, 12>& narrowedBy)
{
    std::array<double, 12> notes {};
    double place = 0.0;
    for (int step = 0; step < 12; ++step)
    {
        notes[static_cast<size_t> ((step * 7) % 12)] = std::fmod (place + 12000.0, 1200.0);
        place += kPureFifth - narrowedBy[static_cast<size_t> (step)];
    }
    return notes;
}

/** A regular chain of one fifth, from the tonic's minor third (3 fifths down) to its augmented
    fifth (8 up). */
std::array<double, 12> fromChain (double fifth)
{
    std::array<double, 12> notes {};
    for (int step = -3; step <= 8; ++step)
        notes[static_cast<size_t> (((step * 7) % 12 + 12) % 12)] = std::fmod (step * fifth + 12000.0, 1200.0);
    return notes;
}

TEST (Temperament, EveryTableIsItsPublishedConstruction)
{
    const auto p4 = kPythagoreanComma / 4.0, p6 = kPythagoreanComma / 6.0, s4 = kSyntonicComma / 4.0;
    std::array<double, 12> just {};
    const double ratios[] = { 1.0,       16.0 / 15, 9.0 / 8, 6.0 / 5, 5.0 / 4, 4.0 / 3,
                              45.0 / 32, 3.0 / 2,   8.0 / 5, 5.0 / 3, 9.0 / 5, 15.0 / 8 };
    for (size_t i = 0; i < 12; ++i)
        just[i] = centsOf (ratios[i]);
    std::array<double, 12> equal {};
    for (size_t i = 0; i < 12; ++i)
        equal[i] = 100.0 * static_cast<double> (i);

    // Circles of fifths from C: C-G, G-D, D-A, A-E, E-B, B-F#, F#-C#, C#-G#, G#-Eb, Eb-Bb, Bb-F, F-C.
    const std::pair<Temperament, std::array<double, 12>> published[] = {
        { Temperament::equal, equal },
        { Temperament::just, just },
        { Temperament::pythagorean, fromChain (kPureFifth) },
        { Temperament::meantone, fromChain (kPureFifth - s4) },
        { Temperament::werckmeister3, fromFifths ({ p4, p4, p4, 0, 0, p4, 0, 0, 0, 0, 0, 0 }) },
        { Temperament::kirnberger3, fromFifths ({ s4, s4, s4, s4, 0, 0, kSchisma, 0, 0, 0, 0, 0 }) },
        { Temperament::vallotti, fromFifths ({ p6, p6, p6, p6, p6, 0, 0, 0, 0, 0, 0, p6 }) },
        { Temperament::young2, fromFifths ({ p6, p6, p6, p6, p6, p6, 0, 0, 0, 0, 0, 0 }) },
    };
    ASSERT_EQ (std::size (published), vey::tuning::kTemperaments.size());
    for (const auto& [temperament, notes] : published)
    {
        const auto& table = vey::tuning::tableOf (temperament);
        SCOPED_TRACE (table.name);
        EXPECT_EQ (table.temperament, temperament);
        EXPECT_EQ (vey::tuning::temperamentNamed (table.name), temperament);
        for (size_t i = 0; i < 12; ++i)
            EXPECT_NEAR (table.cents[i], notes[i], 0.0006) << i;
    }
    EXPECT_FALSE (vey::tuning::temperamentNamed ("Equal").has_value());
    EXPECT_FALSE (vey::tuning::temperamentNamed ("").has_value());
}

TEST (Temperament, ATuningKeepsA4AtTheReferenceAndMovesTheOtherNotesAroundIt)
{
    using vey::tuning::Tuning;
    for (const auto& table : vey::tuning::kTemperaments)
        for (int tonic = 0; tonic < 12; ++tonic)
        {
            const Tuning tuning { 442.0, table.temperament, tonic, nullptr };
            EXPECT_DOUBLE_EQ (vey::tuning::targetFrequency (69, tuning), 442.0) << table.name << " on " << tonic;
            EXPECT_NEAR (vey::tuning::targetFrequency (81, tuning), 884.0, 1e-9) << "octaves stay pure";
        }

    // On C, Werckmeister III's E lies 1.955 cents above the equal-tempered E; on A, its A keeps
    // the reference and its E is A's narrowed fifth.
    const Tuning werckmeisterOnC { 440.0, Temperament::werckmeister3, 0, nullptr };
    const auto equalE = 440.0 * std::pow (2.0, -5.0 / 12.0);
    EXPECT_NEAR (centsOf (vey::tuning::targetFrequency (64, werckmeisterOnC) / equalE), 1.955, 0.0005);
    const Tuning werckmeisterOnA { 440.0, Temperament::werckmeister3, 9, nullptr };
    EXPECT_NEAR (centsOf (vey::tuning::targetFrequency (76, werckmeisterOnA) / 440.0), 696.090, 0.0005);
}

TEST (Temperament, AFrequencyIsPlacedAgainstTheNearestTargetAndEqualIsThePlugInsArithmetic)
{
    using vey::tuning::Tuning;
    // Equal temperament is placeNote() to the bit.
    for (double hz = 20.0; hz < 5000.0; hz *= 1.0137)
    {
        const auto equal = vey::tuning::placeNote (hz, 441.0);
        const auto tuned = vey::tuning::placeTuned (hz, Tuning { 441.0, Temperament::equal, 0, nullptr });
        EXPECT_EQ (tuned.noteNumber, equal.noteNumber);
        EXPECT_EQ (tuned.cents, equal.cents);
    }

    // Quarter-comma meantone on C, A4 fixed: G4 lies 6.843 c above the equal G, G#4 17.108 c
    // below the equal G#. 47 c above the equal G4 is nearer that G# than the G.
    const Tuning meantone { 440.0, Temperament::meantone, 0, nullptr };
    const auto equalG = 440.0 * std::pow (2.0, -2.0 / 12.0);
    const auto place = vey::tuning::placeTuned (equalG * std::pow (2.0, 47.0 / 1200.0), meantone);
    EXPECT_EQ (place.noteNumber, 68);
    EXPECT_NEAR (place.target, vey::tuning::targetFrequency (68, meantone), 1e-12);
    EXPECT_NEAR (place.cents, 47.0 - (100.0 - 17.108), 0.001);

    // The reading's cents are against the tempered target, its target given.
    vey::view::TuningChoice choice;
    choice.tuning = Tuning { 440.0, Temperament::werckmeister3, 0, nullptr };
    const auto e4 = vey::tuning::targetFrequency (64, choice.tuning);
    const auto m = ReadingModel::describe (Reading { Reading::State::pitch, e4 }, choice, vey::view::Analysis::fine);
    EXPECT_EQ (m.noteText, "E4");
    EXPECT_EQ (m.cents, 0.0);
    EXPECT_DOUBLE_EQ (m.target, e4);
}

TEST (NoteNames, EachSystemNamesEveryPitchClassWithItsOctave)
{
    struct Case
    {
        int note;
        const char *english, *flats, *german, *solfege;
    };
    const Case cases[] = {
        { 60, "C4", "C4", "C4", "Do4" },
        { 61, "C#4", "Db4", "Cis4", "Do#4" },
        { 63, "D#4", "Eb4", "Es4", "R\xc3\xa9#4" },
        { 69, "A4", "A4", "A4", "La4" },
        { 70, "A#4", "Bb4", "B4", "La#4" },
        { 71, "B4", "B4", "H4", "Si4" },
        { 0, "C-1", "C-1", "C-1", "Do-1" },
        { 127, "G9", "G9", "G9", "Sol9" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.note);
        EXPECT_EQ (vey::view::noteName (c.note, NoteNames::english), c.english);
        EXPECT_EQ (vey::view::noteName (c.note, NoteNames::englishFlats), c.flats);
        EXPECT_EQ (vey::view::noteName (c.note, NoteNames::german), c.german);
        EXPECT_EQ (vey::view::noteName (c.note, NoteNames::solfege), juce::String (juce::CharPointer_UTF8 (c.solfege)));
    }
    const auto sharp = vey::view::noteNameParts (61, NoteNames::english);
    EXPECT_EQ (sharp.base + "|" + sharp.accidental + "|" + sharp.octave, "C|#|4");
    const auto flat = vey::view::noteNameParts (70, NoteNames::englishFlats);
    EXPECT_EQ (flat.base + "|" + flat.accidental + "|" + flat.octave, "B|b|4");
    const auto german = vey::view::noteNameParts (61, NoteNames::german);
    EXPECT_EQ (german.base + "|" + german.accidental + "|" + german.octave, "Cis||4");

    for (const auto names : { NoteNames::english, NoteNames::englishFlats, NoteNames::german, NoteNames::solfege })
        EXPECT_EQ (vey::view::noteNamesNamed (vey::view::nameOf (names)), names);
    for (const auto* bad : { "", "English", "french", "german " })
        EXPECT_FALSE (vey::view::noteNamesNamed (bad).has_value()) << bad;
    EXPECT_EQ (vey::view::pitchClassNamed ("C"), 0);
    EXPECT_EQ (vey::view::pitchClassNamed ("Bb"), 10);
    EXPECT_EQ (vey::view::pitchClassNamed ("F#"), 6);
    for (const auto* bad : { "", "H", "c", "C4", "Cb#", "B-flat" })
        EXPECT_FALSE (vey::view::pitchClassNamed (bad).has_value()) << bad;
}

TEST (NoteNames, ATransposingInstrumentShowsItsWrittenNoteAgainstTheConcertTarget)
{
    // Its written C sounds as the instrument's note at or below it.
    struct Case
    {
        const char* instrument;
        int concert;
        const char* written;
    };
    const Case cases[] = {
        { "Bb", 58, "C4" }, // a concert B-flat 3 shows C4 for a B-flat clarinet
        { "Eb", 63, "C5" }, // a concert E-flat 4 shows C5 for an alto saxophone
        { "F", 53, "C4" },  { "A", 57, "C4" }, { "G", 55, "C4" },
        { "D", 50, "C4" },  { "C", 60, "C4" }, { "Bb", 69, "B4" }, // concert A4 for a B-flat trumpet
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.instrument) + " " + std::to_string (c.concert));
        vey::view::TuningChoice choice;
        const auto semitones = vey::view::transpositionNamed (c.instrument);
        ASSERT_TRUE (semitones.has_value());
        choice.transpose = *semitones;
        const auto concert = vey::tuning::targetFrequency (c.concert, choice.tuning) * std::pow (2.0, 3.0 / 1200.0);
        const auto m =
            ReadingModel::describe (Reading { Reading::State::pitch, concert }, choice, vey::view::Analysis::fine);
        EXPECT_EQ (m.noteText, c.written);
        EXPECT_NEAR (m.exactCents, 3.0, 1e-9) << "the cents are the sounding note's";
        EXPECT_NEAR (m.target, vey::tuning::targetFrequency (c.concert, choice.tuning), 1e-9) << "at concert pitch";
    }
    EXPECT_FALSE (vey::view::transpositionNamed ("X").has_value());
}

TEST (NoteNames, ANoteIsNamedWithItsOctaveOrNotAtAll)
{
    const std::pair<const char*, int> notes[] = { { "E2", 40 }, { "F#3", 54 }, { "Bb0", 22 },
                                                  { "C-1", 0 }, { "G9", 127 }, { "A4", 69 } };
    for (const auto& [name, note] : notes)
        EXPECT_EQ (vey::view::noteNumberNamed (name), note) << name;
    for (const auto* bad : { "", "E", "H2", "e2", "E2.5", "E 2", "E--1", "E2-", "Ab-2", "G#9", "C1000", "#2" })
        EXPECT_FALSE (vey::view::noteNumberNamed (bad).has_value()) << bad;
}

TEST (Instrument, EveryInstrumentsStringsAsItsPlayersNumberThem)
{
    const std::pair<const char*, const char*> published[] = {
        { "guitar", "E4 B3 G3 D3 A2 E2" },
        { "guitar-drop-d", "E4 B3 G3 D3 A2 D2" },
        { "guitar-dadgad", "D4 A3 G3 D3 A2 D2" },
        { "guitar-open-g", "D4 B3 G3 D3 G2 D2" },
        { "guitar-open-d", "D4 A3 F#3 D3 A2 D2" },
        { "guitar-half-down", "D#4 A#3 F#3 C#3 G#2 D#2" },
        { "guitar7", "E4 B3 G3 D3 A2 E2 B1" },
        { "bass", "G2 D2 A1 E1" },
        { "bass5", "G2 D2 A1 E1 B0" },
        { "bass6", "C3 G2 D2 A1 E1 B0" },
        { "ukulele", "A4 E4 C4 G4" },
        { "mandolin", "E5 A4 D4 G3" },
        { "violin", "E5 A4 D4 G3" },
        { "viola", "A4 D4 G3 C3" },
        { "cello", "A3 D3 G2 C2" },
        { "double-bass", "G2 D2 A1 E1" },
        { "banjo", "D4 B3 G3 D3 G4" },
    };
    ASSERT_EQ (std::size (published), vey::tuning::kInstruments.size());
    for (const auto& [name, strings] : published)
    {
        const auto* instrument = vey::tuning::instrumentNamed (name);
        ASSERT_NE (instrument, nullptr) << name;
        juce::StringArray notes;
        for (const auto note : vey::tuning::stringsOf (*instrument))
            notes.add (vey::view::noteName (note));
        EXPECT_EQ (notes.joinIntoString (" "), strings) << name;
    }
    EXPECT_EQ (vey::tuning::instrumentNamed ("Guitar"), nullptr);
    // Strings given low to high, as a tuning is written, are numbered from the highest.
    EXPECT_EQ (vey::tuning::numberedFromTheHighest ({ 38, 45, 50, 55, 57, 62 }),
               (std::vector<int> { 62, 57, 55, 50, 45, 38 }));
}

TEST (Instrument, AFrequencyIsReadAgainstItsNearestStringHoweverFar)
{
    const auto guitar = vey::tuning::stringsOf (*vey::tuning::instrumentNamed ("guitar"));
    const vey::tuning::Tuning equal;
    const auto at = [&] (int note, double cents)
    { return vey::tuning::targetFrequency (note, equal) * std::pow (2.0, cents / 1200.0); };
    struct Case
    {
        double frequency;
        int number, note;
        double cents;
    };
    const Case cases[] = {
        { at (40, 0.0), 6, 40, 0.0 },     // the low E in tune
        { at (45, -80.0), 5, 45, -80.0 }, // the A string 80 cents flat is still the A string
        { at (41, 0.0), 6, 40, 100.0 },   // F2: a semitone sharp of the low E
        { at (52, 40.0), 4, 50, 240.0 },  // E3 and a bit: nearer the D string than the G
        { at (76, 0.0), 1, 64, 1200.0 },  // E5, an octave over the top string
    };
    for (const auto& c : cases)
    {
        const auto place = vey::tuning::placeOnString (c.frequency, guitar, equal);
        EXPECT_EQ (place.number, c.number) << c.frequency;
        EXPECT_EQ (place.note, c.note);
        EXPECT_NEAR (place.cents, c.cents, 1e-9);
        EXPECT_NEAR (place.target, vey::tuning::targetFrequency (c.note, equal), 1e-12);
    }

    // The reading names the string's note, not the nearest note, with its number.
    vey::view::TuningChoice choice;
    choice.strings = guitar;
    const auto m =
        ReadingModel::describe (Reading { Reading::State::pitch, at (45, -80.0) }, choice, vey::view::Analysis::fine);
    EXPECT_EQ (m.noteText, "A2");
    EXPECT_EQ (m.stringNumber, 5);
    EXPECT_NEAR (m.exactCents, -80.0, 1e-9);
    EXPECT_EQ (m.band, vey::view::Band::far);
    EXPECT_EQ (ReadingModel::describe (Reading { Reading::State::pitch, 110.0 }, vey::view::TuningChoice {},
                                       vey::view::Analysis::fine)
                   .stringNumber,
               0);
}

} // namespace
