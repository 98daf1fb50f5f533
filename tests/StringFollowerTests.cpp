// One string of a strum from hop to hop: tables of what each hop found, and what shows.
#include "dsp/StringFollower.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Plays short tables of per-hop findings through a follower, one call per hop in order, and checks
// the returned state after each call against the same index of the expected list. Each row depends
// on the hops before it, so the order of its values matters.
TEST (StringFollower, StartsOnTwoHopsBridgesTwoMissesAndHoldsBackAnOutlier)
{
    // Each row: the hops' findings (0: none), and what shows after each (0: not sounding).
    const struct
    {
        const char* what;
        // An even count takes the mean of the middle two: four hops of 100.0, 100.1, 99.9, 100.2
        // show 100.05. The sixth hop drops the first 100.0, leaving 100.1 in the middle.
        std::vector<double> found, shown;
    } cases[] = {
        { "two hops to start", { 110.0, 110.0, 110.0 }, { 0.0, 110.0, 110.0 } },
        { "a lone hop is no string", { 110.0, 0.0, 110.0, 0.0, 110.0 }, { 0.0, 0.0, 0.0, 0.0, 0.0 } },
        { "two misses bridged, the third stops it",
          { 110.0, 110.0, 0.0, 0.0, 110.0, 0.0, 0.0, 0.0 },
          { 0.0, 110.0, 110.0, 110.0, 110.0, 110.0, 110.0, 0.0 } },
        { "the median of the last five",
          { 100.0, 100.1, 99.9, 100.2, 99.8, 100.3 },
          { 0.0, 100.05, 100.0, 100.05, 100.0, 100.1 } },
        { "one hop an octave off moves nothing",
          { 110.0, 110.0, 220.0, 110.0, 110.0 },
          { 0.0, 110.0, 110.0, 110.0, 110.0 } },
        { "two hops a semitone up: retuned",
          { 110.0, 110.0, 116.5, 116.5, 116.5 },
          { 0.0, 110.0, 110.0, 116.5, 116.5 } },
        { "two far hops that disagree start nothing",
          { 110.0, 110.0, 220.0, 330.0, 110.0 },
          { 0.0, 110.0, 110.0, 110.0, 110.0 } },
        { "stopped, it starts afresh anywhere",
          { 110.0, 110.0, 0.0, 0.0, 0.0, 220.0, 220.0 },
          { 0.0, 110.0, 110.0, 110.0, 0.0, 0.0, 220.0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Built anew for each row, since earlier hops would otherwise count towards its start or
        // median.
        vey::StringFollower follower;
        // A mismatch ends the whole test here, before the loop could index past the end of
        // `shown`.
        ASSERT_EQ (c.found.size(), c.shown.size());
        for (size_t hop = 0; hop < c.found.size(); ++hop)
        {
            const auto shown = follower.follow (c.found[hop]);
            EXPECT_EQ (shown.sounding, c.shown[hop] > 0.0) << "hop " << hop;
            // Checked on silent hops too, so a string not sounding must report a frequency of 0.
            EXPECT_NEAR (shown.frequency, c.shown[hop], 1e-9) << "hop " << hop;
        }
    }
}
} // namespace
