// Strings whose partials share the spectrum's lobes, told apart by fitting them together: spectra
// of exactly known partials, windowed and transformed as the strum analysis does it, and each
// string's frequency from where its search put it.
#include "dsp/PartialSeparation.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kSize = 8192, kDelay = kSize / 4;
constexpr double kBinWidth = kRate / kSize;
constexpr double kPi = 3.14159265358979323846;
constexpr double kLeastPower = 10.0; // -50 dB under the loudest partial, as the analysis floors them

double cents (double hz, double truth) { return 1200.0 * std::log2 (hz / truth); }

/** A string as the frames hold it, steady: its partials' amplitudes, the first at `hz`, partial k
    at k hz sqrt (1 + B k^2). One not `found` sounds, but the search gave it no frequency (another
    instrument's, say): its partials are in no fit. */
struct String
{
    double hz;
    std::vector<double> amplitudes;
    double stretch = 0.0; // B
    bool found = true;

    double partialHz (size_t k) const
    {
        const auto n = static_cast<double> (k);
        return n * hz * std::sqrt (1.0 + stretch * n * n);
    }
};

/** Two frames of `strings`, the earlier `kDelay` samples before the newer, windowed by the exact
    Blackman window and transformed. */
class Frames
{
public:
    /** With white noise of `noise` RMS, from `seed`, if asked. */
    explicit Frames (const std::vector<String>& strings, double noise = 0.0, std::uint32_t seed = 1)
        : newer (fftwf_alloc_complex (kSize / 2 + 1))
        , earlier (fftwf_alloc_complex (kSize / 2 + 1))
    {
        std::vector<double> hiss (kSize + kDelay);
        for (auto& h : hiss)
        {
            seed = seed * 1664525u + 1013904223u; // the same noise on every platform
            h = noise * std::sqrt (12.0) * (seed / 4294967296.0 - 0.5);
        }
        std::vector<float> in (kSize);
        const auto plan = fftwf_plan_dft_r2c_1d (kSize, in.data(), newer, FFTW_ESTIMATE);
        const auto transform = [&] (int start, fftwf_complex* out)
        {
            for (int n = 0; n < kSize; ++n)
            {
                const double t = (start + n) / kRate;
                double sum = hiss[static_cast<size_t> (start + n)];
                for (const auto& s : strings)
                    for (size_t k = 1; k <= s.amplitudes.size(); ++k)
                        sum += s.amplitudes[k - 1]
                               * std::sin (2.0 * kPi * s.partialHz (k) * t + 0.7 * static_cast<double> (k));
                const double phase = 2.0 * kPi * n / kSize;
                const double window = (7938.0 - 9240.0 * std::cos (phase) + 1430.0 * std::cos (2.0 * phase)) / 18608.0;
                in[static_cast<size_t> (n)] = static_cast<float> (sum * window);
            }
            fftwf_execute_dft_r2c (plan, in.data(), out);
        };
        transform (0, earlier);
        transform (kDelay, newer);
        fftwf_destroy_plan (plan);
    }

    ~Frames()
    {
        fftwf_free (newer);
        fftwf_free (earlier);
    }

    Frames (const Frames&) = delete;
    Frames& operator= (const Frames&) = delete;

    /** Each string's frequency, from `starts` (Hz, as the search found them; 0: not found). */
    std::vector<double> separate (std::vector<double> starts) const
    {
        vey::PartialSeparation separation;
        separation.separate ({ newer, earlier, kSize, kDelay, kBinWidth }, starts.data(),
                             static_cast<int> (starts.size()), 0.45 * kRate, kLeastPower);
        return starts;
    }

private:
    fftwf_complex* newer;
    fftwf_complex* earlier;
};

double off (double hz, double byCents) { return hz * std::exp2 (byCents / 1200.0); }
} // namespace

TEST (PartialSeparation, EachStringOfPartialsInSharedLobesIsReadAtItsOwnFrequency)
{
    // Each string's start is off as the search's is: by cents where its partials stand alone, by
    // about one where they share lobes (its frequency there from the few that stand clear).
    const std::vector<double> plucked { 0.5, 0.25, 0.12, 0.06, 0.03, 0.02 };
    const double twoBins = 2.0 * kBinWidth;
    const struct
    {
        const char* what;
        std::vector<String> strings;
        double startCents, withinCents;
    } cases[] = {
        { "one string alone", { { 110.3, plucked } }, 5.0, 0.01 },
        { "two strings' partials two bins apart, one 12 dB under the other (a third's far under them)",
          { { 98.0, { 0.5 } }, { 40.0, { 0.5 } }, { 98.0 + twoBins, { 0.125 } } },
          4.0,
          0.03 },
        { "a stiff string (B = 0.0004): its first partial", { { 110.3, plucked, 0.0004 } }, 5.0, 0.02 },
        { "a string whose shared partial another sound pulls, its lone partials telling it",
          { { 100.0, { 0.5, 0.5 } },
            { 100.0 - twoBins, { 0.5, 0.5 } },
            { 100.0 + 0.3 * kBinWidth, { 0.1 }, 0.0, false } },
          4.0,
          0.02 },
        { "a silent partial beside another sound, the one that tells its string",
          { { 100.0, { 0.0, 0.1 } },
            { 100.0 - twoBins, { 0.5, 0.5 } },
            { 100.0 + 2.0 * kBinWidth, { 1.0 }, 0.0, false } },
          4.0,
          0.1 },
        { "the bass's D string's first partial 9 Hz under the low E's second (1.5 bins)",
          { { 41.2, plucked }, { 73.2, plucked } },
          1.0,
          0.35 },
        { "the A string's third on the low E's fourth, within a bin: left out of both",
          { { 82.4, plucked }, { 82.4 * 4.0 / 3.0 + 0.3, plucked } },
          4.0,
          0.02 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const Frames frames (c.strings);
        std::vector<double> starts;
        for (size_t s = 0; s < c.strings.size(); ++s)
            starts.push_back (c.strings[s].found
                                  ? off (c.strings[s].partialHz (1), s % 2 == 0 ? c.startCents : -0.75 * c.startCents)
                                  : 0.0);
        const auto found = frames.separate (starts);
        for (size_t s = 0; s < c.strings.size(); ++s)
        {
            if (c.strings[s].found)
            {
                EXPECT_NEAR (cents (found[s], c.strings[s].partialHz (1)), 0.0, c.withinCents) << "string " << s;
            }
        }
    }
}

TEST (PartialSeparation, AStringNotFoundOrNotHeardKeepsWhatTheSearchSaid)
{
    const Frames frames ({ { 110.0, { 0.5, 0.25 } } });
    const double unheard = 151.3; // no partial of it sounds
    const auto found = frames.separate ({ 0.0, off (110.0, 5.0), unheard });
    EXPECT_EQ (found[0], 0.0);
    EXPECT_NEAR (cents (found[1], 110.0), 0.0, 0.01);
    EXPECT_EQ (found[2], unheard);

    // A string whose partials lie in another's lobes, but do not sound (a fit of nothing there
    // may show any phase).
    const Frames four ({ { 110.0, { 0.5, 0.25, 0.12, 0.06 } } });
    for (const double bins : { 1.5, 2.0, 2.5, 3.0, 3.5 })
    {
        const double silent = 110.0 + bins * kBinWidth;
        const auto beside = four.separate ({ 110.0, silent });
        EXPECT_NEAR (cents (beside[0], 110.0), 0.0, 0.01) << bins << " bins";
        EXPECT_EQ (beside[1], silent) << bins << " bins";
    }
}
