#pragma once

// The analysis written as the plain in-order loops it is defined by: the oracle that the
// detector's faster code must match bit for bit. Keep it simple, not fast.

#include <cmath>
#include <cstddef>

namespace vey::test
{

constexpr int kReferenceWindow = 2048;

struct ReferenceLagRange
{
    int minLag, maxLag;
};

inline ReferenceLagRange referenceLagRange (double sampleRate)
{
    int minLag = static_cast<int> (sampleRate / 1500.0);
    if (minLag < 2)
        minLag = 2;
    int maxLag = static_cast<int> (sampleRate / 50.0);
    if (maxLag > kReferenceWindow - 1)
        maxLag = kReferenceWindow - 1;
    return { minLag, maxLag };
}

/** One lag's correlation: products in double, added in increasing i from 0.0. */
inline double referenceCorrelation (const float* w, int lag)
{
    double correlation = 0.0;
    for (int i = 0; i + lag < kReferenceWindow; ++i)
    {
        const double product = static_cast<double> (w[i]) * static_cast<double> (w[i + lag]);
        correlation += product;
    }
    return correlation;
}

/** What one analysis of the window (oldest sample first) publishes at the given rate. */
inline float referenceAnalysis (const float* w, double sampleRate)
{
    float sumOfSquares = 0.0f;
    for (int j = 0; j < kReferenceWindow; ++j)
    {
        const float square = w[j] * w[j];
        sumOfSquares += square;
    }
    if (std::sqrt (sumOfSquares * 0.00048828125f) < 1e-4f)
        return 0.0f;

    double energy = 1e-9;
    for (int i = 0; i < kReferenceWindow; ++i)
    {
        const double sample = w[i];
        energy += sample * sample;
    }

    const auto range = referenceLagRange (sampleRate);
    if (range.minLag > range.maxLag)
        return 0.0f;

    double bestRatio = 0.0;
    int bestLag = 0;
    for (int lag = range.minLag; lag <= range.maxLag; ++lag)
    {
        const double ratio = referenceCorrelation (w, lag) / energy;
        if (ratio > bestRatio)
        {
            bestRatio = ratio;
            bestLag = lag;
        }
    }

    return bestLag >= 1 && bestRatio > 0.3 ? static_cast<float> (sampleRate / static_cast<double> (bestLag)) : 0.0f;
}

} // namespace vey::test
