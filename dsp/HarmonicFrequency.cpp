#include "dsp/HarmonicFrequency.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vey
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr double kSearchShare = 0.25;        // a harmonic's peak is looked for this share of the spacing either side
constexpr double kOffHarmonicShare = 0.01;   // -20 dB: a candidate's harmonics a divisor leaves out
constexpr int kLowHarmonics = 3;             // a note shows one of its first three harmonics
constexpr double kLouderNote = 2.0;          // of two notes, one whose fundamental is 3 dB stronger is read
constexpr double kCommonPeriodShare = 0.003; // harmonics scattered 5 cents about their mean: several notes
constexpr int kFittedPartials = 3;           // the least that show a stretch to follow
constexpr int kToldPartials = 4;             // the least that tell a stretch from scatter
constexpr double kStretchDeviations = 5.0;   // a stretch read where it is this many standard errors
constexpr double kLeastStretch = 1.0e-6;     // B: below, the mean differs from the first partial by < 0.1 cent
constexpr double kUnexplainedShare = 0.05;   // a stretch explains the harmonics' scatter but this share
constexpr double kFirstPartialOctaves = 5.0 / 1200.0; // a stretch's fit meets the first partial heard within 5 cents
} // namespace

HarmonicPeak findHarmonicPeak (const SpectrumBin* spectrum, int highestBin, double spacing, double expected) noexcept
{
    const int reach = std::max (1, static_cast<int> (kSearchShare * spacing));
    const auto centre = static_cast<int> (std::lround (expected));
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

//==============================================================================
double StretchedSeries::Fit::frequencyOf (double number) const noexcept
{
    return number * std::sqrt (std::max (0.0, a + b * number * number));
}

void StretchedSeries::add (int number, double frequency, double weight) noexcept
{
    if (used == kMaxHarmonics || number < 1 || ! (weight > 0.0))
        return;
    const double perNumber = frequency / number;
    const Point p { static_cast<double> (number) * number, perNumber * perNumber, weight };
    points[static_cast<size_t> (used++)] = p;
    // Running sums, y taken from the first partial's, so that a nearly harmonic series loses
    // nothing to cancellation and each fit costs the same however many partials it holds.
    if (used == 1)
        origin = p.y;
    const double y = p.y - origin;
    sums.w += p.weight;
    sums.ww += p.weight * p.weight;
    sums.wx += p.weight * p.x;
    sums.wy += p.weight * y;
    sums.wxx += p.weight * p.x * p.x;
    sums.wxy += p.weight * p.x * y;
    sums.wyy += p.weight * y * y;
}

StretchedSeries::Moments StretchedSeries::moments() const noexcept
{
    if (! (sums.w > 0.0))
        return {};
    Moments m;
    m.weights = sums.w;
    m.effective = sums.w * sums.w / sums.ww;
    m.meanX = sums.wx / sums.w;
    m.meanY = origin + sums.wy / sums.w;
    m.sxx = std::max (0.0, sums.wxx - sums.wx * sums.wx / sums.w);
    m.sxy = sums.wxy - sums.wx * sums.wy / sums.w;
    return m;
}

StretchedSeries::Fit StretchedSeries::fit (double largestStretch) const noexcept
{
    const auto m = moments();
    Fit line { m.meanY, 0.0 };
    if (used < kFittedPartials || ! (m.sxx > 0.0) || ! (m.sxy > 0.0))
        return line; // a series that shrinks is scatter about a mean: strings only stretch
    const double slope = m.sxy / m.sxx;
    line = { m.meanY - slope * m.meanX, slope };
    if (line.a > 0.0 && line.b <= largestStretch * line.a)
        return line;

    // Held at the largest stretch: y = a (1 + B x), a alone fitted.
    const double across = sums.wy + origin * sums.w + largestStretch * (sums.wxy + origin * sums.wx);
    const double along = sums.w + 2.0 * largestStretch * sums.wx + largestStretch * largestStretch * sums.wxx;
    const double a = across / along;
    return { a, largestStretch * a };
}

double StretchedSeries::expected (int number, double fundamental, double largestStretch) const noexcept
{
    const auto line = fit (largestStretch);
    return tellsStretch (line) ? line.frequencyOf (number) : number * fundamental;
}

bool StretchedSeries::tellsStretch (const Fit& line) const noexcept
{
    // Large enough to matter, beyond the partials' scatter, and explaining most of it (a hum's
    // harmonics beside a note's pull its partials about, but not along a stretch).
    if (! (line.b > kLeastStretch * line.a) || ! (stretchSignificance (line) > kStretchDeviations))
        return false;
    const auto m = moments();
    return residualsAbout (line) < kUnexplainedShare * residualsAbout ({ m.meanY, 0.0 });
}

double StretchedSeries::residualsAbout (const Fit& line) const noexcept
{
    // sum w (y - a - b x)^2 from the running sums, y and a taken from the origin.
    const double a = line.a - origin, b = line.b;
    const double squares =
        sums.wyy - 2.0 * a * sums.wy - 2.0 * b * sums.wxy + a * a * sums.w + 2.0 * a * b * sums.wx + b * b * sums.wxx;
    return std::max (0.0, squares);
}

double StretchedSeries::stretchSignificance (const Fit& line) const noexcept
{
    const auto m = moments();
    const double freedom = m.effective - 2.0;
    if (used < kToldPartials || ! (freedom > 0.0) || ! (m.sxx > 0.0) || ! line.stretched())
        return 0.0;
    const double slopeVariance = residualsAbout (line) / freedom / m.sxx;
    if (! (slopeVariance > 0.0))
        return std::numeric_limits<double>::infinity(); // an exact stretch
    return line.b / std::sqrt (slopeVariance);
}

double StretchedSeries::scatterAbout (const Fit& line) const noexcept
{
    double scatter = 0.0;
    for (int i = 0; i < used; ++i)
    {
        const auto& p = points[static_cast<size_t> (i)];
        const double off = std::sqrt (p.y) - std::sqrt (std::max (0.0, line.a + line.b * p.x));
        scatter += p.weight * off * off;
    }
    return scatter;
}

double StretchedSeries::firstPartialVariance (const Fit& line) const noexcept
{
    const auto m = moments();
    const double freedom = m.effective - 2.0;
    if (! (freedom > 0.0))
        return 0.0;
    // The fit's value at n = 1: the mean's share and the slope's lever from the mean's n^2.
    const double leverage = 1.0 / m.weights + (m.sxx > 0.0 ? (1.0 - m.meanX) * (1.0 - m.meanX) / m.sxx : 0.0);
    return scatterAbout (line) / freedom * leverage;
}

//==============================================================================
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
    // Two notes at once (two strings, a fifth or a third apart): the NSDF finds their common
    // period, whose own fundamental is silent and whose harmonics are two series, multiples of
    // each note's number. The louder note's own harmonics give it (its fundamental over 3 dB
    // above the other's; else the lower), leaving out those the two share.
    if (estimate.divisor == 1 && total > 0.0 && power[0] < kHarmonicFloor * kHarmonicFloor * strongest)
        for (const auto& pair : kNotePairs)
        {
            if (harmonics < 2 * pair.upper)
                continue;
            double off = 0.0;
            for (int k = 1; k <= harmonics; ++k)
                if (k % pair.lower != 0 && k % pair.upper != 0)
                    off += power[k - 1];
            const double lowerFirst = power[pair.lower - 1], upperFirst = power[pair.upper - 1];
            const double floor = kHarmonicFloor * kHarmonicFloor * strongest;
            if (off < kOffHarmonicShare * total && lowerFirst >= floor && upperFirst >= floor)
            {
                const bool upperLouder = upperFirst > kLouderNote * lowerFirst;
                estimate.divisor = upperLouder ? pair.upper : pair.lower;
                estimate.otherNote = upperLouder ? pair.lower : pair.upper;
                break;
            }
        }
    const int divisor = estimate.divisor;
    const auto ownHarmonic = [&estimate] (int k) { return estimate.otherNote == 0 || k % estimate.otherNote != 0; };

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
        if (! found[k - 1] || power[k - 1] < kHarmonicFloor * kHarmonicFloor * strongest || ! ownHarmonic (k))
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

    // A stiff string's harmonics stretch: its first partial is the note, where their fit puts it.
    StretchedSeries series;
    for (int k = divisor; k <= harmonics; k += divisor)
        if (found[k - 1] && power[k - 1] >= kHarmonicFloor * kHarmonicFloor * strongest && ownHarmonic (k))
            series.add (k / divisor, frequency[k - 1],
                        static_cast<double> (k / divisor) * (k / divisor) * power[k - 1]);
    // Where the first partial is heard, the fit must meet it (noise at an onset can fake a
    // stretch, never one that passes through the first partial).
    const auto stretch = series.fit (kLargestStretch);
    const double first = stretch.frequencyOf (1.0);
    const bool firstHeard = found[divisor - 1] && power[divisor - 1] >= kHarmonicFloor * kHarmonicFloor * strongest;
    if (series.tellsStretch (stretch)
        && (! firstHeard || std::abs (std::log2 (frequency[divisor - 1] / first)) <= kFirstPartialOctaves))
    {
        estimate.stretch = estimate.frequency / first;
        estimate.frequency = first;
        estimate.variance = series.firstPartialVariance (stretch);
        return estimate;
    }

    // A period undone to a silent fundamental under harmonics that do not agree is the common
    // period of three or more notes (A0 undone to A1 under A2, C#3 and E3): no pitch, never a
    // note nobody plays. A note whose fundamental is missing has harmonics that agree.
    const bool fundamentalSilent = power[divisor - 1] < kHarmonicFloor * kHarmonicFloor * strongest;
    if (fundamentalSilent && divisor > 1 && estimate.otherNote == 0 && weights > 0.0
        && scatter / weights > kCommonPeriodShare * kCommonPeriodShare * estimate.frequency * estimate.frequency)
        estimate.frequency = 0.0;
    return estimate;
}

} // namespace vey
