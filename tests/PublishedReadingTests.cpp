// The published reading: whole readings to any thread, one count per publication.
#include "dsp/PublishedReading.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
using vey::FineReading;
using vey::FineState;

TEST (PublishedReading, EachPublicationIsReadBackWholeAndCounted)
{
    vey::PublishedReading published;
    EXPECT_EQ (published.count(), 0u);
    const FineReading readings[] = { { 440.25, 0.97, FineState::pitch },
                                     { 0.0, 0.3, FineState::noPitch },
                                     { 20.0, 0.8, FineState::belowRange },
                                     { 5000.0, 0.9, FineState::aboveRange } };
    std::uint64_t count = 0;
    for (const auto& r : readings)
    {
        published.publish (r);
        // The count starts at 0 and moves by one per publish, so the four readings must give 1, 2,
        // 3, 4.
        EXPECT_EQ (published.count(), ++count);
        const auto back = published.read();
        EXPECT_EQ (back.frequency, r.frequency);
        // Exact equality on purpose: 0.97 has no exact float value, so storing the clarity in
        // single precision would fail here.
        EXPECT_EQ (back.clarity, r.clarity);
        EXPECT_EQ (back.state, r.state);
    }
}

TEST (PublishedReading, AReaderOnAnotherThreadNeverSeesHalfOfOneAndHalfOfAnother)
{
    // The writer publishes readings whose fields agree (clarity = frequency / 1e6, the state
    // from the frequency's parity); however the threads interleave, a read agrees too.
    vey::PublishedReading published;
    std::atomic<bool> done { false };
    // A plain int will do: only the reader writes it, and the main thread looks after join().
    int torn = 0;
    std::thread reader (
        [&]
        {
            while (! done.load())
            {
                const auto r = published.read();
                const auto state = static_cast<int> (r.frequency) % 2 == 0 ? FineState::pitch : FineState::noPitch;
                // Rounding absorbs the error of dividing by 1e6 and multiplying back. A read
                // before the first publication may give frequency 0, whose even parity would
                // demand pitch, so the state is compared only above 0.
                if (std::lround (r.clarity * 1.0e6) != std::lround (r.frequency)
                    || (r.frequency > 0.0 && r.state != state))
                    ++torn;
            }
        });
    for (int i = 1; i <= 200000; ++i)
        published.publish ({ static_cast<double> (i), i / 1.0e6, i % 2 == 0 ? FineState::pitch : FineState::noPitch });
    // Set after the last publication, so the reader polls throughout the writing; without it
    // join() would never return.
    done = true;
    reader.join();
    EXPECT_EQ (torn, 0);
    EXPECT_EQ (published.count(), 200000u);
}

} // namespace
