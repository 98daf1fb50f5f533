#pragma once

#include "dsp/ScalaFiles.h"

#include <optional>
#include <vector>

namespace vey::tuning
{

/** A Scala scale laid on the keys: every sounding key's frequency, and the nearest of them to any
    pitch. With a keyboard map, its keys, its middle key and its reference; without one, degree 0
    on key 60 (C4), every key the next degree, and key 69 (A4) at the reference, over every key
    from 10 Hz to 20 kHz. */
class ScaleTuning
{
public:
    /** A sounding key: its frequency and its degree (0 .. the scale's size - 1) in its period,
        counted so that the middle key's is period 4 (as C4 is key 60's octave). */
    struct Target
    {
        int key = 0;
        double frequency = 0.0;
        int degree = 0;
        int period = 4;
    };

    ScaleTuning (Scale scale, std::optional<KeyboardMap> map, double reference);

    const Scale& getScale() const noexcept { return scale; }
    bool hasKeyboardMap() const noexcept { return map.has_value(); }
    double referenceFrequency() const noexcept { return reference; }

    /** The key's target, or null for a key that sounds nothing. */
    const Target* targetOf (int key) const noexcept;

    /** The sounding key nearest in pitch; null only for a pitch that is not above 0. */
    const Target* nearest (double frequency) const noexcept;

    const std::vector<Target>& targets() const noexcept { return byPitch; }

private:
    std::optional<long long> degreeOf (int key) const noexcept; // from the middle key's degree 0
    double centsOf (long long degree) const noexcept;

    Scale scale;
    std::optional<KeyboardMap> map;
    double reference;
    std::vector<Target> byKey;   // ascending keys
    std::vector<Target> byPitch; // ascending frequencies
};

} // namespace vey::tuning
