/*
 * Drives a TunerProcessor as a host would and checks what comes back: the audio block, the
 * published frequency, the bus layouts and the fixed answers. PreparedProcessor applies a layout
 * and a rate, then turns plain vectors into blocks for processBlock, while small helpers join and
 * cut signals so that a block can end on or beside a window boundary. The reading changes only
 * when a whole window has been fed, so many tests depend on the exact number of samples pushed so
 * far and on the order of their calls. Expected readings are the sample rate divided by a whole
 * lag, compared exactly.
 */
#include "plugin/PluginProcessor.h"
#include "tests/ReferenceDetector.h"
#include "tests/TestSignals.h"
#include "tests/support/FloatingPointMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <random>

namespace
{
namespace sig = vey::test;
// Samples per analysis. Several tests feed kWindow - 1 samples, check that the reading has not
// moved, then feed the one sample that completes the window.
constexpr int kWindow = vey::PitchDetector::kWindowSize;
// What a 440 Hz tone reads at 48 kHz. Its period is 48000 / 440 = 109.09 samples, but lags are
// whole numbers, so the reading is 48000 / 109, about 440.37 Hz, and not 440.
const float kA4Reading = 48000.0f / 109.0f;

using Set = juce::AudioChannelSet;

/** A processor the way a host leaves it after activation: layout applied, prepared. */
struct PreparedProcessor
{
    explicit PreparedProcessor (const Set& layout = Set::stereo(), double rate = 48000.0)
    {
        juce::AudioProcessor::BusesLayout buses;
        buses.inputBuses.add (layout);
        buses.outputBuses.add (layout);
        // EXPECT rather than ASSERT, because GoogleTest's fatal macros return from the enclosing
        // function and cannot be used in a constructor.
        EXPECT_TRUE (processor.setBusesLayout (buses));
        // 512 is only the block size announced to the processor; tests below also pass longer
        // blocks, such as 5000 samples.
        processor.prepareToPlay (rate, 512);
    }

    /** Runs one block whose channels hold the given signals; returns the block as the host gets it back. */
    juce::AudioBuffer<float> process (const std::vector<std::vector<float>>& channels)
    {
        // The first channel sets the block length, so the other channels must hold at least as
        // many samples. An empty outer list gives no channels and no samples.
        const int numSamples = channels.empty() ? 0 : static_cast<int> (channels.front().size());
        juce::AudioBuffer<float> buffer (static_cast<int> (channels.size()), numSamples);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, channels[static_cast<size_t> (ch)][static_cast<size_t> (i)]);
        processor.processBlock (buffer, midi);
        return buffer;
    }

    // With the same signal in both channels the mix (s + s) * 0.5 gives s back, unless the sum
    // overflows, so the detector sees the signal itself.
    void processStereo (const std::vector<float>& both) { process ({ both, both }); }

    TunerProcessor processor;
    juce::MidiBuffer midi;
};

std::vector<float> concat (std::initializer_list<std::vector<float>> parts)
{
    std::vector<float> out;
    for (const auto& p : parts)
        out.insert (out.end(), p.begin(), p.end());
    return out;
}

// Copies count samples starting at from. Nothing is clamped, so from + count must not pass the end
// of v. The braces select the iterator-range constructor, as iterators do not convert to float.
std::vector<float> slice (const std::vector<float>& v, size_t from, size_t count)
{
    return { v.begin() + static_cast<std::ptrdiff_t> (from), v.begin() + static_cast<std::ptrdiff_t> (from + count) };
}

