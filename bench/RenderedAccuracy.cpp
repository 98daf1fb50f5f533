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
// first partial can be a resonance of its own, away from the series).
//
// But a rendered note moves: a plucked string glides down a few cents as it decays, strings, voices
// and winds have vibrato. So the partial is also followed in time (PartialTrack, the time-resolved
// truth): every 32 samples (0.67 ms), from three of its periods, its time resolution half a period
// (RMS). Each reading is held to the partial's frequency over the span the analysis measured it in,
// weighed as its two frames weigh the sound (pairWeightsFor(), analysedMiddle(): the middle 5/8 of
// a frame before the reading), and the same readings to the note's mean frequency, for comparison.
// Both truths are checked at the start on synthetic notes: the mean on notes of known frequency
// (the program stops if it is off by more than 0.05 cent), the track over each reading's span on
// those (0.15 cent, a floor 60 dB down included), on notes that glide 5 cents down over 2 s (0.1
// cent) and on a +-20 cent vibrato at 5.5 Hz (0.5 cent: at A2 its window blurs the swing by 1.2%);
// the analysis's own errors on the moving ones are printed too. The partial's time is checked by
// sweeping a delay: constant before every reading, and moved from each reading's own middle.
//
// A pitch at a time needs one source: where a sample's layers beat, each partial turns apart from
// the others, and only their mean is a pitch (NoteResult::onePitch()). The second or third
// partial is followed too, and a note counts as one pitch where it moves with the first within
// the spread's goal; the rows "one pitch" and "layered" pool the notes of each kind.
//
// Columns: right = share of the readings while the note sounds, from the onset on, that show a
// pitch within 50 cents of the note's mean; median |c| and spread (95th minus 5th percentile of the
// signed error) over those right readings from 0.3 s after the onset on (where the track holds
// their spans), first against the partial at the time of each reading, then against its mean;
// sound c = the same spread of the partial at those times from its mean: the sound's own movement
// (a vibrato, a glide, layers beating); partials c = the same spread of the next partial's
// movement less the first's (onePitch()); first = time from the onset to the first right reading,
// and to the first within 1 cent of the mean, each the median over the notes. A row pools its
// instrument's notes; --notes prints each note too.
#include "bench/FineReadings.h"
#include "dsp/FinePitch.h"
#include "dsp/FineSizes.h"

#include <fftw3.h>
#include <fluidsynth.h>

#include <algorithm>
#include <chrono>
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

constexpr double kTruthCheckLimit = 0.05;  // cents: the mean on tones of known frequency
constexpr double kSteadyCheckLimit = 0.15; // cents: the track on those, over a reading's span (a floor 60 dB down)
constexpr double kGlideCheckLimit = 0.1;   // cents: the track on tones that glide
constexpr double kVibratoCheckLimit = 0.5; // cents: the track on a vibrato

constexpr double kTwoPi = 6.283185307179586476925;
constexpr int kTrackHop = 32; // samples between the time-resolved truth's values, 0.67 ms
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
double blackmanHarrisAt (double x) // x: 0 to 2 pi across the window
{
    return 0.35875 - 0.48829 * std::cos (x) + 0.14128 * std::cos (2.0 * x) - 0.01168 * std::cos (3.0 * x);
}

