#pragma once

#include "dsp/FineReading.h"

#include <atomic>
#include <cstdint>

namespace vey
{

/** The last reading, published by the audio thread and read whole from any thread: a sequence
    lock, odd while a reading is being written. The writer never waits; a reader retries while a
    write overlaps its read. */
class PublishedReading final
{
public:
    /** From the one thread that publishes. */
    void publish (const FineReading& reading) noexcept
    {
        const auto count = sequence.load (std::memory_order_relaxed); // only this thread writes it
        sequence.store (count + 1);
        frequency.store (reading.frequency);
        clarity.store (reading.clarity);
        state.store (static_cast<int> (reading.state));
        centre.store (reading.centre);
        sequence.store (count + 2);
    }

    FineReading read() const noexcept
    {
        // Every access sequentially consistent, with no fences (which ThreadSanitizer cannot
        // follow): a reading whose sequence did not change, and was even, was read whole.
        for (;;)
        {
            const auto before = sequence.load();
            FineReading reading;
            reading.frequency = frequency.load();
            reading.clarity = clarity.load();
            reading.state = static_cast<FineState> (state.load());
            reading.centre = centre.load();
            if ((before & 1u) == 0 && sequence.load() == before)
                return reading;
        }
    }

    /** How many readings have been published: a new one shows as a new count. */
    std::uint64_t count() const noexcept { return sequence.load (std::memory_order_acquire) / 2; }

private:
    std::atomic<std::uint64_t> sequence { 0 };
    std::atomic<double> frequency { 0.0 };
    std::atomic<double> clarity { 0.0 };
    std::atomic<int> state { 0 };
    std::atomic<double> centre { 0.0 };
};

} // namespace vey
