// The strum analysis's accuracy, string by string, each row beside its goals: synthetic strums of
// exactly known pitch (tests/StrumSignals.h) on a guitar and a bass, in tune, detuned, with a muted
// string and with one string alone; its cost beside the contract detector's on the same audio; and,
// where FluidSynth is built in, strums that it renders from the General MIDI sound font. Run by hand
// in a Release build (build/bench/bench/vey_strum_accuracy), not by the tests. Deterministic: every
// detuning is drawn from a fixed seed.
//
// A take: 3 s at 48 kHz, the strum (or the pluck) at 0.2 s, its strings struck 15 ms apart from
// the lowest, the mix peaking at -6 dBFS. Readings are taken hop by hop through the analysis's own
// facade; a reading's time is the end of the hop it analysed, from the strum (the lowest string's
// strike).
//
// Columns, per string over a row's takes: median and 90th percentile |error| in cents of the
// readings that show the string sounding, from 300 ms after the strum while it rings (its own RMS
// over 1024 samples within 30 dB of its peak); "sounding" = the share of those readings that show it
// at all; "first 5c" = from the strum to its first reading within 5 cents, the median over the
// takes; "none" = the share of the readings from 300 ms after the strum to the end that show a
// muted string (or, with one string alone, an absent one) as not sounding; "borrowed" = readings
// from the take's start that show a muted or absent string sounding, of all such readings. Below
// each row: the first full reading (every sounding string showing, each within 5 cents of its
// truth), the median over the takes.
#include "bench/FineReadings.h"
#include "dsp/PitchDetector.h"
#include "dsp/StrumAnalysis.h"
#include "tests/StrumSignals.h"

#if VEY_STRUM_RENDERED
#include <fluidsynth.h>
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
namespace strum = vey::test::strum;
using vey::bench::percentile;

constexpr double kRate = 48000.0;
constexpr double kTakeSeconds = 3.0;
constexpr double kStrumAt = 0.2; // seconds into the take
constexpr double kGap = 0.015;   // seconds between the strings' strikes
constexpr double kSettled = 0.3; // seconds after the strum: the onsets are over
constexpr double kRingsWithinDb = 30.0;
constexpr int kLevelHop = 1024; // samples per level of a string's envelope
constexpr double kDetuneWidest = 50.0;
constexpr double kAloneDetune = 30.0;
constexpr int kDetunedStrums = 20, kBassStrums = 40;

// The goals.
constexpr double kMedianGoal = 0.5; // cents
constexpr double kP90Goal = 1.0;    // cents
constexpr double kNoneGoal = 90.0;  // percent of a muted or absent string's readings
constexpr double kFullWithinCents = 5.0;
constexpr double kFirstFullGoalMs = 300.0;
constexpr double kCostRatioGoal = 2.0; // the strum analysis's cost over the detector's

constexpr double kNever = std::numeric_limits<double>::infinity();

int samplesOf (double seconds) { return static_cast<int> (std::lround (seconds * kRate)); }

const int kTakeSamples = samplesOf (kTakeSeconds);
const int kStrumSample = samplesOf (kStrumAt);

std::string noteName (int key)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names[key % 12] + std::to_string (key / 12 - 1);
}

//==============================================================================
/** What a string of a take is: struck and ringing, struck muted, or not struck at all. */
enum class Role
{
    sounding,
    muted,
    absent
};

struct StringTruth
{
    Role role = Role::absent;
    double hz = 0.0;    // its first partial, while sounding
    int ringsUntil = 0; // the sample where its envelope falls kRingsWithinDb under its peak
};

/** A take to judge: its audio and, string 1 (the highest) first, each string's truth. */
struct Take
{
    std::vector<float> audio;
    std::vector<StringTruth> strings;
};

/** Where a string heard alone stops ringing: its RMS per kLevelHop from `onset` on falls
    kRingsWithinDb under its peak (the take's end if it never does). */
