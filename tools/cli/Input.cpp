/*
 * Supplies audio to the command-line tuner block by block, from a synthesised tone or a decoded
 * file. Input::open() picks the source, which fills in its description, rate, channel count and
 * length before the caller gets it. Each read continues where the previous one stopped, because
 * the source keeps its own position, so blocks have to be asked for in order. A file is decoded
 * through a wrapper stream that remembers short reads, which lets a cut-off WAV or AIFF end in an
 * error instead of passing as complete audio.
 */
#include "Input.h"

#include <juce_audio_formats/juce_audio_formats.h>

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
        // Rounded, not cut, so a product that lands just under a whole number loses no sample:
        // 0.05 s at 48000 Hz gives 2400.
        length = static_cast<juce::int64> (std::llround (options.demoSeconds * sampleRate));
    }

    // The tone is computed from the running sample position, so its phase carries on across blocks
    // of whatever size. Length is not checked here: the caller has to stop there itself.
    bool read (juce::AudioBuffer<float>& buffer, int numSamples, juce::String&) override
    {
        for (int i = 0; i < numSamples; ++i, ++position)
        {
            double sum = 0.0;
            // The ten amplitudes add up to 0.3 * 2.929, about 0.879, so the sum stays inside -1 to
            // 1 even if the peaks coincide.
            for (int k = 1; k <= 10; ++k)
                sum += 0.3 / k
                       * std::sin (juce::MathConstants<double>::twoPi * k * 110.0 * static_cast<double> (position)
                                   / sampleRate);
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                buffer.setSample (ch, i, static_cast<float> (sum));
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
        // The flag latches: asking for 4096 bytes when 1000 are left returns 1000 and sets it, and
        // later full reads do not clear it.
        shortRead = shortRead || bytesRead < maxBytesToRead;
        return bytesRead;
    }

    // Public so that FileInput can clear it after the header has been read and test it after each
    // block.
    bool shortRead = false;

private:
    std::unique_ptr<juce::InputStream> stream;
};

class FileInput final : public Input
{
public:
    // Checks go from path to stream to header, so the message names the earliest cause. After a
    // failure the object may be half set up and must not be read from.
    bool open (const juce::File& file, juce::String& error)
    {
        const auto path = file.getFullPathName();
        // Tested first because existsAsFile() is also false for a directory, which would then be
        // reported as missing.
        if (file.isDirectory())
            return fail (error, path + " is a directory, not an audio file");
        if (! file.existsAsFile())
            return fail (error, "no such file: " + path);

        auto stream = std::make_unique<juce::FileInputStream> (file);
        if (stream->failedToOpen())
            return fail (error, "cannot read " + path + ": " + stream->getStatus().getErrorMessage());
        if (stream->getTotalLength() == 0)
            return fail (error, path + " is empty");

        formats.registerBasicFormats();
        auto detector = std::make_unique<ShortReadDetector> (std::move (stream));
        // The raw pointer is taken before ownership moves into the reader. If no reader results,
        // the detector is gone too, so the failure path below must not touch it.
        shortReads = detector.get();
        reader.reset (formats.createReaderFor (std::move (detector)));
        if (reader == nullptr)
            return fail (error, "cannot decode " + path + ": not a WAV, AIFF or FLAC file, or damaged");

        // Uncompressed formats read exactly the bytes their header announces, so a short read
        // means the file was cut off; a compressed decoder reads ahead and may legitimately fall short.
        const auto format = reader->getFormatName();
        checksShortReads = format.startsWith ("WAV") || format.startsWith ("AIFF");
        // Recognising the format may itself have run into the end of the file; only reads made
        // while decoding samples should count.
        shortReads->shortRead = false;

        description = file.getFileName() + " (" + format + ", " + juce::String (reader->bitsPerSample) + "-bit"
                      + (reader->usesFloatingPointData ? " float" : "") + ")";
        sampleRate = reader->sampleRate;
        numChannels = static_cast<int> (reader->numChannels);
        length = reader->lengthInSamples;

        if (numChannels > 2)
            return fail (error,
                         path + " has " + juce::String (numChannels) + " channels; the tuner takes mono or stereo");
        // Written as a negated comparison so that a NaN rate, which compares false with
        // everything, is refused as well.
        if (numChannels < 1 || ! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
            return fail (error, "cannot decode " + path + ": its header is damaged");
        if (length <= 0)
            return fail (error, path + " holds no audio");
        return true;
    }

    bool read (juce::AudioBuffer<float>& buffer, int numSamples, juce::String& error) override
    {
        if (! reader->read (&buffer, 0, numSamples, position, true, numChannels > 1))
            return fail (error, description + " is damaged: decoding failed at sample " + juce::String (position));
        // Tested after the decode, since that call is what sets the flag; the block that hit the
        // end is refused whole.
        if (checksShortReads && shortReads->shortRead)
            return fail (error, description + " is truncated: it ends before the " + juce::String (length)
                                    + " samples its header announces");
        // Moves on only after success, so the decoding error names the start of the failing block:
        // with blocks of 512, a failure in the third says 1024.
        position += numSamples;
        return true;
    }

private:
    static bool fail (juce::String& error, const juce::String& why)
    {
        error = why;
        return false;
    }

    juce::AudioFormatManager formats;
    std::unique_ptr<juce::AudioFormatReader> reader;
    ShortReadDetector* shortReads = nullptr; // owned by the reader
    bool checksShortReads = false;
    juce::int64 position = 0;
};
} // namespace

//==============================================================================
std::unique_ptr<Input> Input::open (const Options& options, juce::String& error)
{
    // An empty File stands for no file given. Only the file branch can return null, and then error
    // holds the reason.
    if (options.input == juce::File())
        return std::make_unique<DemonstrationInput> (options);

    auto file = std::make_unique<FileInput>();
    if (! file->open (options.input, error))
        return nullptr;
    return file;
}

} // namespace vey::cli
