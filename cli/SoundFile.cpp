// libsndfile on the tool's own opened stream, through its virtual I/O: the file is never opened
// a second time by its name, and the decoder sees only the view the header check prepared.
#include "cli/SoundFile.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace vey::cli
{

namespace
{
/** Keeps what libraries print on stderr off it while alive (the MP3 decoder's notes on damaged
    frames): the tool's own failure is its one line there. */
class QuietStandardError final
{
public:
    // Redirects descriptor 2 itself, which the whole process shares, so anything another thread
    // writes to stderr meanwhile is lost too. When inactive, or when dup fails, saved is -1 and
    // both constructor and destructor leave stderr alone.
    explicit QuietStandardError (bool active)
        : saved (active ? ::dup (STDERR_FILENO) : -1)
    {
        if (saved < 0)
            return;
        const int nothing = ::open ("/dev/null", O_WRONLY | O_CLOEXEC);
        if (nothing >= 0)
        {
            ::dup2 (nothing, STDERR_FILENO);
            ::close (nothing);
        }
    }

    // Puts the saved stderr back over descriptor 2, then closes the copy so that repeated use does
    // not leak descriptors.
    ~QuietStandardError()
    {
        if (saved < 0)
            return;
        ::dup2 (saved, STDERR_FILENO);
        ::close (saved);
    }

private:
    const int saved;

    JUCE_DECLARE_NON_COPYABLE (QuietStandardError)
};

/** libsndfile's words for an error, as the end of a sentence: "flac decoder lost sync". */
juce::String wordsFor (int code)
{
    auto words = juce::String (sf_error_number (code)).trim();
    // The prefix is eight characters long, hence the 8: "Error : Bad header." ends up as "bad
    // header".
    if (words.startsWithIgnoreCase ("Error : "))
        words = words.substring (8);
    words = words.trimCharactersAtEnd (".").trim();
    return words.substring (0, 1).toLowerCase() + words.substring (1);
}

// Empty for a subtype not listed here, which formatName() allows for when it falls back to the
// container's name alone.
juce::String encodingOf (int format)
{
    // The mask drops the container and byte-order bits, so 16-bit samples read the same in WAV and
    // AIFF.
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
            return "8-bit";
        case SF_FORMAT_PCM_16:
            return "16-bit";
        case SF_FORMAT_PCM_24:
            return "24-bit";
        case SF_FORMAT_PCM_32:
            return "32-bit";
        case SF_FORMAT_FLOAT:
            return "32-bit float";
        case SF_FORMAT_DOUBLE:
            return "64-bit float";
        case SF_FORMAT_ULAW:
            return "u-law";
        case SF_FORMAT_ALAW:
            return "a-law";
        case SF_FORMAT_IMA_ADPCM:
            return "IMA ADPCM";
        case SF_FORMAT_MS_ADPCM:
            return "MS ADPCM";
        case SF_FORMAT_GSM610:
            return "GSM 6.10";
        case SF_FORMAT_VORBIS:
            return "Vorbis";
        case SF_FORMAT_OPUS:
            return "Opus";
        default:
            return {};
    }
}
} // namespace

//==============================================================================
/** The view as a file for libsndfile: our header, then the file's bytes from the view's start. */
struct SoundFile::Source
{
    // Members initialise in declaration order, so view must stay declared before headerSize and
    // total, which are computed from it. A 44-byte header and a view of 1000 bytes give a total of
    // 1044.
    Source (juce::InputStream& streamToRead, FileView viewToShow)
        : stream (streamToRead)
        , view (std::move (viewToShow))
        , headerSize (static_cast<juce::int64> (view.header.getSize()))
        , total (headerSize + view.length)
    {
    }

    // Serves one continuous file out of two pieces. With a 44-byte header, a view starting at 100
    // and position 40, a request for 10 bytes copies 4 from the header, then moves the stream to
    // 100 + 40 + 4 - 44 = 100 and reads 6 there.
    juce::int64 read (char* out, juce::int64 wanted)
    {
        wanted = std::min (wanted, total - position);
        if (wanted <= 0)
        {
            // Set only when a read begins at the end (or asks for nothing); a read merely cut
            // short by the end does not set it.
            ranDry = true;
            return 0;
        }
        juce::int64 done = 0;
        if (position < headerSize)
        {
            const auto count = std::min (wanted, headerSize - position);
            std::memcpy (out, static_cast<const char*> (view.header.getData()) + position, static_cast<size_t> (count));
            done = count;
        }
        if (done < wanted && stream.setPosition (view.start + position + done - headerSize))
        {
            while (done < wanted)
            {
                // The stream takes an int count, so a larger request is split into pieces of at
                // most 1 << 30 bytes.
                const auto got =
                    stream.read (out + done, static_cast<int> (std::min<juce::int64> (wanted - done, 1 << 30)));
                if (got <= 0)
                    break;
                done += got;
            }
        }
        // Advances by what was delivered, not by what was asked, so a short read leaves the
        // position true.
        position += done;
        return done;
    }

