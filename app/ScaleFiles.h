#pragma once

#include "app/Tunings.h"

#include <optional>

namespace vey::app
{

/** A scale's files as read: the scale and its map, or what is wrong with them, in a line for the
    window ("The scale file /x/bad.scl, line 5: ..."). */
struct ScaleFiles
{
    std::optional<tuning::Scale> scale; // none without a scale file, or with a fault
    std::optional<tuning::KeyboardMap> map;
    juce::String problem;

    /** Reads the tunings' scale and keyboard map files, if any. */
    static ScaleFiles read (const Tunings& tunings);

    /** The scale on the keys at this reference (the map's own, if it has one); null without a scale. */
    std::shared_ptr<const tuning::ScaleTuning> tuningAt (double reference) const;
};

} // namespace vey::app
