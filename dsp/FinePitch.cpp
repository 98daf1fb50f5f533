#include "dsp/FinePitch.h"

#include <algorithm>
#include <cmath>

namespace vey
{

// The facade only wires the parts: per hop, the level gate; the held note's check or the period
// search; the fine step on the period; the note follower; the published reading.

namespace
{
constexpr double kSteadyErrorCents = 0.05; // a held note's estimate this exact has precision to spare

/** Whether a held note may be read in its shorter frames, which follow a vibrato sooner: one note
    whose harmonics agree on it closely. Two notes' series interleave and need the longer frames
    to part; a lone partial (a pure tone) has no other to steady it, and a noisy note's harmonics
    scatter (its estimate's error tenths of a cent, a clean note's thousandths). */
bool readsInShorterFrames (const FundamentalEstimate& estimate) noexcept
{
    if (estimate.otherNote != 0 || ! (estimate.variance > 0.0) || ! (estimate.frequency > 0.0))
        return false;
    const auto errorCents = 1200.0 * std::log2 (1.0 + std::sqrt (estimate.variance) / estimate.frequency);
    return errorCents < kSteadyErrorCents;
}
} // namespace

FinePitch::FinePitch() = default;
FinePitch::~FinePitch() = default;

void FinePitch::prepare (double newSampleRate)
{
    frames.release();
    search.release();
    ring.release();
    sizes = FineSizes::forRate (newSampleRate);
    if (sizes.valid())
    {
        search.prepare (sizes);
        frames.prepare (sizes);
        ring.prepare (sizes.historyLength);
    }
    gate.prepare (sizes.hop, sizes.historyLength);
    follower = NoteFollower (sizes.hop);
    reset();
}

void FinePitch::reset() noexcept
{
    ring.clear();
    samplesSinceHop = 0;
    gate.reset();
    follower.reset();
    lastFrameLength = 0;
    published.publish (Reading {});
}

FinePitch::FineStep FinePitch::fineFrequency (double period, bool searched, double periodsPerFrame) noexcept
{
    const auto measured = frames.measure (ring, period, gate.soundSamples(), periodsPerFrame);
    ShorterPeriods shorter {};
    for (size_t d = 0; d < shorter.size(); ++d)
        shorter[d] = search.confirmsShorterPeriod (period / kDivisors[d], searched);
    return { estimateFundamental (measured.partials, shorter), measured.frameLength };
}

FinePitch::HeldNote FinePitch::heldNote() noexcept
{
    // The note held for a window's length, its last reading a fine one.
    const double last = follower.lastPeriodFrequency();
    if (! (last > 0.0 && gate.soundSamples() >= sizes.periodWindow))
        return {};
    const double period = sizes.sampleRate / last;

    // Only the latest samples, and the period before them, mean removed, as the search would.
    search.takeLatest (ring, period);
    // They repeat at the note's period...
    const double whole = search.periodicityOfLatest (sizes.periodWindow, period);
    if (! PeriodSearch::repeatsAt (whole, period))
        return {};
    // ...and its harmonics give a fine frequency near the last. A pure tone a semitone away
    // still repeats nearly as well (its NSDF at a lag 6% off is 0.93), but its fine frequency
    // is a semitone off; a note a multiple higher shows as a divisor (its fine frequency that
    // multiple off), one without the period's low harmonics as none. Those need the search.
    const auto fine =
        fineFrequency (period, false, shorterFrames ? FineSizes::kHeldPeriodsPerFrame : FineSizes::kPeriodsPerFrame);
    shorterFrames = readsInShorterFrames (fine.estimate);
    if (! follower.holds (fine.estimate.frequency))
        return {};
    return { true, period, std::min (1.0, whole), fine.estimate, fine.frameLength };
}

void FinePitch::analyse() noexcept
{
    samplesSinceHop = 0;
    const auto sound = gate.listen (ring);

    // Since the sound began, the NSDF looks at the sound only: the silence before it would
    // weigh down its long lags (an octave too high at a low note's onset).
    const auto window = static_cast<int> (std::min (sound, static_cast<std::int64_t> (sizes.periodWindow)));

    // A held note needs no search; otherwise the NSDF's candidate.
    const auto held = heldNote();
    HopObservation seen;
    seen.reference = reference.load (std::memory_order_relaxed);
    double period = held.period;
    if (held.held)
    {
        seen.found = true;
        seen.clarity = held.clarity;
    }
    else
    {
        const auto candidate = search.search (ring, window);
        seen.found = candidate.found;
        seen.open = candidate.open;
        seen.clarity = candidate.clarity;
        period = candidate.period;
    }

    if (seen.found)
    {
        double coarse = sizes.sampleRate / period;
        seen.fine = coarse;
        if (! seen.open && ! isAboveRange (coarse))
        {
            int divisor = 1;
            if (held.held)
            {
                seen.fine = held.fine.frequency;
                seen.fineVariance = held.fine.variance;
                seen.fineStretch = held.fine.stretch;
                seen.frameLength = held.frameLength;
            }
            else
            {
                const auto fine = fineFrequency (period, true);
                shorterFrames = readsInShorterFrames (fine.estimate);
                seen.fine = fine.estimate.frequency;
                seen.fineVariance = fine.estimate.variance;
                seen.fineStretch = fine.estimate.stretch;
                seen.frameLength = fine.frameLength;
                divisor = fine.estimate.divisor;
            }
            coarse *= divisor;
            seen.fineMeasured = true;
        }
        seen.coarse = coarse;
        seen.lag = sizes.sampleRate / coarse;
        if (follower.checksLatest (seen))
        {
            seen.latestPeriod = search.ownPeriodNear (window, seen.lag);
            seen.latestRepeats = PeriodSearch::repeatsAt (search.periodicityOfLatest (window, seen.lag), seen.lag);
        }
    }
    lastFrameLength = seen.frameLength;
    published.publish (follower.follow (seen));
}

} // namespace vey
