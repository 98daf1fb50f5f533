#pragma once

#include <mutex>

namespace vey
{

/** FFTW's planner is not thread-safe: every part that makes or destroys a plan holds this. */
inline std::mutex& fftwPlanningLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace vey
