#pragma once

#include <cmath>

namespace vey::tuning
{

/** The tuning rules every view of a reading shares: the plug-in's window, the app and the tool.
    Equal temperament around a reference A4; note 69 is A4 and note 60 is C4. */

/** The reference pitch: the plug-in always tunes to concert A; the app and the tool let the
    player choose it within these bounds (415 Hz for baroque pitch, 442 for many orchestras). */
constexpr double kConcertA = 440.0;
constexpr double kLowestReference = 400.0;
constexpr double kHighestReference = 480.0;

/** The bands, in cents from the nearest note: in tune, near, and the meter's half-span (the
    needle stops at its ends). */
constexpr double kInTuneCents = 5.0;
constexpr double kNearCents = 20.0;
constexpr double kMeterSpanCents = 50.0;

/** The meter's scale marks the bands' edges and its ends, and this one more between the in-tune
    and near edges. */
constexpr double kMeterMarkCents = 10.0;

/** A frequency's place in the scale: the nearest note and how far from it, unrounded. */
struct NotePlace
{
    int noteNumber = 0;
    double cents = 0.0; // -50 .. +50
};

/** The nearest note of a positive frequency, for A4 at `reference`. The plug-in's display
    relies on this exact arithmetic: its rounded cents and note names stay as they were. */
inline NotePlace placeNote (double frequency, double reference = kConcertA) noexcept
{
    const double position = std::log2 (frequency / reference) * 12.0 + 69.0;
    const auto noteNumber = static_cast<int> (std::lround (position));
    return { noteNumber, (position - static_cast<double> (noteNumber)) * 100.0 };
}

inline bool isValidReference (double reference) noexcept
{
    return reference >= kLowestReference && reference <= kHighestReference; // false for NaN
}

} // namespace vey::tuning
