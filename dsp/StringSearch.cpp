#include "dsp/StringSearch.h"

#include "dsp/HarmonicFrequency.h"

#include <algorithm>
#include <cmath>

namespace vey
{

namespace
{
constexpr double kSearchCents = 110.0;       // either way of a string's note: a semitone off is still it
constexpr double kPartialCents = 30.0;       // a partial this near where its number puts it is it
constexpr double kPartialBins = 1.5;         // or this near, where the bins are wider
constexpr double kClearBins = 4.0;           // a partial this far from every other string's is its own alone
constexpr double kPartedBins = 1.5;          // or this far, where the bins beside it show no other partial
constexpr double kSteadySpread = 0.001;      // their frequencies this near its own (1.7 cents)
constexpr double kClaimOverNeighbour = 2.0;  // a lower string explains this much over its louder neighbour
constexpr double kFoundOfStrongest = 3.0e-5; // a string's unexplained power, of the strongest peak (-45 dB)
constexpr double kFirstOfSeries = 0.01;      // a string's first partial's share of its series' power (-20 dB)

double centsToRatio (double cents) { return std::exp2 (cents / 1200.0); }

/** The strongest peak within a partial's reach of `hz`; -1 for none. */
int peakNear (const SpectrumPeak* peaks, int count, double hz, double binWidth) noexcept
{
    const auto reach = std::max (hz * (centsToRatio (kPartialCents) - 1.0), kPartialBins * binWidth);
    const auto* first = std::lower_bound (peaks, peaks + count, hz - reach,
                                          [] (const SpectrumPeak& p, double f) { return p.frequency < f; });
    int best = -1;
    for (const auto* p = first; p < peaks + count && p->frequency <= hz + reach; ++p)
        if (best < 0 || p->power > peaks[best].power)
            best = static_cast<int> (p - peaks);
    return best;
}
} // namespace

void StringSearch::prepare (const double* targets, int count) noexcept
{
    strings = std::min (count, kMostStrings);
    for (int i = 0; i < strings; ++i)
        byPitch[static_cast<size_t> (i)] = { targets[i], 0.0, 0.0, i };
    std::sort (byPitch.begin(), byPitch.begin() + strings,
               [] (const String& a, const String& b) { return a.target < b.target; });
    // Each string's search reaches a semitone and a tenth either way, or half way to a nearer
    // string's note.
    for (int i = 0; i < strings; ++i)
    {
        auto& string = byPitch[static_cast<size_t> (i)];
        auto reach = kSearchCents;
        for (int j = 0; j < strings; ++j)
        {
            const auto apart = std::abs (1200.0 * std::log2 (byPitch[static_cast<size_t> (j)].target / string.target));
            if (j != i && apart > 0.0)
                reach = std::min (reach, 0.5 * apart);
        }
        string.lowest = string.target / centsToRatio (reach);
        string.highest = string.target * centsToRatio (reach);
    }
}

double StringSearch::ownFrequency (const SpectrumPeak* peaks, int count, double binWidth, int self,
                                   const std::array<double, kMostStrings>& fundamentals, bool parted) const noexcept
{
    StretchedSeries series;
    double weights = 0.0, weighted = 0.0;
    for (int k = 1; k <= kMostPartials; ++k)
    {
        const auto p = peakNear (peaks, count, k * fundamentals[static_cast<size_t> (self)], binWidth);
        if (p < 0)
            continue;
        bool clear = true;
        for (int other = 0; other < strings && clear; ++other)
        {
            const auto f = fundamentals[static_cast<size_t> (other)];
            if (other == self || ! (f > 0.0))
                continue;
            const auto away = std::abs (std::max (1.0, std::round (peaks[p].frequency / f)) * f - peaks[p].frequency);
            clear =
                away > kClearBins * binWidth
                || (parted && away > kPartedBins * binWidth && peaks[p].spread < kSteadySpread * peaks[p].frequency);
        }
        if (! clear)
            continue;
        const auto weight = static_cast<double> (k) * k * peaks[p].power;
        series.add (k, peaks[p].frequency, weight);
        weights += weight;
        weighted += weight * peaks[p].frequency / k;
    }
    if (! (weights > 0.0))
        return 0.0;
    const auto fit = series.fit (kLargestStretch);
    return series.tellsStretch (fit) ? fit.frequencyOf (1.0) : weighted / weights;
}

bool StringSearch::onAnotherString (double hz, int self) const noexcept
{
    for (int s = 0; s < strings; ++s)
        if (s != self && hz >= byPitch[static_cast<size_t> (s)].lowest
            && hz <= byPitch[static_cast<size_t> (s)].highest)
            return true;
    return false;
}

std::array<StringSearch::Found, StringSearch::kMostStrings>
StringSearch::search (const SpectrumPeak* peaks, int count, double floorPower, double binWidth, bool atOnset) noexcept
{
    count = std::min (count, kMostPeaks);
    std::fill (claimed.begin(), claimed.begin() + count, 0.0);
    double strongest = 0.0;
    for (int p = 0; p < count; ++p)
        strongest = std::max (strongest, peaks[p].power);
    const auto least = std::max (floorPower, strongest * kFoundOfStrongest);
    const auto unexplained = [&] (int p)
    { return p < 0 ? 0.0 : std::max (0.0, peaks[p].power - claimed[static_cast<size_t> (p)]); };
    const double highestPeak = count > 0 ? peaks[count - 1].frequency : 0.0;

    std::array<Found, kMostStrings> found {};
    std::array<double, kMostStrings> fundamentals {}; // by pitch: each found string's first partial, 0 if none
    for (int s = 0; s < strings; ++s)
    {
        const auto& string = byPitch[static_cast<size_t> (s)];
        // Each peak in the search is a first partial to try, scored by the unexplained power of
        // its series. It must carry a share of that power itself: a higher string's partials
        // that fall on a lower string's multiples (the high E's third on the B string's fourth)
        // make no B string of a peak the low E explains.
        double bestScore = 0.0, bestFundamental = 0.0;
        for (int p = 0; p < count; ++p)
        {
            const auto fundamental = peaks[p].frequency;
            const auto own = unexplained (p);
            if (fundamental < string.lowest || fundamental > string.highest)
                continue;
            double score = 0.0;
            for (int k = 1; k <= kMostPartials && k * fundamental <= highestPeak * 1.02; ++k)
            {
                const auto power = unexplained (peakNear (peaks, count, k * fundamental, binWidth));
                if (power >= least)
                    score += power;
            }
            if (own >= kFirstOfSeries * score && score > bestScore)
            {
                bestScore = score;
                bestFundamental = fundamental;
            }
        }
        if (! (bestFundamental > 0.0))
            continue;
        fundamentals[static_cast<size_t> (s)] = bestFundamental;
        found[static_cast<size_t> (string.index)] = { bestFundamental, bestScore };

        // What this string explains: all of each partial where no other string's note lies; where
        // one does, only what its own series would have there, judged by its loudest partial
        // within two numbers that lies where no other string's note does.
        std::array<int, kMostPartials + 1> own {};
        own.fill (-1);
        std::array<bool, kMostPartials + 1> shared {};
        for (int k = 1; k <= kMostPartials; ++k)
        {
            own[static_cast<size_t> (k)] = peakNear (peaks, count, k * bestFundamental, binWidth);
            // Or where its peak lies on another string's note, pulled there off its own place:
            // two partials in one lobe, the other perhaps that string's first (the bass's D
            // string's, 9 Hz from the low E's second). Not at an onset, where every lobe may hold
            // several.
            const auto p = own[static_cast<size_t> (k)];
            const bool pulled = ! atOnset && p >= 0 && onAnotherString (peaks[p].frequency, s);
            shared[static_cast<size_t> (k)] = k > 1 && (onAnotherString (k * bestFundamental, s) || pulled);
        }
        for (int k = 1; k <= kMostPartials; ++k)
        {
            const auto p = own[static_cast<size_t> (k)];
            if (p < 0)
                continue;
            auto explains = unexplained (p);
            if (shared[static_cast<size_t> (k)])
            {
                // A string's partials fall off at least as their number squared, in power, as a
                // bright string's do; a plucked one's fall faster.
                double expected = 0.0;
                for (int j = std::max (1, k - 2); j <= std::min (kMostPartials, k + 2); ++j)
                    if (j != k && ! shared[static_cast<size_t> (j)] && own[static_cast<size_t> (j)] >= 0)
                        expected = std::max (expected, peaks[own[static_cast<size_t> (j)]].power * j * j / (k * k));
                explains = std::min (explains, kClaimOverNeighbour * expected);
            }
            claimed[static_cast<size_t> (p)] += explains;
        }
    }

    // Each string found, its frequency from its partials clear of every other's (its first peak
    // where none is).
    for (int s = 0; s < strings; ++s)
    {
        if (! (fundamentals[static_cast<size_t> (s)] > 0.0))
            continue;
        auto frequency = ownFrequency (peaks, count, binWidth, s, fundamentals, false);
        if (! (frequency > 0.0))
            frequency = ownFrequency (peaks, count, binWidth, s, fundamentals, true);
        if (frequency > 0.0)
            found[static_cast<size_t> (byPitch[static_cast<size_t> (s)].index)].frequency = frequency;
    }
    return found;
}

} // namespace vey
