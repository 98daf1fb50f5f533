// The fine pitch analysis's accuracy, per octave, rate and kind of tone: run by hand in a Release
// build (build/.../bench/vey_fine_accuracy), not by the tests. Each note starts after a short
// silence at a random detune within half a semitone; its readings are taken hop by hop.
//
// Columns: right = share of readings from the onset on within half a semitone of the truth (the
// others show no pitch yet or, counted in "wrong", a pitch further off or a range state); worst and median error in
// cents once the window is full (kFullAfter after the onset); spread = the largest move from one reading to the next
// once full, in cents; first = the latest, over the octave's notes, time from the onset to the first reading within 1
// cent, in ms.
//
// Then legato changes into the lowest octave: from every semitone of A0 to A3 into each of A0 to
// G#1, no pause, per kind and rate; a change shows a third note when a reading after it lies half
// a semitone or more from both notes; "new note" is the time from the change to its first reading.
#include "dsp/FinePitch.h"
#include "tests/FineSignals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace
{
namespace fine = vey::test::fine;
using Kind = fine::Kind;

constexpr double kLeadSeconds = 0.05; // silence before the onset
constexpr double kToneSeconds = 0.6;  // of tone after it
constexpr double kFullAfter = 0.35;   // seconds after the onset: every window is full of the note
constexpr int kNotesPerOctave = 3;
constexpr double kWrongNoteCents = 50.0;
constexpr double kFirstOctaveHz = 27.5; // A0; octaves go up from here, the last ends at C8
constexpr double kLegatoSeconds = 0.6;  // each note of a legato change

struct Row
{
    int readings = 0, right = 0, wrong = 0;
    std::vector<double> errors; // |cents| once full
    double spread = 0.0;
    double latestFirst = 0.0; // ms
    bool neverWithin = false;
};

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::nth_element (values.begin(), values.begin() + static_cast<std::ptrdiff_t> (values.size() / 2), values.end());
    return values[values.size() / 2];
}

void runNote (vey::FinePitch& analysis, Kind kind, double hz, double rate, std::uint64_t seed, Row& row)
{
    const int lead = static_cast<int> (kLeadSeconds * rate);
    const int count = lead + static_cast<int> (kToneSeconds * rate);
    const auto samples = fine::tone (kind, hz, rate, count, lead, 0.5, seed);
    analysis.reset();
    const int hop = analysis.getHopSize();

    double previous = 0.0;
    bool within = false;
    for (int start = 0; start + hop <= count; start += hop)
    {
        analysis.pushSamples (samples.data() + start, hop);
        const double since = (start + hop - lead) / rate; // seconds after the onset
        const auto reading = analysis.getReading();
        const bool isPitch = reading.state == vey::FinePitch::State::pitch;
        if (since < 0.0)
        {
            row.wrong += (isPitch && kind != Kind::noisy) ? 1 : 0; // silence must stay silent
            continue;
        }
        ++row.readings;
        // Right: within half a semitone of the truth (a note detuned by nearly half a semitone
        // may show either neighbour's name, but its reading stays within that).
        if (isPitch && std::abs (fine::cents (reading.frequency, hz)) < kWrongNoteCents)
            ++row.right;
        else if (isPitch || reading.state != vey::FinePitch::State::noPitch)
            ++row.wrong;

        const double error = isPitch ? std::abs (fine::cents (reading.frequency, hz)) : 1.0e9;
        if (! within && error <= 1.0)
        {
            within = true;
            row.latestFirst = std::max (row.latestFirst, since * 1000.0);
        }
        if (since >= kFullAfter)
        {
            row.errors.push_back (error);
            if (previous > 0.0 && isPitch)
                row.spread = std::max (row.spread, std::abs (fine::cents (reading.frequency, previous)));
        }
        previous = isPitch ? reading.frequency : 0.0;
    }
    row.neverWithin = row.neverWithin || ! within;
}
struct Legato
{
    int changes = 0, between = 0;
    double sumMs = 0.0, latestMs = 0.0;
};