//==============================================================================
TEST (ProcessorAudio, OutputEqualsInputBitForBitInBothLayouts)
{
    for (const auto& layout : { Set::stereo(), Set::mono() })
    {
        PreparedProcessor p (layout);
        const int channels = layout.size();
        juce::MidiBuffer& midi = p.midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, 0.5f), 3);

        // Noise with NaN, infinities and denormals mixed in, over blocks that carry analyses.
        for (const int blockSize : { 1, 64, 2048, 5000 })
        {
            juce::AudioBuffer<float> buffer (channels, blockSize);
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto noise = sig::noise (1.0, blockSize, static_cast<std::uint64_t> (blockSize * 10 + ch));
                for (int i = 0; i < blockSize; ++i)
                    buffer.setSample (ch, i, noise[static_cast<size_t> (i)]);
            }
            // In 64 samples the NaN lands on index 0, the denormal on 32 and the infinity on 63 of
            // the last channel. In a block of one sample the indices coincide: stereo keeps the
            // denormal in channel 0 and the infinity in channel 1, while mono keeps only the
            // denormal, which is written last.
            buffer.setSample (0, 0, std::numeric_limits<float>::quiet_NaN());
            buffer.setSample (channels - 1, blockSize - 1, -std::numeric_limits<float>::infinity());
            buffer.setSample (0, blockSize / 2, std::numeric_limits<float>::denorm_min());

            juce::AudioBuffer<float> before;
            before.makeCopyOf (buffer);
            p.processor.processBlock (buffer, midi);

            // Bytes are compared, not floats: NaN is unequal to itself, so a float comparison
            // would reject an untouched block, and it would miss a zero whose sign had changed.
            for (int ch = 0; ch < channels; ++ch)
                EXPECT_EQ (std::memcmp (buffer.getReadPointer (ch), before.getReadPointer (ch),
                                        sizeof (float) * static_cast<size_t> (blockSize)),
                           0)
                    << layout.getDescription() << ", channel " << ch << ", block " << blockSize;
        }
        EXPECT_EQ (midi.getNumEvents(), 1) << "MIDI passes by untouched";
    }
}

TEST (ProcessorMonoMix, EqualChannelsReachTheDetectorUnchanged)
{
    PreparedProcessor p;
    const auto tone = sig::harmonicTone (110, 48000, kWindow);
    p.processStereo (tone);

    // This detector is given no sample rate, so the match relies on it starting out at 48000 Hz.
    // The tone's period is 48000 / 110 = 436.36 samples, which reads at lag 436.
    vey::PitchDetector direct;
    for (const float s : tone)
        direct.pushSample (s);

    EXPECT_EQ (p.processor.getFrequency(), direct.getFrequency());
    EXPECT_EQ (p.processor.getFrequency(), static_cast<float> (48000.0 / 436.0));
}

TEST (ProcessorMonoMix, OppositeChannelsCancelToSilence)
{
    PreparedProcessor p;
    const auto tone = sig::sine (440, 0.5, 48000, 2 * kWindow);
    p.processStereo (slice (tone, 0, kWindow));
    // A reading has to exist first; otherwise the 0 at the end could just mean that no analysis
    // ran.
    ASSERT_EQ (p.processor.getFrequency(), kA4Reading);

    auto inverted = slice (tone, kWindow, kWindow);
    for (auto& s : inverted)
        s = -s;
    p.process ({ slice (tone, kWindow, kWindow), inverted });
    EXPECT_EQ (p.processor.getFrequency(), 0.0f);
}

TEST (ProcessorMonoMix, TheChannelsAreSummedFirstThenHalved)
{
    // Equal channels near the top of the float range: their sum overflows, so the mix is
    // infinite and no pitch is published, where halving each channel first would read 1500 Hz.
    PreparedProcessor p;
    // 3.0e38 + 3.0e38 = 6.0e38 exceeds the largest float, about 3.4e38, while 1.5e38 + 1.5e38 =
    // 3.0e38 still fits.
    p.processStereo (sig::constant (3.0e38f, kWindow));
    EXPECT_EQ (p.processor.getFrequency(), 0.0f);

    // Half that level does not overflow: the constant's pitch, so the window above did run.
    p.processStereo (sig::constant (1.5e38f, kWindow));
    EXPECT_EQ (p.processor.getFrequency(), 1500.0f);
}

TEST (ProcessorMonoMix, TheSumIsHalved)
{
    // A window whose level sits exactly on the silence gate: in both channels the mix is that
    // window and reads; in one channel alone the mix is half of it and is gated.
    const auto atTheGate = sig::exactlyAtTheGate();
    // With silence as its partner the sum is atTheGate itself, and only the halving takes it below
    // the gate. A mix that left out the halving would read 1500 Hz, which is 48000 / 32, both
    // times.
    const auto silence = sig::constant (0.0f, kWindow);

    PreparedProcessor p;
    p.process ({ atTheGate, atTheGate });
    EXPECT_EQ (p.processor.getFrequency(), 1500.0f);
    p.process ({ atTheGate, silence });
    EXPECT_EQ (p.processor.getFrequency(), 0.0f);
}

