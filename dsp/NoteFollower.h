#pragma once

#include "dsp/FineReading.h"
#include "dsp/NoteCentre.h"
#include "dsp/Tuning.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace vey
{

/** What the analysis saw in one hop, for the note follower: the period's frequency, the fine
    step's estimate and the latest samples' own period. No audio: the follower's rules are tested
    with sequences of these. */
struct HopObservation
{
    bool found = false;                   // a period: the search's candidate, or the held note's
    bool open = false;                    // the period only a bound: longer than the window can show
    double clarity = 0.0;                 // 0..1
    double coarse = 0.0;                  // Hz: the period's frequency, times the divisor the fine step found
    bool fineMeasured = false;            // the fine step ran (on a closed period not above the range)
    double fine = 0.0;                    // Hz: its estimate, 0 where it refused the period; else `coarse`
    double fineVariance = 0.0;            // Hz^2: the estimate's, from its harmonics; 0 where one harmonic spoke
    double fineStretch = 1.0;             // the harmonics' mean over `fine`: above 1 on a stiff string
    int frameLength = 0;                  // the fine step's frames
    double lag = 0.0;                     // samples: the period of `coarse`
    double latestPeriod = 0.0;            // samples: the latest samples' own period near `lag`; 0 where none shows
    bool latestRepeats = false;           // the latest samples alone repeat at `lag` as well as a held note does
    double reference = tuning::kConcertA; // A4, Hz: the tuning the reading is for
};

/** The note follower: each hop's observation in, the reading to publish out, with no audio.
    - A note's first reading (after silence, a range or a doubt that ended the last note) must lie
      within 20 cents of the latest samples' own period: a low pure tone repeats nearly as well a
      few percent off, where a window holding two notes puts the period.
    - A change to another note (half a semitone from the note's period or its slow mean, of the
      last eight readings: a glide cannot drag it along) shows once two
      readings in a row agree on it and the latest samples alone repeat at its period; in between,
      no pitch, never a third note. Candidates that do not show, where the readings come back to
      the note, were its own swing: they join the slow mean (a wide vibrato's far side would
      else lean it the other way), and a note whose readings have swung both ways keeps that much
      more of the half semitone (at most kSwingAllowanceCents): a voice's vibrato of 50 cents
      either way stays one note, a glide does not.
    - Frames that straddle a change (a fine estimate more than 20 cents from the period, its
      harmonics scattered about it): no pitch, or, within the note shown, the period's frequency;
      such a doubt keeps the note. Within the note, harmonics that agree are the note itself
      moving faster than the period's window follows (a wide vibrato).
    - Once both frames lie within the note, its readings are smoothed by what each estimate's
      variance says (a Kalman filter on a pitch that may drift, kDriftCents a hop): an estimate
      its harmonics agree on is followed at once, one they scatter about is weighed against the
      readings before it (noise is smoothed away); a move far beyond both (kMoveDeviations) is
      the note moving, followed at once (a vibrato keeps its swing and its timing). The smoothed
      readings give the note's centre (NoteCentre) once half a second of them has been seen.
    - A pitch within kHumCents of a mains frequency (50 or 60 Hz, the period of a power supply's
      hum with its harmonics) is hum, not a note: no pitch. Unless a note of the tuning lies
      there (within kMainsNoteCents): at A4 = 440 none does (G1 is 35 cents below 50 Hz, B1 49
      above 60), at A4 = 400 A1 is 50 Hz, and a hum at it reads as A1, as it must.
    - Silence, noise, hum or a range ends the note.
    The `latest...` fields are only read where checksLatest() says so: the analysis measures them
    then only. Real-time safe. */
class NoteFollower final
{
public:
    static constexpr double kNoteChangeCents = 50.0;
    static constexpr double kFineAgreementCents = 20.0; // a fine estimate further from the period is no pitch yet
    static constexpr int kAveragedReadings = 8;         // the note's slow mean, about 170 ms
    static constexpr double kDriftCents = 0.03;         // a held note's expected wander a hop
    static constexpr double kMoveDeviations = 5.0;      // a move this far beyond the expected is the note moving
    static constexpr double kDoubtCents = 5.0;          // a period's frequency stands in for the estimate
    static constexpr double kMainsHz[] = { 50.0, 60.0 };
    static constexpr double kHumCents = 20.0;            // this close to a mains frequency: hum
    static constexpr double kMainsNoteCents = 30.0;      // a note of the tuning this close to it: a note
    static constexpr double kAgreedCents = 3.0;          // harmonics this close about their mean: one note
    static constexpr double kSwingAllowanceCents = 30.0; // a vibrato's swing widens the change by at most this
    static constexpr double kSwingFoldCents = 100.0;     // another note's candidate this near may be the note's swing

    explicit NoteFollower (int hopSize = 0) noexcept
        : hop (hopSize)
    {
    }

    /** Forgets the note. */
    void reset() noexcept;

    /** The last reading's fine frequency, where it was the note's; else 0. */
    double lastFineFrequency() const noexcept { return lastFine; }

    /** The frequency of the last reading's period: a stiff string's lies above its fine
        frequency, between it and the stretched harmonics' mean; 0 where the last was none. */
    double lastPeriodFrequency() const noexcept { return lastFine * lastStretch; }

    /** Whether a fine estimate made at the last one's period still is that note. */
    bool holds (double fine) const noexcept;

    /** Whether follow() will read the observation's `latest...` fields. */
    bool checksLatest (const HopObservation& seen) const noexcept;

    FineReading follow (const HopObservation& seen) noexcept;

private:
    struct Assessment
    {
        FineReading reading;
        double fine = 0.0;
        bool implausible = false; // a period without a note's harmonics, or frames straddling a change
        bool otherNote = false;
        bool doubt = false; // the period's frequency stands in for an estimate off the note
    };
    Assessment assess (const HopObservation& seen) const noexcept;
    static double centsVariance (double fine, const HopObservation& seen) noexcept;
    static bool agreesWithPeriod (double fine, const HopObservation& seen) noexcept;
    static bool isMainsHum (double hz, double reference) noexcept;
    double smooth (double fine, double variance) noexcept;
    /** Cents beyond kNoteChangeCents from the slow mean that are still the note: as far as its
        readings have swung both above and below it (a vibrato), not one way (a glide). */
    double swingAllowance() const noexcept { return std::min ({ swingAbove, swingBelow, kSwingAllowanceCents }); }

    int hop = 0;
    bool inNote = false;
    double noteCoarse = 0.0;                   // its last candidate frequency
    double pendingCoarse = 0.0;                // another note's candidate, awaiting a second reading
    std::int64_t noteSamples = 0;              // samples since it was seen to start
    int averaged = 0;                          // readings in the slow mean so far
    double mean = 0.0;                         // Hz: where the note is, for telling another note from it
    bool smoothing = false;                    // the note's readings are being smoothed
    double smoothed = 0.0;                     // Hz
    double uncertainty = 0.0;                  // cents^2: of `smoothed`
    double typicalVariance = 0.0;              // cents^2: of the note's estimates of late
    NoteCentre centre;                         // of the smoothed readings, in cents from `anchor`
    double anchor = 0.0;                       // Hz: the note's first smoothed reading
    double lastFine = 0.0;                     // the last reading's fine frequency, when it was the note's; else 0
    double lastStretch = 1.0;                  // a stiff string's period's frequency over its fine frequency; else 1
    double swingAbove = 0.0;                   // cents: how far the note's readings have risen above its slow mean
    double swingBelow = 0.0;                   // and fallen below it
    static constexpr int kMostUnconfirmed = 4; // another note's candidates kept while it does not show
    std::array<double, kMostUnconfirmed> unconfirmed {}; // Hz: their fine estimates, the note's own swing
    int unconfirmedCount = 0;                            // where its readings come back to it
};

} // namespace vey
