#include "cli/OutputFile.h"

#include "cli/FileName.h"
#include "cli/StandardOutput.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vey::cli
{

namespace
{
juce::String why (int code) { return juce::String (std::strerror (code)); }

/** The path with every link followed; the path as given when it does not exist yet (its folder's
    links are followed by the system when it is created). */
std::string resolved (const std::string& path)
{
    char real[PATH_MAX];
    if (::realpath (path.c_str(), real) != nullptr)
        return real;

    // A dangling link: write where it points, as a shell's redirection would.
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops)
    {
        char link[PATH_MAX];
        const auto length = ::readlink (target.c_str(), link, sizeof (link) - 1);
        if (length < 0)
            break;
        link[length] = '\0';
        if (link[0] == '/')
            target = link;
        else
            target = target.substr (0, target.rfind ('/') + 1) + link;
    }
    return target;
}

bool writeInPlace (const std::string& path, const void* data, size_t size, juce::String& error)
{
    const int descriptor = ::open (path.c_str(), O_WRONLY | O_CLOEXEC);
    if (descriptor < 0)
    {
        error = why (errno);
        return false;
    }
    const bool ok = writeAll (descriptor, data, size);
    const int code = errno;
    if (::close (descriptor) != 0 && ok)
    {
        error = why (errno);
        return false;
    }
    if (! ok)
        error = why (code);
    return ok;
}

bool replaceAtomically (const std::string& path, const struct stat* existing, const void* data, size_t size,
                        juce::String& error)
{
    const auto slash = path.rfind ('/');
    const auto folder = path.substr (0, slash + 1);
    std::string temporary = folder + "." + path.substr (slash + 1) + ".XXXXXX";

    const int descriptor = ::mkostemp (temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
    {
        error = why (errno);
        return false;
    }

    // The permissions the file has, or a new file's under the umask.
    mode_t mode = 0666;
    if (existing != nullptr)
    {
        mode = existing->st_mode & 07777;
    }
    else
    {
        const auto mask = ::umask (0);
        ::umask (mask);
        mode &= ~mask;
    }

    bool ok = ::fchmod (descriptor, mode) == 0 && writeAll (descriptor, data, size) && ::fsync (descriptor) == 0;
    int code = errno;
    if (::close (descriptor) != 0 && ok)
    {
        ok = false;
        code = errno;
    }
    if (ok && ::rename (temporary.c_str(), path.c_str()) != 0)
    {
        ok = false;
        code = errno;
    }
    if (! ok)
    {
        ::unlink (temporary.c_str());
        error = why (code);
    }
    return ok;
}
} // namespace

bool writeOutputFile (const std::string& given, const void* data, size_t size, juce::String& error)
{
    // Through the given path itself: /dev/stdout on a pipe is a link to "pipe:[…]", which no
    // path spells, yet it stats and opens as the pipe.
    struct stat status
    {
    };
    const bool exists = ::stat (given.c_str(), &status) == 0;
    const int statError = exists ? 0 : errno;
    struct stat output
    {
    };
    const bool isOutput = exists && ::fstat (STDOUT_FILENO, &output) == 0 && output.st_dev == status.st_dev
                          && output.st_ino == status.st_ino;

    bool ok = false;
    if (isOutput)
    {
        ok = writeAll (STDOUT_FILENO, data, size);
        if (! ok)
            error = why (errno);
    }
    else if (exists && S_ISDIR (status.st_mode))
        error = "it is a directory";
    else if (exists && ! S_ISREG (status.st_mode))
        ok = writeInPlace (given, data, size, error);
    else if (! exists && statError != ENOENT)
        error = why (statError);
    else // a regular file is replaced in its own folder, wherever links lead
        ok = replaceAtomically (resolved (given), exists ? &status : nullptr, data, size, error);

    if (! ok)
        error = "cannot write " + printableFileName (given) + ": " + error;
    return ok;
}

bool mayHoldPicture (const std::string& path, juce::String& error)
{
    struct stat status
    {
    };
    if (::stat (path.c_str(), &status) != 0 || ! S_ISREG (status.st_mode) || status.st_size == 0)
        return true; // new, or written in place as it stands (a FIFO, a device), or empty

    static constexpr unsigned char signature[] = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    unsigned char start[sizeof (signature)] {};
    const int descriptor = ::open (path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
    {
        error = "--png cannot check " + printableFileName (path) + " before replacing it: " + why (errno);
        return false;
    }
    const auto got = ::read (descriptor, start, sizeof (start));
    ::close (descriptor);
    if (got == static_cast<ssize_t> (sizeof (start)) && std::memcmp (start, signature, sizeof (start)) == 0)
        return true;
    error = "--png will not replace " + printableFileName (path) + ": it is not a PNG picture";
    return false;
}

bool isStandardOutput (const std::string& file)
{
    struct stat output
    {
    }, target {};
    return ::fstat (STDOUT_FILENO, &output) == 0 && ::stat (file.c_str(), &target) == 0
           && output.st_dev == target.st_dev && output.st_ino == target.st_ino;
}

} // namespace vey::cli
