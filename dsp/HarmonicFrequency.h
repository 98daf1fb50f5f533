#pragma once

#include <array>
#include <cstddef>
#include <iterator>

namespace vey
{

/** The fine frequency from a period's harmonics: pure functions of spectra and partials, with no
    audio and no transform of their own (FramePair takes the frames and measures the partials).

    - findHarmonicPeak: a partial's peak is the strongest bin within a quarter of the harmonic
      spacing of where it is expected, and only where it is a peak: one at the edge of the bins
      searched is another partial's skirt.
    - StretchedSeries: where the next partial lies, from those found so far. A stiff string's
      partial n sounds at n f sqrt(1 + B n^2), above n times the first (a piano's tenth partial
      of C6 half a harmonic spacing above), so the harmonics are looked for along the stretch.
    - partialFrequency: a partial's frequency from its phase advance between two frames a quarter
      frame apart (instantaneous frequency by phase difference). For a stationary or exponentially
      decaying partial the window's own phase cancels between the frames: no interpolation bias.
    - estimateFundamental: the harmonics' frequencies divided by their numbers, averaged with
      weights k^2 |X_k|^2 (the inverse of each estimate's variance); their weighted scatter about
      the mean, over the harmonics' effective number less one, is the mean's variance. It undoes a period two or three
      times too long (its harmonics off the divisor's multiples silent, and the shorter period
      confirmed by the NSDF), and refuses a period none of whose first three harmonics sounds.
      Two notes at once (a fifth, a fourth, a third or a sixth: kNotePairs) show as their common
      period with a silent fundamental and two series of harmonics: the louder note is read
      from its own harmonics. Three or more, as a period undone to a silent fundamental whose
      harmonics disagree: refused.
      Where the harmonics stretch, as a stiff string's do (their fit's B significant and above a
      millionth), the estimate is the first partial, where the fit puts it: the frequency a
      piano technician tunes, not the stretched harmonics' mean. */

constexpr int kMaxHarmonics = 20;
constexpr int kDivisors[] = { 2, 3 }; // multiples of the true period the estimate undoes

/** Two notes at once as multiples of their common period's frequency: a fifth, a fourth, a
    major and a minor third, a major and a minor sixth. */
struct NotePair
{
    int lower, upper;
};
constexpr NotePair kNotePairs[] = { { 2, 3 }, { 3, 4 }, { 4, 5 }, { 5, 6 }, { 3, 5 }, { 5, 8 } };
constexpr double kLargestStretch = 0.01; // B: a piano's shortest treble strings stretch no more
constexpr double kHarmonicFloor = 0.01;  // of the strongest harmonic's magnitude (-40 dB): below, a leak

/** One bin of a real FFT's spectrum: FFTW's single-precision complex, re then im. */
using SpectrumBin = float[2];

struct HarmonicPeak
{
    int bin = 0; // 0: none, the harmonic is left out
    double power = 0.0;

    bool found() const noexcept { return bin > 0; }
};

/** The peak of a partial expected at bin `expected` in `spectrum` (bins 0 .. highestBin + 1
    readable), harmonics `spacing` bins apart. */
HarmonicPeak findHarmonicPeak (const SpectrumBin* spectrum, int highestBin, double spacing, double expected) noexcept;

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

/** A series of partials fitted as a stiff string's, (f_n / n)^2 = a + b n^2 with b = a B, by
    least squares weighted as the harmonics' mean is (n^2 |X_n|^2). */
class StretchedSeries
{
public:
    struct Fit
    {
        double a = 0.0, b = 0.0; // Hz^2; b 0 where no stretch is told (fewer than three partials)
        bool stretched() const noexcept { return b > 0.0; }
        /** Partial `number`'s frequency on the fit, Hz. */
        double frequencyOf (double number) const noexcept;
    };

    void add (int number, double frequency, double weight) noexcept;
    int count() const noexcept { return used; }

    /** The weighted least-squares fit, its stretch held between none and `largestStretch` (B). */
    Fit fit (double largestStretch) const noexcept;

    /** Partial `number`'s expected frequency: on the fit where it tells a stretch, else
        `number` times `fundamental`. */
    double expected (int number, double fundamental, double largestStretch) const noexcept;

    /** Whether the fit shows a stretch: B above a millionth, five standard errors beyond none,
        and the fit leaving a twentieth of the partials' scatter about their mean. */
    bool tellsStretch (const Fit& fit) const noexcept;

    /** The fit's stretch b over its standard error, from the partials' scatter about it; 0
        where it cannot be told (fewer than four partials). */
    double stretchSignificance (const Fit& fit) const noexcept;

    /** The variance (Hz^2) of the fit's first partial, from the partials' scatter about it. */
    double firstPartialVariance (const Fit& fit) const noexcept;

private:
    struct Point
    {
        double x = 0.0, y = 0.0, weight = 0.0; // x = n^2, y = (f / n)^2
    };
    struct Moments
    {
        double weights = 0.0, effective = 0.0, meanX = 0.0, meanY = 0.0, sxx = 0.0, sxy = 0.0;
    };
    Moments moments() const noexcept;
    double residualsAbout (const Fit& fit) const noexcept; // sum of w (y - on the fit)^2
    double scatterAbout (const Fit& fit) const noexcept;   // the same in Hz per partial number

    struct Sums
    {
        double w = 0.0, ww = 0.0, wx = 0.0, wy = 0.0, wxx = 0.0, wxy = 0.0, wyy = 0.0;
    };

    std::array<Point, kMaxHarmonics> points {};
    int used = 0;
    double origin = 0.0; // the first partial's y, that the sums' y are taken from
    Sums sums;
};

/** For each of kDivisors: whether the NSDF shows the period divided by it. */
using ShorterPeriods = std::array<bool, std::size (kDivisors)>;

struct FundamentalEstimate
{
    double frequency = 0.0; // Hz; 0: refused, none of the first three harmonics sounds
    int divisor = 1;        // the period searched was this many times the true one
    double variance = 0.0;  // Hz^2: of `frequency`, from the harmonics' scatter about it; 0: one harmonic
    double stretch = 1.0;   // the harmonics' mean over `frequency`: above 1 where they stretch
    int otherNote = 0;      // where the period held two notes, the other's divisor; 0: one note

    bool refused() const noexcept { return ! (frequency > 0.0); }
};

FundamentalEstimate estimateFundamental (const Partials& partials, const ShorterPeriods& shorter) noexcept;

} // namespace vey
