#pragma once

#include <array>

namespace vey
{

/** One string of a strum from hop to hop: what each hop's search found of it in, what the string
    shows out. Pure: tested with tables of hops, no audio.

    - A string sounds once two hops running find it, and stops after three hops running miss it
      (a hop that misses a ringing string, as at another string's onset, is bridged).
    - Its frequency is the median of the last five hops that found it: a finding a quarter tone
      or more from the median is held back, and only a second one beside it (the string retuned)
      starts the median afresh; one hop's outlier moves nothing. */
class StringFollower
{
public:
    struct Shown
    {
        bool sounding = false;
        double frequency = 0.0; // Hz; 0 while the string is not sounding
    };

    /** The hop's finding: its frequency in Hz, or 0 for none. */
    Shown follow (double found) noexcept;
    void reset() noexcept;

private:
    double median() const noexcept;
    void add (double found) noexcept;

public:
    static constexpr int kHopsToStart = 2, kHopsToStop = 3, kHopsInMedian = 5;

private:
    std::array<double, kHopsInMedian> recent {};
    int count = 0, next = 0; // of `recent`
    int foundRunning = 0, missedRunning = 0;
    double heldBack = 0.0; // a far finding, waiting for a second beside it; 0: none
    bool sounding = false;
};

} // namespace vey
