// The fine analysis on rendered instrument notes, each row beside its goals: General MIDI strings,
// guitars, basses, piano, voices and winds, rendered in memory by FluidSynth from a sample-based
// sound font, their notes together from A0 to C7. Run by hand in a Release build
// (tools/rendered-accuracy.sh installs FluidSynth and its General MIDI font, builds and runs it),
// not by the tests.
//
// A note: 0.1 s of silence, the note-on at velocity 100, the note-off 1.5 s later, 0.5 s of its
// release; 48 kHz, the left channel, reverb and chorus off. It sounds from the note-on until its
// level (RMS per hop) falls 40 dB under its peak, or until the note-off if that comes first.
//
// The truth is the note's own first partial, measured apart from the analysis under test: a
// sample-based font tunes each sample on its own, so the MIDI number is not the pitch. Over the
// steady span (from 0.3 s after the onset until the note stops sounding), a fine power spectrum
// (Blackman-Harris frames of 32 periods, 4096 to 32768 samples) finds the peak within a semitone of
// the MIDI note's frequency; that bin's phase, followed through short frames (8 to 16 periods, a
// sixteenth of a frame apart), counts the partial's whole turns, and its advance from a long frame
// at the span's start to one at its end gives the mean frequency, with no interpolation bias. A
// note is skipped, and named, when no clear partial stands there, or when the stronger of its
// second and third partials, over its number, lies more than 10 cents from it (a sample's weak
// first partial can be a resonance of its own, away from the series). The method is checked at
// the start on synthetic notes of known frequency: the program stops if it is off by more than
// 0.05 cent.
//
// Columns: right = share of the readings while the note sounds, from the onset on, that show a
// pitch within 50 cents of the truth; median |c| and spread (95th minus 5th percentile of the
// signed error) over those right readings from 0.3 s after the onset on; sound c = the same spread
// of the first partial itself in the short frames, from its mean: what of the spread is the
// sound's own (a vibrato, layers beating); first = time from the onset to the first right reading,
// and to the first within 1 cent, each the median over the notes. A row pools its instrument's
// notes; --notes prints each note too.
#include "bench/FineReadings.h"
#include "dsp/FinePitch.h"

