/*
 * Bridges short gaps in a pitch by repeating the last one, marked as held, until kHoldSeconds have
 * passed.
 */
#include "view/ReadingHold.h"

namespace vey::view
{

ReadingHold::Shown ReadingHold::show (const Reading& latest, double seconds, bool present) noexcept
{
    if (! present)
    {
        holding = false;
        return { {}, false, true };
    }
    if (latest.hasPitch())
    {
        last = latest;
        holding = true;
        inGap = false;
        return { latest, false, false };
    }
    if (holding)
    {
        if (! inGap)
        {
            // Set once per gap, so further calls without a pitch do not postpone the end of the
            // hold.
            inGap = true;
            gapStart = seconds;
        }
        if (seconds - gapStart < kHoldSeconds)
            return { last, true, false };
    }
    return { latest, false, false };
}

} // namespace vey::view