std::vector<double> blackmanHarris (int size)
{
    std::vector<double> window (static_cast<size_t> (size));
    for (size_t i = 0; i < window.size(); ++i)
        window[i] = blackmanHarrisAt (kTwoPi * static_cast<double> (i) / size);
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

/** The quadratic B-spline, a box of unit width three times over: 0 beyond 1.5 either side. */
double quadraticSpline (double x)
{
    const double u = std::abs (x);
    return u < 0.5 ? 0.75 - u * u : (u < 1.5 ? 0.5 * (1.5 - u) * (1.5 - u) : 0.0);
}

/** How a pair of the analysis's frames weighs a partial's frequency. The analysis measures a
    steady note in two frames of `frame` samples a quarter frame apart, the newer ending at the
    reading; the advance of each partial's phase from the earlier frame to the newer (each frame's
    phase the partial's mean over it, weighed by its Blackman-Harris window, while the partial moves
    little within it) is the sum of its advances from each sample to the next, each weighed by the
    window summed over the quarter frame that the earlier frame lags: the window convolved with a
    box a quarter frame wide. So the pair measures the partial's frequency over a frame and a
    quarter, weighed most between the frames' centres, about the middle of that span: 5/8 of a
    frame before the reading, 13.3 ms for notes above 234 Hz (1024 samples) to 133 ms at A0
    (10240). */
struct PairWeights
{
    int half = 0;                  // samples either side of the middle: 5/8 of a frame
    std::vector<double> perSample; // from the middle - half on: each sample's advance to the next
    std::vector<double> perHop;    // the same summed over each kTrackHop samples
};

PairWeights pairWeightsFor (int frame)
{
    PairWeights weights;
    weights.half = vey::FineSizes::frameSpan (frame) / 2;
    const int quarter = frame / vey::FineSizes::kFrameDelayDivisor;
    // The window's sum up to each of its samples, so that a weight is a difference of two.
    std::vector<double> below (static_cast<size_t> (frame) + 2, 0.0);
    for (int j = 0; j <= frame; ++j)
        below[static_cast<size_t> (j) + 1] = below[static_cast<size_t> (j)] + blackmanHarrisAt (kTwoPi * j / frame);
    const auto windowSum = [&below, frame] (int from, int to) // the window's samples [from, to), clamped
    {
        const auto at = [frame] (int j) { return static_cast<size_t> (std::clamp (j, 0, frame + 1)); };
        return below[at (to)] - below[at (from)];
    };
    // The advance from sample m to m + 1 (m from the middle) counts for each window sample j at
    // which the earlier frame lies at or before m and the newer after it: j (from the window's
    // start, half a frame before its centre) from m - newer + 1 to m - earlier, where `earlier`
    // and `newer` are the frames' centres, a quarter frame apart about the middle.
    const int earlier = -quarter / 2, newer = quarter - quarter / 2;
    for (int m = -weights.half; m < weights.half; ++m)
        weights.perSample.push_back (windowSum (m - newer + 1 + frame / 2, m - earlier + 1 + frame / 2));
    for (size_t i = 0; i < weights.perSample.size(); ++i)
    {
        if (i % kTrackHop == 0)
            weights.perHop.push_back (0.0);
        weights.perHop.back() += weights.perSample[i];
    }
    return weights;
}

/** A partial followed in time: the time-resolved truth. Every kHop samples through [from, to) it
    holds the partial as the sound has it about that sample, weighed by a quadratic B-spline three
    of its periods wide (a moving average of one period, three times over) against the wave of its
    mean frequency. That window's transform is zero, three times over, at every multiple of the mean
    frequency, so the series' other partials leave the partial alone however short the window is
    (a vibrato's sweep hardly moves them off those zeros), and a symmetric window gives the
    partial's phase at its centre whatever its offset from the mean. Its time resolution is the
    window's RMS width, half a period: a glide is followed as it goes, a 5.5 Hz vibrato with its
    swing short by (2 pi 5.5 Hz sigma)^2 / 2, 1.2% at A2 (110 Hz), 0.08% at A4.

    meanHz() gives the partial's frequency over a span, weighed as a pair of the analysis's frames
    weighs it, by the phase of the sum of its advances from hop to hop, each a product of one
    value and the conjugate of the one before (a lag-one autocorrelation): for a partial of one
    steady level that is the phase's advance over the span, the frames' own measure; where layers
    of a sample beat, each advance weighs in by the sound's power at it, so that a beat's null,
    where the phase alone can turn by half a turn in a few periods, hardly counts, and over a
    span longer than the beat the layers' mean weighed by their powers is found. Over a shorter
    span such a partial still moves with the beat, each partial its own way (onePitch()). */
class PartialTrack final
{
public:
    static constexpr int kHop = kTrackHop; // samples: the values lie on its multiples
    static constexpr double kPeriods = 3.0;

    PartialTrack() = default;

    /** The partial about `hz` of a series `spacing` apart (its first partial's frequency). */
    PartialTrack (const std::vector<float>& samples, int from, int to, double hz, double spacing)
        : reference (hz)
    {
        const double period = kRate / spacing;
        const int half = static_cast<int> (std::floor (0.5 * kPeriods * period));
        const double own = kTwoPi * hz / kRate; // the mean's wave's advance per sample, radians
        std::vector<std::complex<double>> kernel;
        for (int j = -half; j <= half; ++j)
            kernel.push_back (quadraticSpline (j / period) * std::polar (1.0, -own * j));

        first = (from + half + kHop - 1) / kHop * kHop;
        for (int centre = first; centre + half < to; centre += kHop)
        {
            std::complex<double> sum = 0.0;
            const auto start = static_cast<size_t> (centre - half);
            for (size_t i = 0; i < kernel.size(); ++i)
                sum += kernel[i] * static_cast<double> (samples[start + i]);
            // Turned back by the mean's wave since the first value: what is left is the partial's
            // way from its mean, small from one value to the next.
            values.push_back (sum * std::polar (1.0, -own * (centre - first)));
        }
    }

    /** Whether the track holds the weights' span about `middle` (a multiple of kHop). */
    bool covers (int middle, const PairWeights& weights) const
    {
        const int from = middle - weights.half, to = middle + weights.half;
        return ! values.empty() && from % kHop == 0 && to % kHop == 0 && from >= first
               && to <= first + static_cast<int> (values.size() - 1) * kHop;
    }

    /** The partial's frequency (Hz) over the weights' span about `middle`, as the class says. */
    double meanHz (int middle, const PairWeights& weights) const
    {
        const auto start = static_cast<size_t> ((middle - weights.half - first) / kHop);
        std::complex<double> sum = 0.0;
        for (size_t k = 0; k < weights.perHop.size(); ++k)
            sum += weights.perHop[k] * values[start + k + 1] * std::conj (values[start + k]);
        return reference + std::arg (sum) / (kTwoPi * kHop) * kRate;
    }

private:
    double reference = 0.0; // Hz: the partial's mean frequency
    int first = 0;          // the sample of the first value
    std::vector<std::complex<double>> values;
};

/** The truth of a note: its first partial's mean frequency and the partial in time, or why it has
    none. */
struct Truth
{
    double hz = 0.0;
    double harmonicsOff = 0.0; // cents: the second or third partial's frequency over its number, from the first
    PartialTrack track;
    PartialTrack next; // the stronger of the second and third partials, where it stands clear
    double nextHz = 0.0;
    const char* missing = nullptr;
};

/** The truth, from a note's own samples over its steady span, apart from the analysis under test.
    A fine power spectrum of the span finds the peak within a semitone of the MIDI note's frequency,
    which must stand clear; followPartial() in frames of eight to sixteen of its periods counts its
    turns, meanFrequency() gives its mean frequency and PartialTrack follows it in time about that
    mean. It is the first partial of the series if the stronger of the second and third, found and
    followed the same way, lies within kHarmonicsCents of its multiple (a sample's weak first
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
        truth.track = PartialTrack (samples, from, to, truth.hz, truth.hz);

        // The series' next partials, each within a wide stretch of its multiple.
        const auto second = peakWithin (power, fine, 2.0 * truth.hz, 50.0);
        const auto third = peakWithin (power, fine, 3.0 * truth.hz, 50.0);
        const int number = power[third] > power[second] ? 3 : 2;
        const auto next = number == 3 ? third : second;
        if (isClear (power, next, number))
        {
            const double at =
                meanOf (followPartial (samples, from, to, frame, static_cast<double> (next) * kRate / fine));
            const double nextHz = meanFrequency (samples, from, to, fine, at);
            truth.harmonicsOff = cents (nextHz / number, truth.hz);
            truth.next = PartialTrack (samples, from, to, nextHz, truth.hz);
            truth.nextHz = nextHz;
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

//==============================================================================
/** The frame the fine analysis measures a steady note in (FramePair::measure()): the shortest of
    its sizes that holds five periods and is no shorter than its steady frame. Taken at the first
    partial's mean frequency: a stiff string's period lies a few cents higher, which picks another
    frame only where five periods fill one to within those cents. */
int analysisFrameFor (double hz)
{
    const auto sizes = vey::FineSizes::forRate (kRate);
    for (int i = 0; i < sizes.frameCount; ++i)
    {
        const int size = sizes.frames[static_cast<size_t> (i)];
        if (size >= vey::FineSizes::kPeriodsPerFrame * kRate / hz && size >= sizes.steadyFrame)
            return size;
    }
    return sizes.longestFrame();
}

/** The middle of what a reading that ends at `end` measured, in the analysis's frames of `frame`
    samples (pairWeightsFor()). A reading is held to the track there, weighed as its frames weigh
    the sound: what it could see at best. Rather that than the partial at one instant (a vibrato's
    swing that the frames blur is theirs to blur) or its mean over the pair's whole span unweighed
    (which would blur it more than they do). What the analysis adds by smoothing its readings over
    the hops (its follower) is left in the error: a lag is the analysis's own. */
int analysedMiddle (int end, int frame) { return end - vey::FineSizes::frameSpan (frame) / 2; }

/** How long before its reading the middle of what it measured lies, ms: 5/8 of its frame. */
double alignedDelayMs (int frame) { return (0 - analysedMiddle (0, frame)) / kRate * 1000.0; }

int readingHop() { return vey::FineSizes::forRate (kRate).hop; }

double spreadOf (const std::vector<double>& values)
{
    return vey::bench::percentile (values, 0.95) - vey::bench::percentile (values, 0.05);
}

double medianMagnitude (const std::vector<double>& values)
{
    std::vector<double> magnitudes;
    for (const double v : values)
        magnitudes.push_back (std::abs (v));
    return vey::bench::percentile (magnitudes, 0.5);
}

/** Each reading against the track weighed as at analysedMiddle() but for its middle, moved to
    every delay from `nearest` to `farthest` before a base: the reading itself (a constant delay,
    the same for every note), or the middle of the span it measured (an offset from it). The delay
    that fits best checks analysedMiddle(). The readings are those whose every delay the track
    holds, their errors at analysedMiddle() kept beside for comparison. */
struct DelaySweep
{
    static constexpr int kStep = 64; // samples, 1.3 ms

    DelaySweep (int nearestDelay, int farthestDelay)
        : nearest (nearestDelay)
        , farthest (farthestDelay)
        , delayed (static_cast<size_t> ((farthestDelay - nearestDelay) / kStep + 1))
    {
    }

    bool holds (const PartialTrack& track, int base, const PairWeights& weights) const
    {
        return track.covers (base - farthest, weights) && track.covers (base - nearest, weights);
    }

    void add (const PartialTrack& track, int base, const PairWeights& weights, double hz, double alignedError)
    {
        for (size_t i = 0; i < delayed.size(); ++i)
            delayed[i].push_back (cents (hz, track.meanHz (base - delayOf (i), weights)));
        aligned.push_back (alignedError);
    }

    void add (const DelaySweep& other)
    {
        for (size_t i = 0; i < delayed.size(); ++i)
            delayed[i].insert (delayed[i].end(), other.delayed[i].begin(), other.delayed[i].end());
        aligned.insert (aligned.end(), other.aligned.begin(), other.aligned.end());
        notes += other.notes;
    }

    int delayOf (size_t index) const { return nearest + static_cast<int> (index) * kStep; }
    double msOf (size_t index) const { return delayOf (index) / kRate * 1000.0; }

    /** The delay's index whose median |error| is least. */
    size_t best() const
    {
        size_t best = 0;
        for (size_t i = 1; i < delayed.size(); ++i)
            if (medianMagnitude (delayed[i]) < medianMagnitude (delayed[best]))
                best = i;
        return best;
    }

    int nearest, farthest;
    std::vector<std::vector<double>> delayed;
    std::vector<double> aligned;
    int notes = 0;
};

constexpr int kLongestDelay = 7168; // samples, 149 ms: beyond the lowest notes' 133 ms
constexpr int kWidestOffset = 1920; // samples, 40 ms either side

//==============================================================================
struct NoteResult
{
    int readings = 0, right = 0;
    int frame = 0;                  // the analysis's, samples
    std::vector<double> errors;     // signed cents of the right readings in the steady span, from the partial then
    std::vector<double> meanErrors; // the same readings', from the partial's mean
    std::vector<double> moves;      // the partial at their spans, in cents from its mean
    std::vector<double> partials;   // the next partial's moves there, in cents, less the first's
    DelaySweep delays { 0, kLongestDelay };               // from the reading
    DelaySweep offsets { -kWidestOffset, kWidestOffset }; // from the middle of its span
    double firstRightMs = kNever, firstWithinMs = kNever;

    /** Whether the note has one pitch at a time: its first partial and the stronger of its second
        and third move together, within the spread's goal (5-95%). A sound of one source moves all
        its partials alike, by the same cents (a vibrato, a glide, a stiff string's stretch too);
        layers of a sample, detuned, beat in each partial at its own rate and time, and the phase
        of their sum turns apart from partial to partial: no one pitch then lies beneath them
        within the goal, only their mean. Measured from the sound alone. */
    bool onePitch() const { return ! partials.empty() && spreadOf (partials) <= kSpreadGoal; }
};

NoteResult judge (const std::vector<float>& samples, Steady steady, const Truth& truth)
{
    NoteResult result;
    // Each reading held to the sound its own frames saw (a held note's may be shorter than the
    // five periods a note starts in); the span printed is the one most readings measured.
    std::map<int, PairWeights> weightsOfFrame;
    std::map<int, int> readingsOfFrame;
    const int modelled = analysisFrameFor (truth.hz);
    for (const auto& r : vey::bench::readingsOf (samples, kRate))
    {
        const int frame = r.frameLength > 0 ? r.frameLength : modelled;
        auto found = weightsOfFrame.find (frame);
        if (found == weightsOfFrame.end())
            found = weightsOfFrame.emplace (frame, pairWeightsFor (frame)).first;
        const auto& weights = found->second;
        const int end = static_cast<int> (std::lround (r.seconds * kRate));
        if (end <= kLeadSamples || end > steady.to)
            continue;
        ++result.readings;
        const double error = r.reading.state == State::pitch ? cents (r.reading.frequency, truth.hz) : kNever;
        if (! (std::abs (error) < kRightNoteCents))
            continue;
        const double sinceMs = (end - kLeadSamples) / kRate * 1000.0;
        ++result.right;
        result.firstRightMs = std::min (result.firstRightMs, sinceMs);
        if (std::abs (error) <= kWithinCents)
            result.firstWithinMs = std::min (result.firstWithinMs, sinceMs);

        const int middle = analysedMiddle (end, frame);
        if (end < steady.from || ! truth.track.covers (middle, weights))
            continue;
        ++readingsOfFrame[frame];
        const double then = truth.track.meanHz (middle, weights);
        result.errors.push_back (cents (r.reading.frequency, then));
        result.meanErrors.push_back (error);
        result.moves.push_back (cents (then, truth.hz));
        if (truth.next.covers (middle, weights))
            result.partials.push_back (cents (truth.next.meanHz (middle, weights), truth.nextHz) - result.moves.back());
        if (result.delays.holds (truth.track, end, weights))
            result.delays.add (truth.track, end, weights, r.reading.frequency, result.errors.back());
        if (result.offsets.holds (truth.track, middle, weights))
            result.offsets.add (truth.track, middle, weights, r.reading.frequency, result.errors.back());
    }
    result.delays.notes = result.delays.aligned.empty() ? 0 : 1;
    result.offsets.notes = result.offsets.aligned.empty() ? 0 : 1;
    result.frame = modelled;
    for (const auto& [frame, readings] : readingsOfFrame)
        if (readings > readingsOfFrame[result.frame])
            result.frame = frame;
    return result;
}

//==============================================================================
/** How a synthetic note's fundamental moves from its onset on. */
enum class Motion
{
    steady,
    glide,  // kGlideCents over kGlideSeconds, evenly in cents
    vibrato // kVibratoCents either side at kVibratoHz
};

constexpr double kGlideCents = -5.0;
constexpr double kGlideSeconds = 2.0;
constexpr double kVibratoCents = 20.0;
constexpr double kVibratoHz = 5.5;

/** A synthetic note laid out as a rendered note is: partials falling as 1/k, on a stiff string's
    stretch, the first `firstDb` from its share, all decaying together over a noise floor (its peak
    amplitude). */
struct Tone
{
    const char* name;
    double hz, stretch, firstDb, decaySeconds, noise;
    Motion motion;
};

struct SyntheticNote
{
    std::vector<float> samples;
    std::vector<double> firstPhase; // the first partial's, radians, sample by sample
};

SyntheticNote synthesise (const Tone& tone, std::uint32_t& seed)
{
    const auto hzAt = [&tone] (double t)
    {
        if (tone.motion == Motion::glide)
            return tone.hz * std::exp2 (kGlideCents / 1200.0 * t / kGlideSeconds);
        if (tone.motion == Motion::vibrato)
            return tone.hz * std::exp2 (kVibratoCents / 1200.0 * std::sin (kTwoPi * kVibratoHz * t));
        return tone.hz;
    };
    // The fundamental's phase, by Simpson's rule over each sample: the samples are made of it, so
    // its mean frequency between two samples is exact whatever the rule's own error.
    std::vector<double> phase (static_cast<size_t> (kNoteSamples), 0.0);
    for (size_t i = static_cast<size_t> (kLeadSamples) + 1; i < phase.size(); ++i)
    {
        const double t = static_cast<double> (i - 1 - static_cast<size_t> (kLeadSamples)) / kRate;
        phase[i] =
            phase[i - 1] + kTwoPi / kRate * (hzAt (t) + 4.0 * hzAt (t + 0.5 / kRate) + hzAt (t + 1.0 / kRate)) / 6.0;
    }

    SyntheticNote note;
    note.samples.resize (phase.size());
    for (auto& sample : note.samples)
    {
        seed = seed * 1664525u + 1013904223u;
        sample = static_cast<float> (tone.noise * (seed / 2147483648.0 - 1.0));
    }
    const double highest = tone.hz * std::exp2 (kVibratoCents / 1200.0); // the swing's top
    for (int k = 1; k <= 30; ++k)
    {
        const double ratio = k * std::sqrt (1.0 + tone.stretch * k * k);
        if (ratio * highest > 0.45 * kRate)
            break;
        if (k == 1)
            for (const double p : phase)
                note.firstPhase.push_back (ratio * p);
        const double amplitude = (k == 1 ? std::pow (10.0, tone.firstDb / 20.0) : 1.0) * 0.1 / k;
        for (size_t i = static_cast<size_t> (kLeadSamples); i < phase.size(); ++i)
        {
            const double t = static_cast<double> (i - static_cast<size_t> (kLeadSamples)) / kRate;
            note.samples[i] +=
                static_cast<float> (amplitude * std::exp (-t / tone.decaySeconds) * std::sin (ratio * phase[i] + k));
        }
    }
    return note;
}

/** The first partial's frequency (Hz) as a pair of frames weighs it about `middle`, from the phase
    it was made of, sample by sample. */
double exactHz (const SyntheticNote& note, int middle, const PairWeights& weights)
{
    double sum = 0.0, total = 0.0;
    for (size_t i = 0; i < weights.perSample.size(); ++i)
    {
        const auto at = static_cast<size_t> (middle - weights.half) + i;
        sum += weights.perSample[i] * (note.firstPhase[at + 1] - note.firstPhase[at]);
        total += weights.perSample[i];
    }
    return sum / total / kTwoPi * kRate;
}

/** The truths on synthetic notes of known first partial, laid out as a rendered note is: the
    mean on steady notes (low to high, stiff strings, a weak first partial, fast and slow decays,
    a sample's noise floor), and the track on those and on gliding and vibrato notes, over the span
    of each reading in the steady span (analysedMiddle()). The analysis's own errors on the moving
    notes are printed too. The worst errors, cents. */
struct SelfCheck
{
    double mean = 0.0, steady = 0.0, glide = 0.0, vibrato = 0.0;

    bool passed() const
    {
        return mean <= kTruthCheckLimit && steady <= kSteadyCheckLimit && glide <= kGlideCheckLimit
               && vibrato <= kVibratoCheckLimit;
    }
};

SelfCheck truthSelfCheck (PartialTruth& truth)
{
    const Tone tones[] = {
        { "A0", 27.5 * std::pow (2.0, 0.31 / 12.0), 0.0, 0.0, 3.0, 0.0, Motion::steady },
        { "B0", 30.87 * std::pow (2.0, 0.12 / 12.0), 0.0, -6.0, 2.0, 1.0e-4, Motion::steady },
        { "C2", 65.41 * std::pow (2.0, -0.23 / 12.0), 0.0004, -20.0, 1.0, 0.0, Motion::steady },
        { "C4", 261.63 * std::pow (2.0, 0.07 / 12.0), 0.0, 0.0, 0.8, 0.0, Motion::steady },
        { "A4", 440.0 * std::pow (2.0, -0.42 / 12.0), 0.0, -30.0, 5.0, 0.0, Motion::steady },
        { "D#5", 622.25 * std::pow (2.0, 0.33 / 12.0), 0.0, 0.0, 4.0, 1.0e-3, Motion::steady },
        { "C6", 1046.5 * std::pow (2.0, 0.19 / 12.0), 0.001, 0.0, 0.5, 0.0, Motion::steady },
        { "C7", 2093.0 * std::pow (2.0, 0.45 / 12.0), 0.0, -10.0, 2.0, 1.0e-4, Motion::steady },
        { "B0", 30.87, 0.0, 0.0, 2.0, 1.0e-4, Motion::glide },
        { "A2", 110.0, 0.0, 0.0, 2.0, 1.0e-4, Motion::glide },
        { "A4", 440.0, 0.0, 0.0, 2.0, 1.0e-4, Motion::glide },
        { "A2", 110.0, 0.0, 0.0, 3.0, 1.0e-4, Motion::vibrato },
        { "A4", 440.0, 0.0, 0.0, 3.0, 1.0e-4, Motion::vibrato },
        { "A5", 880.0, 0.0, 0.0, 3.0, 1.0e-4, Motion::vibrato },
    };
    SelfCheck worst;
    std::uint32_t seed = 1;
    std::printf ("synthetic notes that move: the track's worst error over the readings' spans; the analysis's median "
                 "|c| and spread against the track,\nthen against the mean; the constant delay that fits the readings "
                 "best, and the middle of the span they measured (ms before each)\n");
    std::printf ("%-24s %9s %10s %8s %10s %8s %10s %9s %8s\n", "", "track c", "median |c|", "spread c", "mean |c|",
                 "spread c", "partials c", "best ms", "span ms");
    for (const auto& tone : tones)
    {
        const auto note = synthesise (tone, seed);
        const auto steady = steadyOf (note.samples);
        const auto measured = truthOf (truth, note.samples, steady, nearestKey (tone.hz));
        if (measured.missing != nullptr)
            return { kNever, kNever, kNever, kNever };
        if (tone.motion == Motion::steady)
            worst.mean =
                std::max (worst.mean, std::abs (cents (measured.hz, tone.hz * std::sqrt (1.0 + tone.stretch))));

        const int frame = analysisFrameFor (measured.hz);
        const auto weights = pairWeightsFor (frame);
        double off = 0.0;
        for (int end = readingHop(); end <= steady.to; end += readingHop())
        {
            const int middle = analysedMiddle (end, frame);
            if (end >= steady.from && measured.track.covers (middle, weights))
                off = std::max (
                    off, std::abs (cents (measured.track.meanHz (middle, weights), exactHz (note, middle, weights))));
        }
        auto& bound = tone.motion == Motion::steady  ? worst.steady
                      : tone.motion == Motion::glide ? worst.glide
                                                     : worst.vibrato;
        bound = std::max (bound, off);
        if (tone.motion == Motion::steady)
            continue;

        const auto result = judge (note.samples, steady, measured);
        char name[64];
        std::snprintf (name, sizeof name, "%s %s", tone.name,
                       tone.motion == Motion::glide ? "glide -5 c / 2 s" : "vibrato +-20 c 5.5 Hz");
        std::printf ("%-24s %9.4f %10.3f %8.2f %10.3f %8.2f %10.2f %9.1f %8.1f\n", name, off,
                     medianMagnitude (result.errors), spreadOf (result.errors), medianMagnitude (result.meanErrors),
                     spreadOf (result.meanErrors), spreadOf (result.partials),
                     result.delays.msOf (result.delays.best()), alignedDelayMs (result.frame));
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
/** An instrument's notes pooled, or every note. */
struct Row
{
    int notes = 0, readings = 0, right = 0;
    std::vector<double> errors, meanErrors, moves, partials, firstRightMs, firstWithinMs;

    void add (const NoteResult& note)
    {
        ++notes;
        readings += note.readings;
        right += note.right;
        append (errors, note.errors);
        append (meanErrors, note.meanErrors);
        append (moves, note.moves);
        append (partials, note.partials);
        firstRightMs.push_back (note.firstRightMs);
        firstWithinMs.push_back (note.firstWithinMs);
    }

    void add (const Row& other)
    {
        notes += other.notes;
        readings += other.readings;
        right += other.right;
        append (errors, other.errors);
        append (meanErrors, other.meanErrors);
        append (moves, other.moves);
        append (partials, other.partials);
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
    double rightShare, median, spread, meanMedian, meanSpread, soundSpread, partialsSpread, firstRightMs, firstWithinMs;
};

Figures figuresOf (const Row& row)
{
    using vey::bench::percentile;
    return { 100.0 * row.right / std::max (1, row.readings),
             medianMagnitude (row.errors),
             spreadOf (row.errors),
             medianMagnitude (row.meanErrors),
             spreadOf (row.meanErrors),
             spreadOf (row.moves),
             spreadOf (row.partials),
             percentile (row.firstRightMs, 0.5),
             percentile (row.firstWithinMs, 0.5) };
}

const char* verdict (bool met) { return met ? "met   " : "missed"; }

std::string milliseconds (double ms) { return std::isfinite (ms) ? std::to_string (std::lround (ms)) : "never"; }

void printColumns()
{
    std::printf ("%-20s %5s %7s %-6s %-34s %-19s\n", "", "", "", "", "against the partial then", "against its mean");
    std::printf ("%-20s %5s %7s %-6s %10s %-6s %8s %-6s %10s %8s %7s %10s %8s %-6s %7s\n", "instrument", "notes",
                 "right", "goal", "median |c|", "goal", "spread c", "goal", "median |c|", "spread c", "sound c",
                 "partials c", "first ms", "goal", "1 c ms");
}

void printRow (const std::string& name, const Row& row)
{
    const auto f = figuresOf (row);
    // NaN (no reading to judge) misses its goal.
    std::printf ("%-20s %5d %6.1f%% %s %10.3f %s %8.2f %s %10.3f %8.2f %7.2f %10.2f %8s %s %7s\n", name.c_str(),
                 row.notes, f.rightShare, verdict (f.rightShare >= kRightShareGoal), f.median,
                 verdict (f.median <= kMedianGoal), f.spread, verdict (f.spread <= kSpreadGoal), f.meanMedian,
                 f.meanSpread, f.soundSpread, f.partialsSpread, milliseconds (f.firstRightMs).c_str(),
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
    std::printf ("  %-15s %-4s truth %+6.2f c (harmonics %+5.2f c), sounds %.2f s, frame %d: right %5.1f%%, median "
                 "%.3f c, spread %.2f c (from the mean %.3f c, %.2f c), sound %.2f c, partials %.2f c, first %s / %s "
                 "ms\n",
                 instrument.name, noteName (key).c_str(), cents (truth.hz, midiHz (key)), truth.harmonicsOff,
                 (steady.to - kLeadSamples) / kRate, result.frame, f.rightShare, f.median, f.spread, f.meanMedian,
                 f.meanSpread, f.soundSpread, f.partialsSpread, milliseconds (f.firstRightMs).c_str(),
                 milliseconds (f.firstWithinMs).c_str());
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

/** A heading and its items, a comma between, wrapped. */
void printWrapped (const std::string& heading, const std::vector<std::string>& items)
{
    std::string line = heading;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const auto piece = (i == 0 ? " " : ", ") + items[i];
        if (line.size() + piece.size() > 110)
        {
            std::printf ("%s,\n", line.c_str());
            line = "  " + items[i];
        }
        else
            line += piece;
    }
    std::printf ("%s\n", line.c_str());
}

/** The delays that fit the readings best, beside the alignment chosen: on the notes of one pitch,
    and a constant delay on every note. */
void printSweeps (const DelaySweep& delays, const DelaySweep& offsets, const DelaySweep& everyDelays)
{
    const auto fromReading = delays.best(), fromMiddle = offsets.best();
    std::printf ("\nthe alignment checked on the notes of one pitch: the track weighed as each reading's frames weigh "
                 "it, its middle moved;\na constant delay before every reading, %.0f to %.0f ms (%zu readings of %d "
                 "notes): the median |c| is least, %.3f c, at %.1f ms (at each reading's own, %.3f c); by delay:",
                 delays.msOf (0), delays.msOf (delays.delayed.size() - 1), delays.aligned.size(), delays.notes,
                 medianMagnitude (delays.delayed[fromReading]), delays.msOf (fromReading),
                 medianMagnitude (delays.aligned));
    for (size_t i = 0; i < delays.delayed.size(); i += 15) // every 20 ms
        std::printf ("%s %.0f ms %.3f c", i == 0 ? "\n " : ",", delays.msOf (i), medianMagnitude (delays.delayed[i]));
    std::printf ("\nmoved from the middle of each reading's own span (5/8 of its frame before it), %+.0f to %+.0f ms "
                 "(%zu readings of %d notes): least, %.3f c, at %+.1f ms (at 0, %.3f c)\n",
                 offsets.msOf (0), offsets.msOf (offsets.delayed.size() - 1), offsets.aligned.size(), offsets.notes,
                 medianMagnitude (offsets.delayed[fromMiddle]), offsets.msOf (fromMiddle),
                 medianMagnitude (offsets.aligned));
    const auto fromEvery = everyDelays.best();
    std::printf ("a constant delay on every note (%zu readings of %d notes): least, %.3f c, at %.1f ms (at each "
                 "reading's own, %.3f c)\n",
                 everyDelays.aligned.size(), everyDelays.notes, medianMagnitude (everyDelays.delayed[fromEvery]),
                 everyDelays.msOf (fromEvery), medianMagnitude (everyDelays.aligned));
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

    const auto started = std::chrono::steady_clock::now();
    PartialTruth truth;
    const auto check = truthSelfCheck (truth);
    std::printf ("the truths on synthetic notes: the mean on steady notes of known frequency, worst %.5f c (at most "
                 "%.2f c);\nthe track over each reading's span: on those, worst %.4f c (at most %.2f c), gliding %.4f "
                 "c (at most %.2f c), with a vibrato %.4f c (at most %.2f c)\n",
                 check.mean, kTruthCheckLimit, check.steady, kSteadyCheckLimit, check.glide, kGlideCheckLimit,
                 check.vibrato, kVibratoCheckLimit);
    if (! check.passed())
    {
        std::fprintf (stderr, "a truth is off by more than its bound: no table\n");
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
                 "least %.0f%% of the readings while the note sounds;\nfrom %.1f s on, the median |error| from the "
                 "partial at the time at most %.1f c and its 5-95%% spread at most %.0f c (sound c: the sound's own "
                 "from its mean);\nthe first right reading at most %.0f ms after the onset\n",
                 std::filesystem::path (soundFont).filename().c_str(), kVelocity, kNoteOffAfter, kRightNoteCents,
                 kRightShareGoal, kSettled, kMedianGoal, kSpreadGoal, kFirstRightGoalMs);
    printColumns();
    Row total, onePitch, layered;
    DelaySweep delays { 0, kLongestDelay }, offsets { -kWidestOffset, kWidestOffset }, everyDelays { 0, kLongestDelay };
    std::vector<std::string> onePitchNotes; // by instrument: how many of its notes
    std::vector<Skipped> skipped;
    for (const auto& instrument : kInstruments)
    {
        Row row, rowOfOnePitch;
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
            const auto result = judge (samples, steady, noteTruth);
            (result.onePitch() ? onePitch : layered).add (result);
            everyDelays.add (result.delays);
            if (result.onePitch())
            {
                rowOfOnePitch.add (result);
                delays.add (result.delays);
                offsets.add (result.offsets);
            }
            if (eachNote)
                printNote (instrument, key, noteTruth, steady, result);
            row.add (result);
        }
        printRow (std::string (instrument.name) + " (" + std::to_string (instrument.program) + ")", row);
        total.add (row);
        onePitchNotes.push_back (std::string (instrument.name) + " " + std::to_string (rowOfOnePitch.notes) + "/"
                                 + std::to_string (row.notes));
    }
    printRow ("all", total);
    printRow ("  one pitch", onePitch);
    printRow ("  layered", layered);
    printWrapped ("notes of one pitch (partials within " + std::to_string (std::lround (kSpreadGoal)) + " c):",
                  onePitchNotes);

    printSweeps (delays, offsets, everyDelays);
    printSkipped (skipped);
    std::printf ("\nin %.1f s\n", std::chrono::duration<double> (std::chrono::steady_clock::now() - started).count());
    return 0;
}
