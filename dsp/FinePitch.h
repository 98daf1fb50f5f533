#pragma once

#include "dsp/FineReading.h"
#include "dsp/FineSizes.h"
#include "dsp/FramePair.h"
#include "dsp/HarmonicFrequency.h"
#include "dsp/LevelGate.h"
#include "dsp/NoteFollower.h"
#include "dsp/PeriodSearch.h"
#include "dsp/PublishedReading.h"
#include "dsp/SampleRing.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace vey
{

/** The fine pitch analysis: the fundamental of a mono stream to a small fraction of a cent, for
    the app's and the tool's reading (the plug-in keeps the contract detector, PitchDetector).

    Input: samples one at a time or in blocks, at any rate from 44.1 kHz to 192 kHz (others work
    within the same limits of the sizes below). Samples that are not finite count as 0; larger
    magnitudes than kSampleLimit are clamped and magnitudes below kTiniest are flushed to 0.

    Readings: one per hop (getHopSize(): 1024 samples at 44.1 and 48 kHz, scaled with the rate,
    about 21 ms), each the analysis of the samples up to the push that completed the hop. A
    Reading holds the frequency in Hz, the clarity (the periodicity of the winning period, 0 to
    1) and a state:
    - noPitch: too quiet (the level gate), not periodic enough (the clarity gate), or nothing yet;
    - belowRange / aboveRange: a clear period outside A0 - half a semitone .. C8 + half a
      semitone; the frequency is the estimate found (below, at most a bound when the period is
      longer than the longest lag searched), never shown as a note;
    - pitch: the frequency is the fine estimate of the fundamental.

    Method, in two steps per hop:
    1. The candidate period: McLeod's normalised square difference function (NSDF) of the last
       4096 samples at 48 kHz (scaled with the rate; its longest lag, 23.4 Hz, lies below A0),
       mean removed, its autocorrelation taken through one real FFT and its inverse. Of the key
       maxima (the highest point of each positive lobe after the first negative one), the first
       within a tenth of the highest wins: the period, not one of its multiples or fractions,
       with missing or weak fundamentals too; a parabola through it places it within a small
       part of a sample. The level gate and the clarity gate decide noPitch here. At an onset
       the NSDF looks at the sound only, and a candidate waits until the sound is four of its
       periods long, so that the octave below would show if it were the note.
    2. The fine frequency: the phase advance of each harmonic between two frames a quarter of a
       frame apart (instantaneous frequency by phase difference), both windowed by a 4-term
       Blackman-Harris window whose side lobes (-92 dB) keep one harmonic out of another's
       estimate, each frame at least five periods long so that harmonics lie beyond each
       other's main lobe. For a stationary or exponentially decaying partial the window's own
       phase cancels between the frames, so the estimate has no interpolation bias, unlike a
       parabola through a peak (whose bias at high notes is tenths of a cent). The harmonics'
       frequencies divided by their numbers are averaged with weights k^2 |X_k|^2, the inverse
       of each estimate's variance. The same spectrum undoes a period twice or three times too
       long (its odd or non-multiple harmonics silent), and refuses a period none of whose
       first three harmonics sounds.
    While a note is held, its latest samples still repeat at its period and step 2 at that period
    finds it within 20 cents of its last fine frequency, step 1 is skipped. A new note breaks
    the repetition, or moves the fine frequency, or shows as a divisor (a note a multiple
    higher), or leaves the period's low harmonics silent: then the search runs, in that hop.
    A note's readings are averaged (the last eight) once both frames lie within it. A
    change to another note without a pause shows once two readings in a row agree on it and
    the latest samples alone repeat at its period (a window holding both notes repeats at a
    period between or below them); in between, no pitch, never a third note. A note's first
    reading, after a change or after silence or a doubt, must also lie within 20 cents of the
    latest samples' own period (the vertex of their NSDF 3% either side): a low pure tone
    repeats nearly as well a few percent off, where a window holding two notes puts it.

    Parts, each in its own file with its own tests; this class only wires them: FineSizes (the
    sizes for the rate), SampleRing (the latest samples), LevelGate, PeriodSearch (step 1),
    FramePair and HarmonicFrequency (step 2: the partials, then the fine frequency from them),
    NoteFollower (the rules over a sequence of hops: held notes, changes, the average) and
    PublishedReading (the sequence lock).

    Threads: prepare() and the pushes belong to one thread at a time (the audio thread after
    prepare()); getReading() and getReadingCount() may run on any thread at any time.
    Real time: prepare() allocates and makes the FFT plans (under a lock, as planning is not
    thread-safe); after it, pushing and analysing neither allocate, lock nor call the system.
*/
class FinePitch final
{
public:
    using State = FineState;
    using Reading = FineReading;

    static constexpr double kLowestNote = kFineLowestNote;
    static constexpr double kHighestNote = kFineHighestNote;
    static constexpr float kSampleLimit = SampleRing::kSampleLimit;
    static constexpr float kTiniest = SampleRing::kTiniest;

    FinePitch();
    ~FinePitch();
    FinePitch (const FinePitch&) = delete;
    FinePitch& operator= (const FinePitch&) = delete;

    /** Sizes, allocates and plans for the rate (any positive finite rate; others leave the
        analysis off, every reading noPitch); starts empty. Not real-time. */
    void prepare (double sampleRate);

    /** Forgets the samples and the note, keeps the sizes; publishes noPitch. Real-time safe. */
    void reset() noexcept;

    /** The tuning's A4 (Hz), for telling mains hum from a note that lies at its frequency (A1
        at A4 = 400 is 50 Hz). Any thread, at any time; concert A until set. */
    void setReference (double a4) noexcept { reference.store (a4, std::memory_order_relaxed); }

    /** Appends one sample; the push that completes a hop analyses and publishes. */
    void pushSample (float sample) noexcept
    {
        if (ring.empty())
            return;
        ring.push (sample);
        if (++samplesSinceHop == sizes.hop)
            analyse();
    }

    /** Appends a block, as pushSample() takes each of its samples: a hop's run at a time into
        the ring, the run that completes a hop analysing and publishing. */
    void pushSamples (const float* samples, int count) noexcept
    {
        if (ring.empty())
            return;
        while (count > 0)
        {
            const int run = std::min (count, sizes.hop - samplesSinceHop);
            ring.push (samples, run);
            samples += run;
            count -= run;
            samplesSinceHop += run;
            if (samplesSinceHop == sizes.hop)
                analyse();
        }
    }

    /** The last published reading: safe from any thread, never blocks. */
    Reading getReading() const noexcept { return published.read(); }

    /** How many readings have been published since prepare(): a new one shows as a new count. */
    std::uint64_t getReadingCount() const noexcept { return published.count(); }

    int getHopSize() const noexcept { return sizes.hop; }

    /** The length of the frames the last hop's fine step measured in (0 where it ran none): what
        that reading saw, for a benchmark that holds it to the sound. Only for the thread that
        pushes the samples. */
    int getLastFrameLength() const noexcept { return lastFrameLength; }

private:
    /** A held note's check: its latest samples still repeat at its period, and the fine step
        there finds it within 20 cents of its last fine frequency. */
    struct HeldNote
    {
        bool held = false;
        double period = 0.0; // samples
        double clarity = 0.0;
        FundamentalEstimate fine;
        int frameLength = 0;
    };

    /** The fine step on a period: the partials in the frames, the fundamental from them. */
    struct FineStep
    {
        FundamentalEstimate estimate;
        int frameLength = 0;
    };

    void analyse() noexcept;
    HeldNote heldNote() noexcept;
    FineStep fineFrequency (double period, bool searched,
                            double periodsPerFrame = FineSizes::kPeriodsPerFrame) noexcept;

    FineSizes sizes;
    int lastFrameLength = 0;
    bool shorterFrames = false; // the last fine estimate lets a held note be read in the shorter frames
    SampleRing ring;
    LevelGate gate;
    PeriodSearch search;
    FramePair frames;
    NoteFollower follower;
    PublishedReading published;
    std::atomic<double> reference { tuning::kConcertA };
    int samplesSinceHop = 0;
};

} // namespace vey
