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
constexpr double kSteps = 40.0;     // the search's first grid, per bin; then refined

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

/** What the least-squares fit of `positions` (count of them) leaves over bins first .. last;
    the first position's coefficient into `firstCoefficient`. */
double residual (const SpectrumBin* spectrum, int frameSize, const double* positions, int count, int first,
                 int last, Complex* firstCoefficient = nullptr) noexcept
{
    // The normal equations G c = h, solved by Gaussian elimination (count is at most five).
    constexpr int kMost = PartialFit::kMostKnown + 1;
    std::array<std::array<Complex, kMost>, kMost> g {};
    std::array<Complex, kMost> h {};
    double total = 0.0;
    for (int b = first; b <= last; ++b)
    {
        const Complex x (spectrum[b][0], spectrum[b][1]);
        total += std::norm (x);
        std::array<Complex, kMost> k {};
        for (int i = 0; i < count; ++i)
            k[static_cast<size_t> (i)] = kernel (b - positions[i], frameSize);
        for (int i = 0; i < count; ++i)
        {
            for (int j = 0; j < count; ++j)
                g[static_cast<size_t> (i)][static_cast<size_t> (j)] += std::conj (k[static_cast<size_t> (i)]) * k[static_cast<size_t> (j)];
            h[static_cast<size_t> (i)] += std::conj (k[static_cast<size_t> (i)]) * x;
        }
    }
    auto a = g;
    auto c = h;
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
    std::array<Complex, kMost> coefficients {};
    for (int row = count - 1; row >= 0; --row)
    {
        auto sum = c[static_cast<size_t> (row)];
        for (int j = row + 1; j < count; ++j)
            sum -= a[static_cast<size_t> (row)][static_cast<size_t> (j)] * coefficients[static_cast<size_t> (j)];
        coefficients[static_cast<size_t> (row)] = sum / a[static_cast<size_t> (row)][static_cast<size_t> (row)];
    }
    if (firstCoefficient != nullptr)
        *firstCoefficient = coefficients[0];
    // The residual's energy: the total less what the fit explains (c^H h).
    Complex explained;
    for (int i = 0; i < count; ++i)
        explained += std::conj (coefficients[static_cast<size_t> (i)]) * h[static_cast<size_t> (i)];
    return std::max (0.0, total - explained.real());
}
} // namespace

std::array<double, 2> PartialFit::windowAt (double bin, double position, int frameSize) noexcept
{
    const auto k = kernel (bin - position, frameSize);
    return { k.real(), k.imag() };
}

double PartialFit::fit (const SpectrumBin* newer, const SpectrumBin* earlier, int frameSize, double guess,
                        const double* known, int knownCount) noexcept
{
    const auto* spectrum = newer;
    knownCount = std::min (knownCount, kMostKnown);
    std::array<double, kMostKnown + 1> positions {};
    double lowest = guess, highest = guess;
    for (int i = 0; i < knownCount; ++i)
    {
        positions[static_cast<size_t> (i + 1)] = known[i];
        lowest = std::min (lowest, known[i]);
        highest = std::max (highest, known[i]);
    }
    const int first = std::max (1, static_cast<int> (std::floor (lowest - kSearchBins)) - kLobe);
    const int last = std::min (frameSize / 2 - 1, static_cast<int> (std::ceil (highest + kSearchBins)) + kLobe);
    if (last - first < knownCount + 2)
        return guess;

    const auto leaves = [&] (double position)
    {
        positions[0] = position;
        return residual (spectrum, frameSize, positions.data(), knownCount + 1, first, last);
    };
    // A grid over the search, then halving steps about the best.
    double best = guess, bestLeft = leaves (guess);
    for (double step = -kSearchBins; step <= kSearchBins; step += 1.0 / kSteps)
        if (const auto left = leaves (guess + step); left < bestLeft)
        {
            best = guess + step;
            bestLeft = left;
        }
    for (double step = 0.5 / kSteps; step > 1e-3; step *= 0.5)
        for (const double direction : { -1.0, 1.0 })
            if (const auto left = leaves (best + direction * step); left < bestLeft)
            {
                best += direction * step;
                bestLeft = left;
            }

    // Its part of the fit in either frame, and the quarter turn per bin its phase advances by over
    // the quarter frame between them: the rest, within half a turn, is its offset from `best`.
    positions[0] = best;
    Complex inNewer, inEarlier;
    residual (newer, frameSize, positions.data(), knownCount + 1, first, last, &inNewer);
    residual (earlier, frameSize, positions.data(), knownCount + 1, first, last, &inEarlier);
    if (std::abs (inNewer) <= 0.0 || std::abs (inEarlier) <= 0.0)
        return best;
    const auto advance = std::arg (inNewer * std::conj (inEarlier));
    const auto expected = 0.5 * kPi * best;
    const auto offset = std::remainder (advance - expected, 2.0 * kPi);
    return best + offset / (0.5 * kPi);
}

} // namespace vey
