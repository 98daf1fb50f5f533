#pragma once

#include "dsp/SampleRing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vey
{

/** The level gate: whether the latest hop is sound (its RMS, mean removed, at least -90 dBFS: a
    quiet note still reads, noise under a note's level is told from one by the clarity gate and
    mains hum by its frequency),
    and how long the sound has lasted since the gate opened, up to the ring's length. The period
    search's window looks at the sound only, and the frames choose their length from it.
    Real-time safe after prepare(). */
class LevelGate final
{
public:
    static constexpr double kLevelGate = 3.1622776601683795e-5; // RMS, mean removed: -90 dBFS

    void prepare (int hopSize, int longestSound) noexcept
    {
        hop = hopSize;
        longest = longestSound;
        soundLength = 0;
    }

    void reset() noexcept { soundLength = 0; }

    /** Takes the hop just completed from the ring: the sound's length so far, 0 if it is quiet. */
    std::int64_t listen (const SampleRing& ring) noexcept
    {
        soundLength =
            isSound (ring.latest (hop)) ? std::min (soundLength + hop, static_cast<std::int64_t> (longest)) : 0;
        return soundLength;
    }

    std::int64_t soundSamples() const noexcept { return soundLength; }

    /** Whether samples whose sum of squares about their mean is `energy` are loud enough. */
    static bool isLoud (double energy, int count) noexcept { return std::sqrt (energy / count) >= kLevelGate; }

    /** Whether a hop is sound: its variance against the gate's square. */
    static bool isSound (const SampleRing::Runs& hop) noexcept;

private:
    int hop = 0;
    int longest = 0;
    std::int64_t soundLength = 0;
};

} // namespace vey
