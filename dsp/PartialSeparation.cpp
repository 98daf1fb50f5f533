#include "dsp/PartialSeparation.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstddef>

namespace vey
{

namespace
{
constexpr double kPi = 3.14159265358979323846;
// The exact Blackman window's terms, as the strum analysis's frames are windowed.
constexpr double kA0 = 7938.0 / 18608.0, kA1 = 9240.0 / 18608.0, kA2 = 1430.0 / 18608.0;
constexpr double kLobeBins = 3.0;      // the window's main lobe reaches this far either side
constexpr double kSharedBins = 4.0;    // a partial this near another's lies in its main lobe
constexpr double kNeighbourBins = 7.0; // and its fit reads bins this near another's lobe
constexpr double kApartBins = 1.0;     // partials nearer than this are not told apart
constexpr double kFittedBins = 4.0;    // the bins either side of a partial that its fit reads
constexpr std::size_t kMostInFit = 6;  // a partial and its nearest neighbours
constexpr double kAloneEnough = 1.0;   // lone partials weighing this much of the shared tell a string alone
constexpr double kStrayBins = 0.5;     // a shared partial's phase this far from its place tells another's

using Complex = std::complex<double>;

/** The window's transform `delta` bins from a sine, per unit amplitude over the frame's size, as
    a frame sees it from its middle sample (n = size / 2), where it is real: the periodic window is
    even about it. (Its first sample, unpaired, leaves an imaginary part a hundred thousandth of
    the peak's at the sizes used.) The Blackman window is three cosines, so its transform is three
    pairs of sinc lobes, a bin apart. */
double lobe (double delta) noexcept
{
    if (std::abs (delta - std::round (delta)) < 1.0e-7)
        delta += 1.0e-7; // the limit at a whole bin: close enough, and no division by zero
    const double sine = std::sin (kPi * delta) / kPi;
    return sine
           * (kA0 / delta - 0.5 * kA1 * (1.0 / (delta - 1.0) + 1.0 / (delta + 1.0))
              + 0.5 * kA2 * (1.0 / (delta - 2.0) + 1.0 / (delta + 2.0)));
}

/** Solves the symmetric positive system g x = b in place for two right-hand sides, the two
    frames' bins; false where it is singular. */
template <std::size_t N>
bool solve (double (&g)[N][N], Complex (&newer)[N], Complex (&earlier)[N], int n) noexcept
{
    for (int col = 0; col < n; ++col)
    {
        const double pivot = g[col][col];
        if (! (pivot > 1.0e-12))
            return false;
        for (int row = col + 1; row < n; ++row)
        {
            const double factor = g[row][col] / pivot;
            for (int k = col; k < n; ++k)
                g[row][k] -= factor * g[col][k];
            newer[row] -= factor * newer[col];
            earlier[row] -= factor * earlier[col];
        }
    }
    for (int row = n - 1; row >= 0; --row)
    {
        for (int k = row + 1; k < n; ++k)
        {
            newer[row] -= g[row][k] * newer[k];
            earlier[row] -= g[row][k] * earlier[k];
        }
        newer[row] /= g[row][row];
        earlier[row] /= g[row][row];
    }
    return true;
}

double powerAt (const SpectrumBin* spectrum, int m) noexcept
{
    return static_cast<double> (spectrum[m][0]) * spectrum[m][0]
           + static_cast<double> (spectrum[m][1]) * spectrum[m][1];
}

/** The bin of the strongest peak within a bin of `bin`; 0 for none. */
int peakAround (const PartialSeparation::Frames& frames, double bin) noexcept
{
    const int centre = static_cast<int> (std::lround (bin));
    int best = 0;
    double bestPower = 0.0;
    for (int m = std::max (1, centre - 1); m <= std::min (frames.size / 2 - 1, centre + 1); ++m)
    {
        const double power = powerAt (frames.newer, m);
        if (power > bestPower && power > powerAt (frames.newer, m - 1) && power >= powerAt (frames.newer, m + 1))
        {
            best = m;
            bestPower = power;
        }
    }
    return best;
}
} // namespace

PartialSeparation::PartialSeparation()
    : lobes (static_cast<size_t> (2 * kLobeReach * kLobeSteps + 2))
{
    for (size_t i = 0; i < lobes.size(); ++i)
        lobes[i] = static_cast<float> (lobe (static_cast<double> (i) / kLobeSteps - kLobeReach));
}

void PartialSeparation::fit (const Frames& frames) noexcept
{
    const int highestBin = frames.size / 2;
    const double advancePerBin = 2.0 * kPi * frames.delay / frames.size;
    for (int j = 0; j < partCount; ++j)
    {
        auto& part = parts[static_cast<size_t> (j)];
        part.power = 0.0;
        if (! part.resolved)
            continue;
        if (! part.shares)
        {
            // Alone in its lobe: its peak's own phase advance.
            const int at = peakAround (frames, part.bin);
            if (at > 0)
            {
                part.measured =
                    partialFrequency (frames.newer[at], frames.earlier[at], at, frames.size, frames.delay, 1.0);
                part.power = powerAt (frames.newer, at);
            }
            continue;
        }
        // The fit's sines: this partial first, then its neighbours, nearest first, each far
        // enough from those already taken to be told apart from them.
        int in[kMostInFit] = { j };
        int n = 1;
        const auto near = [&] (int other)
        {
            return other >= 0 && other < partCount
                   && std::abs (parts[static_cast<size_t> (other)].bin - part.bin) <= kNeighbourBins;
        };
        for (int below = j - 1, above = j + 1; n < static_cast<int> (kMostInFit) && (near (below) || near (above));)
        {
            // The nearer of the next below and the next above (sorted by place).
            const bool down = near (below)
                              && (! near (above)
                                  || part.bin - parts[static_cast<size_t> (below)].bin
                                         <= parts[static_cast<size_t> (above)].bin - part.bin);
            const int other = down ? below-- : above++;
            const double at = parts[static_cast<size_t> (other)].bin;
            bool apart = true;
            for (int i = 0; i < n; ++i)
                apart = apart && std::abs (at - parts[static_cast<size_t> (in[i])].bin) >= kApartBins;
            if (apart)
                in[n++] = other;
        }

        double g[kMostInFit][kMostInFit] = {};
        Complex newer[kMostInFit] = {}, earlier[kMostInFit] = {};
        const int first = std::max (1, static_cast<int> (std::ceil (part.bin - kFittedBins)));
        const int last = std::min (highestBin - 1, static_cast<int> (std::floor (part.bin + kFittedBins)));
        for (int m = first; m <= last; ++m)
        {
            // The bin's phase from the frame's middle sample: every other bin turns over.
            const double turn = (m & 1) != 0 ? -1.0 : 1.0;
            double k[kMostInFit];
            for (int i = 0; i < n; ++i)
                k[i] = lobeAt (m - parts[static_cast<size_t> (in[i])].bin);
            const auto xNewer = turn * Complex (frames.newer[m][0], frames.newer[m][1]);
            const auto xEarlier = turn * Complex (frames.earlier[m][0], frames.earlier[m][1]);
            for (int a = 0; a < n; ++a)
            {
                for (int b = a; b < n; ++b)
                    g[a][b] += k[a] * k[b];
                newer[a] += k[a] * xNewer;
                earlier[a] += k[a] * xEarlier;
            }
        }
        for (int a = 0; a < n; ++a)
            for (int b = 0; b < a; ++b)
                g[a][b] = g[b][a];
        if (! solve (g, newer, earlier, n))
            continue;
        const double advance = std::arg (newer[0] * std::conj (earlier[0]));
        const double off = std::remainder (advance - advancePerBin * part.bin, 2.0 * kPi);
        part.measured = part.bin + off / advancePerBin;
        part.power = std::norm (newer[0]) * kA0 * kA0; // the fit's amplitude is the peak's over the window's mean
    }
}

void PartialSeparation::separate (const Frames& frames, double* frequencies, int count, double highestHz,
                                  double leastPower) noexcept
{
    count = std::clamp (count, 0, StringSearch::kMostStrings);
    const double lastBin = frames.size / 2 - kFittedBins - kLobeBins;
    partCount = 0;
    for (int s = 0; s < count; ++s)
    {
        if (! (frequencies[s] > 0.0))
            continue;
        for (int k = 1; k <= StringSearch::kMostPartials && partCount < kMostPartials; ++k)
        {
            const double hz = k * frequencies[s];
            if (hz > highestHz || hz / frames.binWidth > lastBin)
                break;
            // A partial not heard where its lobe lies is left out of every fit.
            const int at = static_cast<int> (std::lround (hz / frames.binWidth));
            if (std::max (
                    { powerAt (frames.newer, at - 1), powerAt (frames.newer, at), powerAt (frames.newer, at + 1) })
                < leastPower)
                continue;
            parts[static_cast<size_t> (partCount++)] = { s, k, hz / frames.binWidth, 0.0, 0.0, false, true };
        }
    }
    std::sort (parts.begin(), parts.begin() + partCount, [] (const Part& a, const Part& b) { return a.bin < b.bin; });
    // Sorted by place: each partial's neighbours are the next ones up while they are near.
    for (int j = 0; j < partCount; ++j)
    {
        auto& part = parts[static_cast<size_t> (j)];
        for (int other = j + 1; other < partCount; ++other)
        {
            auto& near = parts[static_cast<size_t> (other)];
            const double apart = near.bin - part.bin;
            if (apart > kSharedBins)
                break;
            if (near.string == part.string)
                continue;
            part.shares = near.shares = true;
            if (apart < kApartBins)
                part.resolved = near.resolved = false;
        }
    }

    fit (frames);
    tell (frames, frequencies, count, leastPower);
}

void PartialSeparation::tell (const Frames& frames, double* frequencies, int count, double leastPower) noexcept
{
    // Each string's frequency from its partials the fits tell: weighed by number squared times
    // power, along the stretch where they show one.
    std::array<StretchedSeries, StringSearch::kMostStrings> series {};
    std::array<double, StringSearch::kMostStrings> weights {}, weighted {};
    std::array<double, StringSearch::kMostStrings> alone {}, shared {};
    const auto usable = [&] (const Part& part)
    {
        // A shared partial whose phase tells a frequency far from its place is another's.
        return part.power >= leastPower && ! (part.shares && std::abs (part.measured - part.bin) > kStrayBins);
    };
    for (int j = 0; j < partCount; ++j)
    {
        const auto& part = parts[static_cast<size_t> (j)];
        if (usable (part))
            (part.shares ? shared : alone)[static_cast<size_t> (part.string)] +=
                static_cast<double> (part.number) * part.number * part.power;
    }
    for (int j = 0; j < partCount; ++j)
    {
        const auto& part = parts[static_cast<size_t> (j)];
        if (! usable (part)
            || (part.shares
                && alone[static_cast<size_t> (part.string)]
                       >= kAloneEnough * shared[static_cast<size_t> (part.string)]))
            continue;
        const auto s = static_cast<size_t> (part.string);
        const double hz = part.measured * frames.binWidth;
        const double weight = static_cast<double> (part.number) * part.number * part.power;
        series[s].add (part.number, hz, weight);
        weights[s] += weight;
        weighted[s] += weight * hz / part.number;
    }
    for (int s = 0; s < count; ++s)
    {
        const auto i = static_cast<size_t> (s);
        if (! (frequencies[s] > 0.0) || ! (weights[i] > 0.0))
            continue;
        const auto line = series[i].fit (kLargestStretch);
        frequencies[s] = series[i].tellsStretch (line) ? line.frequencyOf (1.0) : weighted[i] / weights[i];
    }
}

} // namespace vey
