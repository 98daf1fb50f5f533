#pragma once

#include <juce_core/juce_core.h>

#include <string>

namespace vey::cli
{

/** Writes all `size` bytes to `descriptor`, going on after a signal or a short write; false, with
    errno saying why, once a write fails. */
bool writeAll (int descriptor, const void* data, size_t size);

/** Puts /dev/null on each of descriptors 0, 1 and 2 that the tool finds closed, opened the wrong
    way round (read-only for the outputs, write-only for the input). Nothing the tool or the
    framework opens later can then take their place, and a write to a closed standard output still
    fails as it should. Call it first, before anything opens a file. */
void reserveStandardDescriptors();

/** The tool's standard output (or its standard error, where the readings go when a picture takes
    the output), written straight to its descriptor so that every failure is seen: a full disk, a
    closed descriptor, a reader that has gone. After the first failure nothing more is written. */
class StandardStream
{
public:
    explicit StandardStream (int descriptorToWrite);

    /** Writes `text` whole; false if this or any earlier write failed. */
    bool write (const std::string& text);

    bool hasFailed() const { return failedWith != 0; }

    /** Whether the reader went away (a closed pipe), as `head` does once it has its lines. */
    bool readerHasGone() const { return failedWith == EPIPE; }

    /** The one line that says what failed, for `fail()`. */
    juce::String describeFailure() const;

private:
    const int descriptor;
    int failedWith = 0; // the first failure's errno
};

} // namespace vey::cli
