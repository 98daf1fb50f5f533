// The built bundle driven hard, as hosts do: random block sizes, every common sample rate and
// the degenerate ones, activation cycles, hostile sample values, a fresh audio thread under the
// allocation checker, and state blocks that are damaged on purpose.
#include "tests/BundleLog.h"
#include "tests/RealtimeGuard.h"
#include "tests/Vst3Host.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <thread>

namespace
{
using namespace Steinberg;
using namespace vey::test;

constexpr int kLargestBlock = 8193;

class StressTest : public BundleTest
{
};

/** Fills the first numSamples samples of every channel: mostly a tone or noise, salted with NaN,
    infinities, denormals and huge values. */
void fillHostile (HostBlock& block, int numSamples, std::mt19937& random)
{
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::denorm_min(),
                               -1e-40f,
                               1e30f,
                               -1e30f,
                               0.0f,
                               -0.0f };
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    std::uniform_int_distribution<int> pick (0, 99);
    const int kind = pick (random) % 4; // 0 tone, 1 noise, 2 silence, 3 hostile throughout
    for (int ch = 0; ch < block.channels(); ++ch)
    {
        float* samples = block.input (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            float s = kind == 0   ? 0.4f * std::sin (0.0577f * static_cast<float> (i))
                      : kind == 1 ? noise (random)
                                  : 0.0f;
            if (kind == 3 || pick (random) == 0)
                s = specials[static_cast<size_t> (pick (random)) % std::size (specials)];
            samples[i] = s;
        }
    }
}

//==============================================================================
TEST_F (StressTest, RandomBlocksRatesAndActivationsPassEverySampleThroughUntouched)
{
    const double rates[] = { 8000, 22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000, 0, 50 };
    std::mt19937 random (20261213);
    std::uniform_int_distribution<int> blockSize (0, kLargestBlock);
    int blocks = 0;

    for (const int channels : { 2, 1 })
    {
        PluginInstance plugin (tunerModule());
        HostBlock block (channels, kLargestBlock);
        for (const double rate : rates)
            for (int activation = 0; activation < 3; ++activation)
            {
                ASSERT_TRUE (plugin.start (rate, kLargestBlock, channels)) << rate << " Hz";
                for (int b = 0; b < 12; ++b, ++blocks)
                {
                    const int n = blockSize (random);
                    fillHostile (block, n, random);
                    ASSERT_EQ (block.process (*plugin.processor, n), kResultOk) << rate << " Hz, " << n << " samples";
                    ASSERT_TRUE (block.outputEqualsInput (n)) << rate << " Hz, " << channels << " channels, " << n;
                }
                plugin.stop();
            }
    }
    RecordProperty ("blocks", blocks);
    std::cout << "stress: " << blocks << " blocks through the bundle" << std::endl;
}

TEST_F (StressTest, AFreshAudioThreadAllocatesNothing)
{
    if (! realtimeCheckAvailable())
        GTEST_SKIP() << "the checker interposes the allocator, which sanitizer builds own";

    PluginInstance plugin (tunerModule());
    ASSERT_TRUE (plugin.start (48000.0, 4096));
    HostBlock block (2, 4096);
    std::mt19937 random (1);

    // Only allocations: the framework takes its callback lock around every block, by design.
    std::vector<RealtimeReport> reports;
    reports.reserve (64);
    std::thread audio (
        [&]
        {
            for (const int n : { 1, 32, 512, 2047, 2048, 4096, 4096, 64, 3000, 4096, 4096 })
            {
                fillHostile (block, n, random);
                reports.push_back (checkRealtime ([&] { block.process (*plugin.processor, n); }, true));
            }
        });
    audio.join();

    for (size_t i = 0; i < reports.size(); ++i)
        EXPECT_EQ (reports[i].violations, 0) << "block " << i << ": first " << reports[i].first;
}

//==============================================================================
TEST_F (StressTest, DamagedStateNeverCrashesAndMovesBypassOnlyWhenValid)
{
    // A state saved with bypass on, and (below) what an untouched instance saves (bypass off).
    const auto bypassed = PluginInstance::stateWithBypassOn (tunerModule());
    ASSERT_FALSE (bypassed.empty());

    std::mt19937 random (99);
    std::vector<std::pair<std::string, std::vector<unsigned char>>> damaged;
    damaged.emplace_back ("empty", std::vector<unsigned char> {});
    for (const size_t length : { 1u, 7u, 16u, 64u, 1000u, 100000u })
    {
        std::vector<unsigned char> bytes (length);
        for (auto& b : bytes)
            b = static_cast<unsigned char> (random());
        damaged.emplace_back ("random " + std::to_string (length), bytes);
    }
    for (size_t cut = 1; cut < bypassed.size(); ++cut)
        damaged.emplace_back (
            "first " + std::to_string (cut) + " bytes",
            std::vector<unsigned char> (bypassed.begin(), bypassed.begin() + static_cast<long> (cut)));
    // The eight bytes before the framework's closing "JUCEPrivateData" give the length of its
    // record, and the framework's VST3 wrapper trusts them: a length beyond the block makes it
    // read past the end (a fault of the framework, outside the plug-in's reach). Every other
    // byte is fair game.
    const size_t lengthField = bypassed.size() - std::string ("JUCEPrivateData").size() - sizeof (std::uint64_t);
    for (size_t at = 0; at < bypassed.size(); ++at)
    {
        if (at >= lengthField && at < lengthField + sizeof (std::uint64_t))
            continue;
        auto flipped = bypassed;
        flipped[at] ^= 0x5a;
        damaged.emplace_back ("byte " + std::to_string (at) + " changed", flipped);
    }
    auto oversized = bypassed;
    oversized.resize (oversized.size() + 4096, 0xee);
    damaged.emplace_back ("4096 bytes of junk after", oversized);

    PluginInstance target (tunerModule());
    ASSERT_TRUE (target.start (48000.0, 1024));
    const auto clean = target.saveState();
    ASSERT_NE (clean, bypassed);

    HostBlock block (2, 1024);
    int moved = 0;
    for (const auto& [name, bytes] : damaged)
    {
        SCOPED_TRACE (name);
        target.component->setState (owned (new MemoryStream (bytes)));
        target.controller->setComponentState (owned (new MemoryStream (bytes)));

        // The framework's readers assert on what they cannot parse; nothing else may complain.
        for (const auto& complaint : takeFrameworkComplaints())
            EXPECT_TRUE (complaint.find ("juce_ValueTree.cpp") != std::string::npos
                         || complaint.find ("juce_InputStream.cpp") != std::string::npos)
                << complaint;

        const auto after = target.saveState();
        if (after != clean)
        {
            // Only the framework's own record may switch bypass on, and then exactly as saved.
            EXPECT_EQ (after, bypassed);
            ++moved;
            target.component->setState (owned (new MemoryStream (clean)));
            target.controller->setComponentState (owned (new MemoryStream (clean)));
        }

        std::mt19937 blockRandom (static_cast<unsigned> (bytes.size()));
        fillHostile (block, 1024, blockRandom);
        ASSERT_EQ (block.process (*target.processor, 1024), kResultOk);
        EXPECT_TRUE (block.outputEqualsInput (1024)) << "the audio path after a damaged state";
    }

    // The undamaged state still works after all that.
    target.component->setState (owned (new MemoryStream (bypassed)));
    EXPECT_EQ (target.saveState(), bypassed);
    std::cout << "state: " << damaged.size() << " damaged blocks, " << moved << " read as a valid bypass record"
              << std::endl;
}

} // namespace
