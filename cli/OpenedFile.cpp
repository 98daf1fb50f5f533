/*
 * Opens a regular file by its name and hands it back as a JUCE stream over a raw POSIX descriptor.
 * The open comes first and the checks use the open descriptor, so the file that is checked is the
 * file that is read. Each refusal after the open closes the descriptor and says why in `error`;
 * once the stream is built, the stream owns it. The length found at the open stays the stream's
 * length for its whole life.
 */
#include "cli/OpenedFile.h"

#include "cli/FileName.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vey::cli
{

namespace
{
/** A regular file's descriptor as a stream; closes it when done. */
class DescriptorInputStream final : public juce::InputStream
{
public:
    DescriptorInputStream (int descriptorToRead, juce::int64 size)
        : descriptor (descriptorToRead)
        , length (size)
    {
    }

    ~DescriptorInputStream() override { ::close (descriptor); }

    juce::int64 getTotalLength() override { return length; }
    bool isExhausted() override { return position >= length; }
    juce::int64 getPosition() override { return position; }

    // A position outside the file is clamped, not refused: with a length of 100, 150 goes to 100
    // and -5 to 0. `position` moves only once lseek has succeeded, so it stays in step with the
    // descriptor's own offset, where the next read starts.
    bool setPosition (juce::int64 newPosition) override
    {
        newPosition = juce::jlimit<juce::int64> (0, length, newPosition);
        if (::lseek (descriptor, static_cast<off_t> (newPosition), SEEK_SET) < 0)
            return false;
        position = newPosition;
        return true;
    }

    /** What the file gives, up to `bytesToRead`; fewer only at its end or on a read error. */
    int read (void* destination, int bytesToRead) override
    {
        auto* bytes = static_cast<char*> (destination);
        int got = 0;
        // One ::read may give less than was asked, so the loop goes on until the request is
        // filled. A call interrupted by a signal is tried again; the end of the file (0) and an
        // error both stop the loop, and the bytes got before then still count.
        while (got < bytesToRead)
        {
            const auto n = ::read (descriptor, bytes + got, static_cast<size_t> (bytesToRead - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<int> (n);
        }
        position += got;
        return got;
    }

private:
    const int descriptor;
    const juce::int64 length;
    juce::int64 position = 0;

    JUCE_DECLARE_NON_COPYABLE (DescriptorInputStream)
};
} // namespace

std::unique_ptr<juce::InputStream> openAudioFile (const std::string& name, juce::String& error)
{
    return openRegularFile (name, "an audio file", error);
}

std::unique_ptr<juce::InputStream> openRegularFile (const std::string& name, const char* what, juce::String& error)
{
    const auto shown = printableFileName (name);
    // Not blocking: a FIFO with no writer would hold the open for ever (it is refused below).
    const int descriptor = ::open (name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
    {
        error = errno == ENOENT ? "no such file: " + shown
                                : "cannot read " + shown + ": " + juce::String (std::strerror (errno));
        return nullptr;
    }

    struct stat status
    {
    };
    if (::fstat (descriptor, &status) != 0)
    {
        // errno is read before the descriptor is closed, because close may change it.
        error = "cannot read " + shown + ": " + juce::String (std::strerror (errno));
        ::close (descriptor);
        return nullptr;
    }

    if (! S_ISREG (status.st_mode))
    {
        ::close (descriptor);
        if (S_ISDIR (status.st_mode))
            error = shown + " is a directory, not " + what;
        else if (S_ISFIFO (status.st_mode) || S_ISSOCK (status.st_mode))
            error = shown + " is a pipe, not " + what + ": the tuner reads files, whose length it can check";
        else
            error = shown + " is a device, not " + what;
        return nullptr;
    }
    if (status.st_size == 0)
    {
        // A system file (/proc, /sys) reports no length and still has bytes: it is not empty.
        char probe = 0;
        const bool hasBytes = ::read (descriptor, &probe, 1) > 0;
        ::close (descriptor);
        error = hasBytes ? shown + " is not " + what + ": it has bytes but no length, as system files do"
                         : shown + " is empty";
        return nullptr;
    }
    ::fcntl (descriptor, F_SETFL, ::fcntl (descriptor, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<DescriptorInputStream> (descriptor, static_cast<juce::int64> (status.st_size));
}

} // namespace vey::cli
