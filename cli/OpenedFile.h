#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <string>

namespace vey::cli
{

/** An audio file opened by its name exactly as given, the way the system's own tools open it:
    relative to the working folder, with no `~` expanded and no `..` folded away, and no limit on
    the name's length but the system's. Only regular files are taken: a pipe or a device has no
    length to hold a header's claims against.

    Returns the file as a stream, or null with why in `error` (the name as printableFileName()
    shows it). */
std::unique_ptr<juce::InputStream> openAudioFile (const std::string& name, juce::String& error);

/** The same for any file the tool reads whole; `what` it should be, for the messages ("a Scala
    scale"). */
std::unique_ptr<juce::InputStream> openRegularFile (const std::string& name, const char* what, juce::String& error);

} // namespace vey::cli
