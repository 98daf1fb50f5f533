// libFuzzer target: arbitrary windows, sample rates and chunk sizes through every correlation
// kernel and the whole detector, against the plain in-order oracle. Any difference in bits aborts.
#include "dsp/Correlation.h"
#include "dsp/PitchDetector.h"
#include "tests/ReferenceDetector.h"
#include "tests/support/Bits.h"
#include "tests/support/FloatingPointMode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>


namespace
{
constexpr int kWindow = vey::PitchDetector::kWindowSize;
const double kRates[] = { 44100, 48000, 88200, 96000, 176400, 192000, 8000, 22050, 100, 99, 0, 3072000 };

using vey::test::sameBits;

/** The same sum: identical bits, or both not a number (which NaN payload comes out of a sum
    with several NaN terms depends on operand order, and never reaches a published value). */
bool sameSum (double a, double b) { return sameBits (a, b) || (std::isnan (a) && std::isnan (b)); }

double rateFrom (const uint8_t* data, size_t size)
{
    // The first byte picks a rate from the table, or, with its top bit set, reads one.
    if ((data[0] & 0x40) == 0 || size < 9)
        return kRates[data[0] % (sizeof (kRates) / sizeof (kRates[0]))];
    double rate = 0.0;
    std::memcpy (&rate, data + 1, sizeof rate);
    rate = std::fabs (rate);
    return std::isfinite (rate) ? std::fmod (rate, 4.0e6) : 48000.0; // the detector wants a finite rate
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    const double rate = rateFrom (data, size);
    // Denormals flushed, as in the plug-in, or not.
    const vey::test::FlushDenormals mode ((data[0] & 0x80) != 0);

    std::vector<float> window (kWindow, 0.0f);
    std::memcpy (window.data(), data + 1, std::min (size - 1, window.size() * sizeof (float)));

    constexpr int pad = vey::correlation::kWindowPadding;
    std::vector<double> padded (kWindow + 2 * pad, std::numeric_limits<double>::infinity());
    std::copy (window.begin(), window.end(), padded.begin() + pad);
    std::vector<double> sums (kWindow);
    const auto range = vey::test::referenceLagRange (rate);
    const float expected = vey::test::referenceAnalysis (window.data(), rate);

    // The window reaches the running sums in chunks of a size the input picks (1 to 64).
    const int chunk = size > 1 ? 1 + data[size - 1] % 64 : vey::PitchDetector::kChunkSize;

    static const auto kernels = vey::correlation::availableKernels();
    for (const auto& named : kernels)
    {
        const auto kernel = named.kernel;
        if (range.minLag <= range.maxLag)
        {
            std::fill (sums.begin(), sums.end(), 0.0);
            for (int first = 0; first < kWindow; first += chunk)
                kernel (padded.data() + pad, first, std::min (kWindow, first + chunk), range.minLag, range.maxLag,
                        sums.data());
            for (int lag = range.minLag; lag <= range.maxLag; ++lag)
                if (! sameSum (sums[static_cast<size_t> (lag - range.minLag)],
                               vey::test::referenceCorrelation (window.data(), lag)))
                    std::abort();
        }

        // The whole detector, after a part window that a prepare throws away, then twice in a
        // row: no sum may leak into the next window.
        vey::PitchDetector detector;
        detector.useKernel (kernel);
        for (int i = 0; i < chunk * 3 + 5; ++i)
            detector.pushSample (window[static_cast<size_t> (i)] + 1.0f);
        detector.prepare (rate);
        for (int pass = 0; pass < 2; ++pass)
        {
            for (const float s : window)
                detector.pushSample (s);
            if (! sameBits (detector.getFrequency(), expected))
                std::abort();
        }
    }

    return 0;
}
