#include "cli/Input.h"

#include "cli/AudioFileHeader.h"
#include "cli/Demonstration.h"
#include "cli/FileName.h"
#include "cli/FlacDecoder.h"
#include "cli/OpenedFile.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstring>

namespace vey::cli
{

namespace
{
//==============================================================================
/** The A string of the demonstration: 110 Hz, ten harmonics, harmonic k at amplitude 0.3 / k. */
class DemonstrationInput final : public Input
{
public:
    explicit DemonstrationInput (const Options& options)
    {
        description = "the demonstration (an A string: 110 Hz, ten harmonics)";
        sampleRate = options.demoRate;
        numChannels = 2;
        length = static_cast<juce::int64> (std::llround (options.demoSeconds * sampleRate));
    }

    bool read (juce::AudioBuffer<float>& buffer, int numSamples, juce::String&) override
    {
        for (int i = 0; i < numSamples; ++i, ++position)
        {
            const auto sample = harmonicToneSample (kDemonstrationHz, sampleRate, static_cast<double> (position));
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, static_cast<float> (sample));
        }
        return true;
    }

private:
    juce::int64 position = 0;
};

//==============================================================================
/** A file stream that notices when the decoder asks for bytes the file does not have. */
class ShortReadDetector final : public juce::InputStream
{
public:
    explicit ShortReadDetector (std::unique_ptr<juce::InputStream> source)
        : stream (std::move (source))
    {
    }

    juce::int64 getTotalLength() override { return stream->getTotalLength(); }
    bool isExhausted() override { return stream->isExhausted(); }
    juce::int64 getPosition() override { return stream->getPosition(); }
    bool setPosition (juce::int64 newPosition) override { return stream->setPosition (newPosition); }

    int read (void* destination, int maxBytesToRead) override
    {
        const int bytesRead = stream->read (destination, maxBytesToRead);
        shortRead = shortRead || bytesRead < maxBytesToRead;
        return bytesRead;
    }

    bool shortRead = false;

private:
    std::unique_ptr<juce::InputStream> stream;
};

/** An audio file, its header checked before any decoder sees it. WAV and AIFF are read by the
    framework's readers, FLAC by the tool's own decoder, which reports damage and early ends. */
/** A minimal header followed by a range of another stream: the file as the framework's reader
    should see it, its samples in place and nothing else. */
class SplicedStream final : public juce::InputStream
{
public:
    SplicedStream (juce::MemoryBlock headerToUse, std::unique_ptr<juce::InputStream> source, juce::int64 start,
                   juce::int64 length)
        : header (std::move (headerToUse))
        , stream (std::move (source))
        , sourceStart (start)
        , total (static_cast<juce::int64> (header.getSize()) + length)
    {
    }

    juce::int64 getTotalLength() override { return total; }
    bool isExhausted() override { return position >= total; }
    juce::int64 getPosition() override { return position; }
    bool setPosition (juce::int64 newPosition) override
    {
        position = juce::jlimit<juce::int64> (0, total, newPosition);
        return true;
    }

