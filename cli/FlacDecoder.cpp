/*
 * Turns a FLAC stream into float samples in whatever amounts the caller asks for. A read drains
 * the last decoded frame and, once that is used up, has libFLAC decode the next one, which calls
 * back into this object to fetch bytes and deliver samples. The callbacks cannot return a message,
 * so they leave their findings in the object's fields, and the decoding step turns those into the
 * error text. Decoding runs strictly forward from the first byte, and the stream's position must
 * not be moved by others between reads.
 */
#include "cli/FlacDecoder.h"

#include <FLAC/stream_decoder.h>

namespace vey::cli
{

namespace
{
// A frame's decode that consumes no input and yields no samples this many times in a row is a
// decoder going nowhere.
constexpr int kMostFruitlessDecodes = 16;

// Each phrase completes a message such as "damaged at 1.50 s: a frame fails its checksum".
juce::String describe (FLAC__StreamDecoderErrorStatus status)
{
    switch (status)
    {
        case FLAC__STREAM_DECODER_ERROR_STATUS_LOST_SYNC:
            return "its frames lost sync";
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_HEADER:
            return "a frame header is bad";
        case FLAC__STREAM_DECODER_ERROR_STATUS_FRAME_CRC_MISMATCH:
            return "a frame fails its checksum";
        case FLAC__STREAM_DECODER_ERROR_STATUS_BAD_METADATA:
            return "its metadata is bad";
        case FLAC__STREAM_DECODER_ERROR_STATUS_UNPARSEABLE_STREAM:
        default:
            return "the stream cannot be parsed";
    }
}
FLAC__StreamDecoder* flacOf (void* decoder) { return static_cast<FLAC__StreamDecoder*> (decoder); }
} // namespace

// Nested so that these static functions reach the private fields while the class's header stays
// free of libFLAC's types. Each gets the object back through `client`.
struct FlacDecoder::Callbacks
{
    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes,
                                               void* client)
    {
        auto& self = *static_cast<FlacDecoder*> (client);
        // `*bytes` is the room in libFLAC's buffer on entry and the count delivered on return. The
        // cap keeps the cast to int in range.
        const auto wanted = static_cast<int> (std::min<size_t> (*bytes, 1 << 16));
        const auto got = self.stream.read (buffer, wanted);
        *bytes = got > 0 ? static_cast<size_t> (got) : 0;
        return got > 0 ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
    }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const samples[], void* client)
    {
        auto& self = *static_cast<FlacDecoder*> (client);
        const auto& h = frame->header;
        // The copy below relies on this check: the channel vectors hold maxBlockSize samples each,
        // and both the shift and the indexing assume the header's bits and channels.
        if (static_cast<int> (h.channels) != self.header.numChannels
            || static_cast<int> (h.bits_per_sample) != self.header.bitsPerSample
            || static_cast<juce::int64> (h.blocksize) > self.header.maxBlockSize)
        {
            self.problem = "damaged at " + self.timeOf (self.decoded) + ": a frame does not match its header";
            return FLAC__STREAM_DECODER_WRITE_STATUS_ABORT;
        }

        // As the framework reads integer samples: to 32 bits, then scaled to +-1.
        const auto shift = 32 - self.header.bitsPerSample;
        constexpr auto scale = 1.0f / static_cast<float> (0x7fffffff);
        const auto length = static_cast<int> (h.blocksize);
        for (size_t channel = 0; channel < self.frame.size(); ++channel)
            for (int i = 0; i < length; ++i)
                self.frame[channel][static_cast<size_t> (i)] =
                    static_cast<float> (static_cast<int> (static_cast<juce::uint32> (samples[channel][i]) << shift))
                    * scale;
        self.frameLength = length;
        self.frameUsed = 0;
        // decodeNextFrame sees that a frame arrived by this count having grown.
        self.decoded += length;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* client)
    {
        auto& self = *static_cast<FlacDecoder*> (client);
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO)
            return;
        const auto& info = block->data.stream_info;
        // The sizes and times used here come from the header checked earlier, so the description
        // libFLAC parses must agree with it.
        if (static_cast<juce::int64> (info.total_samples) != self.header.numFrames
            || static_cast<int> (info.channels) != self.header.numChannels
            || static_cast<int> (info.bits_per_sample) != self.header.bitsPerSample
            || info.sample_rate != static_cast<unsigned> (self.header.sampleRate))
            self.problem = "its FLAC header is damaged";
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus status, void* client)
    {
        auto& self = *static_cast<FlacDecoder*> (client);
        // Judged once the decoder goes on: damage with frames after it, or the stream's cut-off end.
        if (self.damage.isEmpty())
            self.damage = "damaged at " + self.timeOf (self.decoded) + ": " + describe (status);
    }
};

