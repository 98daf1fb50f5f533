/*
 * Turns cents into what a meter shows: a band with its shape and word, a position along the scale,
 * and the scale's sorted marks. Bands and marks take their limits from the same tuning constants,
 * so they move together.
 */
#include "view/Meter.h"

#include "dsp/Tuning.h"

#include <algorithm>
#include <cmath>

namespace vey::view
{

Band bandOf (double cents)
{
    const auto size = std::abs (cents);
    // A value exactly on a limit belongs to the inner band; a NaN fails both comparisons and ends
    // up far.
    if (size <= tuning::kInTuneCents)
        return Band::inTune;
    return size <= tuning::kNearCents ? Band::near : Band::far;
}

BandLook lookOf (Band band)
{
    switch (band)
    {
        case Band::inTune:
            return { NeedleShape::marked, "in tune" };
        case Band::near:
            return { NeedleShape::plain, "near" };
        case Band::far:
            break;
    }
    return { NeedleShape::pointing, "far" };
}

float positionOf (double cents)
{
    const auto span = static_cast<float> (tuning::kMeterSpanCents);
    return juce::jlimit (-1.0f, 1.0f, static_cast<float> (cents) / span);
}

std::vector<ScaleMark> scaleMarks()
{
    // In rank order: the centre, the ends, the near band's edges, the mark between the bands,
    // the in-tune band's edges.
    const double distances[] = { 0.0, tuning::kMeterSpanCents, tuning::kNearCents, tuning::kMeterMarkCents,
                                 tuning::kInTuneCents };
    std::vector<ScaleMark> marks;
    for (int rank = 0; rank < static_cast<int> (std::size (distances)); ++rank)
        for (const auto side : { -1.0, 1.0 })
        {
            const auto cents = side * distances[rank];
            // Zero has no second side, so five distances give nine marks, and no mark holds -0.0.
            if (rank == 0 && side < 0.0)
                continue; // the centre once
            // Labels show whole cents, the cast dropping any fraction; a negative number brings
            // its own sign.
            const auto whole = static_cast<int> (cents);
            marks.push_back ({ cents, rank, whole > 0 ? "+" + juce::String (whole) : juce::String (whole) });
        }
    std::sort (marks.begin(), marks.end(), [] (const ScaleMark& a, const ScaleMark& b) { return a.cents < b.cents; });
    return marks;
}

} // namespace vey::view
