#pragma once

#include "cli/Options.h"
#include "dsp/ScaleTuning.h"

#include <memory>

namespace vey::cli
{

/** The scale --scale names, laid on the keys by --keyboard's map, or without one at --a4; null
    without --scale. A file that cannot be read, or a fault in it, says so in `error`, naming the
    file and its line ("bad.scl, line 3: ..."), with `failed` set. */
std::shared_ptr<const tuning::ScaleTuning> loadScale (const Options& options, juce::String& error, bool& failed);

/** Whether the other choices go with the scale: a transposition and the note names need twelve
    degrees; an instrument's strings, keys that sound. Says why not in `error`. */
bool fitsTheScale (const Options& options, const tuning::ScaleTuning& scale, juce::String& error);

} // namespace vey::cli
