#pragma once

namespace vey::view
{

/** What an analysis found: the plug-in's detector gives a frequency or none; the fine analysis
    also says when a clear pitch lies outside the notes it reads. */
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

    /** The plug-in's published frequency: a pitch, or 0 for none. */
    static Reading published (float frequency)
    {
        return { frequency > 0.0f ? State::pitch : State::noPitch, static_cast<double> (frequency) };
    }
};

} // namespace vey::view
