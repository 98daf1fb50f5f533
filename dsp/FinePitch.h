#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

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

    Threads: prepare() and the pushes belong to one thread at a time (the audio thread after
    prepare()); getReading() and getReadingCount() may run on any thread at any time.
    Real time: prepare() allocates and makes the FFT plans (under a lock, as planning is not
    thread-safe); after it, pushing and analysing neither allocate, lock nor call the system.
*/
class FinePitch final
{
public:
    enum class State
    {
        noPitch,
        belowRange,
        aboveRange,
        pitch
    };

    struct Reading
    {
        double frequency = 0.0; // Hz
        double clarity = 0.0;   // 0..1
        State state = State::noPitch;
    };

    static constexpr double kLowestNote = 27.5;           // A0, Hz
    static constexpr double kHighestNote = 4186.00904481; // C8, Hz
    static constexpr float kSampleLimit = 1000.0f;        // magnitudes clamped beyond this
    static constexpr float kTiniest = 1.0e-20f;           // magnitudes flushed to 0 below this

    FinePitch();
    ~FinePitch();
    FinePitch (const FinePitch&) = delete;
    FinePitch& operator= (const FinePitch&) = delete;

    /** Sizes, allocates and plans for the rate (any positive finite rate; others leave the
        analysis off, every reading noPitch); starts empty. Not real-time. */
    void prepare (double sampleRate);

    /** Forgets the samples and the note, keeps the sizes; publishes noPitch. Real-time safe. */
    void reset() noexcept;

    /** Appends one sample; the push that completes a hop analyses and publishes. */
    void pushSample (float sample) noexcept
    {
        if (history.empty())
            return;
        history[static_cast<size_t> (writeIndex)] = clean (sample);
        writeIndex = (writeIndex + 1) & historyMask;
        if (++samplesSinceHop == hopSize)
            analyse();
    }

    void pushSamples (const float* samples, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            pushSample (samples[i]);
    }

    /** The last published reading: safe from any thread, never blocks. */
    Reading getReading() const noexcept;

    /** How many readings have been published since prepare(): a new one shows as a new count. */
    std::uint64_t getReadingCount() const noexcept { return sequence.load (std::memory_order_acquire) / 2; }

    int getHopSize() const noexcept { return hopSize; }

private:
    struct Transforms; // the FFT plans and their buffers, kept out of this header

    static float clean (float sample) noexcept
    {
        if (! std::isfinite (sample) || std::abs (sample) < kTiniest)
            return 0.0f;
        return std::clamp (sample, -kSampleLimit, kSampleLimit);
    }

    void analyse() noexcept;
    bool hopIsSound() const noexcept;
    double recentPeriodicity (int window, double lag) const noexcept;
    double recentPeriod (int window, double lag) const noexcept;
    static bool repeatsAt (double periodicity, double lag) noexcept;
    bool stillHeld (double& period, double& clarity, double& fine, int& frameLength) noexcept;
    static int frameSpan (int frameLength) noexcept;
    bool periodicAt (double shorterPeriod, bool searched) const noexcept;
    bool findPeriod (int window, double& period, double& clarity, bool& open) noexcept;
    double fineFrequency (double period, bool searched, int& divisor, int& frameLength) noexcept;
    void publish (const Reading& reading) noexcept;
    void copyRecent (float* destination, int count, int endsBefore) const noexcept;

    double sampleRate = 0.0;
    int hopSize = 0;
    int periodWindow = 0; // NSDF window; its longest lag is half of it
    int steadyFrame = 0;  // the shortest frame once the sound is long enough
    int recentLength = 0; // the latest samples, where a newer note shows alone
    int samplesSinceHop = 0;
    int writeIndex = 0;
    int historyMask = 0;
    std::vector<float> history; // the last samples, a ring of a power of two
    std::vector<float> nsdf;    // per lag, 0 .. periodWindow / 2
    std::unique_ptr<Transforms> transforms;

    std::int64_t soundSamples = 0; // since the level gate opened, up to the history's length

    // The note being followed.
    bool inNote = false;
    double noteCoarse = 0.0;      // its last candidate frequency
    double pendingCoarse = 0.0;   // another note's candidate, awaiting a second reading
    std::int64_t noteSamples = 0; // samples since it was seen to start
    int averaged = 0;             // readings in the mean so far
    double mean = 0.0;            // Hz
    double lastFine = 0.0;        // the last reading's fine frequency, when it was the note's; else 0

    // The published reading, as a sequence lock: odd while it is being written.
    std::atomic<std::uint64_t> sequence { 0 };
    std::atomic<double> publishedFrequency { 0.0 };
    std::atomic<double> publishedClarity { 0.0 };
    std::atomic<int> publishedState { 0 };
};

} // namespace vey
