// A held note's centre beneath its vibrato, from sequences of readings in cents, with no audio.
#include "dsp/NoteCentre.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace
{
using vey::NoteCentre;

constexpr double kTwoPi = 6.283185307179586;

TEST (NoteCentre, IsTheMeanOverWholeCyclesOfTheSwingOrThePlainMeanWithout)
{
    struct Case
    {
        const char* what;
        std::function<double (int)> reading; // the i-th reading, cents
        int readings;
        double centre, within;
    };
    const auto swing = [] (double centre, double depth, double readingsPerCycle, double phase)
    { return [=] (int i) { return centre + depth * std::sin (kTwoPi * i / readingsPerCycle + phase); }; };
    const Case cases[] = {
        { "held, no swing", [] (int) { return 3.0; }, 48, 3.0, 1.0e-12 },
        { "a ramp, never rising through its mean twice", [] (int i) { return 0.1 * i; }, 48, 0.1 * 23.5, 1.0e-9 },
        // A voice's D5 at 6 Hz: a cycle every 7.8 readings of 21 ms.
        { "a swing of 50 cents, 6 cycles in the last second", swing (2.0, 50.0, 7.8, 0.3), 200, 2.0, 0.3 },
        // 2.3 cycles in the span: their plain mean is off by cents, whole cycles are not.
        { "a slow swing, part of a cycle left over", swing (-1.0, 20.0, 21.0, 1.1), 60, -1.0, 0.3 },
        { "half a second of readings is enough", swing (0.5, 10.0, 9.6, 0.0), 24, 0.5, 0.3 },
    };
    for (const auto& c : cases)
    {
        NoteCentre centre;
        for (int i = 0; i < c.readings; ++i)
            centre.add (c.reading (i));
        ASSERT_TRUE (centre.isKnown()) << c.what;
        EXPECT_NEAR (centre.centre(), c.centre, c.within) << c.what;
    }

    // The plain mean of the slow swing's last second is off by more than its whole cycles are.
    double plain = 0.0;
    for (int i = 60 - NoteCentre::kSpan; i < 60; ++i)
        plain += swing (-1.0, 20.0, 21.0, 1.1) (i);
    EXPECT_GT (std::abs (plain / NoteCentre::kSpan + 1.0), 1.0);
}

TEST (NoteCentre, IsUnknownForItsFirstHalfSecondAndAfterAReset)
{
    // Half a second of readings a hop of 1024 samples at 48 kHz apart: 24.
    NoteCentre centre;
    for (int i = 0; i < 23; ++i)
        centre.add (1.0);
    EXPECT_FALSE (centre.isKnown());
    centre.add (1.0);
    EXPECT_TRUE (centre.isKnown());
    centre.reset();
    EXPECT_FALSE (centre.isKnown());
}
} // namespace
