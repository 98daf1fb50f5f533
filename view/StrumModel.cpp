/*
 * Both functions walk the chosen strings in order and take targets from the same tuning call, so
 * for one choice an index means the same string and target in both. What was heard is matched by
 * that index alone.
 */
#include "view/StrumModel.h"

#include "dsp/Temperament.h"

#include <cmath>

namespace vey::view
{

std::vector<double> stringTargets (const TuningChoice& choice)
{
    std::vector<double> targets;
    for (const auto note : choice.strings)
        targets.push_back (tuning::targetFrequency (note, choice.tuning));
    return targets;
}

std::vector<StringModel> describeStrings (const std::vector<StringHeard>& heard, const TuningChoice& choice)
{
    const auto precision = precisionOf (Analysis::fine);
    std::vector<StringModel> strings;
    for (size_t index = 0; index < choice.strings.size(); ++index)
    {
        StringModel s;
        s.number = static_cast<int> (index) + 1;
        s.note = noteName (choice.strings[index], choice.names);
        s.target = tuning::targetFrequency (choice.strings[index], choice.tuning);
        // A shorter `heard` leaves the remaining strings silent. The bounds test must precede the
        // indexing; the positive tests keep zero and NaN out of the logarithm.
        s.sounding = index < heard.size() && heard[index].sounding && heard[index].frequency > 0.0 && s.target > 0.0;
        s.centsText = "none";
        if (s.sounding)
        {
            s.frequency = heard[index].frequency;
            s.exactCents = 1200.0 * std::log2 (s.frequency / s.target);
            // 441 Hz against 440 is about 3.93 cents, shown as +3.9; band and position follow the
            // rounded value, matching the text.
            s.cents = precision.round (s.exactCents);
            s.band = bandOf (s.cents);
            s.position = positionOf (s.cents);
            s.centsText = (s.cents >= 0.0 ? "+" : "") + juce::String (s.cents, precision.centsDigits) + " cents";
        }
        strings.push_back (s);
    }
    return strings;
}

} // namespace vey::view