int ringsUntil (const std::vector<float>& alone, int onset)
{
    std::vector<double> levels;
    for (int start = onset; start + kLevelHop <= static_cast<int> (alone.size()); start += kLevelHop)
    {
        double power = 0.0;
        for (int i = start; i < start + kLevelHop; ++i)
            power += static_cast<double> (alone[static_cast<size_t> (i)]) * alone[static_cast<size_t> (i)];
        levels.push_back (std::sqrt (power / kLevelHop));
    }
    if (levels.empty())
        return onset;
    const auto peak = std::max_element (levels.begin(), levels.end());
    const double floor = *peak * std::pow (10.0, -kRingsWithinDb / 20.0);
    const auto under = std::find_if (peak, levels.end(), [floor] (double level) { return level < floor; });
    return under == levels.end() ? static_cast<int> (alone.size())
                                 : onset + static_cast<int> (under - levels.begin()) * kLevelHop;
}

/** A synthetic take of `strings` (the lowest first; an entry of `struck` false leaves that string
    out), as strum::strum() makes it, with each string's truth. */
Take syntheticTake (const std::vector<strum::PluckedString>& strings, const std::vector<bool>& struck)
{
    std::vector<strum::PluckedString> played;
    std::vector<size_t> playedIndex; // of each played string, in `strings`
    for (size_t i = 0; i < strings.size(); ++i)
        if (struck[i])
        {
            played.push_back (strings[i]);
            playedIndex.push_back (i);
        }
    const auto plucks = strum::plucksOf (played, kRate, kTakeSamples, kStrumSample, kGap);
    Take take;
    take.audio = strum::strum (played, kRate, kTakeSamples, kStrumSample, kGap);
    take.strings.resize (strings.size());
    for (size_t p = 0; p < played.size(); ++p)
    {
        auto& truth = take.strings[strings.size() - 1 - playedIndex[p]]; // string 1 is the highest
        truth.role = played[p].muted ? Role::muted : Role::sounding;
        truth.hz = strum::firstPartialHz (played[p]);
        truth.ringsUntil = ringsUntil (plucks[p], strum::strikeSample (p, kRate, kStrumSample, kGap));
    }
    return take;
}

//==============================================================================
/** One string's figures pooled over a row's takes. */
struct StringRow
{
    std::vector<double> errors; // |cents| of the readings that show it, settled and ringing
    int ringing = 0, shown = 0; // readings settled and ringing; those that show it
    std::vector<double> firstWithinMs;
    int silentReadings = 0, silentNone = 0; // muted or absent, settled
    int borrowable = 0, borrowed = 0;       // muted or absent, from the take's start
    int sounded = 0, silenced = 0;          // takes it sounded in; was muted or absent in
};

struct Row
{
    std::string name;
    std::vector<int> keys; // the lowest first
    std::vector<StringRow> strings;
    std::vector<double> firstFullMs;
    int takes = 0;

    Row (std::string rowName, const std::vector<int>& rowKeys)
        : name (std::move (rowName))
        , keys (rowKeys)
        , strings (rowKeys.size())
    {
    }
};

/** Runs the analysis over a take hop by hop and pools what it shows into `row`. */
void judge (const Take& take, const std::vector<double>& targets, Row& row)
{
    vey::StrumAnalysis analysis;
    analysis.prepare (kRate, targets);
    const int hop = analysis.getHopSize();
    const size_t strings = take.strings.size();
    std::vector<double> firstWithin (strings, kNever);
    double firstFull = kNever;
    for (int start = 0; start + hop <= static_cast<int> (take.audio.size()); start += hop)
    {
        analysis.process (take.audio.data() + start, hop);
        const auto reading = analysis.getReading();
        const int end = start + hop;
        const double since = (end - kStrumSample) / kRate; // from the strum
        bool full = since >= 0.0;
        for (size_t i = 0; i < strings; ++i)
        {
            const auto& truth = take.strings[i];
            const auto& shown = reading.each[i];
            auto& s = row.strings[i];
            if (truth.role != Role::sounding)
            {
                ++s.borrowable;
                s.borrowed += shown.sounding ? 1 : 0;
                if (since >= kSettled)
                {
                    ++s.silentReadings;
                    s.silentNone += shown.sounding ? 0 : 1;
                }
                continue;
            }
            const double error = shown.sounding ? std::abs (strum::cents (shown.frequency, truth.hz)) : kNever;
            const bool within = error <= kFullWithinCents;
            full = full && within;
            if (within && since >= 0.0 && ! std::isfinite (firstWithin[i]))
                firstWithin[i] = since * 1000.0;
            if (since >= kSettled && end <= truth.ringsUntil)
            {
                ++s.ringing;
                if (shown.sounding)
                {
                    ++s.shown;
                    s.errors.push_back (error);
                }
            }
        }
        if (full && ! std::isfinite (firstFull))
            firstFull = since * 1000.0;
    }
    for (size_t i = 0; i < strings; ++i)
    {
        auto& s = row.strings[i];
        if (take.strings[i].role == Role::sounding)
        {
            ++s.sounded;
            s.firstWithinMs.push_back (firstWithin[i]);
        }
        else
            ++s.silenced;
    }
    row.firstFullMs.push_back (firstFull);
    ++row.takes;
}

