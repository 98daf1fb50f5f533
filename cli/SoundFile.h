#pragma once

#include <juce_core/juce_core.h>
#include <sndfile.h>

#include <memory>

namespace vey::cli
{

/** What the decoder is shown of a file: a header of our own, if any, then `length` bytes of the
    file from `start`. A WAV or AIFF file is shown as one format chunk and its samples, so that
    no other chunk of the file is believed; other formats are shown whole. */
struct FileView
{
    juce::MemoryBlock header;
    juce::int64 start = 0;
    juce::int64 length = 0;
};

/** An audio file decoded by libsndfile (WAV, AIFF, FLAC, Ogg Vorbis, Opus, MP3 and the encodings
    inside them), read through a view of an already opened stream, never by its name. */
class SoundFile final
{
public:
    /** Opens the view; on failure returns null and says why in `error`, as the words that follow
        the file's name ("is not an audio file", "is damaged: ..."). `mayChatter` is for files
        whose format is not known yet: the MP3 decoder prints its own notes on stderr, which are
        kept off it. */
    static std::unique_ptr<SoundFile> open (juce::InputStream& source, FileView view, bool mayChatter,
                                            juce::String& error);
    ~SoundFile();

    int numChannels() const { return info.channels; }
    double sampleRate() const { return info.samplerate; }
    /** Samples per channel as the decoder counts them; -1 when it cannot tell (a cut Ogg stream). */
    juce::int64 length() const { return info.frames == SF_COUNT_MAX ? -1 : info.frames; }
    int majorFormat() const { return info.format & SF_FORMAT_TYPEMASK; }

    /** The encoding, as messages name it: "16-bit", "u-law", "IMA ADPCM", "Vorbis". */
    juce::String encodingName() const;

    /** The container and the encoding: "FLAC, 16-bit", "WAV, u-law", "Ogg Vorbis", "Opus", "MP3". */
    juce::String formatName() const;

    /** Reads up to `frames` frames, interleaved, into `destination`; returns how many it read. */
    int read (float* destination, int frames);

    /** Why the last read stopped short, when the decoder said so (a lost sync, a bad frame). */
    juce::String decoderError() const;

    /** Whether the decoder asked for bytes past the end of the file: it ran out, the file is cut. */
    bool ranOutOfBytes() const;

    struct Source;

private:
    SoundFile (std::unique_ptr<Source>, SNDFILE*, const SF_INFO&);

    const std::unique_ptr<Source> source;
    SNDFILE* const file;
    const SF_INFO info;
};

} // namespace vey::cli
