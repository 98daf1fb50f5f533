#pragma once

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace vey
{

/** The latest samples, cleaned, in a ring of a power of two: what every step of the fine
    analysis reads its windows and frames from. Sized and allocated by prepare(); after it,
    pushing and reading neither allocate nor lock. */
class SampleRing final
{
public:
    static constexpr float kSampleLimit = 1000.0f; // magnitudes clamped beyond this
    static constexpr float kTiniest = 1.0e-20f;    // magnitudes flushed to 0 below this

    /** A stretch of the ring in at most two runs: up to the ring's end, then from its start. */
    struct Runs
    {
        const float* first = nullptr;
        int firstLength = 0;
        const float* second = nullptr;
        int secondLength = 0;
    };

    /** Holds `length` samples (a power of two), all 0. Not real-time. */
    void prepare (int length)
    {
        samples.assign (static_cast<size_t> (length), 0.0f);
        mask = length - 1;
        writeIndex = 0;
    }

    void release()
    {
        samples.clear();
        samples.shrink_to_fit();
        mask = 0;
        writeIndex = 0;
    }

    void clear() noexcept
    {
        std::fill (samples.begin(), samples.end(), 0.0f);
        writeIndex = 0;
    }

    bool empty() const noexcept { return samples.empty(); }
    int size() const noexcept { return static_cast<int> (samples.size()); }

    void push (float sample) noexcept
    {
        samples[static_cast<size_t> (writeIndex)] = clean (sample);
        writeIndex = (writeIndex + 1) & mask;
    }

    /** Pushes `count` samples, each as push() takes it: in the runs up to the ring's end and from
        its start, each cleaned in one pass the compiler vectorises. */
    void push (const float* in, int count) noexcept
    {
        if (count > mask + 1)
        {
            // Only the last ring's length of them stays.
            writeIndex = (writeIndex + count - (mask + 1)) & mask;
            in += count - (mask + 1);
            count = mask + 1;
        }
        const int first = std::min (count, mask + 1 - writeIndex);
        cleanInto (samples.data() + writeIndex, in, first);
        cleanInto (samples.data(), in + first, count - first);
        writeIndex = (writeIndex + count) & mask;
    }

    /** The `count` samples that end `endsBefore` samples before the latest push. */
    Runs latest (int count, int endsBefore = 0) const noexcept
    {
        const int start = (writeIndex - endsBefore - count) & mask;
        const int first = std::min (count, mask + 1 - start);
        return { samples.data() + start, first, samples.data(), count - first };
    }

    void copyLatest (float* destination, int count, int endsBefore = 0) const noexcept
    {
        const auto runs = latest (count, endsBefore);
        std::copy_n (runs.first, runs.firstLength, destination);
        std::copy_n (runs.second, runs.secondLength, destination + runs.firstLength);
    }

    /** Not finite counts as 0; beyond the limit is clamped, below the tiniest flushed. */
    static float clean (float sample) noexcept
    {
        // Not finite (its size no number, or over the largest float) or too tiny: silence. No
        // branch, so that a block's samples clean side by side.
        const float size = std::abs (sample);
        const bool heard = size >= kTiniest && size <= std::numeric_limits<float>::max();
        return heard ? std::clamp (sample, -kSampleLimit, kSampleLimit) : 0.0f;
    }

    static void cleanInto (float* out, const float* in, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
            out[i] = clean (in[i]);
    }

private:
    std::vector<float> samples;
    int mask = 0;
    int writeIndex = 0;
};

} // namespace vey