//==============================================================================
int goalsMet = 0, goalsMissed = 0;

const char* verdict (bool met)
{
    (met ? goalsMet : goalsMissed)++;
    return met ? "met   " : "missed";
}

std::string milliseconds (double ms) { return std::isfinite (ms) ? std::to_string (std::lround (ms)) : "never"; }

void printColumns()
{
    std::printf ("  %-6s %-4s %10s %-6s %8s %-6s %8s %8s | %5s %6s %-6s %9s\n", "string", "note", "median |c|", "goal",
                 "p90 |c|", "goal", "sounding", "first 5c", "takes", "none", "goal", "borrowed");
}

void printRow (const Row& row)
{
    std::printf ("\n%s: %d take%s\n", row.name.c_str(), row.takes, row.takes == 1 ? "" : "s");
    printColumns();
    const size_t strings = row.strings.size();
    for (size_t i = 0; i < strings; ++i)
    {
        const auto& s = row.strings[i];
        const int key = row.keys[strings - 1 - i];
        std::printf ("  %-6zu %-4s", i + 1, noteName (key).c_str());
        if (s.sounded > 0)
        {
            const double median = percentile (s.errors, 0.5), p90 = percentile (s.errors, 0.9);
            // NaN (no reading to judge) misses its goal.
            std::printf (" %10.3f %s %8.3f %s %7.1f%% %8s", median, verdict (median <= kMedianGoal), p90,
                         verdict (p90 <= kP90Goal), 100.0 * s.shown / std::max (1, s.ringing),
                         milliseconds (percentile (s.firstWithinMs, 0.5)).c_str());
        }
        else
            std::printf (" %10s %-6s %8s %-6s %8s %8s", "-", "", "-", "", "-", "-");
        if (s.silenced > 0)
        {
            const double none = 100.0 * s.silentNone / std::max (1, s.silentReadings);
            std::printf (" | %5d %5.1f%% %s %4d/%-4d\n", s.silenced, none, verdict (none >= kNoneGoal), s.borrowed,
                         s.borrowable);
        }
        else
            std::printf (" | %5s %6s %-6s %9s\n", "-", "-", "", "-");
    }
    const auto never =
        std::count_if (row.firstFullMs.begin(), row.firstFullMs.end(), [] (double ms) { return ! std::isfinite (ms); });
    const double firstFull = percentile (row.firstFullMs, 0.5);
    std::printf ("  first full reading (every sounding string within %.0f c): median %s ms (never in %ld of %d), goal "
                 "<= %.0f ms: %s\n",
                 kFullWithinCents, milliseconds (firstFull).c_str(), static_cast<long> (never), row.takes,
                 kFirstFullGoalMs, verdict (firstFull <= kFirstFullGoalMs));
}

