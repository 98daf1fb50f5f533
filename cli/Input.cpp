/*
 * Supplies the tuner's audio as blocks of floats, either from a computed test tone or from a
 * decoded sound file. A file passes through two stages: its header is checked against its bytes,
 * then libsndfile is opened on the view that check produced, and the two must agree before the
 * input is handed out. The description, rate, channel count and length are set before a caller
 * receives the object. Each read then continues from a running position, so blocks have to be
 * asked for in order.
 */
#include "cli/Input.h"

#include "cli/Demonstration.h"
#include "cli/FileName.h"
#include "cli/HeaderCheck.h"
#include "cli/OpenedFile.h"
#include "cli/SoundFile.h"

#include <vector>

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
        // Rounded to the nearest whole sample: 2.5 s at 44100 Hz gives 110250.
        length = static_cast<juce::int64> (std::llround (options.demoSeconds * sampleRate));
    }

    bool read (juce::AudioBuffer<float>& buffer, int numSamples, juce::String&) override
    {
        // The position carries over from call to call, so the tone runs on without a jump in phase
        // between blocks. The length is not consulted here; the caller decides when to stop.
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
/** An audio file, its header held to the file before libsndfile decodes what the check shows it. */
class FileInput final : public Input
{
public:
    // Has to succeed before the first read, which relies on the decoder, rate and channel count
    // set here. The source must not be null, as it is dereferenced at once.
    bool open (std::unique_ptr<juce::InputStream> source, const juce::String& name, juce::String& error)
    {
        stream = std::move (source);
        const auto header = checkHeader (*stream, error);
        // The check leaves only the words that follow the name, so the name is put in front here.
        if (! header)
            return fail (error, name + " " + error);

        // Only a file whose format the check does not know may be MP3, whose decoder chatters.
        sound = SoundFile::open (*stream, header->view, ! header->formatKnown, error);
        if (sound == nullptr)
            return fail (error, name + " " + error);

        const auto format =
            header->container.isEmpty() ? sound->formatName() : header->container + ", " + sound->encodingName();
        // Only the last part of the path is kept for the description, which read's messages use;
        // the messages below carry the full name.
        description = juce::File::createFileWithoutCheckingPath (name).getFileName() + " (" + format + ")";
        sampleRate = sound->sampleRate();
        numChannels = sound->numChannels();
        length = sound->length();
        if (! isReadFormat (sound->majorFormat()))
            return fail (error, name + " is " + format + "; the tuner reads WAV, AIFF, FLAC, Ogg and MP3");

        // The decoder read the header the check passed; what it makes of it must agree.
        if ((header->claimedLength >= 0 && length != header->claimedLength)
            || (header->claimedRate > 0 && ! juce::exactlyEqual (sampleRate, std::round (header->claimedRate)))
            || (header->claimedChannels > 0 && numChannels != header->claimedChannels))
            return fail (error, name + " is damaged: its header and its audio disagree (" + juce::String (length)
                                    + " samples at " + juce::String (sampleRate) + " Hz in "
                                    + juce::String (numChannels) + " channels)");
        // Reached only when the header claimed no length, since a claimed one would already have
        // failed the comparison above.
        if (length < 0)
            return fail (error, name + " is truncated: its stream has no end that says how long it is");
        if (numChannels > 2)
            return fail (error,
                         name + " has " + juce::String (numChannels) + " channels; the tuner takes mono or stereo");
        // Written as a negated range so that a NaN rate is refused too: both comparisons are false
        // for it.
        if (! (sampleRate >= kLowestRate && sampleRate <= kHighestRate))
            return fail (error, name + " cannot be tuned: its sample rate, " + juce::String (sampleRate)
                                    + " Hz, is outside " + juce::String (kLowestRate) + " to "
                                    + juce::String (kHighestRate) + " Hz");
        if (length == 0)
            return fail (error, name + " has no audio");
        return true;
    }

    bool read (juce::AudioBuffer<float>& buffer, int numSamples, juce::String& error) override
    {
        // One float per channel per sample: 512 samples of stereo need 1024.
        interleaved.resize (static_cast<size_t> (numSamples * numChannels));
        const auto got = sound->read (interleaved.data(), numSamples);
        // A decoder's error stops the reading where it happened: the samples it made of a bad
        // frame are never shown.
        const auto why = sound->decoderError();
        if (got < numSamples || why.isNotEmpty())
        {
            // The time reached, counted from the samples delivered before this block plus those
            // just decoded: 44100 + 4410 at 44100 Hz reads "1.10 s". A negative count is taken as
            // none.
            const auto at = juce::String (static_cast<double> (position + std::max (got, 0)) / sampleRate, 2) + " s";
            if (why.isNotEmpty() && ! sound->ranOutOfBytes())
                return fail (error, description + " is damaged at " + at + ": " + why);
            // Covers a short read without a decoder error as well as an error caused by the bytes
            // running out.
            return fail (error, description + " is truncated after " + at + ": its header announces "
                                    + juce::String (static_cast<double> (length) / sampleRate, 2) + " s");
        }
        // The buffer may have fewer channels than the file, but not more, or the index would run
        // into the next sample's values. In stereo, sample 3 of channel 1 is at 3 * 2 + 1 = 7.
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            auto* out = buffer.getWritePointer (channel);
            for (int i = 0; i < numSamples; ++i)
                out[i] = interleaved[static_cast<size_t> (i * numChannels + channel)];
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

    /** The formats the header check knows, or whose length the decoder takes from the stream. */
    static bool isReadFormat (int format)
    {
        return format == SF_FORMAT_WAV || format == SF_FORMAT_WAVEX || format == SF_FORMAT_RF64
               || format == SF_FORMAT_AIFF || format == SF_FORMAT_FLAC || format == SF_FORMAT_OGG
               || format == SF_FORMAT_MPEG;
    }

    // Declared before the decoder that is opened on it, so it is destroyed after it.
    std::unique_ptr<juce::InputStream> stream;
    std::unique_ptr<SoundFile> sound;
    std::vector<float> interleaved;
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
    // On failure the half-opened input is destroyed here together with its stream, and the caller
    // sees only null and the message.
    if (! input->open (std::move (stream), name, error))
        return nullptr;
    return input;
}

} // namespace vey::cli
