#pragma once

#include "dsp/FineSizes.h"
#include "dsp/SampleRing.h"

#include <memory>
#include <vector>

namespace vey
{

/** The period search's answer for one hop. */
struct PeriodCandidate
{
    double period = 0.0;  // samples
    double clarity = 0.0; // the NSDF at the winning key maximum (the highest, where that is below the gate)
    bool found = false;   // both gates open, and the sound long enough to rule out the octave below
    bool open = false;    // still rising at the longest lag: the period is at least `period`
};

/** The candidate period: McLeod's normalised square difference function (NSDF) of the window
    (the last samples, at most the sizes' period window, since the sound began), mean removed, its
    autocorrelation taken through one real FFT and its inverse. Of the key maxima (the highest
    point of each positive lobe after the first negative one), the first within a tenth of the
    highest wins: the period, not one of its multiples or fractions; a parabola through it places
    it within a small part of a sample. At an onset a candidate waits until the sound is four of
    its periods long; a window holding two notes gives way to the fraction of the period that the
    latest samples alone repeat at.

    The window, mean removed, stays here after a search, and the latest samples' own periodicity
    is read from it: by the two-note check, the note follower's probes and the held note's check
    (which puts only the latest samples at its end, takeLatest()).

    prepare() allocates and plans (under the planning lock); after it, nothing allocates or locks. */
class PeriodSearch final
{
public:
    static constexpr double kClarityGate = 0.6;     // a weaker winning key maximum is no pitch
    static constexpr double kKeyMaximumShare = 0.9; // the first key maximum this close to the highest wins
    static constexpr int kShortLag = 32;            // below, a sample's step moves a peak far: its neighbours count
    static constexpr double kProbeShare = 0.03;     // of a lag: where the latest samples' own period is probed

    PeriodSearch();
    ~PeriodSearch();
    PeriodSearch (const PeriodSearch&) = delete;
    PeriodSearch& operator= (const PeriodSearch&) = delete;

    void prepare (const FineSizes& sizes);
    void release();

    /** The candidate of the last `window` samples (the sound's length, at most the period window). */
    PeriodCandidate search (const SampleRing& ring, int window) noexcept;

    /** Only the latest samples and the period before them, mean removed, at the window's end. */
    void takeLatest (const SampleRing& ring, double period) noexcept;

    /** The NSDF of the window's latest samples at the whole lag nearest `lag` (and its
        neighbours, below the short lag): how well they repeat there. */
    double periodicityOfLatest (int window, double lag) const noexcept;

    /** The latest samples' own period near `lag`: the vertex of a parabola through their NSDF at
        the lags a few percent either side; `lag` itself where those are a sample's step; 0 where
        the probes show no peak. */
    double ownPeriodNear (int window, double lag) const noexcept;

    /** Whether `shorterPeriod` shows in the NSDF: the last search's, or the latest samples' where
        none ran this hop (the NSDF is an older window's then). */
    bool confirmsShorterPeriod (double shorterPeriod, bool searched) const noexcept;

    /** Repeating as well as a held note does, where a sample's step allows. */
    static bool repeatsAt (double periodicity, double lag) noexcept
    {
        return periodicity >= (lag < kShortLag ? kClarityGate : kKeyMaximumShare);
    }

private:
    struct Transform; // the FFT plans and their buffers, kept out of this header

    PeriodCandidate findPeriod (int window) noexcept;

    int hop = 0;
    int periodWindow = 0;
    int recentLength = 0;
    std::vector<float> centred; // the window, mean removed
    std::vector<float> nsdf;    // per lag, 0 .. longest lag
    std::unique_ptr<Transform> transform;
};

} // namespace vey
