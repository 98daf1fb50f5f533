// The sample ring: what it keeps of hostile samples, and the latest stretches across its wrap.
#include "dsp/SampleRing.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace
{
using vey::SampleRing;

TEST (SampleRing, CleansWhatIsNotASample)
{
    struct Case
    {
        float in, out;
    };
    const Case cases[] = {
        { std::numeric_limits<float>::quiet_NaN(), 0.0f },
        { std::numeric_limits<float>::infinity(), 0.0f },
        { -std::numeric_limits<float>::infinity(), 0.0f },
        { std::numeric_limits<float>::denorm_min(), 0.0f },
        { -5.0e-21f, 0.0f },
        { 1.0e-20f, 1.0e-20f }, // the tiniest kept
        { 0.5f, 0.5f },
        { -999.0f, -999.0f },
        { 2000.0f, 1000.0f },
        { -std::numeric_limits<float>::max(), -1000.0f },
    };
    // The comparison is exact, so a NaN that got through would fail, since NaN equals nothing,
    // while a zero of either sign passes for 0.0f.
    for (const auto& c : cases)
        EXPECT_EQ (SampleRing::clean (c.in), c.out) << c.in;
}

TEST (SampleRing, TheLatestSamplesReadInOrderAcrossTheWrap)
{
    SampleRing ring;
    ring.prepare (8);
    for (int i = 1; i <= 11; ++i) // 9, 10, 11 wrapped to the start
        ring.push (static_cast<float> (i));

    struct Case
    {
        // `endsBefore` is how many of the newest samples to skip: with 11 the newest, { 4, 2 }
        // skips 11 and 10 and expects 6 to 9. In each case the two add up to at most 8, the
        // prepared size.
        int count, endsBefore;
        std::vector<float> expected;
    };
    const Case cases[] = {
        { 3, 0, { 9, 10, 11 } },
        { 5, 0, { 7, 8, 9, 10, 11 } },
        { 8, 0, { 4, 5, 6, 7, 8, 9, 10, 11 } },
        { 4, 2, { 6, 7, 8, 9 } },
        { 2, 3, { 7, 8 } },
    };
    for (const auto& c : cases)
    {
        std::vector<float> copy (static_cast<size_t> (c.count));
        ring.copyLatest (copy.data(), c.count, c.endsBefore);
        EXPECT_EQ (copy, c.expected) << c.count << " ending " << c.endsBefore << " before";
    }

    ring.clear();
    // Filled with ones so that a read which left the buffer untouched could not pass for silence.
    std::vector<float> copy (8, 1.0f);
    ring.copyLatest (copy.data(), 8);
    EXPECT_EQ (copy, std::vector<float> (8, 0.0f));
}

TEST (SampleRing, ABlockIsKeptAsItsSamplesPushedOneByOne)
{
    // Cleaned alike, across the wrap, and a block longer than the ring keeps its last samples.
    std::vector<float> samples;
    for (int i = 1; i <= 21; ++i)
        samples.push_back (i == 5    ? std::numeric_limits<float>::quiet_NaN()
                           : i == 17 ? 5000.0f
                                     : static_cast<float> (i));
    // Each split adds up to 21. In the second, 3 and 5 fill the ring exactly before a block of 13;
    // in the third, 9 starts after 7 samples and is one longer than the ring.
    for (const std::vector<int>& blocks : { std::vector<int> { 21 }, { 3, 5, 13 }, { 6, 1, 9, 5 }, { 11, 10 } })
    {
        SampleRing byBlock, bySample;
        byBlock.prepare (8);
        bySample.prepare (8);
        size_t at = 0;
        for (const int block : blocks)
        {
            // This must come before the loop below, which moves `at` past the block.
            byBlock.push (samples.data() + at, block);
            for (int i = 0; i < block; ++i)
                bySample.push (samples[at++]);
            // Compared after every block, because sample 5 is among the last eight only while 5 to
            // 12 have been pushed.
            std::vector<float> a (8), b (8);
            byBlock.copyLatest (a.data(), 8);
            bySample.copyLatest (b.data(), 8);
            EXPECT_EQ (a, b) << "after " << at;
        }
    }
}

} // namespace