//==============================================================================
/** The synthetic rows, their takes kept for the cost. */
void synthetic (std::vector<Take>& kept)
{
    std::printf (
        "synthetic strums (%.0f kHz, %.0f s each, the strum at %.1f s, strings %.0f ms apart): from %.0f ms "
        "after the strum while a string rings,\nthe median |error| at most %.1f c and the 90th percentile at "
        "most %.0f c; a muted or absent string none in at least %.0f%% of the readings;\nthe first full reading "
        "at most %.0f ms after the strum\n",
        kRate / 1000.0, kTakeSeconds, kStrumAt, kGap * 1000.0, kSettled * 1000.0, kMedianGoal, kP90Goal, kNoneGoal,
        kFirstFullGoalMs);
    const auto& guitarKeys = strum::guitarKeys();
    const auto& bassKeys = strum::bassKeys();
    const auto guitarTargets = strum::targetsOf (guitarKeys), bassTargets = strum::targetsOf (bassKeys);
    const std::vector<bool> all6 (6, true), all4 (4, true);
    const auto run = [&kept] (Row& row, const Take& take, const std::vector<double>& targets)
    {
        judge (take, targets, row);
        kept.push_back (take);
    };

    Row inTune ("(a) guitar in tune", guitarKeys);
    run (inTune, syntheticTake (strum::guitar(), all6), guitarTargets);
    printRow (inTune);

    strum::Random random (0x57a1);
    std::vector<std::vector<double>> detunes;
    for (int t = 0; t < kDetunedStrums; ++t)
        detunes.push_back (strum::randomDetunes (random, 6, kDetuneWidest));

    Row detuned ("(b) guitar, each string detuned within +-50 c", guitarKeys);
    for (const auto& d : detunes)
        run (detuned, syntheticTake (strum::guitar (d), all6), guitarTargets);
    printRow (detuned);

    Row muted ("(c) the same, one string muted (each in turn)", guitarKeys);
    for (size_t t = 0; t < detunes.size(); ++t)
    {
        auto strings = strum::guitar (detunes[t]);
        strings[t % strings.size()].muted = true;
        run (muted, syntheticTake (strings, all6), guitarTargets);
    }
    printRow (muted);

    Row bass ("(d) bass, each string detuned within +-50 c", bassKeys);
    for (int t = 0; t < kBassStrums; ++t)
        run (bass, syntheticTake (strum::bass (strum::randomDetunes (random, 4, kDetuneWidest)), all4), bassTargets);
    printRow (bass);

    Row alone ("(e) one guitar string alone, +-30 c (the others absent)", guitarKeys);
    for (size_t i = 0; i < guitarKeys.size(); ++i)
        for (const double detune : { kAloneDetune, -kAloneDetune })
        {
            std::vector<double> d (guitarKeys.size(), 0.0);
            d[i] = detune;
            std::vector<bool> struck (guitarKeys.size(), false);
            struck[i] = true;
            run (alone, syntheticTake (strum::guitar (d), struck), guitarTargets);
        }
    printRow (alone);
}

//==============================================================================
/** Seconds of analysis per second of audio, the fastest of several rounds, the strum analysis's
    and the detector's taken in turn on the same audio: the analysis fed in blocks of 256 samples,
    as a host feeds it, the detector sample by sample, as the plug-in feeds it. */
void cost (const std::vector<Take>& takes)
{
    constexpr int kRounds = 3;
    constexpr int kBlock = 256;
    double audioSeconds = 0.0;
    for (const auto& take : takes)
        audioSeconds += static_cast<double> (take.audio.size()) / kRate;

    using Clock = std::chrono::steady_clock;
    double strumBest = kNever, detectorBest = kNever;
    for (int round = 0; round < kRounds; ++round)
    {
        double strumSeconds = 0.0, detectorSeconds = 0.0;
        for (const auto& take : takes)
        {
            vey::StrumAnalysis analysis;
            const auto targets = take.strings.size() == 4 ? strum::targetsOf (strum::bassKeys())
                                                          : strum::targetsOf (strum::guitarKeys());
            analysis.prepare (kRate, targets);
            const int count = static_cast<int> (take.audio.size());
            auto started = Clock::now();
            for (int start = 0; start < count; start += kBlock)
                analysis.process (take.audio.data() + start, std::min (kBlock, count - start));
            strumSeconds += std::chrono::duration<double> (Clock::now() - started).count();

            vey::PitchDetector detector;
            detector.prepare (kRate);
            started = Clock::now();
            for (const float s : take.audio)
                detector.pushSample (s);
            detectorSeconds += std::chrono::duration<double> (Clock::now() - started).count();
        }
        strumBest = std::min (strumBest, strumSeconds);
        detectorBest = std::min (detectorBest, detectorSeconds);
    }
    const double strumPerSecond = strumBest / audioSeconds, detectorPerSecond = detectorBest / audioSeconds;
    const double ratio = strumPerSecond / detectorPerSecond;
    std::printf (
        "\ncost on the synthetic takes (%.0f s of audio, the fastest of %d rounds):\n"
        "  strum analysis %.5f s per s of audio, the detector %.5f s per s: the ratio %.2f, goal <= %.0f: %s\n",
        audioSeconds, kRounds, strumPerSecond, detectorPerSecond, ratio, kCostRatioGoal,
        verdict (ratio <= kCostRatioGoal));
}

