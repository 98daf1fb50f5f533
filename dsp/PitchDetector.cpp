#include "dsp/PitchDetector.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vey
{

namespace
{
constexpr double kHighestFrequency = 1500.0; // Hz: sets the shortest lag
constexpr double kLowestFrequency = 50.0;    // Hz: sets the longest lag
constexpr int kShortestLagFloor = 2;         // low rates would otherwise search lag 0 or 1
constexpr int kLongestLag = PitchDetector::kWindowSize - 1;
constexpr float kMeanSquareScale = 0.00048828125f; // 1 / 2048, exact
constexpr float kSilenceGate = 1e-4f;              // RMS below this publishes 0
constexpr double kEnergyBias = 1e-9;               // start of the zero-lag energy sum
constexpr double kMinimumCorrelation = 0.3;        // a weaker best ratio is not a pitch
constexpr double kSmallestRelativeRatio = 1e-290;  // far above the subnormals, where rounding is absolute

/** A lag in samples, truncated as a cast would, but defined for any rate a host may pass: not a
    number or not positive gives 0, beyond the window gives the window's length. */
int lagFor (double samples) noexcept
{
    if (! (samples > 0.0))
        return 0;
    if (samples >= PitchDetector::kWindowSize)
        return PitchDetector::kWindowSize;
    return static_cast<int> (samples);
}
} // namespace

void PitchDetector::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    // A rate that is not a number, infinite or out of range leaves the range empty: nothing published.
    minLag = lagFor (sampleRate / kHighestFrequency);
    if (minLag < kShortestLagFloor)
        minLag = kShortestLagFloor;

    maxLag = lagFor (sampleRate / kLowestFrequency);
    if (maxLag > kLongestLag)
        maxLag = kLongestLag;

    paddedWindow.fill (0.0);
    startWindow();
}

void PitchDetector::useKernel (correlation::Kernel newKernel) noexcept
{
    // A kernel may leave a chunk's last terms to its own next call: one window, one kernel.
    nextKernel = newKernel;
    if (summedUpTo == 0)
        kernel = newKernel;
}

void PitchDetector::startWindow() noexcept
{
    kernel = nextKernel;
    samplesSinceAnalysis = 0;
    summedUpTo = 0;
    sumOfSquares = 0.0f;
    energy = kEnergyBias;
    if (minLag <= maxLag)
        std::fill_n (sums.begin(), maxLag - minLag + 1, 0.0);
}

// Every sum runs in increasing sample order and rounds each product before adding it:
// reordering or fusing them changes the published bits.
void PitchDetector::takeChunk() noexcept
{
    // The gate's sum in single precision and the energy in double, over the chunk's samples. A
    // sample narrowed back from its double is the float that arrived (or, where denormals are
    // flushed, flushed as its square would have been).
    const double* const samples = window();
    for (int i = summedUpTo; i < samplesSinceAnalysis; ++i)
    {
        const double wide = samples[i];
        const float narrow = static_cast<float> (wide);
        const float square = narrow * narrow;
        sumOfSquares += square;

        const double wideSquare = wide * wide;
        energy += wideSquare;
    }

    if (minLag <= maxLag)
        kernel (window(), summedUpTo, samplesSinceAnalysis, minLag, maxLag, sums.data());
    summedUpTo = samplesSinceAnalysis;

    if (samplesSinceAnalysis == kWindowSize)
    {
        detect();
        startWindow();
    }
}

// The plain biased autocorrelation's global maximum: ties go to the smaller lag and a NaN
// ratio never passes the strict comparison.
PitchDetector::Best PitchDetector::bestNormalisedLag() const noexcept
{
    const auto ratioOf = [this] (int lag) { return sums[static_cast<size_t> (lag - minLag)] / energy; };
    const auto inOrder = [&]
    {
        Best best;
        for (int lag = minLag; lag <= maxLag; ++lag)
            if (const double ratio = ratioOf (lag); ratio > best.ratio)
                best = { lag, ratio };
        return best;
    };

    // Dividing by a positive energy never reorders two sums, so the best ratio is the largest
    // sum's, and only a sum within a few units in the last place of the largest can round to it.
    // The largest sum first (four chains, which give the same maximum in any order), then the
    // first lag whose ratio equals the best: the same lag and ratio as dividing them all in turn,
    // for a fraction of the divisions. Energies and ratios near the ends of the range, where
    // rounding is not relative, take the plain loop.
    if (! (energy > 0.0 && energy < std::numeric_limits<double>::max()))
        return inOrder();
    double largest[4] = { 0.0, 0.0, 0.0, 0.0 };
    const int lags = maxLag - minLag + 1;
    int i = 0;
    for (; i + 4 <= lags; i += 4)
        for (int k = 0; k < 4; ++k)
            if (const double sum = sums[static_cast<size_t> (i + k)]; sum > largest[k])
                largest[k] = sum;
    for (; i < lags; ++i)
        if (const double sum = sums[static_cast<size_t> (i)]; sum > largest[0])
            largest[0] = sum;
    const double largestSum = std::max (std::max (largest[0], largest[1]), std::max (largest[2], largest[3]));
    if (largestSum <= 0.0)
        return {}; // no ratio above zero
    const double bestRatio = largestSum / energy;
    if (! (bestRatio > kSmallestRelativeRatio && largestSum < std::numeric_limits<double>::max()))
        return inOrder();

    const double couldRoundToBest = largestSum * (1.0 - 0x1p-40);
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (sums[static_cast<size_t> (lag - minLag)] >= couldRoundToBest && ! (ratioOf (lag) < bestRatio))
            return { lag, bestRatio }; // no ratio exceeds the best: not below it is equal
    return inOrder();                  // unreachable: the largest sum's own lag matches
}

void PitchDetector::detect() noexcept
{
    // The silence gate, in single precision. A NaN RMS does not take this exit.
    const float rms = std::sqrt (sumOfSquares * kMeanSquareScale);
    if (rms < kSilenceGate)
    {
        publish (0.0f);
        return;
    }

    if (minLag > maxLag)
    {
        publish (0.0f);
        return;
    }

    const auto [bestLag, bestRatio] = bestNormalisedLag();
    if (bestLag >= 1 && bestRatio > kMinimumCorrelation)
        publish (static_cast<float> (sampleRate / static_cast<double> (bestLag)));
    else
        publish (0.0f);
}

} // namespace vey
