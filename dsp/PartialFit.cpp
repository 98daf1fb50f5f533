#include "dsp/PartialFit.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace vey
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
constexpr int kLobe = 4;            // bins either side of the partials fitted over
constexpr double kSearchBins = 2.0; // how far from the guess the partial is looked for
constexpr double kSteps = 8.0;      // the search's first grid, per bin; then refined

using Complex = std::complex<double>;

/** The Dirichlet kernel of an N-point frame at an offset of d bins. */
Complex dirichlet (double d, int n) noexcept
{
    const double s = std::sin (kPi * d / n);
    const double magnitude = std::abs (s) < 1e-12 ? static_cast<double> (n) : std::sin (kPi * d) / s;
    return std::polar (magnitude, -kPi * d * (n - 1) / n);
}

Complex kernel (double d, int n) noexcept
{
    const auto* a = PartialFit::kBlackman;
    return a[0] * dirichlet (d, n) - 0.5 * a[1] * (dirichlet (d - 1.0, n) + dirichlet (d + 1.0, n))
           + 0.5 * a[2] * (dirichlet (d - 2.0, n) + dirichlet (d + 2.0, n));
}

/** The least-squares fit over a lobe's bins of the window's spectrum at the known partials and
    at one more: the known ones' spectra at every bin worked out once, the one more's at each
    place tried. */
class LobeFit
{
public:
    static constexpr int kMost = PartialFit::kMostKnown + 1;
    static constexpr int kMostBins = 2 * (kLobe + 3) + 2 * PartialFit::kMostKnown + 16;

    LobeFit (const SpectrumBin* spectrumToFit, int frameSize, const double* known, int knownCount, int firstBin,
             int lastBin) noexcept
        : spectrum (spectrumToFit)
        , size (frameSize)
        , count (knownCount + 1)
        , first (firstBin)
        , bins (std::min (lastBin - firstBin + 1, kMostBins))
    {
        for (int b = 0; b < bins; ++b)
            for (int i = 0; i < knownCount; ++i)
                kernels[static_cast<size_t> (b)][static_cast<size_t> (i + 1)] = kernel (first + b - known[i], size);
    }

    /** What the fit with the one more at `position` leaves; its coefficient into `coefficient`. */
    double leaves (double position, const SpectrumBin* other = nullptr, Complex* coefficient = nullptr) noexcept
    {
        const auto* data = other != nullptr ? other : spectrum;
        std::array<std::array<Complex, kMost>, kMost> a {};
        std::array<Complex, kMost> c {};
        double total = 0.0;
        for (int b = 0; b < bins; ++b)
        {
            auto& k = kernels[static_cast<size_t> (b)];
            k[0] = kernel (first + b - position, size);
            const Complex x (data[first + b][0], data[first + b][1]);
            total += std::norm (x);
            for (int i = 0; i < count; ++i)
            {
                for (int j = i; j < count; ++j)
                    a[static_cast<size_t> (i)][static_cast<size_t> (j)] += std::conj (k[static_cast<size_t> (i)]) * k[static_cast<size_t> (j)];
                c[static_cast<size_t> (i)] += std::conj (k[static_cast<size_t> (i)]) * x;
            }
        }
        for (int i = 0; i < count; ++i)
            for (int j = 0; j < i; ++j)
                a[static_cast<size_t> (i)][static_cast<size_t> (j)] = std::conj (a[static_cast<size_t> (j)][static_cast<size_t> (i)]);
        const auto h = c;
        // Gaussian elimination: at most five unknowns.
        for (int col = 0; col < count; ++col)
        {
            const auto pivot = a[static_cast<size_t> (col)][static_cast<size_t> (col)];
            if (std::abs (pivot) < 1e-30)
                return total; // two partials at one place: no fit
            for (int row = col + 1; row < count; ++row)
            {
                const auto factor = a[static_cast<size_t> (row)][static_cast<size_t> (col)] / pivot;
                for (int j = col; j < count; ++j)
                    a[static_cast<size_t> (row)][static_cast<size_t> (j)] -= factor * a[static_cast<size_t> (col)][static_cast<size_t> (j)];
                c[static_cast<size_t> (row)] -= factor * c[static_cast<size_t> (col)];
            }
        }
        std::array<Complex, kMost> solved {};
        for (int row = count - 1; row >= 0; --row)
        {
            auto sum = c[static_cast<size_t> (row)];
            for (int j = row + 1; j < count; ++j)
                sum -= a[static_cast<size_t> (row)][static_cast<size_t> (j)] * solved[static_cast<size_t> (j)];
            solved[static_cast<size_t> (row)] = sum / a[static_cast<size_t> (row)][static_cast<size_t> (row)];
        }
        if (coefficient != nullptr)
            *coefficient = solved[0];
        // The residual's energy: the total less what the fit explains (c^H h).
        Complex explained;
        for (int i = 0; i < count; ++i)
            explained += std::conj (solved[static_cast<size_t> (i)]) * h[static_cast<size_t> (i)];
        return std::max (0.0, total - explained.real());
    }

private:
    const SpectrumBin* spectrum;
    int size, count, first, bins;
    std::array<std::array<Complex, kMost>, kMostBins> kernels {};
};
} // namespace

std::array<double, 2> PartialFit::windowAt (double bin, double position, int frameSize) noexcept
{
    const auto k = kernel (bin - position, frameSize);
    return { k.real(), k.imag() };
}

double PartialFit::fit (const SpectrumBin* newer, const SpectrumBin* earlier, int frameSize, double guess,
                        const double* known, int knownCount) noexcept
{
    knownCount = std::min (knownCount, kMostKnown);
    double lowest = guess, highest = guess;
    for (int i = 0; i < knownCount; ++i)
    {
        lowest = std::min (lowest, known[i]);
        highest = std::max (highest, known[i]);
    }
    const int first = std::max (1, static_cast<int> (std::floor (lowest - kSearchBins)) - kLobe);
    const int last = std::min (frameSize / 2 - 1, static_cast<int> (std::ceil (highest + kSearchBins)) + kLobe);
    if (last - first < knownCount + 2)
        return guess;
    LobeFit lobe (newer, frameSize, known, knownCount, first, last);

    // A grid over the search, then halving steps about the best.
    double best = guess, bestLeft = lobe.leaves (guess);
    for (double step = -kSearchBins; step <= kSearchBins; step += 1.0 / kSteps)
        if (const auto left = lobe.leaves (guess + step); left < bestLeft)
        {
            best = guess + step;
            bestLeft = left;
        }
    for (double step = 0.5 / kSteps; step > 0.01; step *= 0.5)
        for (const double direction : { -1.0, 1.0 })
            if (const auto left = lobe.leaves (best + direction * step); left < bestLeft)
            {
                best += direction * step;
                bestLeft = left;
            }

    // Its part of the fit in either frame, and the quarter turn per bin its phase advances by over
    // the quarter frame between them: the rest, within half a turn, is its offset from `best`.
    Complex inNewer, inEarlier;
    lobe.leaves (best, newer, &inNewer);
    lobe.leaves (best, earlier, &inEarlier);
    if (std::abs (inNewer) <= 0.0 || std::abs (inEarlier) <= 0.0)
        return best;
    const auto advance = std::arg (inNewer * std::conj (inEarlier));
    const auto offset = std::remainder (advance - 0.5 * kPi * best, 2.0 * kPi);
    return best + offset / (0.5 * kPi);
}

} // namespace vey
