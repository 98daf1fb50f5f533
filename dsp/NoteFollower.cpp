#include "dsp/NoteFollower.h"

#include "dsp/FineSizes.h"

#include <algorithm>
#include <cmath>

namespace vey
{

void NoteFollower::reset() noexcept
{
    swingAbove = swingBelow = 0.0;
    unconfirmedCount = 0;
    pendingCoarse = 0.0;
    inNote = false;
    averaged = 0;
    smoothing = false;
    noteSamples = 0;
    lastFine = 0.0;
}

double NoteFollower::centsVariance (double fine, const HopObservation& seen) noexcept
{
    // Hz^2 to cents^2 about `fine`.
    const double centsPerRelative = 1200.0 / std::log (2.0);
    return seen.fineVariance / (fine * fine) * centsPerRelative * centsPerRelative;
}

double NoteFollower::smooth (double fine, double measured) noexcept
{
    // A few harmonics' scatter is itself a rough measure, often far too small by chance: an
    // estimate is taken as no surer than the note's estimates have been of late.
    typicalVariance = smoothing ? typicalVariance + (measured - typicalVariance) / kAveragedReadings : measured;
    const double variance = std::max (measured, typicalVariance);
    if (! smoothing)
    {
        smoothing = true;
        centre.reset();
        anchor = fine;
        smoothed = fine;
        uncertainty = variance;
        return smoothed;
    }
    // The pitch may have drifted since the last reading; the estimate weighs in by how sure it
    // is. A move well beyond what drift and the estimate's own noise explain is the note moving
    // (a vibrato, a bend), followed at once.
    const double off = cents (fine / smoothed);
    const double explained = uncertainty + kDriftCents * kDriftCents + variance;
    const double drift =
        off * off > kMoveDeviations * kMoveDeviations * explained ? off * off - variance : kDriftCents * kDriftCents;
    const double predicted = uncertainty + drift;
    const double gain = predicted / (predicted + variance);
    smoothed *= std::exp2 (gain * off / 1200.0);
    uncertainty = (1.0 - gain) * predicted;
    return smoothed;
}

bool NoteFollower::isMainsHum (double hz, double reference) noexcept
{
    for (const double mains : kMainsHz)
        if (std::abs (cents (hz / mains)) <= kHumCents
            && std::abs (tuning::placeNote (mains, reference).cents) > kMainsNoteCents)
            return true;
    return false;
}

bool NoteFollower::agreesWithPeriod (double fine, const HopObservation& seen) noexcept
{
    // A stiff string's period lies between its first partial and its stretched harmonics' mean.
    const double off = cents (seen.coarse / fine);
    return off >= -kFineAgreementCents && off <= cents (seen.fineStretch) + kFineAgreementCents;
}

bool NoteFollower::holds (double fine) const noexcept
{
    return std::abs (cents (fine / lastFine)) <= kFineAgreementCents;
}

NoteFollower::Assessment NoteFollower::assess (const HopObservation& seen) const noexcept
{
    Assessment a;
    a.reading.clarity = seen.clarity;
    if (! seen.found)
        return a;

    const double coarse = seen.coarse;
    a.fine = seen.fine;
    if (seen.fineMeasured)
    {
        // No note's harmonics: no pitch. Frames that straddle a change of note (their estimate
        // lies between the notes, away from the period): no pitch for now, or within the note
        // already shown, its period's frequency until they are past it.
        const bool sameNote = inNote && std::abs (cents (coarse / noteCoarse)) <= kNoteChangeCents;
        // Within the note, harmonics that agree are the note moving (a vibrato the period's
        // longer window lags behind), not frames holding two notes (whose harmonics scatter).
        const bool agreed = seen.fineVariance > 0.0 && centsVariance (a.fine, seen) <= kAgreedCents * kAgreedCents;
        if (! (a.fine > 0.0))
            a.implausible = true;
        else if (! agreesWithPeriod (a.fine, seen) && ! (sameNote && agreed))
        {
            if (sameNote)
            {
                a.fine = coarse;
                a.doubt = true;
            }
            else
                a.implausible = true;
        }
    }

    a.reading.frequency = coarse;
    if (a.implausible)
        a.reading.state = FineState::noPitch;
    else if (seen.open || isBelowRange (coarse))
        a.reading.state = FineState::belowRange;
    else if (isAboveRange (coarse))
        a.reading.state = FineState::aboveRange;
    else if (isMainsHum (a.fine, seen.reference))
        a.reading.state = FineState::noPitch;
    else
        a.reading.state = FineState::pitch;

    // From one note to another without a pause, the window and the frames hold both for a
    // while: another note shows once two readings in a row agree on it.
    a.otherNote = inNote
                  && (std::abs (cents (coarse / noteCoarse)) > kNoteChangeCents
                      || (averaged > 0 && std::abs (cents (a.fine / mean)) > kNoteChangeCents + swingAllowance()));
    return a;
}

bool NoteFollower::checksLatest (const HopObservation& seen) const noexcept
{
    const auto a = assess (seen);
    return a.reading.state == FineState::pitch && (a.otherNote || ! inNote);
}

FineReading NoteFollower::follow (const HopObservation& seen) noexcept
{
    auto [reading, fine, implausible, otherNote, doubt] = assess (seen);
    lastFine = 0.0;

    if (seen.found)
    {
        const double coarse = seen.coarse;
        // The latest samples must repeat at the new period too, nearly as well as a held note
        // does (where a sample's step allows): a period between the notes, or common to both,
        // does not. And a note's first reading must be their own period: a low pure tone
        // repeats nearly as well a few percent away, where a window holding two notes can put
        // the period (a reading between them), after a change or after a doubt that ended the
        // last note.
        if (reading.state == FineState::pitch && (otherNote || ! inNote))
        {
            const double lag = seen.lag;
            const double own = seen.latestPeriod;
            const bool settled = own > 0.0 && std::abs (cents (lag / own)) <= kFineAgreementCents;
            const bool alone = ! otherNote || seen.latestRepeats;
            const bool again =
                ! otherNote || (pendingCoarse > 0.0 && std::abs (cents (coarse / pendingCoarse)) <= kNoteChangeCents);
            if (! alone || ! again || ! settled)
            {
                if (otherNote && averaged > 0 && fine > 0.0 && unconfirmedCount < kMostUnconfirmed
                    && std::abs (cents (fine / mean)) <= kSwingFoldCents)
                    unconfirmed[static_cast<size_t> (unconfirmedCount++)] = fine;
                pendingCoarse = alone && otherNote ? coarse : 0.0;
                return { 0.0, reading.clarity, FineState::noPitch };
            }
        }
        pendingCoarse = 0.0;

        if (reading.state == FineState::pitch)
        {
            if (! inNote || otherNote)
            {
                inNote = true;
                noteSamples = 0;
                averaged = 0;
                smoothing = false;
                swingAbove = swingBelow = 0.0;
                unconfirmedCount = 0;
            }
            noteCoarse = coarse;
            lastFine = fine;
            lastStretch = seen.fineStretch > 1.0 ? coarse / fine : 1.0;

            // Both frames within the note: smoothed by how sure each estimate is, and into the
            // slow mean that a glide to another note cannot drag along.
            if (noteSamples >= FineSizes::frameSpan (seen.frameLength))
            {
                // Another note's candidates that did not show, the readings back on the note: they
                // were its own swing, and its slow mean holds them too (else a swing's far side
                // leans the mean the other way, and is taken for another note again).
                const auto addToMean = [this] (double f)
                {
                    averaged = std::min (averaged + 1, kAveragedReadings);
                    mean = averaged == 1 ? f : mean + (f - mean) / averaged;
                    const double fromMean = cents (f / mean);
                    swingAbove = std::max (swingAbove, fromMean);
                    swingBelow = std::max (swingBelow, -fromMean);
                };
                if (! otherNote)
                    for (int u = 0; u < unconfirmedCount; ++u)
                        addToMean (unconfirmed[static_cast<size_t> (u)]);
                unconfirmedCount = 0;
                addToMean (fine);
                reading.frequency = smooth (fine, doubt ? kDoubtCents * kDoubtCents : centsVariance (fine, seen));
                centre.add (cents (reading.frequency / anchor));
                if (centre.isKnown())
                    reading.centre = anchor * std::exp2 (centre.centre() / 1200.0);
            }
            else
            {
                reading.frequency = fine;
            }
            noteSamples += hop;
        }
    }

    // A note is over when the gates close or a range shows; a passing doubt keeps it.
    if (reading.state != FineState::pitch && ! implausible)
    {
        inNote = false;
        averaged = 0;
        smoothing = false;
        pendingCoarse = 0.0;
    }
    if (reading.state == FineState::noPitch)
        reading.frequency = 0.0;
    return reading;
}

} // namespace vey