TEST (ProcessorMonoMix, AMonoLayoutNeverReadsChannelOne)
{
    PreparedProcessor p (Set::mono());
    // The buffer gets two channels although the layout has one. Adding NaN to the sine would make
    // the whole mix NaN, so a normal reading shows that channel 1 stayed out.
    const auto nan = std::vector<float> (kWindow, std::numeric_limits<float>::quiet_NaN());
    p.process ({ sig::sine (440, 0.5, 48000, kWindow), nan });
    EXPECT_EQ (p.processor.getFrequency(), kA4Reading);

    // And the one-channel buffer a host really hands a mono layout.
    p.process ({ sig::sine (1000, 0.5, 48000, kWindow) });
    EXPECT_EQ (p.processor.getFrequency(), 1000.0f);
}

//==============================================================================
TEST (ProcessorBlocks, AnEmptyBlockChangesNothing)
{
    PreparedProcessor p;
    const auto tone = sig::sine (440, 0.5, 48000, kWindow);
    p.processStereo (slice (tone, 0, kWindow - 1));
    p.process ({ {}, {} });
    EXPECT_EQ (p.processor.getFrequency(), 0.0f);

    p.processStereo (slice (tone, kWindow - 1, 1));
    EXPECT_EQ (p.processor.getFrequency(), kA4Reading) << "the empty block must not have moved the window";
}

TEST (ProcessorBlocks, OneLongBlockRunsAnAnalysisPerWindow)
{
    // Four windows that each publish something different; the last reading shows the fourth ran,
    // and the next analysis still comes exactly one window after the block.
    PreparedProcessor p;
    p.processStereo (concat ({ sig::sine (1000, 0.5, 48000, kWindow), sig::constant (0.0f, kWindow),
                               sig::sine (150, 0.5, 48000, kWindow), sig::sine (440, 0.5, 48000, kWindow) }));
    EXPECT_EQ (p.processor.getFrequency(), kA4Reading);

    const auto next = sig::sine (1000, 0.5, 48000, kWindow);
    // The long block was exactly four windows, so no samples are left over. The old reading must
    // last for kWindow - 1 more samples, and the next one must bring 48000 / 48 = 1000 Hz; a
    // leftover sample would bring the change too early.
    p.processStereo (slice (next, 0, kWindow - 1));
    EXPECT_EQ (p.processor.getFrequency(), kA4Reading);
    p.processStereo (slice (next, kWindow - 1, 1));
    EXPECT_EQ (p.processor.getFrequency(), 1000.0f);
}

TEST (ProcessorBlocks, OneSampleBlocksRunOneAnalysisPerWindow)
{
    PreparedProcessor p;
    const auto tone = sig::sine (440, 0.5, 48000, kWindow);
    for (int i = 0; i < kWindow; ++i)
    {
        p.processStereo ({ tone[static_cast<size_t> (i)] });
        ASSERT_EQ (p.processor.getFrequency(), i < kWindow - 1 ? 0.0f : kA4Reading) << "after block " << i + 1;
    }
}

/** The block runs with denormals flushed, but the caller's own mode comes back on every way
    out, the early return on an empty block included. */
TEST (ProcessorBlocks, TheCallersDenormalModeIsRestored)
{
    if (! vey::test::kHasFlushMode)
        GTEST_SKIP() << "no denormal mode on this processor";
    PreparedProcessor p;
    // Both modes are needed: a block that switched flushing off on its way out would pass for a
    // caller who has it off, and one that left it on would pass for a caller who has it on.
    for (const bool callerFlushes : { false, true })
    {
        const vey::test::FlushDenormals callerMode (callerFlushes);
        p.process ({ {}, {} });
        EXPECT_EQ (vey::test::flushesDenormals(), callerFlushes) << "after an empty block";
        p.processStereo (sig::sine (440, 0.5, 48000, kWindow));
        EXPECT_EQ (vey::test::flushesDenormals(), callerFlushes) << "after a block with an analysis";
    }
}

/** Whatever the host's block size, from single samples to several windows in one block, every
    window publishes the oracle's bits for the mono mix of its two channels. */
