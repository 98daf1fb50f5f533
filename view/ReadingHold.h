#pragma once

#include "view/Reading.h"

namespace vey::view
{

/** What a display shows of one input, from its readings as they come, each with its time.

    A note change, a string's attack or a period the input dropped reads no pitch for a moment;
    shown as it comes, the note would blink to "--" and back. So through a gap without pitch the
    last note stays, marked as held, until a note shows again (at once, whichever note it is);
    only once the gap has lasted kHoldSeconds does the display show what the analysis reads (no
    pitch, or a pitch outside the notes it reads). The gap is timed from the first reading
    without pitch: a display that looks late never cuts a hold short. An absent input shows
    as absent at once, and holds nothing for when it is back.

    Pure: the caller gives the time, in seconds on any clock that does not go back. The tool
    prints what the analysis read; the app's displays show this. */
class ReadingHold final
{
public:
    static constexpr double kHoldSeconds = 0.5; // "--" only after this long without pitch

    struct Shown
    {
        Reading reading;     // the latest, or while held the last one with a pitch
        bool held = false;   // the last note, kept through a gap without pitch
        bool absent = false; // the input is not there: nothing to show
    };

    /** Takes the input's latest reading at `seconds` and gives what to show. */
    Shown show (const Reading& latest, double seconds, bool present = true) noexcept;

private:
    Reading last;          // the last reading with a pitch, while it may still be held
    bool holding = false;  // there is one
    bool inGap = false;    // the readings since it had none
    double gapStart = 0.0; // seconds: the first of them
};

} // namespace vey::view