// The frame buffers get their full size here and never grow. A decoder that could not be allocated
// stays null until read reports it.
FlacDecoder::FlacDecoder (juce::InputStream& source, const AudioFileHeader& headerToUse)
    : stream (source)
    , header (headerToUse)
    , frame (static_cast<size_t> (headerToUse.numChannels),
             std::vector<float> (static_cast<size_t> (headerToUse.maxBlockSize)))
{
    decoder = FLAC__stream_decoder_new();
}

FlacDecoder::~FlacDecoder()
{
    if (decoder != nullptr)
        FLAC__stream_decoder_delete (flacOf (decoder));
}

juce::String FlacDecoder::timeOf (juce::int64 sample) const
{
    return juce::String (static_cast<double> (sample) / header.sampleRate, 2) + " s";
}

// Runs libFLAC until one frame has arrived or the stream proves unusable. One step may handle only
// a metadata block, hence the loop.
bool FlacDecoder::decodeNextFrame (juce::String& error)
{
    const auto fail = [&] (const juce::String& why)
    {
        error = why;
        return false;
    };

    for (int fruitless = 0; fruitless < kMostFruitlessDecodes; ++fruitless)
    {
        const auto before = decoded;
        const auto position = stream.getPosition();
        const bool ok = FLAC__stream_decoder_process_single (flacOf (decoder)) != 0;
        if (problem.isNotEmpty())
            return fail (problem);
        // A good frame after damage means samples were lost in between, so it is refused rather
        // than joined on.
        if (decoded > before)
            return damage.isEmpty() ? true : fail (damage);

        // A stream cut off inside a frame loses sync on that last frame, then ends.
        const auto state = FLAC__stream_decoder_get_state (flacOf (decoder));
        // Tested before `damage`, so that a cut-off file is called truncated. With 441000 samples
        // announced at 44100 Hz and 220500 decoded, it says "truncated after 5.00 s: its header
        // announces 10.00 s".
        if (state == FLAC__STREAM_DECODER_END_OF_STREAM)
            return fail ("truncated after " + timeOf (decoded) + ": its header announces " + timeOf (header.numFrames));
        // States past END_OF_STREAM are libFLAC's failures, such as an abort or lack of memory.
        if (! ok || state > FLAC__STREAM_DECODER_END_OF_STREAM)
            return fail (damage.isNotEmpty() ? damage : "damaged at " + timeOf (decoded) + ": the decoder stopped");
        if (stream.getPosition() != position)
            fruitless = 0; // it read on: metadata or a frame still to come
    }
    return fail ("damaged at " + timeOf (decoded) + ": the decoder makes no progress");
}

// Successive calls continue where the last one stopped. `buffer` must have room for numSamples,
// and the calls together must not ask for more than the header's numFrames, as running out of
// frames is an error.
bool FlacDecoder::read (juce::AudioBuffer<float>& buffer, int numSamples, juce::String& error)
{
    if (decoder == nullptr)
    {
        error = "out of memory for the FLAC decoder";
        return false;
    }
    if (! started)
    {
        started = true;
        FLAC__stream_decoder_set_md5_checking (flacOf (decoder), false);
        // Without seek, tell, length and end-of-file callbacks, libFLAC learns of the end from the
        // read callback alone.
        if (! stream.setPosition (0)
            || FLAC__stream_decoder_init_stream (flacOf (decoder), Callbacks::read, nullptr, nullptr, nullptr, nullptr,
                                                 Callbacks::write, Callbacks::metadata, Callbacks::error, this)
                   != FLAC__STREAM_DECODER_INIT_STATUS_OK)
        {
            error = "the FLAC decoder cannot start";
            return false;
        }
    }

    for (int done = 0; done < numSamples;)
    {
        // Both are 0 at first, so the first pass decodes too. With frames of 4096 and reads of
        // 1000, the fifth read takes the last 96 samples, then 904 of the next frame.
        if (frameUsed == frameLength && ! decodeNextFrame (error))
            return false;

        const auto count = std::min (numSamples - done, frameLength - frameUsed);
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        {
            // Buffer channels beyond the file's repeat its last one, so a mono file fills both
            // sides of a stereo buffer.
            const auto& source = frame[static_cast<size_t> (std::min (channel, header.numChannels - 1))];
            buffer.copyFrom (channel, done, source.data() + frameUsed, count);
        }
        frameUsed += count;
        done += count;
    }
    return true;
}

} // namespace vey::cli