TEST (ProcessorBlocks, EveryBlockSizePublishesTheOraclesBitsForEachWindow)
{
    std::vector<float> left, right;
    for (const double hz : { 82.4, 110.0, 440.0, 1318.5 })
    {
        const auto tone = sig::harmonicTone (hz, 48000, kWindow);
        const auto other = sig::noise (0.2, kWindow, static_cast<std::uint64_t> (hz * 10));
        left.insert (left.end(), tone.begin(), tone.end());
        right.insert (right.end(), other.begin(), other.end());
    }

    std::vector<float> expected;
    for (size_t start = 0; start < left.size(); start += kWindow)
    {
        std::vector<float> mix (kWindow);
        // Follows the processor's own order, sum first and then half, since the results are
        // compared bit by bit.
        for (size_t i = 0; i < mix.size(); ++i)
            mix[i] = (left[start + i] + right[start + i]) * 0.5f;
        expected.push_back (sig::referenceAnalysis (mix.data(), 48000.0));
    }

    for (const size_t blockSize : { size_t { 1 }, size_t { 7 }, size_t { 64 }, size_t { 2048 }, size_t { 8192 } })
    {
        PreparedProcessor p;
        std::vector<float> published;
        for (size_t start = 0; start < left.size(); start += blockSize)
        {
            const size_t count = std::min (blockSize, left.size() - start);
            p.process ({ slice (left, start, count), slice (right, start, count) });
            // The reading can only be seen between blocks, so one is collected when a block ends
            // on a window boundary. Windows that end inside a block are overwritten unseen.
            if ((start + count) % kWindow == 0)
                published.push_back (p.processor.getFrequency());
        }

        // Lines up the collected readings with the last windows: a single reading is compared with
        // the last expected value, four with all four. The final block ends where the data ends,
        // on a window boundary, so there is at least one.
        const std::vector<float> fromTheWindowsEnded (expected.end() - static_cast<std::ptrdiff_t> (published.size()),
                                                      expected.end());
        ASSERT_FALSE (published.empty());
        for (size_t w = 0; w < published.size(); ++w)
            EXPECT_EQ (std::memcmp (&published[w], &fromTheWindowsEnded[w], sizeof (float)), 0)
                << "blocks of " << blockSize << ", window " << w << ": " << published[w] << " against "
                << fromTheWindowsEnded[w];
    }
}

TEST (ProcessorActivation, ReprepareKeepsTheReadingUntilTheNextWindowAtTheNewRate)
{
    PreparedProcessor p;
    // The extra 700 samples leave a window partly filled. After the new activation a reading again
    // takes a full kWindow samples, so those 700 must have been dropped.
    p.processStereo (sig::sine (440, 0.5, 48000, kWindow + 700));
    ASSERT_EQ (p.processor.getFrequency(), kA4Reading);

    p.processor.releaseResources();
    p.processor.prepareToPlay (44100.0, 256);
    EXPECT_EQ (p.processor.getFrequency(), kA4Reading);

    // A constant reads the shortest lag: 44100 / 29 once the lag range has followed the rate.
    p.processStereo (sig::constant (0.5f, kWindow - 1));
    EXPECT_EQ (p.processor.getFrequency(), kA4Reading);
    p.processStereo (sig::constant (0.5f, 1));
    EXPECT_EQ (p.processor.getFrequency(), static_cast<float> (44100.0 / 29.0));
}

TEST (ProcessorBypass, TheFrameworksBypassedPathFeedsNothingAndKeepsTheReading)
{
    PreparedProcessor p;
    p.processStereo (sig::sine (440, 0.5, 48000, kWindow));
    ASSERT_EQ (p.processor.getFrequency(), kA4Reading);

    // Three windows of another pitch through the path a host takes while bypassed.
    const auto a2 = sig::harmonicTone (110.0, 48000.0, 3 * kWindow);
    juce::AudioBuffer<float> block (2, 3 * kWindow);
    for (int ch = 0; ch < 2; ++ch)
        block.copyFrom (ch, 0, a2.data(), 3 * kWindow);
    // Had this path fed the detector, three analyses would have run and the reading would now be
    // 48000 / 436, about 110.09 Hz.
    p.processor.processBlockBypassed (block, p.midi);
    EXPECT_EQ (p.processor.getFrequency(), kA4Reading);
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (block.getReadPointer (ch), a2.data(), a2.size() * sizeof (float)), 0) << ch;

    // Back on, the next whole window reads the new pitch.
    p.processStereo (slice (a2, 0, kWindow));
    EXPECT_EQ (p.processor.getFrequency(), static_cast<float> (48000.0 / 436.0));
}

