// libFuzzer target: arbitrary bytes as a Scala scale and, after the first NUL byte, a keyboard
// map. Whatever the bytes, reading ends in a scale or in a fault named by a line of the file; a
// scale read is laid on the keys, with or without the map, and every target it gives is a
// frequency, found again as the nearest to itself.
#include "dsp/ScaleTuning.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace
{
void check (bool holds)
{
    if (! holds)
        std::abort();
}

bool same (double a, double b) { return ! (a < b) && ! (b < a); }

/** A refusal says why and names a line the file has (or the one after its last). */
template <typename Value>
void checkRefusal (const vey::tuning::Parsed<Value>& parsed, std::string_view text)
{
    const auto lines = static_cast<int> (std::count (text.begin(), text.end(), '\n')) + 1;
    check (! parsed.error.empty() && parsed.line >= 1 && parsed.line <= lines);
}

void checkTargets (const vey::tuning::ScaleTuning& tuning)
{
    const auto& targets = tuning.targets();
    check (! targets.empty());
    for (size_t i = 0; i < targets.size(); ++i)
    {
        const auto& target = targets[i];
        check (std::isfinite (target.frequency) && target.frequency > 0.0);
        check (i == 0 || targets[i - 1].frequency <= target.frequency);
        check (target.degree >= 0 && target.degree < tuning.getScale().size());
        check (tuning.targetOf (target.key) != nullptr);
        // Itself, or another key at the same pitch.
        check (same (tuning.nearest (target.frequency)->frequency, target.frequency));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const std::string_view bytes (reinterpret_cast<const char*> (data), size);
    const auto split = bytes.find ('\0');
    const auto scaleText = bytes.substr (0, split);

    const auto scale = vey::tuning::parseScale (scaleText);
    if (! scale.value)
    {
        checkRefusal (scale, scaleText);
        return 0;
    }
    check (scale.value->size() >= 1 && scale.value->cents.back() > 0.0);
    for (const auto cents : scale.value->cents)
        check (std::isfinite (cents));

    if (split == std::string_view::npos)
    {
        checkTargets (vey::tuning::ScaleTuning (*scale.value, std::nullopt, 440.0));
        return 0;
    }
    const auto mapText = bytes.substr (split + 1);
    const auto map = vey::tuning::parseKeyboardMap (mapText);
    if (! map.value)
    {
        checkRefusal (map, mapText);
        return 0;
    }
    const vey::tuning::ScaleTuning tuning (*scale.value, *map.value, 440.0);
    // The map's reference key sounds, at its frequency.
    const auto* reference = tuning.targetOf (map.value->referenceKey);
    check (reference != nullptr && same (reference->frequency, map.value->referenceFrequency));
    checkTargets (tuning);
    return 0;
}
