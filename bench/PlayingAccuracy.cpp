// The fine analysis on real playing, each row beside its goal: vibrato, two strings at once,
// quiet notes and the floors that must show nothing, mains hum under a note, and stiff strings.
// Run by hand in a Release build (build/.../bench/vey_playing_accuracy), not by the tests; every
// signal is synthesised at an exactly known pitch (tests/PlayingSignals.h) at 48 kHz.
//
// Readings are taken hop by hop through the analysis's own facade, as the tool and the app take
// them. "After" times are from the note's start.
#include "bench/FineReadings.h"
#include "dsp/FinePitch.h"
#include "tests/PlayingSignals.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace
{
namespace fine = vey::test::fine;
namespace playing = vey::test::playing;
using State = vey::FinePitch::State;

// Both the synthesis and the analysis run at this rate. If the two differed, every reading would
// be off by their ratio, which would look like a tuning error.
constexpr double kRate = 48000.0;
// Used where a row judges a held note. The vibrato and steadiness rows wait longer (0.5 s or 1 s),
// and the rows for floors alone skip nothing.
constexpr double kSettled = 0.3; // seconds: a note's first readings are the onset's, not its steady state

using Reading = vey::bench::TimedReading;
using vey::bench::percentile;

std::vector<Reading> readingsOf (const std::vector<float>& samples) { return vey::bench::readingsOf (samples, kRate); }

// Samples in a duration, truncated. The whole seconds used here come out exact: 4.0 s is 192000
// samples.
int count (double seconds) { return static_cast<int> (seconds * kRate); }

// Equal temperament, and negative steps work too: from 110 Hz, 7 semitones give 164.81 Hz and -5
// give 82.41 Hz.
double semitonesAbove (double hz, int semitones) { return hz * std::pow (2.0, semitones / 12.0); }

// The text goes through %s, so a percent sign in a title prints as it stands and needs no
// doubling. The column captions are spaced by hand to sit over the widths in each section's
// printf, so change the two together.
void header (const char* title, const char* columns) { std::printf ("\n%s\n%s\n", title, columns); }

//==============================================================================
/** The vibrato fitted to the readings of a pitch after `from` seconds. */
playing::VibratoFit fitVibrato (const std::vector<Reading>& readings, double hz, double rateHz, double from)
{
    // Cents are taken from the unmodulated pitch, so the points swing about zero. Readings without
    // a pitch are left out rather than entered as zero, which would pull the fitted swing down.
    std::vector<std::pair<double, double>> secondsAndCents;
    for (const auto& r : readings)
        if (r.seconds >= from && r.reading.state == State::pitch)
            secondsAndCents.emplace_back (r.seconds, fine::cents (r.reading.frequency, hz));
    return playing::fitVibrato (secondsAndCents, rateHz);
}

// Each case is judged on four things at once: the size of the swing, its lag, the steadiness of
// the published centre and the absence of gaps. A tracker that smooths the vibrato away would pass
// on the centre but fail on the swing.
void vibrato()
{
    header (
        "vibrato: the fitted swing within 10% of the truth, at most 30 ms late; the centre within 0.5 c after 1 s;\n"
        "every reading from 0.5 s a pitch (none missing at the swing's ends)",
        "note          truth c   rate Hz   swing c   of truth   lag ms   centre c (worst)   pitch   goal");
    struct Case
    {
        const char* name;
        double hz, depth, rateHz;
    };
    const Case cases[] = { { "A2", 110.0, 10.0, 5.0 },
                           { "A4", 440.0, 20.0, 5.5 },
                           { "D5 (voice)", 587.33, 50.0, 6.0 } };
    for (const auto& c : cases)
    {
        // Four seconds leave 3.5 s after the fit's start, 17.5 cycles at 5 Hz, so a few odd
        // readings hardly move the fitted swing or lag.
        const auto readings = readingsOf (playing::vibrato (c.hz, c.depth, c.rateHz, kRate, count (4.0)));
        const auto fit = fitVibrato (readings, c.hz, c.rateHz, 0.5);
        // A fitted swing of 9.2 c on a true 10 c is a share of 0.92, within the 10% allowed; 8.9 c
        // would miss.
        const double share = fit.swing / c.depth;
        // The published centre, once a second of the note has passed: its worst error.
        double centreOff = 0.0;
        // Both counts start at 0.5 s, while the centre is judged only from 1 s.
        int settled = 0, pitched = 0;
        for (const auto& r : readings)
        {
            // A centre that is not positive counts as none published and is entered as an error of
            // 1e9 cents, so a single such reading after 1 s misses the goal.
            if (r.seconds >= 1.0)
                centreOff = std::max (centreOff,
                                      r.reading.centre > 0.0 ? std::abs (fine::cents (r.reading.centre, c.hz)) : 1.0e9);
            if (r.seconds >= 0.5)
            {
                ++settled;
                pitched += r.reading.state == State::pitch ? 1 : 0;
            }
        }
        // The lag is bounded on both sides, since a fit that runs ahead of the sound is as wrong
        // as one that trails it. The counts must be equal: one reading without a pitch after 0.5 s
        // misses the row.
        const bool met = std::abs (share - 1.0) <= 0.1 && fit.lagMs <= 30.0 && fit.lagMs >= -30.0 && centreOff <= 0.5
                         && pitched == settled;
        std::printf ("%-12s %8.1f %9.1f %9.2f %9.0f%% %8.1f %10.3f %17.0f%%   %s\n", c.name, c.depth, c.rateHz,
                     fit.swing, 100.0 * share, fit.lagMs, centreOff, 100.0 * pitched / std::max (1, settled),
                     met ? "met" : "missed");
    }
}

void steadiness()
{
    header ("a steady note: clean, reading to reading at most 0.01 c; 20 dB SNR, 95th percentile at most 0.3 c",
            "tone                 moves c (max)   error c (95%)   goal");
    for (const auto kind : { fine::Kind::harmonic, fine::Kind::noisy })
    {
        // 13 cents above A4, about 443.32 Hz, so a reading snapped to the nearest tempered note
        // would show up as a 13 cent error.
        const double hz = 440.0 * std::pow (2.0, 0.13 / 12.0);
        const auto readings = readingsOf (fine::tone (kind, hz, kRate, count (3.0)));
        std::vector<double> moves, errors;
        // Zero means that the reading before had no pitch. A move is then not counted, so only
        // neighbouring readings are compared and never two on either side of a gap.
        double previous = 0.0;
        for (const auto& r : readings)
        {
            if (r.seconds < 0.5)
                continue;
            const bool pitch = r.reading.state == State::pitch;
            // A missing pitch becomes a huge error instead of being dropped, so it counts against
            // the 95th percentile.
            errors.push_back (pitch ? std::abs (fine::cents (r.reading.frequency, hz)) : 1.0e9);
            if (pitch && previous > 0.0)
                moves.push_back (std::abs (fine::cents (r.reading.frequency, previous)));
            previous = pitch ? r.reading.frequency : 0.0;
        }
        const double move = percentile (moves, 1.0), error = percentile (errors, 0.95);
        // Each tone is held to one figure, the clean one to its largest move and the noisy one to
        // its 95th percentile error. The other figure is printed for information.
        const bool met = kind == fine::Kind::harmonic ? move <= 0.01 : error <= 0.3;
        std::printf ("%-20s %15.4f %15.4f   %s\n", fine::name (kind), move, error, met ? "met" : "missed");
    }
}

//==============================================================================
/** Of the readings after kSettled: how many show one of the played notes, how many another. */
struct NoteShares
{
    // Readings that are in neither played nor unplayed showed no pitch. The louder count is a part
    // of played, not a further group.
    int readings = 0, played = 0, unplayed = 0, louder = 0;
};

// The index `louder` points into `played`. A value past its end, as the caller passes when no note
// is louder, matches nothing and leaves that count at zero.
NoteShares noteShares (const std::vector<Reading>& readings, const std::vector<double>& played, size_t louder)
{
    NoteShares shares;
    for (const auto& r : readings)
    {
        if (r.seconds < kSettled)
            continue;
        ++shares.readings;
        if (r.reading.state != State::pitch)
            continue;
        // Notes are compared, not cents, so a small detuning still counts as the played note while
        // a wrong octave does not. For A2 with E3, a reading at 55 Hz, which both strings nearly
        // share as a common fundamental, counts as another note.
        const auto note = fine::nearestNote (r.reading.frequency);
        bool isPlayed = false;
        for (size_t i = 0; i < played.size(); ++i)
            if (note == fine::nearestNote (played[i]))
            {
                isPlayed = true;
                shares.louder += i == louder ? 1 : 0;
            }
        (isPlayed ? shares.played : shares.unplayed)++;
    }
    return shares;
}

// Each pair is tried three times, with equal levels and then with either string louder, and the
// three-note chord once. That makes 25 rows from the nine cases.
void twoStrings()
{
    header ("two strings at once: a played note in at least 95% of the readings, another in at most 1%;\n"
            "one 6 dB louder: that one. Three notes: a played note or none, never another",
            "notes                 louder   played   other   the louder   goal");
    const double a2 = 110.0;
    struct Case
    {
        const char* name;
        std::vector<int> semitones; // from A2
    };
    const Case cases[] = {
        { "A2+E3 (fifth)", { 0, 7 } },    { "D3+A3 (fifth)", { 5, 12 } },  { "E2+A2 (fourth)", { -5, 0 } },
        { "B3+E4 (fourth)", { 14, 19 } }, { "G3+B3 (third)", { 10, 14 } }, { "C3+E3 (third)", { 3, 7 } },
        { "A2+A3 (octave)", { 0, 12 } },  { "E2+E3 (octave)", { -5, 7 } }, { "A2+C#3+E3", { 0, 4, 7 } },
    };
    for (const auto& c : cases)
        for (int louder = -1; louder < static_cast<int> (c.semitones.size()); ++louder)
        {
            // The three-note chord is tried at equal levels only.
            if (c.semitones.size() > 2 && louder >= 0)
                break;
            std::vector<double> hz, gains;
            for (size_t i = 0; i < c.semitones.size(); ++i)
            {
                hz.push_back (semitonesAbove (a2, c.semitones[i]));
                // The louder note stays at 0 dB and the others drop to -6 dB: a pair with louder
                // at 0 gets gains of 0 and -6, and with louder at -1 both get 0.
                gains.push_back (static_cast<int> (i) == louder ? 0.0 : (louder < 0 ? 0.0 : -6.0));
            }
            const auto shares = noteShares (readingsOf (playing::chord (hz, gains, kRate, count (2.0))), hz,
                                            static_cast<size_t> (louder));
            const double played = 100.0 * shares.played / shares.readings;
            const double other = 100.0 * shares.unplayed / shares.readings;
            // A share of the readings that showed a played note, not of all readings. With 150
            // played and 145 of them the louder, it is 96.7% and meets the 95% asked.
            const double louderShare = 100.0 * shares.louder / std::max (1, shares.played);
            // With three notes, silence is an acceptable answer, so only a wrong note misses. A
            // pair must also be read nearly all the time.
            const bool met = c.semitones.size() > 2
                                 ? shares.unplayed == 0
                                 : played >= 95.0 && other <= 1.0 && (louder < 0 || louderShare >= 95.0);
            char louderName[16];
            std::snprintf (louderName, sizeof louderName, "%s",
                           louder < 0 ? "none" : (louder == 0 ? "lower" : "upper"));
            // The temporary string behind c_str() lives until the end of this full expression, so
            // it is still valid while printf runs. The printed percentage is truncated, but the
            // goal was judged on the exact share.
            std::printf ("%-20s %7s %7.1f%% %6.1f%% %11s   %s\n", c.name, louderName, played, other,
                         louder < 0 ? "" : (std::to_string (static_cast<int> (louderShare)) + "%").c_str(),
                         met ? "met" : "missed");
        }
}

//==============================================================================
void quietAndFloors()
{
    header ("quiet notes: within 1 cent in at least 95% of the readings from -80 dBFS RMS up",
            "note           level dBFS   within 1 c   goal");
    for (const double level : { -40.0, -60.0, -70.0, -80.0 })
        for (const double hz : { 110.0, 329.63 })
        {
            // Made afresh for each level, because scaling changes the samples in place.
            auto note = fine::tone (fine::Kind::harmonic, hz, kRate, count (2.0));
            playing::scaleToRms (note, level);
            int readings = 0, within = 0;
            for (const auto& r : readingsOf (note))
                if (r.seconds >= kSettled)
                {
                    // Every settled reading is counted, with or without a pitch, so falling silent
                    // on a quiet note lowers the share just as a wrong pitch does.
                    ++readings;
                    within +=
                        r.reading.state == State::pitch && std::abs (fine::cents (r.reading.frequency, hz)) <= 1.0;
                }
            const double share = 100.0 * within / readings;
            // The name is picked by frequency and fits just the two notes in the loop above;
            // another frequency there needs its own name here.
            std::printf ("%-14s %10.0f %11.1f%%   %s\n", hz < 200.0 ? "A2" : "E4", level, share,
                         share >= 95.0 ? "met" : "missed");
        }

    header ("floors alone: never a note", "floor                          readings with a note   goal");
    struct Floor
    {
        const char* name;
        std::vector<float> samples;
    };
    // A constant signal's RMS is its own magnitude, so filling the buffer with the linear value of
    // -50 dBFS, about 0.00316, gives that level exactly.
    std::vector<float> dc (static_cast<size_t> (count (3.0)), static_cast<float> (playing::rmsOf (-50.0)));
    const Floor floors[] = {
        { "white noise, -80 dBFS", playing::whiteNoise (-80.0, count (3.0)) },
        { "pink noise, -70 dBFS", playing::pinkNoise (-70.0, count (3.0)) },
        { "DC offset, -50 dBFS", dc },
        { "50 Hz hum, -50 dBFS", playing::hum (50.0, -50.0, kRate, count (3.0)) },
        { "60 Hz hum, -50 dBFS", playing::hum (60.0, -50.0, kRate, count (3.0)) },
        { "50 Hz hum, -60 dBFS", playing::hum (50.0, -60.0, kRate, count (3.0)) },
    };
    for (const auto& f : floors)
    {
        // No settling time is skipped here: a note flashed at the very start counts, and one such
        // reading misses the goal.
        int readings = 0, notes = 0;
        for (const auto& r : readingsOf (f.samples))
        {
            ++readings;
            notes += r.reading.state == State::pitch ? 1 : 0;
        }
        std::printf ("%-30s %8d of %-10d   %s\n", f.name, notes, readings, notes == 0 ? "met" : "missed");
    }

    header ("a note 20 dB above the hum reads as it does without it (at most 0.5 c apart)",
            "note, hum                        median c alone   median c with hum   apart c   goal");
    struct Hummed
    {
        const char* name;
        double hz, mains;
    };
    // A1 is the hardest to separate: 55 Hz lies only 165 cents above the 50 Hz hum.
    for (const auto& h : { Hummed { "A2 over 50 Hz", 110.0, 50.0 }, Hummed { "E2 over 60 Hz", 82.41, 60.0 },
                           Hummed { "A1 over 50 Hz", 55.0, 50.0 } })
    {
        auto note = fine::tone (fine::Kind::harmonic, h.hz, kRate, count (2.0));
        playing::scaleToRms (note, -30.0);
        // The errors keep their sign, so a pull towards the hum shows as a shift of the median. A
        // few readings without a pitch leave the median nearly alone, but more than half push it
        // to 1e9.
        const auto medianOf = [&h] (const std::vector<float>& samples)
        {
            std::vector<double> errors;
            for (const auto& r : readingsOf (samples))
                if (r.seconds >= kSettled)
                    errors.push_back (r.reading.state == State::pitch ? fine::cents (r.reading.frequency, h.hz)
                                                                      : 1.0e9);
            return percentile (errors, 0.5);
        };
        const double alone = medianOf (note);
        // The note is at -30 dBFS and the hum at -50 dBFS, which makes the 20 dB of the title. The
        // same note buffer is used in both runs, so the hum is the only difference.
        const double hummed = medianOf (playing::mix (note, playing::hum (h.mains, -50.0, kRate, count (2.0))));
        const double apart = std::abs (hummed - alone);
        std::printf ("%-32s %15.4f %19.4f %9.4f   %s\n", h.name, alone, hummed, apart, apart <= 0.5 ? "met" : "missed");
    }
}

//==============================================================================
void stiffStrings()
{
    // Where partial k lies at k times sqrt(1 + B k^2), a B of 0.003 puts the tenth about 224 cents
    // above ten times the first. An analysis that took the partials as exact multiples would be
    // drawn sharp, most of all where the first is weak.
    header ("stiff strings: the first partial within 0.5 cent, for B up to 0.003, strong or weak first partial",
            "note   B        first partial   median c   95% c    read    goal");
    struct Note
    {
        const char* name;
        double hz;
    };
    const Note notes[] = { { "A0", 27.5 }, { "C2", 65.41 }, { "C4", 261.63 }, { "C6", 1046.5 }, { "C8", 4186.01 } };
    for (const auto& n : notes)
        for (const double b : { 0.0, 0.0004, 0.001, 0.002, 0.003 })
            for (const double firstDb : { 0.0, -20.0 })
            {
                const auto readings = readingsOf (playing::stiffString (n.hz, b, kRate, count (2.0), firstDb));
                std::vector<double> errors;
                int read = 0, settled = 0;
                for (const auto& r : readings)
                    if (r.seconds >= kSettled)
                    {
                        ++settled;
                        const bool pitch = r.reading.state == State::pitch;
                        read += pitch ? 1 : 0;
                        // With missing pitches entered at 1e9, the 95% figure stays under half a
                        // cent only if nearly all settled readings have a pitch and are right.
                        errors.push_back (pitch ? std::abs (fine::cents (r.reading.frequency, n.hz)) : 1.0e9);
                    }
                const double median = percentile (errors, 0.5), high = percentile (errors, 0.95);
                std::printf ("%-6s %-8.4f %-15s %9.3f %8.3f %6.0f%%   %s\n", n.name, b,
                             firstDb < 0.0 ? "20 dB down" : "strong", median, high,
                             100.0 * read / std::max (1, settled), high <= 0.5 ? "met" : "missed");
            }

    header ("a decaying stiff string keeps reading until it falls under the floor",
            "note   B       decay s   last reading s   under -60 dBFS at s   goal");
    for (const auto& n : { Note { "C6", 1046.5 }, Note { "C7", 2093.0 } })
    {
        const double decay = 1.5;
        // Kept in a variable because it is used twice, once for the readings and once to measure
        // its own level below.
        const auto samples = playing::stiffString (n.hz, 0.002, kRate, count (8.0), 0.0, decay);
        // Ends as the time of the last reading within 50 cents of the note, so a late reading of
        // some other pitch does not lengthen it. Gaps before that reading are not noticed.
        double last = 0.0;
        for (const auto& r : readingsOf (samples))
            if (r.reading.state == State::pitch && std::abs (fine::cents (r.reading.frequency, n.hz)) < 50.0)
                last = r.seconds;
        // Where a hop's RMS falls under -60 dBFS.
        double under = 0.0;
        // 1024 samples are 21.3 ms at this rate, which is the precision of the time found below.
        const int hop = 1024;
        for (int start = 0; start + hop <= static_cast<int> (samples.size()); start += hop)
        {
            double power = 0.0;
            for (int i = start; i < start + hop; ++i)
                power += static_cast<double> (samples[static_cast<size_t> (i)]) * samples[static_cast<size_t> (i)];
            if (std::sqrt (power / hop) < playing::rmsOf (-60.0))
            {
                // The start of the first hop under the level. The search stops there.
                under = start / kRate;
                break;
            }
        }
        // The last reading may come up to 0.1 s early, a little under five hops: with the level
        // crossed at 4.00 s, a last reading at 3.92 s meets the goal.
        std::printf ("%-6s %-7.3f %7.1f %16.2f %21.2f   %s\n", n.name, 0.002, decay, last, under,
                     last >= under - 0.1 ? "met" : "missed");
    }
}
} // namespace

// The exit status is 0 whatever the rows say. A missed goal appears only as the word missed in its
// row, so the output has to be read.
int main()
{
    vibrato();
    steadiness();
    twoStrings();
    quietAndFloors();
    stiffStrings();
    return 0;
}
