// The fine analysis's readings of a signal and the percentiles the accuracy tables print, in one
// place for the benchmark programs. Readings are taken hop by hop through the analysis's own
// facade, as the tool and the app take them.
#pragma once

#include "dsp/FinePitch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace vey::bench
{

struct TimedReading
{
    double seconds; // the end of the hop it analysed
    FinePitch::Reading reading;
    int frameLength; // of the frames its fine step measured in; 0: none
};

inline std::vector<TimedReading> readingsOf (const std::vector<float>& samples, double rate)
{
    FinePitch analysis;
    analysis.prepare (rate);
    const int hop = analysis.getHopSize();
    std::vector<TimedReading> readings;
    for (int start = 0; start + hop <= static_cast<int> (samples.size()); start += hop)
    {
        analysis.pushSamples (samples.data() + start, hop);
        readings.push_back ({ (start + hop) / rate, analysis.getReading(), analysis.getLastFrameLength() });
    }
    return readings;
}

/** The value `share` of the way up the sorted values (0.5: the median); NaN when there are none. */
inline double percentile (std::vector<double> values, double share)
{
    if (values.empty())
        return std::nan ("");
    const auto at = static_cast<std::size_t> (
        std::min (share * static_cast<double> (values.size()), static_cast<double> (values.size() - 1)));
    std::nth_element (values.begin(), values.begin() + static_cast<std::ptrdiff_t> (at), values.end());
    return values[at];
}

} // namespace vey::bench
