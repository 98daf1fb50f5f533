// The audio callback under the real-time checker: no allocation, lock or system call, whatever
// the layout, sample rate and block size, the blocks that analyse included.
#include "plugin/PluginProcessor.h"
#include "tests/RealtimeGuard.h"
#include "tests/TestSignals.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
namespace sig = vey::test;
using Set = juce::AudioChannelSet;

const double kRates[] = { 8000, 22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000, 0, 50 };
const int kBlockSizes[] = { 0, 1, 2, 31, 32, 64, 511, 512, 2047, 2048, 2049, 4096, 8192, 8193 };

TEST (RealtimeSafety, ProcessBlockNeitherAllocatesNorLocksNorCallsTheSystem)
{
    if (! vey::test::realtimeCheckAvailable())
        GTEST_SKIP() << "the checker interposes the allocator, which sanitizer builds own";

    for (const auto& layout : { Set::stereo(), Set::mono() })
        for (const double rate : kRates)
        {
            TunerProcessor processor;
            juce::AudioProcessor::BusesLayout buses;
            buses.inputBuses.add (layout);
            buses.outputBuses.add (layout);
            ASSERT_TRUE (processor.setBusesLayout (buses));
            processor.prepareToPlay (rate, 8193);

            // Every buffer is made before the checked calls; the signal has a pitch, so the
            // analyses run all the way through the search.
            const auto tone = sig::harmonicTone (110.0, rate > 0 ? rate : 48000.0, 8193);
            std::vector<juce::AudioBuffer<float>> blocks;
            for (const int size : kBlockSizes)
            {
                blocks.emplace_back (layout.size(), size);
                for (int ch = 0; ch < layout.size(); ++ch)
                    blocks.back().copyFrom (ch, 0, tone.data(), size);
            }
            juce::MidiBuffer midi;

            // A fresh thread, as a host's audio thread would be: nothing of it is warmed up.
            std::vector<vey::test::RealtimeReport> reports;
            reports.reserve (blocks.size());
            std::thread audio (
                [&]
                {
                    for (auto& block : blocks)
                        reports.push_back (vey::test::checkRealtime ([&] { processor.processBlock (block, midi); }));
                });
            audio.join();

            for (size_t i = 0; i < reports.size(); ++i)
                EXPECT_EQ (reports[i].violations, 0) << layout.getDescription() << " at " << rate << " Hz, block of "
                                                     << kBlockSizes[i] << ": first " << reports[i].first;
        }
}

TEST (RealtimeSafety, TheCheckerSeesWhatItForbids)
{
    if (! vey::test::realtimeCheckAvailable())
        GTEST_SKIP() << "the checker interposes the allocator, which sanitizer builds own";

    std::vector<int> grown;
    EXPECT_GT (vey::test::checkRealtime ([&] { grown.resize (1000); }).violations, 0);

    juce::CriticalSection lock;
    EXPECT_EQ (vey::test::checkRealtime ([&] { const juce::ScopedLock held (lock); }).first, "pthread_mutex_lock");
    EXPECT_EQ (vey::test::checkRealtime ([&] { const juce::ScopedLock held (lock); }, true).violations, 0)
        << "locks are allowed when only allocations are checked";

    EXPECT_EQ (vey::test::checkRealtime ([] { juce::Thread::sleep (1); }).violations > 0, true);
    EXPECT_EQ (vey::test::checkRealtime ([] {}).violations, 0);
}

} // namespace
