/*
 * Writes text to a descriptor until all of it is out or errno says why not. The stream copies that
 * errno into its own state, which then blocks later writes and supplies the wording of the failure
 * message.
 */
#include "cli/StandardOutput.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vey::cli
{

bool writeAll (int descriptor, const void* data, size_t size)
{
    const auto* bytes = static_cast<const char*> (data);
    while (size > 0)
    {
        const auto written = ::write (descriptor, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
        {
            if (written == 0)
                errno = EIO;
            return false;
        }
        // After a short write, say 4 of 10 bytes, the next pass starts at byte 4 with 6 left.
        bytes += written;
        size -= static_cast<size_t> (written);
    }
    return true;
}

void reserveStandardDescriptors()
{
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor)
    {
        if (::fcntl (descriptor, F_GETFD) != -1 || errno != EBADF)
            continue;
        // open() takes the lowest free descriptor, which is this one: those below it are open.
        const int reserved = ::open ("/dev/null", descriptor == STDIN_FILENO ? O_WRONLY : O_RDONLY);
        // Another number means a lower descriptor is still free because its own open failed;
        // keeping this one would fill that slot in the wrong mode.
        if (reserved != descriptor && reserved >= 0)
            ::close (reserved);
    }
}

StandardStream::StandardStream (int descriptorToWrite)
    : descriptor (descriptorToWrite)
{
}

bool StandardStream::write (const std::string& text)
{
    if (hasFailed())
        return false;
    if (writeAll (descriptor, text.data(), text.size()))
        return true;
    // Zero means no failure to hasFailed(), so it must never be stored here.
    failedWith = errno != 0 ? errno : EIO;
    return false;
}

juce::String StandardStream::describeFailure() const
{
    const juce::String stream = descriptor == STDERR_FILENO ? "the standard error" : "the standard output";
    // A bad descriptor is a closed one, held by reserveStandardDescriptors() opened for reading.
    if (failedWith == EBADF)
        return "cannot write to " + stream + ": it is closed";
    return "cannot write to " + stream + ": " + juce::String (std::strerror (failedWith));
}

} // namespace vey::cli
