#include "dsp/LevelGate.h"

namespace vey
{

namespace
{
constexpr int kLanes = 8; // independent partial sums: sample i goes into lane i % kLanes
} // namespace

bool LevelGate::isSound (const SampleRing::Runs& hop) noexcept
{
    // In lanes, as the period search's window sums; the lane follows the sample's place in the
    // hop, across the ring's wrap too, so that the sums do not depend on where the hop lies.
    double sums[kLanes] = {};
    double squareSums[kLanes] = {};
    int lane = 0;
    const auto addOne = [&] (double sample)
    {
        sums[lane] += sample;
        squareSums[lane] += sample * sample;
        lane = (lane + 1) % kLanes;
    };
    const auto add = [&] (const float* samples, int length)
    {
        // Up to lane 0 one at a time, then whole rows of lanes (which the compiler runs on
        // vectors), then the rest: each lane sums its samples in the same order.
        int i = 0;
        for (; i < length && lane != 0; ++i)
            addOne (samples[i]);
        for (; i + kLanes <= length; i += kLanes)
            for (int l = 0; l < kLanes; ++l)
            {
                const double sample = samples[i + l];
                sums[l] += sample;
                squareSums[l] += sample * sample;
            }
        for (; i < length; ++i)
            addOne (samples[i]);
    };
    add (hop.first, hop.firstLength);
    add (hop.second, hop.secondLength);

    double sum = 0.0;
    double squares = 0.0;
    for (int l = 0; l < kLanes; ++l)
    {
        sum += sums[l];
        squares += squareSums[l];
    }
    const int count = hop.firstLength + hop.secondLength;
    const double dc = sum / count;
    return squares / count - dc * dc >= kLevelGate * kLevelGate;
}

} // namespace vey
