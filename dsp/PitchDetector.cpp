#include "dsp/PitchDetector.h"

#include "dsp/BestLag.h"

#include <algorithm>
#include <cmath>

namespace vey
{

namespace
{
constexpr int kShortestLagFloor = 2;         // low rates would otherwise search lag 0 or 1
constexpr int kLongestLag = PitchDetector::kWindowSize - 1;
constexpr float kMeanSquareScale = 0.00048828125f; // 1 / 2048, exact
constexpr float kSilenceGate = 1e-4f;              // RMS below this publishes 0
constexpr double kEnergyBias = 1e-9;               // start of the zero-lag energy sum
constexpr double kMinimumCorrelation = 0.3;        // a weaker best ratio is not a pitch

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
    minLag = lagFor (sampleRate / PitchDetector::kHighestFrequency);
    if (minLag < kShortestLagFloor)
        minLag = kShortestLagFloor;

    maxLag = lagFor (sampleRate / PitchDetector::kLowestFrequency);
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

    const auto [bestLag, bestRatio] = findBestLag (sums.data(), minLag, maxLag, energy);
    if (bestLag >= 1 && bestRatio > kMinimumCorrelation)
        publish (static_cast<float> (sampleRate / static_cast<double> (bestLag)));
    else
        publish (0.0f);
}

} // namespace vey
