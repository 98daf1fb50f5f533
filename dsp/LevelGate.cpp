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
    const auto add = [&] (const float* samples, int length)
    {
        for (int i = 0; i < length; ++i)
        {
            const double sample = samples[i];
            sums[lane] += sample;
            squareSums[lane] += sample * sample;
            lane = (lane + 1) % kLanes;
        }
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