    juce::int64 seek (juce::int64 offset, int whence)
    {
        const auto base = whence == SEEK_CUR ? position : whence == SEEK_END ? total : 0;
        // Clamped to the view: with a total of 1044, seeking 10 past the end lands on 1044.
        position = juce::jlimit<juce::int64> (0, total, base + offset);
        return position;
    }

    static Source& of (void* user) { return *static_cast<Source*> (user); }

    // Not owned: the stream must outlive the SoundFile that reads through it.
    juce::InputStream& stream;
    const FileView view;
    const juce::int64 headerSize, total;
    juce::int64 position = 0;
    bool ranDry = false;
    bool quiet = false; // stderr kept quiet around the decoder's calls
};

// On failure returns null, with `error` holding a predicate such as "is not an audio file", to
// follow the file's name.
std::unique_ptr<SoundFile> SoundFile::open (juce::InputStream& stream, FileView view, bool mayChatter,
                                            juce::String& error)
{
    // On the heap because libsndfile keeps this address for its callbacks; moving the pointer into
    // the SoundFile leaves the address unchanged.
    auto source = std::make_unique<Source> (stream, std::move (view));
    SF_VIRTUAL_IO io {};
    io.get_filelen = [] (void* user) -> sf_count_t { return Source::of (user).total; };
    io.seek = [] (sf_count_t offset, int whence, void* user) -> sf_count_t
    { return Source::of (user).seek (offset, whence); };
    io.read = [] (void* into, sf_count_t count, void* user) -> sf_count_t
    { return Source::of (user).read (static_cast<char*> (into), count); };
    io.write = [] (const void*, sf_count_t, void*) -> sf_count_t { return 0; };
    io.tell = [] (void* user) -> sf_count_t { return Source::of (user).position; };

    SF_INFO info {};
    SNDFILE* file = nullptr;
    {
        const QuietStandardError quiet (mayChatter);
        file = sf_open_virtual (&io, SFM_READ, &info, source.get());
    }
    if (file == nullptr)
    {
        // With no handle to ask, the null argument fetches the error of the failed open.
        const auto code = sf_error (nullptr);
        if (code == SF_ERR_UNRECOGNISED_FORMAT || mayChatter)
            error = "is not an audio file";
        else if (code == SF_ERR_UNSUPPORTED_ENCODING
                 || juce::String (sf_error_number (code)).contains ("unimplemented"))
            error = "is in an encoding the tuner does not read";
        else
            error = "is damaged: " + wordsFor (code);
        return nullptr;
    }
    // The format is known only once the file is open; from here on read() silences stderr for MPEG
    // alone.
    source->quiet = (info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG;
    return std::unique_ptr<SoundFile> (new SoundFile (std::move (source), file, info));
}

SoundFile::SoundFile (std::unique_ptr<Source> sourceToRead, SNDFILE* opened, const SF_INFO& openedInfo)
    : source (std::move (sourceToRead))
    , file (opened)
    , info (openedInfo)
{
}

// Runs before the members are destroyed, so the source is still there if closing calls back into
// it.
SoundFile::~SoundFile() { sf_close (file); }

juce::String SoundFile::encodingName() const { return encodingOf (info.format); }

juce::String SoundFile::formatName() const
{
    const auto encoding = encodingName();
    switch (majorFormat())
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
            return "WAV, " + encoding;
        case SF_FORMAT_RF64:
            return "RF64, " + encoding;
        case SF_FORMAT_AIFF:
            return "AIFF, " + encoding;
        case SF_FORMAT_FLAC:
            return "FLAC, " + encoding;
        case SF_FORMAT_OGG:
            // Opus goes by its own name, while Vorbis becomes "Ogg Vorbis".
            return encoding == "Opus" ? encoding : "Ogg " + encoding;
        case SF_FORMAT_MPEG:
            return "MP3";
        default:
        {
            SF_FORMAT_INFO known {};
            known.format = majorFormat();
            const auto name = sf_command (nullptr, SFC_GET_FORMAT_INFO, &known, sizeof (known)) == 0
                                  ? juce::String (known.name)
                                  : juce::String ("another format");
            return encoding.isEmpty() ? name : name + ", " + encoding;
        }
    }
}

// Counts frames, not samples: `destination` needs room for count times the number of channels.
// Fewer frames than asked means the end or an error, which decoderError() and ranOutOfBytes() help
// tell apart.
int SoundFile::read (float* destination, int count)
{
    const QuietStandardError quiet (source->quiet);
    return static_cast<int> (sf_readf_float (file, destination, count));
}

juce::String SoundFile::decoderError() const
{
    const auto code = sf_error (file);
    return code == SF_ERR_NO_ERROR ? juce::String() : wordsFor (code);
}

bool SoundFile::ranOutOfBytes() const
{
    if (source->ranDry)
        return true;
    // The FLAC decoder asks whether the file has ended before it reads, so it never runs dry;
    // libsndfile logs the end it met (its log holds 2 kB, enough for a stream's header lines).
    std::array<char, 4096> log {};
    // One byte less than the zeroed array, so the text stays terminated.
    sf_command (file, SFC_GET_LOG_INFO, log.data(), static_cast<int> (log.size()) - 1);
    return juce::String (log.data()).contains ("STREAM_DECODER_END_OF_STREAM");
}

} // namespace vey::cli