//==============================================================================
#if VEY_STRUM_RENDERED
constexpr double kTwoPi = 6.283185307179586476925;

/** One frame's transform at any frequency: Blackman-Harris windowed, its phase from the frame's
    first sample. */
class FrequencyBin final
{
public:
    explicit FrequencyBin (int frameSize)
        : size (frameSize)
    {
        for (int i = 0; i < size; ++i)
        {
            const double x = kTwoPi * i / size;
            window.push_back (0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x)
                              - 0.01168 * std::cos (3.0 * x));
        }
    }

    std::complex<double> at (const std::vector<float>& samples, int start, double hz) const
    {
        constexpr int kAnchor = 512; // the wave computed afresh every so often: no drift
        const double w = kTwoPi * hz / kRate;
        const std::complex<double> step = std::polar (1.0, -w);
        std::complex<double> sum = 0.0, wave = 1.0;
        for (int i = 0; i < size; ++i)
        {
            if (i % kAnchor == 0)
                wave = std::polar (1.0, -w * i);
            sum +=
                window[static_cast<size_t> (i)] * static_cast<double> (samples[static_cast<size_t> (start + i)]) * wave;
            wave *= step;
        }
        return sum;
    }

    const int size;

private:
    std::vector<double> window;
};

/** A string's truth heard alone: the mean frequency of its first partial over [from, to). The
    peak within a semitone of `nominal` in the summed power of a frame at each end (Blackman-Harris,
    32 periods, a power of two from 4096 to 32768 samples), found to a cent, then the advance of its
    phase from the first frame to the last: for a steady or exponentially decaying partial the
    window's phase is the same in both and cancels. */
double firstPartialOf (const std::vector<float>& samples, int from, int to, double nominal)
{
    int size = 4096;
    while (size < 32768 && size < 32.0 * kRate / nominal)
        size *= 2;
    const FrequencyBin bin (size);
    const int last = to - size;
    const auto power = [&] (double hz)
    { return std::norm (bin.at (samples, from, hz)) + std::norm (bin.at (samples, last, hz)); };
    const auto peakNear = [&] (double centre, int steps, double stepCents) // steps either side
    {
        double best = centre, bestPower = -1.0;
        for (int c = -steps; c <= steps; ++c)
        {
            const double hz = centre * std::pow (2.0, c * stepCents / 1200.0);
            const double p = power (hz);
            if (p > bestPower)
            {
                bestPower = p;
                best = hz;
            }
        }
        return best;
    };
    const double near = peakNear (peakNear (nominal, 10, 10.0), 10, 1.0);
    const double distance = last - from;
    const double w = kTwoPi * near / kRate;
    const double advance = std::arg (bin.at (samples, last, near)) - std::arg (bin.at (samples, from, near));
    return (w + std::remainder (advance - w * distance, kTwoPi) / distance) * kRate / kTwoPi;
}

/** The truth's own check: synthetic strings of known pitch, each alone, over the span it is measured
    over in the rendered takes. The worst error in cents. */
double truthSelfCheck()
{
    strum::Random random (0x7e57);
    double worst = 0.0;
    for (const auto* keys : { &strum::guitarKeys(), &strum::bassKeys() })
    {
        const auto strings = strum::stringsAt (*keys, strum::randomDetunes (random, keys->size(), kDetuneWidest));
        for (size_t i = 0; i < strings.size(); ++i)
        {
            const auto alone = strum::pluck (strings[i], kRate, kTakeSamples, kStrumSample);
            const double hz = firstPartialOf (alone, kStrumSample + samplesOf (0.3), kStrumSample + samplesOf (1.5),
                                              strum::keyHz ((*keys)[i]));
            worst = std::max (worst, std::abs (strum::cents (hz, strum::firstPartialHz (strings[i]))));
        }
    }
    return worst;
}

