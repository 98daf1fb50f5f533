#pragma once

#include <juce_core/juce_core.h>

#include <iostream>

namespace vey::cli
{

/** Says why the tool stops, in one line on stderr under its name, and gives back the exit status
    to return. */
inline int fail (const juce::String& message, int exitCode)
{
    // In one write, so that no other thread's output lands inside the line.
    std::cerr << ("vey-tuner: " + message + "\n").toStdString() << std::flush;
    return exitCode;
}

} // namespace vey::cli
