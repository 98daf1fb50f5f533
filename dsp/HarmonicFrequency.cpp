#include "dsp/HarmonicFrequency.h"

#include <algorithm>
#include <cmath>

namespace vey
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kSearchShare = 0.25;      // a harmonic's peak is looked for this share of the spacing either side
constexpr double kHarmonicFloor = 0.01;    // -40 dB of the strongest harmonic's magnitude
constexpr double kOffHarmonicShare = 0.01; // -20 dB: a candidate's harmonics a divisor leaves out
constexpr int kLowHarmonics = 3;           // a note shows one of its first three harmonics
} // namespace

HarmonicPeak findHarmonicPeak (const SpectrumBin* spectrum, int highestBin, double spacing, int number) noexcept
{
    const int reach = std::max (1, static_cast<int> (kSearchShare * spacing));
    const auto centre = static_cast<int> (std::lround (number * spacing));
    const int low = std::max (1, centre - reach);
    const int high = std::min (highestBin, centre + reach);
    HarmonicPeak peak;
    for (int b = low; b <= high; ++b)
    {
        const double p = static_cast<double> (spectrum[b][0]) * spectrum[b][0]
                         + static_cast<double> (spectrum[b][1]) * spectrum[b][1];
        if (p > peak.power)
        {
            peak.power = p;
            peak.bin = b;
        }
    }
    // A peak at the edge of its search is another partial's skirt, not this harmonic.
    if (peak.bin <= low || peak.bin >= high)
        return {};
    return peak;
}

double partialFrequency (const SpectrumBin& newer, const SpectrumBin& earlier, int b, int frameSize, int delay,
                         double binWidth) noexcept
{
    // The phase advance over the delay, which at the bin's own frequency is a quarter turn per
    // bin (the delay is a quarter frame): the rest, within half a turn, is the partial's offset
    // from the bin. newer * conj (earlier), turned back by the bin's own advance: b quarter turns.
    const double nr = newer[0], ni = newer[1];
    const double er = earlier[0], ei = earlier[1];
    double re = nr * er + ni * ei;
    double im = ni * er - nr * ei;
    for (int turn = 0; turn < (b & 3); ++turn)
    {
        const double turned = im; // multiply by -i
        im = -re;
        re = turned;
    }
    const double advance = std::atan2 (im, re);
    const double binOffset = advance * frameSize / (2.0 * kPi * delay);
    return (b + binOffset) * binWidth;
}

FundamentalEstimate estimateFundamental (const Partials& partials, const ShorterPeriods& shorter) noexcept
{
    // Per harmonic number: its power (0 where it was not found) and its frequency.
    const int harmonics = std::min (partials.sought, kMaxHarmonics);
    bool found[kMaxHarmonics] = {};
    double power[kMaxHarmonics] = {};
    double frequency[kMaxHarmonics] = {};
    double strongest = 0.0;
    for (int i = 0; i < partials.count; ++i)
    {
        const auto& partial = partials.found[static_cast<size_t> (i)];
        if (partial.number < 1 || partial.number > harmonics)
            continue;
        const auto k = static_cast<size_t> (partial.number - 1);
        found[k] = true;
        power[k] = partial.power;
        frequency[k] = partial.frequency;
        strongest = std::max (strongest, partial.power);
    }

    // A period that is a multiple of the true one (an octave or a twelfth low, where the NSDF's
    // sampled peak at the true period fell short of its multiple's): the candidate's harmonics
    // that are not multiples of the divisor hold next to nothing, and the NSDF shows the
    // shorter period too (a frame reaching back before a low note's onset can miss its odd
    // harmonics; the NSDF, looking at the sound only, does not).
    double total = 0.0;
    for (int k = 1; k <= harmonics; ++k)
        total += power[k - 1];
    FundamentalEstimate estimate;
    for (size_t d = 0; d < std::size (kDivisors); ++d)
    {
        const int q = kDivisors[d];
        double off = 0.0;
        for (int k = 1; k <= harmonics; ++k)
            if (k % q != 0)
                off += power[k - 1];
        if (total > 0.0 && harmonics >= 2 * q && off < kOffHarmonicShare * total && shorter[d])
        {
            estimate.divisor = q;
            break;
        }
    }
    const int divisor = estimate.divisor;

    // A note has some of its lowest harmonics. A period that none of them shows is a common
    // multiple of two notes' periods, as while one note gives way to the next (a fifth or a
    // major third apart, the octave below both): no pitch until the window holds one note.
    bool lowHarmonic = false;
    for (int k = divisor; k <= std::min (harmonics, kLowHarmonics * divisor); k += divisor)
        lowHarmonic = lowHarmonic || power[k - 1] >= kHarmonicFloor * kHarmonicFloor * strongest;
    if (! lowHarmonic)
        return estimate;

    // The harmonics' frequencies divided by their numbers, weighted by k^2 |X|^2.
    std::array<double, kMaxHarmonics> estimates {}, weightOf {};
    int used = 0;
    double weighted = 0.0;
    double weights = 0.0;
    for (int k = divisor; k <= harmonics; k += divisor)
    {
        if (! found[k - 1] || power[k - 1] < kHarmonicFloor * kHarmonicFloor * strongest)
            continue;
        const int number = k / divisor;
        const double weight = static_cast<double> (number) * number * power[k - 1];
        weighted += weight * frequency[k - 1] / number;
        weights += weight;
        estimates[static_cast<size_t> (used)] = frequency[k - 1] / number;
        weightOf[static_cast<size_t> (used++)] = weight;
    }
    estimate.frequency = weights > 0.0 ? weighted / weights : partials.coarse * divisor;

    // How far they agree, where two or more spoke: their weighted scatter about the mean, over
    // their effective number less one, is the mean's variance.
    double scatter = 0.0, squaredWeights = 0.0;
    for (size_t i = 0; i < static_cast<size_t> (used); ++i)
    {
        const double off = estimates[i] - estimate.frequency;
        scatter += weightOf[i] * off * off;
        squaredWeights += weightOf[i] * weightOf[i];
    }
    const double effective = squaredWeights > 0.0 ? weights * weights / squaredWeights : 0.0;
    if (effective > 1.0 + 1.0e-9)
        estimate.variance = scatter / weights / (effective - 1.0);
    return estimate;
}

} // namespace vey