constexpr const char* kDebianSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2"; // fluid-soundfont-gm
constexpr double kTruthCheckLimit = 0.05;                                        // cents
constexpr double kTruthFrom = 0.3, kTruthTo = 1.5;                               // seconds after a string's onset

/** FluidSynth in memory: 48 kHz, the left channel, reverb and chorus off. Every render is a whole
    number of the synth's 64-sample blocks, so that a note-on at the same sample lands on the same
    block in every render. */
class Renderer final
{
public:
    explicit Renderer (const std::string& soundFont)
    {
        fluid_settings_setnum (settings.get(), "synth.sample-rate", kRate);
        fluid_settings_setint (settings.get(), "synth.reverb.active", 0);
        fluid_settings_setint (settings.get(), "synth.chorus.active", 0);
        synth.reset (new_fluid_synth (settings.get()));
        font = synth != nullptr ? fluid_synth_sfload (synth.get(), soundFont.c_str(), 1) : FLUID_FAILED;
    }

    bool loaded() const { return font != FLUID_FAILED; }

    /** The preset's name for a General MIDI program (1 to 128). */
    std::string presetName (int program)
    {
        fluid_synth_program_change (synth.get(), 0, program - 1);
        auto* preset = fluid_synth_get_channel_preset (synth.get(), 0);
        return preset != nullptr ? fluid_preset_get_name (preset) : "?";
    }

    struct Note
    {
        int key, onset; // the note-on's sample
    };

    /** A take's notes of a General MIDI program (1 to 128), held to the take's end. */
    std::vector<float> render (int program, const std::vector<Note>& notes, int velocity)
    {
        std::vector<float> left (static_cast<size_t> (kTakeSamples), 0.0f);
        right.resize (left.size());
        fluid_synth_program_change (synth.get(), 0, program - 1);
        auto sorted = notes;
        std::sort (sorted.begin(), sorted.end(), [] (const Note& a, const Note& b) { return a.onset < b.onset; });
        int at = 0;
        for (const auto& note : sorted)
        {
            write (left, at, note.onset);
            at = note.onset;
            fluid_synth_noteon (synth.get(), 0, note.key, velocity);
        }
        write (left, at, kTakeSamples);
        fluid_synth_all_sounds_off (synth.get(), 0); // the next take starts from silence
        return left;
    }

private:
    void write (std::vector<float>& left, int from, int to)
    {
        if (to > from)
            fluid_synth_write_float (synth.get(), to - from, left.data(), from, 1, right.data(), from, 1);
    }

    struct FluidDelete
    {
        void operator() (fluid_settings_t* s) const { delete_fluid_settings (s); }
        void operator() (fluid_synth_t* s) const { delete_fluid_synth (s); }
    };

    std::unique_ptr<fluid_settings_t, FluidDelete> settings { new_fluid_settings() }; // outlives the synth
    std::unique_ptr<fluid_synth_t, FluidDelete> synth;
    int font = FLUID_FAILED;
    std::vector<float> right; // the channel set aside
};

