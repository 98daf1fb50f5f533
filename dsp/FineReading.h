#pragma once

#include <cmath>

namespace vey
{

/** What the fine pitch analysis reads each hop, and the range of notes it shows. */
enum class FineState
{
    noPitch,    // too quiet, not periodic enough, or nothing yet
    belowRange, // a clear period below A0 - half a semitone (or longer than the longest lag)
    aboveRange, // a clear period above C8 + half a semitone
    pitch       // the fine estimate of the fundamental
};

struct FineReading
{
    double frequency = 0.0; // Hz
    double clarity = 0.0;   // 0..1
    FineState state = FineState::noPitch;
    double centre = 0.0; // Hz: the held note's centre beneath its vibrato, over its last second; 0: none yet
};

constexpr double kFineLowestNote = 27.5;           // A0, Hz
constexpr double kFineHighestNote = 4186.00904481; // C8, Hz
constexpr double kRangeMarginCents = 50.0;         // half a semitone beyond A0 and C8 is still in range

inline double cents (double ratio) noexcept { return 1200.0 * std::log2 (ratio); }

inline bool isBelowRange (double hz) noexcept { return cents (hz / kFineLowestNote) < -kRangeMarginCents; }
inline bool isAboveRange (double hz) noexcept { return cents (hz / kFineHighestNote) > kRangeMarginCents; }

} // namespace vey
