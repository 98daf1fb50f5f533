#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace vey::cli
{

/** Writes `data` to `file` as a Unix tool does, never deleting or replacing what is there unasked:

    - a symbolic link is followed and its target written;
    - a FIFO, a device or a terminal (`/dev/stdout`) is written in place, as it stands;
    - a regular file, new or existing, is written to a temporary file in the same folder, then
      renamed over it, so that a failed write (a full disk) leaves the old file as it was and no
      partial file behind. An existing file keeps its permissions.

    False, saying why in `error`, on any failure: a directory, a missing folder, a write error.
*/
bool writeOutputFile (const std::string& file, const void* data, size_t size, juce::String& error);

/** Whether a picture may be written to `file`: not if it is an existing regular file (after
    links) that holds something other than a PNG picture, which a shell's wildcard may have put
    in the picture's place. False, saying why in `error`, when it may not. */
bool mayHoldPicture (const std::string& file, juce::String& error);

/** Whether `file` is, after links, the same file as this process's standard output. */
bool isStandardOutput (const std::string& file);

} // namespace vey::cli
