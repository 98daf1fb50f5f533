#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vey::live
{

/** Where each of the live tuner's inputs finds its samples in a device callback.

    A device hands its callback the active input channels only, packed in order: a channel's
    place there depends on which channels are active at this start (a JACK device's are the
    connected ones, and it restarts on every connection change). An input is one device channel,
    or two mixed as the plug-in mixes a stereo track, numbered from 1 as the device counts them.

    With no list, there is one input: the first one or two active channels, whichever they are
    (the device was opened with the tuner's channels only). With a list, a channel that is not
    active has no place: an input without any reads as silence; a pair with one is that one, as
    a mono input (the mix of a channel with itself is the channel).
*/
class InputRoutes final
{
public:
    static constexpr int kSilent = -1; // no place: the input reads zeros

    /** An input's two places among the active channels (the same twice for one channel). */
    struct Route
    {
        int first = kSilent, second = kSilent;
    };

    /** `inputs`: each one or two channel numbers from 1; empty: the device's active channels. */
    explicit InputRoutes (std::vector<juce::Array<int>> inputsToRoute);

    /** Places every input's channels among `active` (a start's); returns how many distinct
        device channels the inputs read (at most two with no list). Not real-time: at a start. */
    int place (const juce::BigInteger& active);

    size_t size() const noexcept { return routes.size(); }
    const Route& operator[] (size_t input) const noexcept { return routes[input]; }

    /** Whether the inputs are the device's active channels (no list). */
    bool followDevice() const noexcept { return inputs.empty(); }

private:
    std::vector<juce::Array<int>> inputs;
    std::vector<Route> routes; // one per input, sized at construction
};

} // namespace vey::live
