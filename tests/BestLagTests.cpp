// The search against dividing every sum in turn: the same lag and the same ratio bits, for sums
// that tie after rounding, and at the edges of the doubles where it falls back.
#include "dsp/BestLag.h"
#include "tests/support/Bits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace
{
using vey::test::bitsOf;

/** Every sum divided in turn, each strictly greater ratio kept. */
vey::BestLag dividedInTurn (const std::vector<double>& sums, int minLag, double energy)
{
    vey::BestLag best;
    for (size_t i = 0; i < sums.size(); ++i)
        if (const double ratio = sums[i] / energy; ratio > best.ratio)
            best = { minLag + static_cast<int> (i), ratio };
    return best;
}

void expectSame (const std::vector<double>& sums, int minLag, double energy, const char* what)
{
    const int maxLag = minLag + static_cast<int> (sums.size()) - 1;
    const auto expected = dividedInTurn (sums, minLag, energy);
    const auto actual = vey::findBestLag (sums.data(), minLag, maxLag, energy);
    EXPECT_EQ (actual.lag, expected.lag) << what;
    EXPECT_EQ (bitsOf (actual.ratio), bitsOf (expected.ratio)) << what;
}

TEST (BestLag, SumsThatRoundToTheSameRatioGoToTheSmallerLag)
{
    // Random sums with near-ties planted below the largest, a few units in the last place
    // apart, at lags before and after it, over energies of every scale.
    std::mt19937_64 random (0x5eed);
    std::uniform_real_distribution<double> unit (-1.0, 1.0);
    std::uniform_int_distribution<int> scale (-300, 300), ulps (0, 6), count (1, 40);
    for (int trial = 0; trial < 20000; ++trial)
    {
        std::vector<double> sums (static_cast<size_t> (count (random)));
        for (auto& s : sums)
            s = unit (random);
        const size_t top = static_cast<size_t> (random() % sums.size());
        sums[top] = std::abs (sums[top]) + 0.5;
        for (auto& s : sums)
            if (random() % 3 == 0)
            {
                s = sums[top];
                for (int u = ulps (random); u > 0; --u)
                    s = std::nextafter (s, 0.0);
            }
        const double energy = std::ldexp (0.5 + std::abs (unit (random)), scale (random));
        expectSame (sums, 32, energy, "near ties");
        if (HasFailure())
            return;
    }
}

TEST (BestLag, EdgesOfTheDoublesAgreeWithDividingInTurn)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    constexpr double tiny = std::numeric_limits<double>::denorm_min(), huge = std::numeric_limits<double>::max();
    const struct
    {
        std::vector<double> sums;
        double energy;
        const char* what;
    } cases[] = {
        { { 0.2, 0.9, 0.4, 0.9, 0.1 }, 1.0, "an exact tie" },
        { { 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.95 }, 1.0, "the largest at the longest lag" },
        { { 0.3 }, 2.0, "one lag" },
        { { -0.5, -0.1, -2.0 }, 1.0, "nothing above zero" },
        { { 0.0, 0.0 }, 1.0, "all zero" },
        { { 0.4, nan, 0.7, nan }, 1.0, "NaN sums" },
        { { 0.4, inf, 0.7, inf }, 1.0, "infinite sums" },
        { { 0.4, -inf, 0.7 }, 1.0, "a negative infinite sum" },
        { { 0.4, 0.7 }, 0.0, "no energy" },
        { { 0.4, 0.7 }, nan, "energy not a number" },
        { { 0.4, 0.7 }, inf, "infinite energy" },
        { { 0.4, 0.7 }, -1.0, "negative energy" },
        { { 0.4, 0.7, 0.3 }, 1e300, "ratios in the subnormals" },
        { { 1e-300, 3e-300, 2e-300 }, 1e10, "ratios that vanish" },
        { { 1.0e-12, 1.00001e-12 }, 1e308, "sums apart whose ratios round alike deep in the subnormals" },
        { { tiny, 2 * tiny, tiny }, 1e-300, "subnormal sums" },
        { { huge, huge / 2, huge }, 1.0, "the largest finite sum" },
        { { huge, huge }, 0.5, "ratios that overflow" },
    };
    for (const auto& c : cases)
        expectSame (c.sums, 2, c.energy, c.what);
}

} // namespace
