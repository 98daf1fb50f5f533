/*
 * Turns cents and elapsed time into a stripe phase, wrapped after each step.
 */
#include "view/Strobe.h"

#include <algorithm>
#include <cmath>

namespace vey::view
{

void StrobePhase::advance (double cents, double seconds) noexcept
{
    if (! std::isfinite (cents) || ! (seconds > 0.0))
        return;
    phase += cents * kStripesPerSecondPerCent * std::min (seconds, kLongestStep);
    // Floor also wraps flat drift: -0.25 becomes 0.75.
    phase -= std::floor (phase);
}

} // namespace vey::view