//==============================================================================
TEST (ProcessorLayouts, AcceptsMonoAndStereoWithEqualInputAndOutputOnly)
{
    // An empty list means that side has no bus at all, which is not the same as one bus set to
    // disabled; the table holds both.
    struct Case
    {
        std::vector<Set> inputs, outputs;
        bool accepted;
    };
    const Case cases[] = {
        { { Set::mono() }, { Set::mono() }, true },
        { { Set::stereo() }, { Set::stereo() }, true },
        { { Set::mono() }, { Set::stereo() }, false },
        { { Set::stereo() }, { Set::mono() }, false },
        { { Set::disabled() }, { Set::mono() }, false },
        { { Set::disabled() }, { Set::stereo() }, false },
        { {}, { Set::stereo() }, false },
        { { Set::stereo() }, { Set::disabled() }, false },
        { { Set::stereo() }, {}, false },
        { { Set::disabled() }, { Set::disabled() }, false },
        { { Set::createLCR() }, { Set::createLCR() }, false },
        { { Set::quadraphonic() }, { Set::quadraphonic() }, false },
        { { Set::create5point1() }, { Set::create5point1() }, false },
        { { Set::stereo(), Set::mono() }, { Set::stereo(), Set::create5point1() }, true }, // only bus 0 counts
        // The same channel count is not the same set.
        { { Set::discreteChannels (2) }, { Set::stereo() }, false },
        { { Set::discreteChannels (1) }, { Set::mono() }, false },
    };

    const TunerProcessor processor;
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.addArray (c.inputs.data(), static_cast<int> (c.inputs.size()));
        layout.outputBuses.addArray (c.outputs.data(), static_cast<int> (c.outputs.size()));
        EXPECT_EQ (processor.isBusesLayoutSupported (layout), c.accepted)
            << (c.inputs.empty() ? "none" : c.inputs.front().getDescription()) << " -> "
            << (c.outputs.empty() ? "none" : c.outputs.front().getDescription());
    }
}

TEST (ProcessorLayouts, OutsideAHostPreparesForOneOrTwoChannelsOnly)
{
    TunerProcessor processor;
    // Packs both counts into one number, inputs in the tens and outputs in the units: 11 is mono
    // to mono, 22 is stereo to stereo.
    const auto channels = [&]
    { return processor.getTotalNumInputChannels() * 10 + processor.getTotalNumOutputChannels(); };

    ASSERT_TRUE (processor.prepareForChannels (1, 44100.0, 256));
    EXPECT_EQ (channels(), 11);
    // Prepared at that rate: a 1000 Hz sine reads the 44.1 kHz lag.
    juce::AudioBuffer<float> block (1, kWindow);
    // The period is 44.1 samples, read at lag 44, about 1002.27 Hz. A processor still working at
    // 48000 Hz would publish 48000 / 44, about 1090.9 Hz. The temporary vector lives until the end
    // of the statement, so its data pointer is valid for the copy.
    block.copyFrom (0, 0, sig::sine (1000, 0.5, 44100, kWindow).data(), kWindow);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);
    EXPECT_EQ (processor.getFrequency(), static_cast<float> (44100.0 / 44.0));

    ASSERT_TRUE (processor.prepareForChannels (2, 48000.0, 256));
    EXPECT_EQ (channels(), 22);
    for (const int refused : { 0, 3, 6 })
    {
        EXPECT_FALSE (processor.prepareForChannels (refused, 48000.0, 256)) << refused;
        EXPECT_EQ (channels(), 22) << "left as it was after " << refused;
    }
}

