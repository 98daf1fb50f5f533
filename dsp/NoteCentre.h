#pragma once

#include <array>
#include <cstddef>

namespace vey
{

/** A held note's centre: where it sits beneath its vibrato, over its last second of readings.
    Where the readings swing, the centre is their mean over whole cycles, from the first to the
    last time they rise through their plain mean (the readings joined by straight lines), so
    that a part of a cycle does not lean it; where they do not, their plain mean. Pure: each
    reading in (cents from any fixed frequency), the centre out. Real-time safe. */
class NoteCentre final
{
public:
    static constexpr int kSpan = 48;  // readings looked at: a second of hops at 48 kHz
    static constexpr int kLeast = 24; // readings before there is a centre: half a second

    void reset() noexcept { count = 0; }

    void add (double cents) noexcept { values[static_cast<std::size_t> (count++ % kSpan)] = cents; }

    bool isKnown() const noexcept { return count >= kLeast; }

    /** In the readings' cents; only where isKnown(). */
    double centre() const noexcept;

private:
    std::array<double, kSpan> values {};
    int count = 0;
};

} // namespace vey
