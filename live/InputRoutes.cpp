/*
 * Turns device channel numbers into positions among a callback's packed channels. The constructor
 * fixes how many routes there are, all silent at first; place() rewrites each one from the active
 * set, so it must run again whenever that set changes.
 */
#include "live/InputRoutes.h"

namespace vey::live
{

// The member inputs is declared before routes, so its size is read after the move.
InputRoutes::InputRoutes (std::vector<juce::Array<int>> inputsToRoute)
    : inputs (std::move (inputsToRoute))
    , routes (std::max<size_t> (inputs.size(), 1))
{
    for ([[maybe_unused]] const auto& channels : inputs)
        jassert (channels.size() == 1 || channels.size() == 2);
}

int InputRoutes::place (const juce::BigInteger& active)
{
    if (followDevice())
    {
        const auto count = std::min (active.countNumberOfSetBits(), 2);
        // One active channel gives places 0 and 0; two or more give 0 and 1.
        routes[0] = count == 0 ? Route {} : Route { 0, count - 1 };
        return count;
    }

    // A channel's place: how many active channels come before it.
    const auto placeOf = [&active] (int channel)
    {
        const auto bit = channel - 1;
        if (bit < 0 || ! active[bit])
            return kSilent;
        int place = 0;
        // With channels 2 and 4 active, channel 4 is bit 3 and has one set bit before it: place 1.
        for (int before = active.findNextSetBit (0); before >= 0 && before < bit;
             before = active.findNextSetBit (before + 1))
            ++place;
        return place;
    };

    // Collected as bits so that a channel shared by two inputs counts once.
    juce::BigInteger read;
    for (size_t input = 0; input < inputs.size(); ++input)
    {
        const auto& channels = inputs[input];
        auto first = placeOf (channels.getFirst());
        auto second = placeOf (channels.getLast());
        if (first == kSilent)
            first = second;
        if (second == kSilent)
            second = first;
        routes[input] = { first, second };
        for (const auto channel : channels)
            if (placeOf (channel) != kSilent)
                read.setBit (channel - 1);
    }
    return read.countNumberOfSetBits();
}

} // namespace vey::live
