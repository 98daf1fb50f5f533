#include "dsp/PeriodSearch.h"

#include "dsp/FftwPlanning.h"
#include "dsp/LevelGate.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace vey
{

namespace
{
constexpr int kShortestSound = 1;            // hops of sound before the first search
constexpr double kOnsetPeriods = 4.0;        // a sound this many candidate periods long rules out its octave below
constexpr int kLargestPeriodFraction = 5;    // a major third's common period is 4 and 5 of its notes'
constexpr double kDivisorConfirmation = 0.5; // the NSDF near a shorter period, at least, to take it
constexpr int kLanes = 8;                    // independent partial sums in the loops that add up a window
} // namespace

struct PeriodSearch::Transform
{
    int size = 0; // the window and its longest lag: the autocorrelation without wrap-around
    float* in = nullptr;
    fftwf_complex* spectrum = nullptr;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;

    explicit Transform (int window)
    {
        const std::lock_guard<std::mutex> held (fftwPlanningLock());
        size = window + window / 2;
        in = fftwf_alloc_real (static_cast<size_t> (size));
        spectrum = fftwf_alloc_complex (static_cast<size_t> (size / 2 + 1));
        forward = fftwf_plan_dft_r2c_1d (size, in, spectrum, FFTW_ESTIMATE);
        inverse = fftwf_plan_dft_c2r_1d (size, spectrum, in, FFTW_ESTIMATE);
    }

    ~Transform()
    {
        const std::lock_guard<std::mutex> held (fftwPlanningLock());
        fftwf_destroy_plan (forward);
        fftwf_destroy_plan (inverse);
        fftwf_free (in);
        fftwf_free (spectrum);
    }

    Transform (const Transform&) = delete;
    Transform& operator= (const Transform&) = delete;
};

PeriodSearch::PeriodSearch() = default;
PeriodSearch::~PeriodSearch() = default;

void PeriodSearch::prepare (const FineSizes& sizes)
{
    hop = sizes.hop;
    periodWindow = sizes.periodWindow;
    recentLength = sizes.recentLength;
    transform = std::make_unique<Transform> (periodWindow);
    centred.assign (static_cast<size_t> (periodWindow), 0.0f);
    nsdf.assign (static_cast<size_t> (sizes.longestLag + 1), 0.0f);
}

void PeriodSearch::release()
{
    transform.reset();
    centred.clear();
    nsdf.clear();
}

PeriodCandidate PeriodSearch::search (const SampleRing& ring, int window) noexcept
{
    if (window < kShortestSound * hop)
        return {};
    ring.copyLatest (centred.data(), window);
    auto candidate = findPeriod (window);

    // A sound shorter than the window shows no period beyond half its length: a candidate
    // waits until the octave below it would show too, and one still rising waits as well.
    if (candidate.found && window < periodWindow && (candidate.open || kOnsetPeriods * candidate.period > window))
        candidate.found = false;

    // The latest samples alone repeat at a fraction of the period: the window holds two notes
    // (one giving way to the next), and the period found is a common multiple of theirs.
    if (candidate.found && ! candidate.open)
    {
        const double whole = periodicityOfLatest (window, candidate.period);
        for (int q = kLargestPeriodFraction; q >= 2; --q)
        {
            const double fraction = periodicityOfLatest (window, candidate.period / q);
            if (fraction >= kClarityGate && fraction >= kKeyMaximumShare * whole)
            {
                candidate.period /= q;
                break;
            }
        }
    }
    return candidate;
}

PeriodCandidate PeriodSearch::findPeriod (int window) noexcept
{
    auto& t = *transform;
    const int longestLag = window / 2;
    PeriodCandidate candidate;

    // The window, mean removed (a DC offset is no pitch), and the level gate.
    float* const x = centred.data();
    // In independent lanes, so that the sums do not wait on each other's additions.
    double sums[kLanes] = {};
    double squareSums[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= window; i += kLanes)
        for (int l = 0; l < kLanes; ++l)
        {
            const double value = x[i + l];
            sums[l] += value;
            squareSums[l] += value * value;
        }
    for (; i < window; ++i)
    {
        sums[0] += x[i];
        squareSums[0] += static_cast<double> (x[i]) * x[i];
    }
    double sum = 0.0;
    double sumOfSquares = 0.0;
    for (int l = 0; l < kLanes; ++l)
    {
        sum += sums[l];
        sumOfSquares += squareSums[l];
    }
    const double average = sum / window;
    const double energy = std::max (0.0, sumOfSquares - sum * average);
    if (! LevelGate::isLoud (energy, window))
        return candidate;
    const auto dc = static_cast<float> (average);
    for (int j = 0; j < window; ++j)
    {
        x[j] -= dc;
        t.in[j] = x[j];
    }

    // The autocorrelation through the FFT: the power spectrum's inverse.
    std::fill (t.in + window, t.in + t.size, 0.0f);
    fftwf_execute_dft_r2c (t.forward, t.in, t.spectrum);
    for (int k = 0; k <= t.size / 2; ++k)
    {
        auto& bin = t.spectrum[k];
        bin[0] = bin[0] * bin[0] + bin[1] * bin[1];
        bin[1] = 0.0f;
    }
    fftwf_execute_dft_c2r (t.inverse, t.spectrum, t.in);

    // The NSDF: twice the correlation over the sum of both overlaps' squares.
    // First the sums of squares, lag by lag (each the last less what leaves the overlaps),
    // four lags a step so that only one subtraction a step waits on the one before; then the
    // ratios, which do not depend on each other.
    const auto leaving = [x, window] (int lag)
    {
        const double a = x[lag];
        const double b = x[window - 1 - lag];
        return a * a + b * b;
    };
    float* const overlaps = nsdf.data();
    double squares = 2.0 * energy;
    int lag = 0;
    for (; lag + 4 <= longestLag + 1; lag += 4)
    {
        const double first = leaving (lag);
        const double two = first + leaving (lag + 1);
        const double three = two + leaving (lag + 2);
        overlaps[lag] = static_cast<float> (squares);
        overlaps[lag + 1] = static_cast<float> (squares - first);
        overlaps[lag + 2] = static_cast<float> (squares - two);
        overlaps[lag + 3] = static_cast<float> (squares - three);
        squares -= three + leaving (lag + 3);
    }
    for (; lag <= longestLag; ++lag)
    {
        overlaps[lag] = static_cast<float> (squares);
        squares -= leaving (lag);
    }
    // No overlap is no periodicity: 0, by a factor rather than a branch, so that the loop runs
    // on vectors (the division is always defined).
    const auto scale = static_cast<float> (2.0 / t.size);
    for (lag = 0; lag <= longestLag; ++lag)
    {
        const float overlap = overlaps[lag];
        const auto positive = static_cast<float> (overlap > 0.0f);
        overlaps[lag] = positive * (scale * t.in[lag]) / std::max (overlap, std::numeric_limits<float>::min());
    }

    // Key maxima: the highest point of each positive lobe after the first negative one. The
    // highest of them is the highest value after that point; the winner, the first lobe that
    // comes close to it. Too low a highest is no pitch without a look at the lobes.
    lag = 1;
    while (lag <= longestLag && nsdf[static_cast<size_t> (lag)] > 0.0f)
        ++lag;
    if (lag > longestLag)
        return candidate;
    float highests[kLanes];
    std::fill_n (highests, kLanes, nsdf[static_cast<size_t> (lag)]);
    int scan = lag;
    for (; scan + kLanes <= longestLag + 1; scan += kLanes)
        for (int l = 0; l < kLanes; ++l)
            highests[l] = std::max (highests[l], overlaps[scan + l]);
    for (; scan <= longestLag; ++scan)
        highests[0] = std::max (highests[0], overlaps[scan]);
    const float highest = *std::max_element (highests, highests + kLanes);
    candidate.clarity = std::max (0.0f, highest);
    if (highest < kClarityGate)
        return candidate;

    const auto threshold = static_cast<float> (kKeyMaximumShare * highest);
    int bestLag = lag;
    while (nsdf[static_cast<size_t> (bestLag)] < threshold)
        ++bestLag;
    for (int next = bestLag + 1; next <= longestLag && nsdf[static_cast<size_t> (next)] > 0.0f; ++next)
        if (nsdf[static_cast<size_t> (next)] > nsdf[static_cast<size_t> (bestLag)])
            bestLag = next;
    const float best = nsdf[static_cast<size_t> (bestLag)];
    candidate.clarity = best;
    candidate.found = candidate.clarity >= kClarityGate;
    if (bestLag >= longestLag)
    {
        // Still rising at the longest lag: a period longer than the window can show (or,
        // while the sound is shorter than the window, can show yet).
        candidate.open = true;
        candidate.period = longestLag;
        return candidate;
    }
    const double before = nsdf[static_cast<size_t> (bestLag - 1)];
    const double at = best;
    const double after = nsdf[static_cast<size_t> (bestLag + 1)];
    const double curvature = before - 2.0 * at + after;
    const double offset = curvature < 0.0 ? 0.5 * (before - after) / curvature : 0.0;
    candidate.period = bestLag + std::clamp (offset, -0.5, 0.5);
    return candidate;
}

void PeriodSearch::takeLatest (const SampleRing& ring, double period) noexcept
{
    // The span the held note's probes read: the latest samples and the period before them,
    // mean removed in float lanes, at the end of the window (whose start keeps older samples).
    const auto longestTau = static_cast<int> (std::lround (period)) + 1;
    const int span = std::min (periodWindow, recentLength + longestTau);
    float* const recent = centred.data() + (periodWindow - span);
    ring.copyLatest (recent, span);
    float sums[kLanes] = {};
    int i = 0;
    for (; i + kLanes <= span; i += kLanes)
        for (int l = 0; l < kLanes; ++l)
            sums[l] += recent[i + l];
    for (; i < span; ++i)
        sums[0] += recent[i];
    const float dc = std::accumulate (sums, sums + kLanes, 0.0f) / static_cast<float> (span);
    for (i = 0; i < span; ++i)
        recent[i] -= dc;
}

double PeriodSearch::periodicityOfLatest (int window, double lag) const noexcept
{
    // The NSDF over the latest samples only, at the lag nearest `lag` and, for short lags where
    // a sample's step moves the peak far, at the lags either side too: the best.
    const float* const x = centred.data();
    const auto centre = static_cast<int> (std::lround (lag));
    const int reach = centre < kShortLag ? 1 : 0;
    double best = 0.0;
    for (int tau = std::max (1, centre - reach); tau <= centre + reach; ++tau)
    {
        const int length = std::min (recentLength, window - tau);
        float correlations[kLanes] = {};
        float squareSums[kLanes] = {};
        int j = window - length;
        for (; j + kLanes <= window; j += kLanes)
            for (int l = 0; l < kLanes; ++l)
            {
                const float a = x[j + l];
                const float b = x[j + l - tau];
                correlations[l] += a * b;
                squareSums[l] += a * a + b * b;
            }
        for (int l = 0; j < window; ++j, ++l)
        {
            const float a = x[j];
            const float b = x[j - tau];
            correlations[l] += a * b;
            squareSums[l] += a * a + b * b;
        }
        float correlation = 0.0f;
        float squares = 0.0f;
        for (int l = 0; l < kLanes; ++l)
        {
            correlation += correlations[l];
            squares += squareSums[l];
        }
        if (squares > 0.0f)
            best = std::max (best, 2.0 * static_cast<double> (correlation) / static_cast<double> (squares));
    }
    return best;
}

double PeriodSearch::ownPeriodNear (int window, double lag) const noexcept
{
    if (lag * (1.0 - kProbeShare) < kShortLag)
        return lag;
    // The vertex of a parabola through the NSDF at the whole lags nearest `lag` and a few
    // percent either side; 0 where that is no peak.
    const auto centre = static_cast<double> (std::lround (lag));
    const auto step = static_cast<double> (std::max (1L, std::lround (kProbeShare * lag)));
    const double before = periodicityOfLatest (window, centre - step);
    const double at = periodicityOfLatest (window, centre);
    const double after = periodicityOfLatest (window, centre + step);
    const double curvature = before - 2.0 * at + after;
    if (! (curvature < 0.0))
        return 0.0;
    return centre + step * std::clamp (0.5 * (before - after) / curvature, -1.0, 1.0);
}

bool PeriodSearch::confirmsShorterPeriod (double shorterPeriod, bool searched) const noexcept
{
    if (! searched) // the NSDF is an older window's: the latest samples' instead
        return periodicityOfLatest (periodWindow, shorterPeriod) >= kDivisorConfirmation;
    const auto centre = static_cast<int> (std::lround (shorterPeriod));
    float best = 0.0f;
    for (int lag = std::max (1, centre - 1); lag <= centre + 1 && lag < static_cast<int> (nsdf.size()); ++lag)
        best = std::max (best, nsdf[static_cast<size_t> (lag)]);
    return best >= kDivisorConfirmation;
}

} // namespace vey
