// The peaks of a frame pair's spectra: each partial's frequency from the phase advance, and the
// spread that tells a lone partial's lobe from two partials sharing one.
#include "dsp/SpectrumPeaks.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kSize = 8192;
constexpr double kBinWidth = kRate / kSize;
constexpr double kPi = 3.14159265358979323846;

struct Partial
{
    double hz, amplitude;
};

/** The spectra of two Blackman-windowed frames of `partials`, the earlier a quarter frame before
    the newer, and their peaks between 20 Hz and 2 kHz. */
struct Peaks
{
    std::vector<vey::SpectrumPeak> found;

    explicit Peaks (const std::vector<Partial>& partials)
    {
        std::vector<float> in (kSize), scratch (kSize / 2 + 1);
        auto* newer = fftwf_alloc_complex (kSize / 2 + 1);
        auto* earlier = fftwf_alloc_complex (kSize / 2 + 1);
        const auto plan = fftwf_plan_dft_r2c_1d (kSize, in.data(), newer, FFTW_ESTIMATE);
        const auto transform = [&] (int start, fftwf_complex* out)
        {
            for (int n = 0; n < kSize; ++n)
            {
                double sum = 0.0;
                for (const auto& p : partials)
                    sum += p.amplitude * std::sin (2.0 * kPi * p.hz * (start + n) / kRate + 0.3);
                const double phase = 2.0 * kPi * n / kSize;
                const double window = 0.42 - 0.5 * std::cos (phase) + 0.08 * std::cos (2.0 * phase);
                in[static_cast<size_t> (n)] = static_cast<float> (sum * window);
            }
            fftwf_execute_dft_r2c (plan, in.data(), out);
        };
        transform (0, earlier);
        transform (kSize / 4, newer);
        found.resize (vey::StringSearch::kMostPeaks);
        const auto peaks = vey::SpectrumPeaks::find (newer, earlier, kSize, kBinWidth, 20.0, 2000.0, 1e-6,
                                                     scratch.data(), found.data(), vey::StringSearch::kMostPeaks);
        found.resize (static_cast<size_t> (peaks.count));
        fftwf_destroy_plan (plan);
        fftwf_free (newer);
        fftwf_free (earlier);
    }

    const vey::SpectrumPeak& nearest (double hz) const
    {
        const vey::SpectrumPeak* best = &found.front();
        for (const auto& p : found)
            if (std::abs (p.frequency - hz) < std::abs (best->frequency - hz))
                best = &p;
        return *best;
    }
};
} // namespace

TEST (SpectrumPeaks, APartialAloneInItsLobeHasItsFrequencyAndNoSpread)
{
    const Peaks peaks ({ { 110.37, 0.5 }, { 440.0, 0.05 } });
    for (const double hz : { 110.37, 440.0 })
    {
        const auto& p = peaks.nearest (hz);
        EXPECT_NEAR (p.frequency, hz, 1e-3) << hz;
        EXPECT_LT (p.spread, 1e-4 * hz) << hz;
    }
}

TEST (SpectrumPeaks, APartialSharingItsLobeWithAnotherShowsASpread)
{
    // Another partial a little way up: the peak's frequency is pulled a little (or, two bins
    // away, not at all), and the bins beside it turn apart by more than the strings' search takes
    // of a lone partial's.
    const double hz = 110.37;
    const struct
    {
        const char* what;
        double bins, db; // the other partial: how far up, how loud
    } cases[] = {
        { "two and a half bins up, 30 dB down", 2.5, -30.0 },
        { "two bins up, as loud: the bin beside it turned half a turn", 2.0, 0.0 },
        { "two bins up, 4 dB louder", 2.0, 4.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const Peaks peaks ({ { hz, 0.5 }, { hz + c.bins * kBinWidth, 0.5 * std::pow (10.0, c.db / 20.0) } });
        const auto& p = peaks.nearest (hz);
        ASSERT_LT (std::abs (p.frequency - hz), 0.5 * kBinWidth);
        EXPECT_GT (p.spread, 1e-3 * hz);
        EXPECT_GT (p.spread, 3.0 * std::abs (p.frequency - hz));
    }
}
