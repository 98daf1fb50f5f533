/*
 * Works out the frequency of each sounding key once, in the constructor, then answers lookups by
 * key or by nearest pitch with binary searches. A key becomes a degree, the degree becomes cents,
 * and its distance in cents from the reference key scales the reference frequency. The same
 * targets are held in key order and in pitch order, and lookups return pointers into those tables.
 */
#include "dsp/ScaleTuning.h"

#include <algorithm>
#include <cmath>

namespace vey::tuning
{

namespace
{
constexpr double kLowestTarget = 10.0, kHighestTarget = 20000.0; // Hz, past what the tuner reads
constexpr int kWidestLinearMap = 20000; // keys either side of the middle, for a scale of tiny steps

// Rounds down where / rounds towards zero: -1 by 12 gives -1, not 0, so keys below the middle fall
// in the period beneath. b must not be 0.
long long floorDivide (long long a, long long b) noexcept { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
} // namespace

// The scale must have at least one degree. The reference reads the member map, which therefore has
// to be declared before it.
ScaleTuning::ScaleTuning (Scale scaleToUse, std::optional<KeyboardMap> keyboardMap, double referenceHz)
    : scale (std::move (scaleToUse))
    , map (std::move (keyboardMap))
    , reference (map ? map->referenceFrequency : referenceHz)
{
    const auto middle = map ? map->middleKey : 60;
    const auto referenceKey = map ? map->referenceKey : 69;
    const auto first = map ? map->firstKey : middle - kWidestLinearMap;
    const auto last = map ? map->lastKey : middle + kWidestLinearMap;
    // The parser has checked that a map's reference key sounds.
    const auto referenceCents = centsOf (degreeOf (referenceKey).value_or (0));

    // Rising keys leave byKey sorted, as targetOf needs.
    for (auto key = first; key <= last; ++key)
    {
        const auto degree = degreeOf (key);
        if (! degree)
            continue;
        const auto frequency = reference * std::exp2 ((centsOf (*degree) - referenceCents) / 1200.0);
        if (! std::isfinite (frequency) || frequency <= 0.0
            || (! map && (frequency < kLowestTarget || frequency > kHighestTarget)))
            continue;
        const auto size = static_cast<long long> (scale.size());
        // With 12 degrees, degree -1 is stored as step 11 in period 3, and degree 0 as step 0 in
        // period 4.
        byKey.push_back ({ key, frequency, static_cast<int> (*degree - floorDivide (*degree, size) * size),
                           static_cast<int> (floorDivide (*degree, size) + 4) });
    }
    // Degrees need not rise, so pitch order can differ from key order; equal pitches stay in key
    // order.
    byPitch = byKey;
    std::stable_sort (byPitch.begin(), byPitch.end(),
                      [] (const Target& a, const Target& b) { return a.frequency < b.frequency; });
}

std::optional<long long> ScaleTuning::degreeOf (int key) const noexcept
{
    const long long fromMiddle = key - (map ? map->middleKey : 60);
    if (! map || map->size == 0)
        return fromMiddle;
    const long long size = map->size;
    const auto index = static_cast<size_t> (fromMiddle - floorDivide (fromMiddle, size) * size);
    if (index >= map->degrees.size() || map->degrees[index] == KeyboardMap::kUnmapped)
        return std::nullopt;
    return floorDivide (fromMiddle, size) * map->octaveDegree + map->degrees[index];
}

double ScaleTuning::centsOf (long long degree) const noexcept
{
    // cents omits degree 0, so step k sits at k - 1.
    const long long size = scale.size();
    const auto periods = floorDivide (degree, size);
    const auto step = degree - periods * size;
    return static_cast<double> (periods) * scale.cents.back()
           + (step == 0 ? 0.0 : scale.cents[static_cast<size_t> (step - 1)]);
}

const ScaleTuning::Target* ScaleTuning::targetOf (int key) const noexcept
{
    const auto found =
        std::lower_bound (byKey.begin(), byKey.end(), key, [] (const Target& t, int k) { return t.key < k; });
    return found != byKey.end() && found->key == key ? &*found : nullptr;
}

const ScaleTuning::Target* ScaleTuning::nearest (double frequency) const noexcept
{
    // Written negated so that NaN is refused too.
    if (! (frequency > 0.0) || byPitch.empty())
        return nullptr;
    const auto above = std::lower_bound (byPitch.begin(), byPitch.end(), frequency,
                                         [] (const Target& t, double f) { return t.frequency < f; });
    if (above == byPitch.begin())
        return &*above;
    const auto below = std::prev (above);
    if (above == byPitch.end())
        return &*below;
    // Nearer in cents: compare the ratios, not the differences in Hz.
    return frequency / below->frequency <= above->frequency / frequency ? &*below : &*above;
}

} // namespace vey::tuning
