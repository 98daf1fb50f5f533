#include "PitchDetector.h"

#include "Correlation.h"

#include <algorithm>
#include <cmath>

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
} // namespace

void PitchDetector::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;

    minLag = static_cast<int> (sampleRate / kHighestFrequency);
    if (minLag < kShortestLagFloor)
        minLag = kShortestLagFloor;

    maxLag = static_cast<int> (sampleRate / kLowestFrequency);
    if (maxLag > kLongestLag)
        maxLag = kLongestLag;

    writeIndex = 0;
    samplesSinceAnalysis = 0;
    ring.fill (0.0f);
}

void PitchDetector::pushSample (float sample) noexcept
{
    ring[static_cast<size_t> (writeIndex)] = sample;
    writeIndex = (writeIndex + 1) % kWindowSize;

    if (samplesSinceAnalysis < kWindowSize - 1)
    {
        ++samplesSinceAnalysis;
        return;
    }

    detect();
    samplesSinceAnalysis = 0;
}

// Every sum below runs in increasing index order and rounds each product before adding it:
// reordering or fusing them changes the published bits.
void PitchDetector::detect() noexcept
{
    // Unroll the ring oldest first; writeIndex already points past the newest sample.
    const auto oldest = ring.begin() + writeIndex;
    std::copy (ring.begin(), oldest, std::copy (oldest, ring.end(), w.begin()));

    // The gate's sum of squares in single precision and the energy in double, side by side:
    // two independent in-order sums, so one loop lets the processor overlap them.
    float sumOfSquares = 0.0f;
    double energy = kEnergyBias;
    for (size_t i = 0; i < kWindowSize; ++i)
    {
        const float square = w[i] * w[i];
        sumOfSquares += square;

        wide[i] = static_cast<double> (w[i]);
        const double wideSquare = wide[i] * wide[i];
        energy += wideSquare;
    }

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

    // Every lag's correlation is an independent in-order sum; the kernel runs many side by side.
    kernel (wide.data(), kWindowSize, minLag, maxLag, correlations.data());

    // Normalise every lag first (independent divisions vectorise), then pick the plain biased
    // autocorrelation's global maximum: ties go to the smaller lag and a NaN ratio never passes
    // the strict comparison.
    const auto lags = static_cast<size_t> (maxLag - minLag + 1);
    for (size_t k = 0; k < lags; ++k)
        correlations[k] /= energy;

    double bestRatio = 0.0;
    int bestLag = 0;
    for (int lag = minLag; lag <= maxLag; ++lag)
    {
        const double ratio = correlations[static_cast<size_t> (lag - minLag)];
        if (ratio > bestRatio)
        {
            bestRatio = ratio;
            bestLag = lag;
        }
    }

    if (bestLag >= 1 && bestRatio > kMinimumCorrelation)
        publish (static_cast<float> (sampleRate / static_cast<double> (bestLag)));
    else
        publish (0.0f);
}

} // namespace vey