#include <fftw3.h>
#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace
{
using State = vey::FinePitch::State;

constexpr double kRate = 48000.0;
constexpr int kLeadSamples = 4800;    // the silence before the onset: whole blocks of the synth's 64 samples
constexpr double kNoteOffAfter = 1.5; // seconds from the onset
constexpr double kReleaseSeconds = 0.5;
constexpr int kVelocity = 100;
constexpr double kSettled = 0.3; // seconds from the onset: the attack is over
constexpr double kSoundsWithinDb = 40.0;
constexpr int kLevelHop = 1024;   // samples per level, the analysis's hop
constexpr int kStepSemitones = 5; // notes a fourth apart across each range: every pitch class in turn
constexpr const char* kDebianSoundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2"; // fluid-soundfont-gm

// The goals.
constexpr double kRightNoteCents = 50.0;
constexpr double kRightShareGoal = 95.0; // percent of the readings while the note sounds
constexpr double kMedianGoal = 0.5;      // cents
constexpr double kSpreadGoal = 4.0;      // cents, 95th minus 5th percentile
constexpr double kFirstRightGoalMs = 60.0;
constexpr double kWithinCents = 1.0; // the band of the second "first" column, which has no goal

constexpr double kTruthCheckLimit = 0.05; // cents: the truth method on tones of known frequency

constexpr double kTwoPi = 6.283185307179586476925;
constexpr double kNever = std::numeric_limits<double>::infinity();

int samplesOf (double seconds) { return static_cast<int> (std::lround (seconds * kRate)); }

const int kNoteOffSample = kLeadSamples + samplesOf (kNoteOffAfter);
const int kNoteSamples = kNoteOffSample + samplesOf (kReleaseSeconds);

double cents (double hz, double reference) { return 1200.0 * std::log2 (hz / reference); }

double midiHz (int key) { return 440.0 * std::pow (2.0, (key - 69) / 12.0); }

int nearestKey (double hz) { return 69 + static_cast<int> (std::lround (12.0 * std::log2 (hz / 440.0))); }

std::string noteName (int key)
{
    static const char* const names[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names[key % 12] + std::to_string (key / 12 - 1);
}

//==============================================================================
/** The 4-term Blackman-Harris window: side lobes at -92 dB keep every other partial out of the
    bin measured. */
std::vector<double> blackmanHarris (int size)
{
    std::vector<double> window (static_cast<size_t> (size));
    for (size_t i = 0; i < window.size(); ++i)
    {
        const double x = kTwoPi * static_cast<double> (i) / size;
        window[i] = 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
    }
    return window;
}

/** The power spectrum of a stretch of samples: windowed frames, a quarter of a frame apart, their
    powers summed. FFTW's double precision, one plan per frame size. */
class PowerSpectrum final
{
public:
    std::vector<double> of (const std::vector<float>& samples, int from, int to, int size)
    {
        auto& frame = frameOf (size);
        std::vector<double> power (frame.out.size());
        for (int start = from; start + size <= to; start += size / 4)
        {
            for (size_t i = 0; i < frame.in.size(); ++i)
                frame.in[i] = frame.window[i] * static_cast<double> (samples[static_cast<size_t> (start) + i]);
            fftw_execute (frame.plan.get());
            for (size_t k = 0; k < power.size(); ++k)
                power[k] += std::norm (frame.out[k]);
        }
        return power;
    }

private:
    struct PlanDestroy
    {
        void operator() (fftw_plan p) const { fftw_destroy_plan (p); }
    };

    struct Frame
    {
        std::vector<double> window, in;
        std::vector<std::complex<double>> out; // laid out as fftw_complex, as FFTW documents
        std::unique_ptr<std::remove_pointer_t<fftw_plan>, PlanDestroy> plan;
    };

    Frame& frameOf (int size)
    {
        const auto [at, added] = frames.try_emplace (size); // a map's entries stay put: the plan keeps its arrays
        auto& frame = at->second;
        if (added)
        {
            frame.window = blackmanHarris (size);
            frame.in.resize (frame.window.size());
            frame.out.resize (frame.window.size() / 2 + 1);
            frame.plan.reset (fftw_plan_dft_r2c_1d (size, frame.in.data(),
                                                    reinterpret_cast<fftw_complex*> (frame.out.data()), FFTW_ESTIMATE));
        }
        return frame;
    }

    std::map<int, Frame> frames;
};

/** One bin of a Blackman-Harris frame's transform, the one nearest a partial: a dot product with
    the window times the bin's own wave. */
class PartialBin final
{
public:
    PartialBin (int frameSize, double hz)
        : size (frameSize)
        , k (std::round (hz * frameSize / kRate))
    {
        const auto window = blackmanHarris (size);
        for (size_t i = 0; i < window.size(); ++i)
            kernel.push_back (window[i] * std::polar (1.0, -kTwoPi * k * static_cast<double> (i) / size));
    }

    /** The bin's phase in the frame from `start` on. */
    double phaseAt (const std::vector<float>& samples, int start) const
    {
        std::complex<double> bin = 0.0;
        for (size_t i = 0; i < kernel.size(); ++i)
            bin += kernel[i] * static_cast<double> (samples[static_cast<size_t> (start) + i]);
        return std::arg (bin);
    }

    /** The frequency (Hz) of a partial whose phase advances `advance` radians more than the bin's
        own wave over `distance` samples. */
    double frequency (double advance, double distance) const
    {
        return (k / size + advance / (kTwoPi * distance)) * kRate;
    }

    const int size;
    const double k;

private:
    std::vector<std::complex<double>> kernel;
};

/** A partial followed through [from, to): its bin's phase in frames of `size` samples a sixteenth
    of a frame apart, and from each frame to the next the bin's advance as a frequency (Hz). For a
    steady or an exponentially decaying partial the window's phase is the same in every frame and
    cancels, so the bin's offset from the partial does not bias the frequency, as it would a
    parabola through a peak. A partial is followed up to 8 bins either side of its bin, past its
    window's main lobe (4 bins): a vibrato or a layer moves it less. */
std::vector<double> followPartial (const std::vector<float>& samples, int from, int to, int size, double hz)
{
    const PartialBin bin (size, hz);
    const int step = size / 16;
    const double own = kTwoPi * bin.k * step / size; // the bin's own wave's advance per step
    std::vector<double> followed;
    double previous = bin.phaseAt (samples, from);
    for (int start = from + step; start + size <= to; start += step)
    {
        const double phase = bin.phaseAt (samples, start);
        followed.push_back (bin.frequency (std::remainder (phase - previous - own, kTwoPi), step));
        previous = phase;
    }
    return followed;
}

/** A partial's mean frequency over [from, to), to a fraction of a turn over the whole span: the
    whole advance of its bin's phase from a frame of `size` at the start to one at the end, its
    number of whole turns counted from `near` (the mean of followPartial()), which must lie within
    half a turn over the span. Long frames at both ends, so that what a short frame would see of
    a sample's loop or its noise hardly moves the phases. */
double meanFrequency (const std::vector<float>& samples, int from, int to, int size, double near)
{
    const PartialBin bin (size, near);
    const double distance = to - size - from;
    const double predicted = kTwoPi * (near / kRate - bin.k / size) * distance; // beyond the bin's own wave
    const double measured =
        bin.phaseAt (samples, to - size) - bin.phaseAt (samples, from) - kTwoPi * bin.k * distance / size;
    return bin.frequency (predicted + std::remainder (measured - predicted, kTwoPi), distance);
}

double meanOf (const std::vector<double>& values)
{
    double sum = 0.0;
    for (const double v : values)
        sum += v;
    return sum / static_cast<double> (values.size());
}

/** The truth of a note: its first partial's mean frequency and how it moves, or why it has none. */
struct Truth
{
    double hz = 0.0;
    double harmonicsOff = 0.0; // cents: the second or third partial's frequency over its number, from the first
    std::vector<double> moves; // the first partial step by step, in cents from its mean
    const char* missing = nullptr;
};

/** The truth, from a note's own samples over its steady span, apart from the analysis under test.
    A fine power spectrum of the span finds the peak within a semitone of the MIDI note's frequency,
    which must stand clear; followPartial() in frames of eight to sixteen of its periods counts its
    turns and meanFrequency() gives its mean frequency. It is the first partial of the series if the stronger of the
   second and third, found and followed the same way, lies within kHarmonicsCents of its multiple (a sample's weak first
   partial can be a resonance of its own, away from the series), or if neither stands clear. */
class PartialTruth final
{
public:
    static constexpr double kHarmonicsCents = 10.0; // a stiff string's stretch up to B = 0.004

    /** The fine spectrum's frame: 32 periods of the note, a power of two from 4096 samples (a short
        note's steady span holds one and a half) to 32768. */
    static int spectrumFrameFor (double nominal) { return powerOfTwoOver (32.0 * kRate / nominal, 4096, 32768); }

    Truth measure (const std::vector<float>& samples, int from, int to, double nominal)
    {
        Truth truth;
        const int fine = spectrumFrameFor (nominal);
        if (to - from < fine + fine / 2) // meanFrequency()'s frames half a frame apart at least
        {
            truth.missing = "too short a steady span";
            return truth;
        }
        const auto power = spectrum.of (samples, from, to, fine);
        const auto first = peakWithin (power, fine, nominal, 100.0);
        if (! isClear (power, first, 1))
        {
            truth.missing = "no clear first partial";
            return truth;
        }
        const double coarse = static_cast<double> (first) * kRate / fine;
        const int frame = powerOfTwoOver (8.0 * kRate / coarse, 256, 16384);
        const auto followed = followPartial (samples, from, to, frame, coarse);
        truth.hz = meanFrequency (samples, from, to, fine, meanOf (followed));
        for (const double hz : followed)
            truth.moves.push_back (cents (hz, truth.hz));

        // The series' next partials, each within a wide stretch of its multiple.
        const auto second = peakWithin (power, fine, 2.0 * truth.hz, 50.0);
        const auto third = peakWithin (power, fine, 3.0 * truth.hz, 50.0);
        const int number = power[third] > power[second] ? 3 : 2;
        const auto next = number == 3 ? third : second;
        if (isClear (power, next, number))
        {
            const double at =
                meanOf (followPartial (samples, from, to, frame, static_cast<double> (next) * kRate / fine));
            truth.harmonicsOff = cents (meanFrequency (samples, from, to, fine, at) / number, truth.hz);
        }
        if (std::abs (truth.harmonicsOff) > kHarmonicsCents)
            truth.missing = "first partial off its harmonics";
        return truth;
    }

private:
    static constexpr double kClearAbove = 31.6; // 15 dB
    static constexpr std::ptrdiff_t kBesideBins = 2;

    static int powerOfTwoOver (double samples, int shortest, int longest)
    {
        int size = shortest;
        while (size < longest && size < samples)
            size *= 2;
        return size;
    }

    static size_t peakWithin (const std::vector<double>& power, int frame, double hz, double centsEitherSide)
    {
        const double across = std::pow (2.0, centsEitherSide / 1200.0);
        const auto bin = [frame] (double f) { return static_cast<std::ptrdiff_t> (std::lround (f * frame / kRate)); };
        const auto low = power.begin() + bin (hz / across);
        const auto high = power.begin() + std::min (bin (hz * across) + 1, static_cast<std::ptrdiff_t> (power.size()));
        return static_cast<size_t> (std::max_element (low, high) - power.begin());
    }

    /** A peak (not the skirt of a neighbour's) standing 15 dB above the spectrum half a partial
        below and above it (for the first partial: where a higher partial has its neighbours). */
    static bool isClear (const std::vector<double>& power, size_t k, int number)
    {
        if (k == 0 || k + 1 >= power.size() || power[k] <= power[k - 1] || power[k] <= power[k + 1])
            return false;
        const auto beside = [&power, k, number] (double offset)
        {
            const double at = static_cast<double> (k) * (number + offset) / number;
            const auto centre = static_cast<std::ptrdiff_t> (std::lround (at));
            const auto from = power.begin() + std::max<std::ptrdiff_t> (0, centre - kBesideBins);
            const auto to =
                power.begin() + std::min (static_cast<std::ptrdiff_t> (power.size()), centre + kBesideBins + 1);
            return *std::max_element (from, to);
        };
        return power[k] >= kClearAbove * std::max (beside (-0.5), beside (0.5));
    }

    PowerSpectrum spectrum;
};

/** The sample where a note stops sounding: its level falls kSoundsWithinDb under its peak, or
    the note-off comes. */
int soundsUntil (const std::vector<float>& samples)
{
    std::vector<double> levels;
    for (int start = kLeadSamples; start + kLevelHop <= kNoteOffSample; start += kLevelHop)
    {
        double power = 0.0;
        for (int i = start; i < start + kLevelHop; ++i)
            power += static_cast<double> (samples[static_cast<size_t> (i)]) * samples[static_cast<size_t> (i)];
        levels.push_back (std::sqrt (power / kLevelHop));
    }
    const auto peak = std::max_element (levels.begin(), levels.end());
    const double floor = *peak * std::pow (10.0, -kSoundsWithinDb / 20.0);
    const auto under = std::find_if (peak, levels.end(), [floor] (double level) { return level < floor; });
    return under == levels.end() ? kNoteOffSample
                                 : kLeadSamples + static_cast<int> (under - levels.begin()) * kLevelHop;
}

/** A note's steady span: from kSettled after the onset until it stops sounding. */
struct Steady
{
    int from, to;
};

Steady steadyOf (const std::vector<float>& samples)
{
    return { kLeadSamples + samplesOf (kSettled), soundsUntil (samples) };
}

Truth truthOf (PartialTruth& truth, const std::vector<float>& samples, Steady steady, int key)
{
    return truth.measure (samples, steady.from, steady.to, midiHz (key));
}

/** The truth method on synthetic notes of known first partial, laid out as a rendered note is:
    low to high, stiff strings, a weak first partial, fast and slow decays, a sample's noise floor.
    Its worst error, cents. */
double truthSelfCheck (PartialTruth& truth)
{
    struct Tone
    {
        double hz, stretch, firstDb, decaySeconds, noise; // noise: the floor's peak amplitude
    };
    const Tone tones[] = { { 27.5 * std::pow (2.0, 0.31 / 12.0), 0.0, 0.0, 3.0, 0.0 },
                           { 30.87 * std::pow (2.0, 0.12 / 12.0), 0.0, -6.0, 2.0, 1.0e-4 },
                           { 65.41 * std::pow (2.0, -0.23 / 12.0), 0.0004, -20.0, 1.0, 0.0 },
                           { 261.63 * std::pow (2.0, 0.07 / 12.0), 0.0, 0.0, 0.8, 0.0 },
                           { 440.0 * std::pow (2.0, -0.42 / 12.0), 0.0, -30.0, 5.0, 0.0 },
                           { 622.25 * std::pow (2.0, 0.33 / 12.0), 0.0, 0.0, 4.0, 1.0e-3 },
                           { 1046.5 * std::pow (2.0, 0.19 / 12.0), 0.001, 0.0, 0.5, 0.0 },
                           { 2093.0 * std::pow (2.0, 0.45 / 12.0), 0.0, -10.0, 2.0, 1.0e-4 } };
    double worst = 0.0;
    std::uint32_t seed = 1;
    for (const auto& tone : tones)
    {
        std::vector<float> samples (static_cast<size_t> (kNoteSamples), 0.0f);
        for (auto& sample : samples)
        {
            seed = seed * 1664525u + 1013904223u;
            sample = static_cast<float> (tone.noise * (seed / 2147483648.0 - 1.0));
        }
        double first = 0.0;
        for (int k = 1; k <= 30; ++k)
        {
            const double hz = k * tone.hz * std::sqrt (1.0 + tone.stretch * k * k);
            if (hz > 0.45 * kRate)
                break;
            first = k == 1 ? hz : first;
            const double amplitude = (k == 1 ? std::pow (10.0, tone.firstDb / 20.0) : 1.0) * 0.1 / k;
            for (int i = kLeadSamples; i < kNoteSamples; ++i)
            {
                const double t = (i - kLeadSamples) / kRate;
                samples[static_cast<size_t> (i)] +=
                    static_cast<float> (amplitude * std::exp (-t / tone.decaySeconds) * std::sin (kTwoPi * hz * t + k));
            }
        }
        const auto measured = truthOf (truth, samples, steadyOf (samples), nearestKey (tone.hz));
        worst = std::max (worst, measured.missing == nullptr ? std::abs (cents (measured.hz, first)) : kNever);
    }
    return worst;
}

//==============================================================================
/** FluidSynth at 48 kHz with a General MIDI sound font, reverb and chorus off: a note's partials
    are then its samples' own, with no room or chorus copies detuned around them. */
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

    /** One note of a General MIDI program (1 to 128), laid out as the top of this file says: the
        left channel. */
    std::vector<float> note (int program, int key)
    {
        std::vector<float> left (static_cast<size_t> (kNoteSamples), 0.0f);
        fluid_synth_program_change (synth.get(), 0, program - 1);
        render (left, 0, kLeadSamples);
        fluid_synth_noteon (synth.get(), 0, key, kVelocity);
        render (left, kLeadSamples, kNoteOffSample);
        fluid_synth_noteoff (synth.get(), 0, key);
        render (left, kNoteOffSample, kNoteSamples);
        fluid_synth_all_sounds_off (synth.get(), 0); // the next note starts from silence, whatever this release
        return left;
    }

private:
    void render (std::vector<float>& left, int from, int to)
    {
        right.resize (left.size());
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

//==============================================================================
struct NoteResult
{
    int readings = 0, right = 0;
    std::vector<double> errors; // signed cents of the right readings in the steady span
    std::vector<double> moves;  // the sound's own first partial there, in cents from the truth
    double firstRightMs = kNever, firstWithinMs = kNever;
};

NoteResult judge (const std::vector<float>& samples, Steady steady, double truth)
{
    NoteResult result;
    const double onset = kLeadSamples / kRate, from = steady.from / kRate, until = steady.to / kRate;
    for (const auto& r : vey::bench::readingsOf (samples, kRate))
    {
        if (r.seconds <= onset || r.seconds > until)
            continue;
        ++result.readings;
        const double error = r.reading.state == State::pitch ? cents (r.reading.frequency, truth) : kNever;
        if (! (std::abs (error) < kRightNoteCents))
            continue;
        const double sinceMs = (r.seconds - onset) * 1000.0;
        ++result.right;
        result.firstRightMs = std::min (result.firstRightMs, sinceMs);
        if (std::abs (error) <= kWithinCents)
            result.firstWithinMs = std::min (result.firstWithinMs, sinceMs);
        if (r.seconds >= from)
            result.errors.push_back (error);
    }
    return result;
}

/** An instrument's notes pooled, or every note. */
struct Row
{
    int notes = 0, readings = 0, right = 0;
    std::vector<double> errors, moves, firstRightMs, firstWithinMs;

    void add (const NoteResult& note)
    {
        ++notes;
        readings += note.readings;
        right += note.right;
        append (errors, note.errors);
        append (moves, note.moves);
        firstRightMs.push_back (note.firstRightMs);
        firstWithinMs.push_back (note.firstWithinMs);
    }

    void add (const Row& other)
    {
        notes += other.notes;
        readings += other.readings;
        right += other.right;
        append (errors, other.errors);
        append (moves, other.moves);
        append (firstRightMs, other.firstRightMs);
        append (firstWithinMs, other.firstWithinMs);
    }

private:
    static void append (std::vector<double>& to, const std::vector<double>& from)
    {
        to.insert (to.end(), from.begin(), from.end());
    }
};

struct Figures
{
    double rightShare, median, spread, soundSpread, firstRightMs, firstWithinMs;
};

double spreadOf (const std::vector<double>& values)
{
    return vey::bench::percentile (values, 0.95) - vey::bench::percentile (values, 0.05);
}

Figures figuresOf (const Row& row)
{
    std::vector<double> magnitudes;
    for (const double e : row.errors)
        magnitudes.push_back (std::abs (e));
    using vey::bench::percentile;
    return { 100.0 * row.right / std::max (1, row.readings),
             percentile (magnitudes, 0.5),
             spreadOf (row.errors),
             spreadOf (row.moves),
             percentile (row.firstRightMs, 0.5),
             percentile (row.firstWithinMs, 0.5) };
}

const char* verdict (bool met) { return met ? "met   " : "missed"; }

std::string milliseconds (double ms) { return std::isfinite (ms) ? std::to_string (std::lround (ms)) : "never"; }

void printColumns()
{
    std::printf ("%-20s %5s %7s %-6s %10s %-6s %8s %-6s %7s %8s %-6s %7s\n", "instrument", "notes", "right", "goal",
                 "median |c|", "goal", "spread c", "goal", "sound c", "first ms", "goal", "1 c ms");
}

void printRow (const std::string& name, const Row& row)
{
    const auto f = figuresOf (row);
    // NaN (no reading to judge) misses its goal.
    std::printf ("%-20s %5d %6.1f%% %s %10.3f %s %8.2f %s %7.2f %8s %s %7s\n", name.c_str(), row.notes, f.rightShare,
                 verdict (f.rightShare >= kRightShareGoal), f.median, verdict (f.median <= kMedianGoal), f.spread,
                 verdict (f.spread <= kSpreadGoal), f.soundSpread, milliseconds (f.firstRightMs).c_str(),
                 verdict (f.firstRightMs <= kFirstRightGoalMs), milliseconds (f.firstWithinMs).c_str());
}

//==============================================================================
struct Instrument
{
    const char* name;
    int program; // General MIDI, 1 to 128
    int lowest, highest;
};

// Each across its range (the basses a five-string's, from B0); together from A0 (21) to C7 (96).
const Instrument kInstruments[] = {
    { "violin", 41, 55, 96 },       { "cello", 43, 36, 76 },        { "string ensemble", 49, 28, 96 },
    { "nylon guitar", 25, 40, 83 }, { "steel guitar", 26, 40, 83 }, { "fingered bass", 33, 23, 55 },
    { "picked bass", 34, 23, 55 },  { "piano", 1, 21, 96 },         { "choir aahs", 53, 43, 81 },
    { "voice oohs", 54, 43, 81 },   { "clarinet", 72, 50, 91 },     { "flute", 74, 60, 96 },
    { "oboe", 69, 58, 91 },         { "trumpet", 57, 54, 86 },
};

std::vector<int> keysOf (const Instrument& instrument)
{
    std::vector<int> keys;
    for (int key = instrument.lowest; key < instrument.highest; key += kStepSemitones)
        keys.push_back (key);
    keys.push_back (instrument.highest);
    return keys;
}

void printNote (const Instrument& instrument, int key, const Truth& truth, Steady steady, const NoteResult& result)
{
    Row row;
    row.add (result);
    const auto f = figuresOf (row);
    std::printf ("  %-15s %-4s truth %+6.2f c (harmonics %+5.2f c), sounds %.2f s: right %5.1f%%, median %.3f c, "
                 "spread %.2f c, sound %.2f c, first %s / %s ms\n",
                 instrument.name, noteName (key).c_str(), cents (truth.hz, midiHz (key)), truth.harmonicsOff,
                 (steady.to - kLeadSamples) / kRate, f.rightShare, f.median, f.spread, f.soundSpread,
                 milliseconds (f.firstRightMs).c_str(), milliseconds (f.firstWithinMs).c_str());
}

/** A note with no truth to hold it to. */
struct Skipped
{
    std::string why, instrument, note;
};

Skipped skippedNote (const Instrument& instrument, int key, const Truth& truth)
{
    char note[32];
    if (truth.hz > 0.0) // how far the first partial lies from its harmonics' share
        std::snprintf (note, sizeof note, "%s (%+.0f c)", noteName (key).c_str(), -truth.harmonicsOff);
    else
        std::snprintf (note, sizeof note, "%s", noteName (key).c_str());
    return { truth.missing, instrument.name, note };
}

/** The skipped notes by why, then by instrument, wrapped. */
void printSkipped (const std::vector<Skipped>& skipped)
{
    std::printf ("\nskipped, with no truth to hold them to:%s\n", skipped.empty() ? " none" : "");
    std::vector<std::string> whys;
    for (const auto& s : skipped)
        if (std::find (whys.begin(), whys.end(), s.why) == whys.end())
            whys.push_back (s.why);
    for (const auto& why : whys)
    {
        std::string line = "  " + why + ":";
        const char* instrument = "";
        for (const auto& s : skipped)
        {
            if (s.why != why)
                continue;
            const bool same = s.instrument == instrument;
            const auto piece =
                same ? ", " + s.note : (instrument[0] == '\0' ? " " : "; ") + s.instrument + " " + s.note;
            if (line.size() + piece.size() > 110)
            {
                std::printf ("%s%s\n", line.c_str(), same ? "," : ";");
                line = "    " + piece.substr (2);
            }
            else
                line += piece;
            instrument = s.instrument.c_str();
        }
        std::printf ("%s\n", line.c_str());
    }
}
} // namespace

int main (int argc, char** argv)
{
    bool eachNote = false;
    std::string soundFont = kDebianSoundFont;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp (argv[i], "--notes") == 0)
            eachNote = true;
        else
            soundFont = argv[i];
    }
    if (! std::filesystem::is_regular_file (soundFont))
    {
        std::fprintf (stderr, "no General MIDI sound font at %s: install fluid-soundfont-gm, or name a .sf2 file\n",
                      soundFont.c_str());
        return 1;
    }

    PartialTruth truth;
    const double worstTruth = truthSelfCheck (truth);
    std::printf ("the truth method on synthetic notes of known frequency: worst %.5f c (at most %.2f c)\n", worstTruth,
                 kTruthCheckLimit);
    if (! (worstTruth <= kTruthCheckLimit))
    {
        std::fprintf (stderr, "the truth method is off by more than %.2f cent: no table\n", kTruthCheckLimit);
        return 1;
    }

    fluid_set_log_function (FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function (FLUID_DBG, nullptr, nullptr);
    Renderer renderer (soundFont);
    if (! renderer.loaded())
    {
        std::fprintf (stderr, "FluidSynth could not load the sound font %s\n", soundFont.c_str());
        return 1;
    }

    std::printf ("\nrendered notes (%s, velocity %d, the note-off after %.1f s): the right note (within %.0f c) in at "
                 "least %.0f%% of the readings while the note sounds;\nfrom %.1f s on, the median |error| at most "
                 "%.1f c and its 5-95%% spread at most %.0f c (sound c: the sound's own); the first right reading at "
                 "most %.0f ms after the onset\n",
                 std::filesystem::path (soundFont).filename().c_str(), kVelocity, kNoteOffAfter, kRightNoteCents,
                 kRightShareGoal, kSettled, kMedianGoal, kSpreadGoal, kFirstRightGoalMs);
    printColumns();
    Row total;
    std::vector<Skipped> skipped;
    for (const auto& instrument : kInstruments)
    {
        Row row;
        for (const int key : keysOf (instrument))
        {
            const auto samples = renderer.note (instrument.program, key);
            const auto steady = steadyOf (samples);
            const auto noteTruth = truthOf (truth, samples, steady, key);
            if (noteTruth.missing != nullptr)
            {
                skipped.push_back (skippedNote (instrument, key, noteTruth));
                continue;
            }
            auto result = judge (samples, steady, noteTruth.hz);
            result.moves = noteTruth.moves;
            if (eachNote)
                printNote (instrument, key, noteTruth, steady, result);
            row.add (result);
        }
        printRow (std::string (instrument.name) + " (" + std::to_string (instrument.program) + ")", row);
        total.add (row);
    }
    printRow ("all", total);

    printSkipped (skipped);
    return 0;
}
