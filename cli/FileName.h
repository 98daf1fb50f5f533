#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace vey::cli
{

/** A file name as the user gave it: bytes, opened as they are (no `~`, no `..` folded away).
    Messages show it with every control character escaped (`\n`, `\t`, `\x1b`), and so does any
    byte that is not part of valid UTF-8 (`\xff`), so that an error stays one line. */
juce::String printableFileName (const std::string& name);

/** Whether the name's bytes are valid UTF-8, so that a JSON string holds it exactly. */
bool isUtf8 (const std::string& name);

/** The name's bytes as lowercase hex, two digits each, for a name that is not UTF-8. */
juce::String hexBytes (const std::string& name);

} // namespace vey::cli