void runLegato (vey::FinePitch& analysis, Kind kind, double from, double to, double rate, Legato& counts)
{
    const int length = static_cast<int> (kLegatoSeconds * rate);
    auto samples = fine::tone (kind, from, rate, length);
    const auto second = fine::tone (kind, to, rate, length);
    samples.insert (samples.end(), second.begin(), second.end());
    analysis.reset();
    const int hop = analysis.getHopSize();
    bool between = false;
    double changedMs = kLegatoSeconds * 1000.0;
    for (int start = 0; start + hop <= static_cast<int> (samples.size()); start += hop)
    {
        analysis.pushSamples (samples.data() + start, hop);
        const auto reading = analysis.getReading();
        const double ms = (start + hop - length) / rate * 1000.0;
        if (ms < 0.0 || reading.state != vey::FinePitch::State::pitch)
            continue;
        const bool isNew = std::abs (fine::cents (reading.frequency, to)) < kWrongNoteCents;
        between = between || (! isNew && std::abs (fine::cents (reading.frequency, from)) >= kWrongNoteCents);
        if (isNew)
            changedMs = std::min (changedMs, ms);
    }
    ++counts.changes;
    counts.between += between ? 1 : 0;
    counts.sumMs += changedMs;
    counts.latestMs = std::max (counts.latestMs, changedMs);
}
} // namespace

int main()
{
    const Kind kinds[] = { Kind::pure,    Kind::harmonic, Kind::weakFundamental, Kind::missingFundamental, Kind::bass,
                           Kind::plucked, Kind::noisy };
    const double rates[] = { 44100.0, 48000.0, 96000.0, 192000.0 };
    std::uint64_t seed = 1;
    double worstOverall = 0.0;
    int wrongOverall = 0;

    for (const Kind kind : kinds)
    {
        std::printf ("\n%s\n%-8s %-9s %6s %6s %9s %9s %9s %9s\n", fine::name (kind), "rate", "octave", "right", "wrong",
                     "worst c", "median c", "spread c", "first ms");
        for (const double rate : rates)
        {
            vey::FinePitch analysis;
            analysis.prepare (rate);
            for (int octave = 0; octave < 8; ++octave)
            {
                Row row;
                for (int i = 0; i < kNotesPerOctave; ++i)
                {
                    // A note in the octave, detuned at random within half a semitone; the last
                    // octave's notes are A7, B7 and C8, each at most C8.
                    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                    const double unit = static_cast<double> (seed >> 11) * 0x1.0p-53;
                    const double step = octave == 7 ? 1.5 : 4.0;
                    const double semitones = octave * 12 + i * step + unit - 0.5;
                    const double hz =
                        std::min (kFirstOctaveHz * std::pow (2.0, semitones / 12.0), vey::FinePitch::kHighestNote);
                    runNote (analysis, kind, hz, rate, seed, row);
                }
                const double worst =
                    row.errors.empty() ? 0.0 : *std::max_element (row.errors.begin(), row.errors.end());
                worstOverall = std::max (worstOverall, kind == Kind::noisy ? 0.0 : worst);
                wrongOverall += row.wrong;
                char octaveName[16];
                std::snprintf (octaveName, sizeof octaveName, "A%d", octave);
                char first[16];
                if (row.neverWithin)
                    std::snprintf (first, sizeof first, "never");
                else
                    std::snprintf (first, sizeof first, "%.0f", row.latestFirst);
                std::printf ("%-8.0f %-9s %5.1f%% %6d %9.4f %9.4f %9.4f %9s\n", rate, octaveName,
                             100.0 * row.right / std::max (1, row.readings), row.wrong, worst, median (row.errors),
                             row.spread, first);
            }
        }
    }
    std::printf ("\nworst error on clean tones once full: %.4f cents; readings of a wrong note: %d\n", worstOverall,
                 wrongOverall);

    std::printf ("\nlegato into A0..G#1\n%-10s %-8s %8s %8s %12s %12s\n", "tones", "rate", "changes", "between",
                 "new note ms", "latest ms");
    for (const Kind kind : { Kind::pure, Kind::harmonic })
        for (const double rate : rates)
        {
            vey::FinePitch analysis;
            analysis.prepare (rate);
            Legato counts;
            for (int to = 0; to < 12; ++to)
                for (int from = 0; from <= 36; ++from)
                    if (from != to)
                        runLegato (analysis, kind, kFirstOctaveHz * std::pow (2.0, from / 12.0),
                                   kFirstOctaveHz * std::pow (2.0, to / 12.0), rate, counts);
            std::printf ("%-10s %-8.0f %8d %8d %12.1f %12.1f\n", fine::name (kind), rate, counts.changes,
                         counts.between, counts.sumMs / counts.changes, counts.latestMs);
        }
    return 0;
}