    int read (void* destination, int maxBytesToRead) override
    {
        auto* out = static_cast<char*> (destination);
        int done = 0;
        const auto headerSize = static_cast<juce::int64> (header.getSize());
        if (position < headerSize && maxBytesToRead > 0)
        {
            const auto count = static_cast<int> (std::min<juce::int64> (maxBytesToRead, headerSize - position));
            std::memcpy (out, static_cast<const char*> (header.getData()) + position, static_cast<size_t> (count));
            done += count;
            position += count;
        }
        const auto wanted = static_cast<int> (std::min<juce::int64> (maxBytesToRead - done, total - position));
        if (wanted > 0 && stream->setPosition (sourceStart + position - headerSize))
        {
            const auto got = stream->read (out + done, wanted);
            if (got > 0)
            {
                done += got;
                position += got;
            }
        }
        return done;
    }

private:
    const juce::MemoryBlock header;
    const std::unique_ptr<juce::InputStream> stream;
    const juce::int64 sourceStart, total;
    juce::int64 position = 0;
};

class FileInput final : public Input
{
public:
    bool open (std::unique_ptr<juce::InputStream> source, const juce::String& name, juce::String& error)
    {
        stream = std::move (source);
        const auto header = readAudioFileHeader (*stream, error);
        if (! header)
            return fail (error, "cannot read " + name + ": " + error);

        format = header->format;
        description = juce::File::createFileWithoutCheckingPath (name).getFileName() + " (" + header->formatName + ", "
                      + juce::String (header->bitsPerSample) + "-bit" + (header->isFloat ? " float" : "") + ")";
        sampleRate = header->sampleRate;
        numChannels = header->numChannels;
        length = header->numFrames;

        if (numChannels > 2)
            return fail (error,
                         name + " has " + juce::String (numChannels) + " channels; the tuner takes mono or stereo");
        if (length <= 0)
            return fail (error, name + " holds no audio");

        if (format == AudioFileHeader::Format::flac)
        {
            flac = std::make_unique<FlacDecoder> (*stream, *header);
            return true;
        }

        // The framework's reader sees the samples behind a minimal header of the same encoding;
        // what it reads must agree with the check.
        const auto dataBytes = length * numChannels * header->bitsPerSample / 8;
        auto spliced =
            std::make_unique<SplicedStream> (header->readerHeader, std::move (stream), header->audioStart, dataBytes);
        auto detector = std::make_unique<ShortReadDetector> (std::move (spliced));
        shortReads = detector.get();
        std::unique_ptr<juce::AudioFormat> decoder;
        if (format == AudioFileHeader::Format::wav)
            decoder = std::make_unique<juce::WavAudioFormat>();
        else
            decoder = std::make_unique<juce::AiffAudioFormat>();
        reader.reset (decoder->createReaderFor (detector.release(), true));
        if (reader == nullptr || static_cast<int> (reader->numChannels) != numChannels
            || static_cast<int> (reader->bitsPerSample) != header->bitsPerSample
            || reader->usesFloatingPointData != header->isFloat || reader->lengthInSamples != length)
            return fail (error, "cannot read " + name + ": its " + header->formatName + " header is inconsistent");
        sampleRate = reader->sampleRate;
        shortReads->shortRead = false;
        return true;
    }

    bool read (juce::AudioBuffer<float>& buffer, int numSamples, juce::String& error) override
    {
        if (flac != nullptr)
        {
            if (! flac->read (buffer, numSamples, error))
                return fail (error, description + " is " + error);
        }
        else
        {
            if (! reader->read (&buffer, 0, numSamples, position, true, numChannels > 1))
                return fail (error, description + " is damaged: decoding failed at sample " + juce::String (position));
            // The header was held to the file's length, so a short read means the file shrank
            // while it was being read.
            if (shortReads->shortRead)
                return fail (error, description + " is truncated after "
                                        + juce::String (static_cast<double> (position) / sampleRate, 2) + " s");
        }
        position += numSamples;
        return true;
    }

private:
    static bool fail (juce::String& error, const juce::String& why)
    {
        error = why;
        return false;
    }

    AudioFileHeader::Format format = AudioFileHeader::Format::wav;
    std::unique_ptr<juce::InputStream> stream; // the FLAC decoder's; the framework's reader owns its own
    std::unique_ptr<FlacDecoder> flac;
    std::unique_ptr<juce::AudioFormatReader> reader;
    ShortReadDetector* shortReads = nullptr; // owned by the reader
    juce::int64 position = 0;
};
} // namespace

//==============================================================================
std::unique_ptr<Input> Input::open (const Options& options, juce::String& error)
{
    if (options.input.empty())
        return std::make_unique<DemonstrationInput> (options);

    auto stream = openAudioFile (options.input, error);
    if (stream == nullptr)
        return nullptr;
    return openStream (std::move (stream), printableFileName (options.input), error);
}

std::unique_ptr<Input> Input::openStream (std::unique_ptr<juce::InputStream> stream, const juce::String& name,
                                          juce::String& error)
{
    auto input = std::make_unique<FileInput>();
    if (! input->open (std::move (stream), name, error))
        return nullptr;
    return input;
}

} // namespace vey::cli