TEST (ProcessorIdentity, DeclaresItsBusesAndFixedAnswers)
{
    TunerProcessor processor;
    EXPECT_EQ (processor.getName(), "VEY TUNER");
    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getBus (true, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (processor.getBus (false, 0)->getDefaultLayout(), Set::stereo());
    EXPECT_TRUE (processor.getBus (true, 0)->isEnabledByDefault());
    EXPECT_FALSE (processor.canAddBus (true));
    EXPECT_FALSE (processor.canRemoveBus (false));

    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getLatencySamples(), 0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_FALSE (processor.supportsMPE());
    EXPECT_FALSE (processor.supportsDoublePrecisionProcessing());
    EXPECT_TRUE (processor.hasEditor());
    EXPECT_EQ (processor.getBypassParameter(), nullptr);
    EXPECT_TRUE (processor.getParameters().isEmpty());
    EXPECT_EQ (processor.getFrequency(), 0.0f);
}

TEST (ProcessorPrograms, OneFixedProgramNamedTuner)
{
    TunerProcessor processor;
    // Only 0 is a real program index; 1, 5 and -1 lie outside the range and must be taken without
    // effect.
    for (const int index : { 0, 1, 5, -1 })
    {
        processor.setCurrentProgram (index);
        processor.changeProgramName (index, "Renamed");
        EXPECT_EQ (processor.getNumPrograms(), 1);
        EXPECT_EQ (processor.getCurrentProgram(), 0);
        EXPECT_EQ (processor.getProgramName (index), "Tuner") << index;
    }
}

TEST (ProcessorState, SavesNothingAndIgnoresWhatItIsGiven)
{
    PreparedProcessor p;
    // Stops one sample before the window completes, so a state call that cleared or added samples
    // would change when the reading below appears.
    p.processStereo (sig::sine (440, 0.5, 48000, kWindow - 1));

    // The length 10 leaves out the text's terminating zero. Saving must neither clear nor extend a
    // block that already holds bytes.
    const juce::MemoryBlock original ("host bytes", 10);
    juce::MemoryBlock saved (original);
    p.processor.getStateInformation (saved);
    EXPECT_EQ (saved, original);

    const auto garbage = sig::noise (1.0, 300);
    p.processor.setStateInformation (garbage.data(), static_cast<int> (garbage.size() * sizeof (float)));
    p.processor.setStateInformation (nullptr, 0);
    p.processor.setStateInformation (garbage.data(), -5);

    EXPECT_EQ (p.processor.getFrequency(), 0.0f);
    // The last sample need not belong to the tone: a single 0 at the end of the window still
    // leaves the reading at lag 109.
    p.processStereo ({ 0.0f });
    EXPECT_EQ (p.processor.getFrequency(), kA4Reading) << "the window carried on through the state calls";
}

//==============================================================================
/** Whether a published value is one the detector may publish at this rate: 0, or the rate over a
    whole lag of its range. */
bool isPublishable (float value, double rate)
{
    if (std::isnan (value))
        return false;
    if (std::fpclassify (value) == FP_ZERO)
        return true;
    const auto range = vey::test::referenceLagRange (rate);
    for (int lag = range.minLag; lag <= range.maxLag; ++lag)
    {
        // Divides in double and then rounds to float, and the bits must match, so a value that is
        // merely close is refused. At 48000 Hz lag 109 admits about 440.37 Hz, but 440 itself is
        // not accepted.
        const auto candidate = static_cast<float> (rate / lag);
        if (std::memcmp (&candidate, &value, sizeof value) == 0)
            return true;
    }
    return false;
}

TEST (ProcessorStress, RandomBlocksRatesAndHostileInputOnlyEverPublishARateOverALag)
{
    const double rates[] = { 8000, 22050, 44100, 48000, 88200, 96000, 176400, 192000, 384000, 0, 50 };
    const float specials[] = { std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::denorm_min(),
                               1e30f,
                               -1e30f };
    // The fixed seed makes a run repeatable with the same standard library. An extra draw anywhere
    // changes everything drawn after it.
    std::mt19937 random (7);
    std::uniform_int_distribution<int> blockSize (0, 8193), percent (0, 99);

    int blocks = 0, nonZero = 0;
    for (const double rate : rates)
    {
        // One processor per rate: a reading survives a new activation, so a shared processor could
        // still show a value that belongs to the previous rate and fail the check.
        TunerProcessor processor;
        for (int activation = 0; activation < 2; ++activation)
        {
            processor.prepareToPlay (rate, 8193);
            for (int b = 0; b < 10; ++b, ++blocks)
            {
                const int n = blockSize (random);
                const double hz = 40.0 + 20.0 * percent (random);
                // A rate of 0 gives a tone no period, so the signal is made for 48000 Hz while the
                // processor keeps its 0.
                auto tone = sig::harmonicTone (hz, rate > 0 ? rate : 48000.0, n, b * 8193);
                const bool hostile = percent (random) < 25; // a quarter of the blocks carry NaN, Inf, ...
                // In a hostile block about one sample in a hundred is replaced. In the others the
                // && stops before the draw, so they use up no random numbers here.
                for (auto& s : tone)
                    if (hostile && percent (random) == 0)
                        s = specials[static_cast<size_t> (percent (random)) % std::size (specials)];

                juce::AudioBuffer<float> buffer (2, n);
                for (int ch = 0; ch < 2 && n > 0; ++ch)
                    buffer.copyFrom (ch, 0, tone.data(), n);
                juce::MidiBuffer midi;
                processor.processBlock (buffer, midi);

                const float published = processor.getFrequency();
                nonZero += published > 0.0f ? 1 : 0;
                ASSERT_TRUE (isPublishable (published, rate)) << published << " at " << rate << " Hz";
            }
            processor.releaseResources();
        }
    }
    // 11 rates, 2 activations and 10 blocks each make 220 blocks, so at least 56 of them must
    // leave a positive reading.
    EXPECT_GT (nonZero, blocks / 4) << "the stress should also publish pitches, not only silence";
}

} // namespace
