// The detector's fast analysis against the plain in-order oracle: identical bits, always.
#include "dsp/Correlation.h"
#include "dsp/PitchDetector.h"
#include "tests/ReferenceDetector.h"
#include "tests/TestSignals.h"
#include "tests/support/Bits.h"
#include "tests/support/FloatingPointMode.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>

namespace
{
namespace sig = vey::test;
constexpr int kWindow = vey::PitchDetector::kWindowSize;

using Window = std::vector<float>;

using vey::test::bitsOf;
using vey::test::FlushDenormals;

//==============================================================================
std::vector<std::pair<std::string, Window>> windows()
{
    std::vector<std::pair<std::string, Window>> all;
    const auto add = [&] (std::string name, Window w) { all.emplace_back (std::move (name), std::move (w)); };

    for (const double level : { 1e-6, 1e-4, 1e-2, 0.5, 1.0, 1e3, 1e30 })
        add ("noise " + std::to_string (level),
             sig::noise (level, kWindow, static_cast<std::uint64_t> (std::min (level * 1e6, 1e18)) + 7));

    for (const double rate : { 44100.0, 48000.0, 192000.0 })
        for (const double hz : { 20.0, 41.2, 55.0, 82.4, 110.0, 150.0, 440.0, 1000.0, 1499.0, 1600.0, 2000.0, 7000.0 })
        {
            add ("sine " + std::to_string (hz) + " at " + std::to_string (rate), sig::sine (hz, 0.5, rate, kWindow));
            add ("tone " + std::to_string (hz) + " at " + std::to_string (rate), sig::harmonicTone (hz, rate, kWindow));
        }

    for (const float value : { 0.5f, -1.0f, 1e-20f, 3e38f })
        add ("constant " + std::to_string (value), sig::constant (value, kWindow));

    Window impulse (kWindow, 0.0f);
    impulse[1000] = 1.0f;
    add ("one impulse", impulse);

    Window train (kWindow, 0.0f);
    for (int i = 3; i < kWindow; i += 97)
        train[static_cast<size_t> (i)] = 0.8f;
    add ("impulse train", train);

    // Exact ties between lags, at the start, the middle and the end of the range.
    for (const auto& positions : { std::vector<int> { 0, 32, 96 }, std::vector<int> { 0, 100, 400 },
                                   std::vector<int> { 0, 959, 1088 }, std::vector<int> { 0, 2047 } })
    {
        Window tie (kWindow, 0.0f);
        for (const int p : positions)
            tie[static_cast<size_t> (p)] = 1.0f;
        add ("tie at " + std::to_string (positions[1]), tie);
    }

    auto denormals = sig::noise (1e-38, kWindow, 99);
    add ("denormal noise", denormals);
    for (size_t i = 0; i < denormals.size(); i += 3)
        denormals[i] = 0.25f * static_cast<float> (i % 7);
    add ("denormals among normals", denormals);

    auto withNaN = sig::sine (440.0, 0.5, 48000.0, kWindow);
    withNaN[1234] = std::numeric_limits<float>::quiet_NaN();
    add ("a NaN", withNaN);

    // NaNs of different payloads and signs: which one a sum keeps depends on operand order.
    auto payloads = sig::noise (0.5, kWindow, 5);
    for (size_t i = 0; i < payloads.size(); i += 5)
    {
        const std::uint32_t bits =
            0x7fc00000u | static_cast<std::uint32_t> (i * 2654435761u % 0x3fffffu) | (i % 2 == 0 ? 0x80000000u : 0u);
        std::memcpy (&payloads[i], &bits, sizeof bits);
    }
    add ("many NaN payloads", payloads);

    auto withInf = sig::harmonicTone (110.0, 48000.0, kWindow);
    withInf[17] = std::numeric_limits<float>::infinity();
    add ("an infinity", withInf);
    withInf[18] = -std::numeric_limits<float>::infinity();
    add ("both infinities", withInf);

    return all;
}

const double kRates[] = { 44100, 48000, 96000, 176400, 192000, 8000, 2999, 100, 99, 50, 0, 3072000, 5000000 };

/** One case per kernel that runs here, named after it, so that a mismatch in one kernel does not
    hide the others and a kernel can be run alone (--gtest_filter='*avx2'). */
class KernelDifferential : public testing::TestWithParam<vey::correlation::NamedKernel>
{
};

INSTANTIATE_TEST_SUITE_P (EveryKernel, KernelDifferential, testing::ValuesIn (vey::correlation::availableKernels()),
                          [] (const testing::TestParamInfo<vey::correlation::NamedKernel>& kernelInfo)
                          { return std::string (kernelInfo.param.name); });

TEST_P (KernelDifferential, PublishesTheOraclesBitsForEveryWindowAndRate)
{
    const auto [kernelName, kernel] = GetParam();
    int compared = 0;
    for (const bool flushDenormals : { false, true })
    {
        const FlushDenormals mode (flushDenormals);
        for (const auto& [name, window] : windows())
            for (const double rate : kRates)
            {
                vey::PitchDetector detector;
                detector.useKernel (kernel);
                detector.prepare (rate);
                for (const float s : window)
                    detector.pushSample (s);

                const float expected = sig::referenceAnalysis (window.data(), rate);
                ASSERT_EQ (bitsOf (detector.getFrequency()), bitsOf (expected))
                    << kernelName << ", " << name << " at " << rate << " Hz"
                    << (flushDenormals ? ", denormals flushed" : "");
                ++compared;
            }
    }
    EXPECT_GT (compared, 1000);
}

/** Every window of the list, back to back through one detector per kernel and rate, with a
    prepare in the middle of some windows: each window's analysis publishes the oracle's bits, so
    no sum leaks from one window into the next or survives the prepare. At the low rates the
    shortest lags take terms from a window's very first samples. */
TEST_P (KernelDifferential, AStreamOfWindowsPublishesTheOraclesBitsAfterEachWindow)
{
    const auto [kernelName, kernel] = GetParam();
    const auto all = windows();
    for (const double rate : { 48000.0, 44100.0, 2999.0 })
        for (const bool flushDenormals : { false, true })
        {
            const FlushDenormals mode (flushDenormals);
            vey::PitchDetector detector;
            detector.useKernel (kernel);
            detector.prepare (rate);
            for (size_t n = 0; n < all.size(); ++n)
            {
                const auto& [name, window] = all[n];
                if (n % 7 == 3)
                {
                    // Part of the next window, then a prepare: that part must not count.
                    for (size_t i = 0; i < window.size() / 2 + n; ++i)
                        detector.pushSample (window[i] * 3.0f + 0.25f);
                    detector.prepare (rate);
                }
                for (const float s : window)
                    detector.pushSample (s);

                ASSERT_EQ (bitsOf (detector.getFrequency()), bitsOf (sig::referenceAnalysis (window.data(), rate)))
                    << kernelName << ", " << name << " at " << rate << " Hz"
                    << (flushDenormals ? ", denormals flushed" : "");
            }
        }
}

//==============================================================================
/** The running sums of every kernel against the in-order sums, lag by lag, with the window
    arriving in chunks of many sizes: the detector's, single samples, odd sizes, all at once. */
TEST_P (KernelDifferential, GivesTheInOrderSumsForEveryLag)
{
    const auto [kernelName, kernel] = GetParam();
    const std::pair<int, int> ranges[] = { { 32, 960 },    { 29, 882 },    { 128, 2047 }, { 2, 2047 },   { 2, 2 },
                                           { 2040, 2047 }, { 2047, 2047 }, { 5, 20 },     { 1000, 1017 } };
    const std::vector<int> chunkings[] = {
        { vey::PitchDetector::kChunkSize }, { 1 }, { 2048 }, { 7, 1, 33, 300, 2, 64 }
    };

    const auto all = windows();
    // The window between the padding the kernels may read, filled with what must not count.
    constexpr int pad = vey::correlation::kWindowPadding;
    std::vector<double> padded (kWindow + 2 * pad, std::numeric_limits<double>::quiet_NaN()), sums (kWindow + 1);
    double* const wide = padded.data() + pad;
    for (size_t n = 0; n < all.size(); ++n)
    {
        const auto& [name, window] = all[n];
        for (size_t i = 0; i < window.size(); ++i)
            wide[i] = window[i];

        for (const auto& [minLag, maxLag] : ranges)
            for (const auto& chunks : chunkings)
            {
                // Every chunking on a few windows; the detector's on all of them.
                if (&chunks != &chunkings[0] && n % 9 != 0)
                    continue;

                const auto slots = static_cast<size_t> (maxLag - minLag + 1);
                std::fill (sums.begin(), sums.end(), 0.0);
                sums[slots] = -1.0;
                for (int first = 0, k = 0; first < kWindow; ++k)
                {
                    const int end = std::min (kWindow, first + chunks[static_cast<size_t> (k) % chunks.size()]);
                    kernel (wide, first, end, minLag, maxLag, sums.data());
                    first = end;
                }

                for (int lag = minLag; lag <= maxLag; ++lag)
                {
                    // Which NaN a sum of several NaN terms yields depends on operand order and
                    // never reaches a published value: any NaN matches any NaN.
                    const double actual = sums[static_cast<size_t> (lag - minLag)];
                    const double expected = sig::referenceCorrelation (window.data(), lag);
                    if (std::isnan (actual) && std::isnan (expected))
                        continue;
                    ASSERT_EQ (bitsOf (actual), bitsOf (expected))
                        << kernelName << ", " << name << ", lag " << lag << " of " << minLag << ".." << maxLag
                        << ", chunks of " << chunks.front();
                }
                EXPECT_EQ (sums[slots], -1.0) << "wrote past the last slot";
            }
    }
}

//==============================================================================
// Built while this unit's statics are initialised, maybe before the library's: the kernel it
// holds must already be chosen.
struct DetectorBuiltBeforeMain
{
    DetectorBuiltBeforeMain()
    {
        for (const float s : sig::sine (1000, 0.5, 48000, kWindow))
            detector.pushSample (s);
        published = detector.getFrequency();
    }

    vey::PitchDetector detector;
    float published = -1.0f;
};

const DetectorBuiltBeforeMain builtBeforeMain;

TEST (CorrelationKernels, ADetectorWithStaticStorageAnalysesDuringStaticInitialisation)
{
    EXPECT_EQ (builtBeforeMain.published, 1000.0f);
}

} // namespace
