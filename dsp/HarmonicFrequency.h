#pragma once

#include <array>
#include <cstddef>
#include <iterator>

namespace vey
{

/** The fine frequency from a period's harmonics: pure functions of spectra and partials, with no
    audio and no transform of their own (FramePair takes the frames and measures the partials).

    - findHarmonicPeak: harmonic k's peak is the strongest bin within a quarter of the harmonic
      spacing of k times the spacing, and only where it is a peak: one at the edge of the bins
      searched is another partial's skirt.
    - partialFrequency: a partial's frequency from its phase advance between two frames a quarter
      frame apart (instantaneous frequency by phase difference). For a stationary or exponentially
      decaying partial the window's own phase cancels between the frames: no interpolation bias.
    - estimateFundamental: the harmonics' frequencies divided by their numbers, averaged with
      weights k^2 |X_k|^2 (the inverse of each estimate's variance); their weighted scatter about
      the mean, over the harmonics' effective number less one, is the mean's variance. It undoes a period two or three
      times too long (its harmonics off the divisor's multiples silent, and the shorter period
      confirmed by the NSDF), and refuses a period none of whose first three harmonics sounds. */

constexpr int kMaxHarmonics = 20;
constexpr int kDivisors[] = { 2, 3 }; // multiples of the true period the estimate undoes

/** One bin of a real FFT's spectrum: FFTW's single-precision complex, re then im. */
using SpectrumBin = float[2];

struct HarmonicPeak
{
    int bin = 0; // 0: none, the harmonic is left out
    double power = 0.0;

    bool found() const noexcept { return bin > 0; }
};

/** Harmonic `number`'s peak in `spectrum` (bins 0 .. highestBin + 1 readable), harmonics
    `spacing` bins apart. */
HarmonicPeak findHarmonicPeak (const SpectrumBin* spectrum, int highestBin, double spacing, int number) noexcept;

/** The frequency of the partial at `bin` of two frames `delay` (a quarter of `frameSize`) apart,
    from its bins in the newer frame and the earlier one; `binWidth` in Hz. */
double partialFrequency (const SpectrumBin& newer, const SpectrumBin& earlier, int bin, int frameSize, int delay,
                         double binWidth) noexcept;

struct Partial
{
    int number = 0;         // the harmonic's number, 1 for the fundamental of the period searched
    double frequency = 0.0; // Hz
    double power = 0.0;     // |X|^2 at its peak
};

/** The partials measured for one period: harmonics 1 .. sought were looked for; those found are
    listed, in increasing number, each once. */
struct Partials
{
    double coarse = 0.0; // Hz: the period's own frequency
    int sought = 0;
    int count = 0;
    std::array<Partial, kMaxHarmonics> found {};

    void add (const Partial& partial) noexcept
    {
        if (count < kMaxHarmonics)
            found[static_cast<std::size_t> (count++)] = partial;
    }
};

/** For each of kDivisors: whether the NSDF shows the period divided by it. */
using ShorterPeriods = std::array<bool, std::size (kDivisors)>;

struct FundamentalEstimate
{
    double frequency = 0.0; // Hz; 0: refused, none of the first three harmonics sounds
    int divisor = 1;        // the period searched was this many times the true one
    double variance = 0.0;  // Hz^2: of `frequency`, from the harmonics' scatter about it; 0: one harmonic

    bool refused() const noexcept { return ! (frequency > 0.0); }
};

FundamentalEstimate estimateFundamental (const Partials& partials, const ShorterPeriods& shorter) noexcept;

} // namespace vey
