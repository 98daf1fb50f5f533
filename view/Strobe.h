#pragma once

namespace vey::view
{

/** Where a strobe band's stripes stand: they drift half a stripe a second for each cent sharp
    (to the right, the sharp side), the other way when flat, and stand still in tune or without a
    pitch. A tenth of a cent moves them a twentieth of a stripe a second, which the eye sees; at
    the meter's end, 50 cents, 25 stripes a second, still under half a 60 Hz screen's frames. */
class StrobePhase
{
public:
    static constexpr double kStripesPerSecondPerCent = 0.5;
    /** A frame late by more than this (a busy machine) moves the stripes as far as this, not by a jump. */
    static constexpr double kLongestStep = 0.25;

    /** The stripes moved on by `seconds` at `cents` from the target. */
    void advance (double cents, double seconds) noexcept;

    /** How far the stripes stand from where they started, in stripes: 0 up to 1. */
    double stripes() const noexcept { return phase; }

private:
    double phase = 0.0;
};

} // namespace vey::view
