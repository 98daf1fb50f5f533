#pragma once

#include "dsp/FineReading.h"

namespace vey::view
{

/** What an analysis found: the plug-in's detector gives a frequency or none; the fine analysis
    also says when a clear pitch lies outside the notes it reads, and where a held note's centre
    lies beneath its vibrato. */
struct Reading
{
    enum class State
    {
        noPitch,
        belowRange,
        aboveRange,
        pitch
    };

    State state = State::noPitch;
    double frequency = 0.0; // Hz, meaningful with a pitch only
    double centre = 0.0;    // Hz: the held note's centre, with a pitch only; 0: none (yet)

    /** A note to show: a pitch at a frequency above 0 Hz (not NaN). */
    bool hasPitch() const noexcept { return state == State::pitch && frequency > 0.0; }

    /** The plug-in's published frequency: a pitch, or 0 for none. */
    static Reading published (float frequency)
    {
        return { frequency > 0.0f ? State::pitch : State::noPitch, static_cast<double> (frequency) };
    }

    /** The fine analysis's reading, for the tool, the live input and the app alike. */
    static Reading fine (const FineReading& reading) noexcept
    {
        switch (reading.state)
        {
            case FineState::pitch:
                return { State::pitch, reading.frequency, reading.centre };
            case FineState::belowRange:
                return { State::belowRange, reading.frequency };
            case FineState::aboveRange:
                return { State::aboveRange, reading.frequency };
            case FineState::noPitch:
                break;
        }
        return {};
    }
};

} // namespace vey::view
