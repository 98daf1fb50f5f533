#include "dsp/StringFollower.h"

#include <algorithm>
#include <cmath>

namespace vey
{

namespace
{
constexpr double kFarCents = 50.0; // a finding this far from the median is held back

bool far (double a, double b) noexcept { return std::abs (1200.0 * std::log2 (a / b)) >= kFarCents; }
} // namespace

StringFollower::Shown StringFollower::follow (double found) noexcept
{
    if (found > 0.0)
    {
        missedRunning = 0;
        ++foundRunning;
        if (count == 0 || ! far (found, median()))
        {
            heldBack = 0.0;
            add (found);
        }
        else if (heldBack > 0.0 && ! far (found, heldBack))
        {
            // Two hops agree on another pitch: the string was retuned, or the first pitch was wrong.
            count = 0;
            add (heldBack);
            add (found);
            heldBack = 0.0;
        }
        else
        {
            heldBack = found;
        }
        if (foundRunning >= kHopsToStart)
            sounding = true;
    }
    else
    {
        foundRunning = 0;
        if (++missedRunning >= kHopsToStop)
        {
            sounding = false;
            count = 0;
            heldBack = 0.0;
        }
    }
    return sounding && count > 0 ? Shown { true, median() } : Shown {};
}

void StringFollower::add (double found) noexcept
{
    recent[static_cast<size_t> (next)] = found;
    next = (next + 1) % kHopsInMedian;
    count = std::min (count + 1, kHopsInMedian);
}

double StringFollower::median() const noexcept
{
    // The last `count` findings are the entries before `next`.
    // At most five, sorted by insertion as they are taken.
    std::array<double, kHopsInMedian> sorted {};
    for (int i = 0; i < count && i < kHopsInMedian; ++i)
    {
        const auto value = recent[static_cast<size_t> ((next - 1 - i + 2 * kHopsInMedian) % kHopsInMedian)];
        int at = i;
        for (; at > 0 && sorted[static_cast<size_t> (at - 1)] > value; --at)
            sorted[static_cast<size_t> (at)] = sorted[static_cast<size_t> (at - 1)];
        sorted[static_cast<size_t> (at)] = value;
    }
    const auto middle = static_cast<size_t> (count / 2);
    return count % 2 == 1 ? sorted[middle] : 0.5 * (sorted[middle - 1] + sorted[middle]);
}

void StringFollower::reset() noexcept { *this = StringFollower(); }

} // namespace vey