void rendered (const std::string& soundFont)
{
    const double check = truthSelfCheck();
    std::printf ("\nrendered strums (%s, the strings %.0f ms apart, held to the take's end, the mix peaking at %.0f "
                 "dBFS): each string's truth is its first partial's mean\nfrequency over %.1f s to %.1f s after its "
                 "onset, heard alone (checked on synthetic strings: worst %.4f c, at most %.2f c)\n",
                 std::filesystem::path (soundFont).filename().c_str(), kGap * 1000.0, strum::kStrumPeakDbfs, kTruthFrom,
                 kTruthTo, check, kTruthCheckLimit);
    if (! (check <= kTruthCheckLimit))
    {
        std::printf ("the truth is off by more than its bound: no rendered rows\n");
        return;
    }
    fluid_set_log_function (FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function (FLUID_DBG, nullptr, nullptr);
    fluid_set_log_function (FLUID_WARN, nullptr, nullptr);
    Renderer renderer (soundFont);
    if (! renderer.loaded())
    {
        std::printf ("FluidSynth could not load the sound font %s: no rendered rows\n", soundFont.c_str());
        return;
    }
    struct Instrument
    {
        int program; // General MIDI, 1 to 128
        const std::vector<int>& keys;
    };
    const Instrument instruments[] = { { 26, strum::guitarKeys() },
                                       { 28, strum::guitarKeys() },
                                       { 34, strum::bassKeys() } };
    const int velocities[] = { 80, 100, 120 };
    for (const auto& instrument : instruments)
    {
        const auto& keys = instrument.keys;
        Row row ("program " + std::to_string (instrument.program) + " (" + renderer.presetName (instrument.program)
                     + "), velocities 80, 100, 120",
                 keys);
        std::string truths;
        for (const int velocity : velocities)
        {
            std::vector<Renderer::Note> notes;
            for (size_t i = 0; i < keys.size(); ++i)
                notes.push_back ({ keys[i], strum::strikeSample (i, kRate, kStrumSample, kGap) });
            Take take;
            take.audio = renderer.render (instrument.program, notes, velocity);
            take.strings.resize (keys.size());
            std::vector<std::vector<float>> alone;
            for (size_t i = 0; i < keys.size(); ++i)
            {
                alone.push_back (renderer.render (instrument.program, { notes[i] }, velocity));
                auto& truth = take.strings[keys.size() - 1 - i];
                truth.role = Role::sounding;
                truth.hz = firstPartialOf (alone.back(), notes[i].onset + samplesOf (kTruthFrom),
                                           notes[i].onset + samplesOf (kTruthTo), strum::keyHz (keys[i]));
                truth.ringsUntil = ringsUntil (alone.back(), notes[i].onset);
                if (velocity == 100)
                {
                    // The next partials over their numbers: a first partial off its series is the
                    // sample's own, and a reading of the series lies off it.
                    const int from = notes[i].onset + samplesOf (kTruthFrom),
                              to = notes[i].onset + samplesOf (kTruthTo);
                    const double second = firstPartialOf (alone.back(), from, to, 2.0 * truth.hz) / 2.0;
                    const double third = firstPartialOf (alone.back(), from, to, 3.0 * truth.hz) / 3.0;
                    char one[96];
                    std::snprintf (one, sizeof one, " %+.2f c (2nd %+.2f c, 3rd %+.2f c)",
                                   strum::cents (truth.hz, strum::keyHz (keys[i])), strum::cents (second, truth.hz),
                                   strum::cents (third, truth.hz));
                    truths += (truths.empty() ? "" : ", ") + noteName (keys[i]) + one;
                }
            }
            const double gain = strum::strumGain ({ take.audio });
            for (auto& s : take.audio)
                s = static_cast<float> (s * gain);
            judge (take, strum::targetsOf (keys), row);
        }
        printRow (row);
        std::printf ("  truths at velocity 100, from equal temperament (the next partials over their numbers, from the "
                     "first):\n    %s\n",
                     truths.c_str());
    }
}
#endif
} // namespace

int main (int argc, char** argv)
{
    const auto started = std::chrono::steady_clock::now();
    std::vector<Take> kept;
    synthetic (kept);
    cost (kept);
    kept.clear();

#if VEY_STRUM_RENDERED
    std::string soundFont = kDebianSoundFont;
    if (argc > 1)
        soundFont = argv[1];
    if (std::filesystem::is_regular_file (soundFont))
        rendered (soundFont);
    else
        std::printf ("\nrendered strums: skipped, no General MIDI sound font at %s (install fluid-soundfont-gm, or "
                     "name a .sf2 file)\n",
                     soundFont.c_str());
#else
    (void) argc;
    (void) argv;
    std::printf ("\nrendered strums: skipped, this build has no FluidSynth (tools/rendered-accuracy.sh installs it)\n");
#endif

    std::printf ("\ngoals: %d met, %d missed; in %.1f s\n", goalsMet, goalsMissed,
                 std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count());
    return 0;
}
