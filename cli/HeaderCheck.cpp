// The checks libsndfile lacks. It believes what a header says where the file cannot tell it
// otherwise (a FLAC stream's rate, valid bits, a second data chunk, where one chunk ends and the
// next begins), and it gives up on a WAV file whose chunks outgrow its header buffer. So a WAV or
// AIFF file's chunks are walked here, bounded by the file's length, and the decoder is shown
// only the format chunk and the samples; a FLAC stream's description is held to its first frame.
#include "cli/HeaderCheck.h"

#include "cli/Options.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace vey::cli
{

namespace
{
/** Reads fixed-size fields at absolute positions through a window of the file, so that walking
    many small chunks costs a read of the file per window, not per chunk. A read past the end
    fails instead of yielding zeros. */
class Bytes
{
public:
    explicit Bytes (juce::InputStream& source)
        : stream (source)
        , length (source.getTotalLength())
    {
    }

    juce::int64 size() const { return length; }

    bool read (juce::int64 position, juce::uint8* into, juce::int64 count)
    {
        if (position < 0 || count < 0 || position > length - count)
            return false;
        while (count > 0)
        {
            if (position < windowStart || position >= windowStart + windowFill)
            {
                windowStart = position;
                windowFill = stream.setPosition (position) ? stream.read (window.data(), kWindowBytes) : 0;
                if (windowFill <= 0)
                    return false;
            }
            const auto n = std::min (count, windowStart + windowFill - position);
            std::memcpy (into, window.data() + (position - windowStart), static_cast<size_t> (n));
            into += n;
            position += n;
            count -= n;
        }
        return true;
    }

    template <size_t N>
    bool read (juce::int64 position, std::array<juce::uint8, N>& into)
    {
        return read (position, into.data(), static_cast<juce::int64> (N));
    }

private:
    static constexpr int kWindowBytes = 1 << 16;
    juce::InputStream& stream;
    const juce::int64 length;
    std::vector<juce::uint8> window = std::vector<juce::uint8> (kWindowBytes);
    juce::int64 windowStart = 0, windowFill = 0;
};

bool hasId (const juce::uint8* bytes, const char* id) { return std::memcmp (bytes, id, 4) == 0; }

juce::uint32 little32 (const juce::uint8* p) { return juce::ByteOrder::littleEndianInt (p); }
juce::uint16 little16 (const juce::uint8* p) { return juce::ByteOrder::littleEndianShort (p); }
juce::uint64 little64 (const juce::uint8* p) { return juce::ByteOrder::littleEndianInt64 (p); }
juce::uint32 big32 (const juce::uint8* p) { return juce::ByteOrder::bigEndianInt (p); }
juce::uint16 big16 (const juce::uint8* p) { return juce::ByteOrder::bigEndianShort (p); }

std::optional<CheckedHeader> failWith (juce::String& error, const juce::String& why)
{
    error = why;
    return std::nullopt;
}

/** A rate as a user writes it: whole hertz without a fraction, never in exponent form. */
juce::String hertz (double rate)
{
    if (! (rate > -1e15 && rate < 1e15))
        return juce::String (rate); // absurd enough for an exponent
    const auto text = juce::String (rate, 3, false);
    return text.contains (".") ? text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".") : text;
}

juce::String outsideRates (double rate)
{
    return "cannot be tuned: its sample rate, " + hertz (rate) + " Hz, is outside " + hertz (kLowestRate) + " to "
           + hertz (kHighestRate) + " Hz";
}

bool isTunableRate (double rate) { return rate >= kLowestRate && rate <= kHighestRate; }

/** Why a header's channels and rate cannot be tuned, or empty: then they are kept in `header`. */
juce::String claimLayout (CheckedHeader& header, int channels, double rate)
{
    if (channels < 1)
        return "is damaged: its header claims 0 channels";
    if (! isTunableRate (rate))
        return outsideRates (rate);
    header.claimedChannels = channels;
    header.claimedRate = rate;
    return {};
}

juce::String claimsMore (juce::int64 claimed, juce::int64 holds)
{
    return "is truncated: its header claims " + juce::String (claimed) + " samples; the file can hold at most "
           + juce::String (holds);
}

/** A chunk's name as writers write them: four printable characters. */
bool looksLikeId (Bytes& bytes, juce::int64 position)
{
    std::array<juce::uint8, 4> id {};
    if (! bytes.read (position, id))
        return false;
    for (const auto c : id)
        if (c < 0x20 || c > 0x7e)
            return false;
    return true;
}

/** Where the chunk after one of `size` bytes at `body` starts: after its pad byte when the size is
    odd, unless the writer left the pad byte out (the next name then starts one byte early). */
juce::int64 nextChunk (Bytes& bytes, juce::int64 body, juce::int64 size)
{
    const auto end = body + size;
    if ((size & 1) == 0 || looksLikeId (bytes, end + 1) || ! looksLikeId (bytes, end))
        return end + (size & 1);
    return end;
}

struct Chunk
{
    juce::int64 body = 0, size = 0;
};

// The standard sub-format GUIDs of an extensible format chunk: the encoding's tag, then these.
constexpr std::array<juce::uint8, 12> kStandardGuidTail { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                                          0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
// Format chunks larger than this (an MS ADPCM one with all its coefficients is 50 bytes) are damage.
constexpr juce::int64 kLargestFormatChunk = 4096;

constexpr int kPcm = 1, kMsAdpcm = 2, kFloat = 3, kALaw = 6, kULaw = 7, kImaAdpcm = 0x11, kGsm = 0x31,
              kExtensible = 0xfffe;

/** How many frames a block encoding's `bytes` of samples hold: every whole block, and what a cut
    last block still holds. An IMA ADPCM block opens with 4 bytes a channel (one sample), then
    8 samples in every 4 bytes of a channel; an MS ADPCM block with 7 bytes a channel (two
    samples), then 2 samples a byte; a GSM 6.10 block of 65 bytes holds 320 samples, whole only. */
juce::int64 framesInBlocks (int tag, juce::int64 bytes, int blockAlign, int channels)
{
    const auto framesIn = [tag, channels] (juce::int64 blockBytes) -> juce::int64
    {
        if (tag == kImaAdpcm)
            return blockBytes < 4 * channels ? 0 : 1 + (blockBytes - 4 * channels) / (4 * channels) * 8;
        if (tag == kMsAdpcm)
            return blockBytes < 7 * channels ? 0 : 2 + (blockBytes - 7 * channels) * 2 / channels;
        return blockBytes / 65 * 320; // GSM 6.10
    };
    return bytes / blockAlign * framesIn (blockAlign) + framesIn (bytes % blockAlign);
}

//==============================================================================
std::optional<CheckedHeader> checkWav (Bytes& bytes, bool isRF64, juce::String& error)
{
    CheckedHeader header;
    header.container = isRF64 ? "RF64" : "WAV";
    header.formatKnown = true;

    juce::int64 position = 12;
    juce::uint64 rf64DataSize = 0, rf64SampleCount = 0;
    if (isRF64)
    {
        std::array<juce::uint8, 36> ds64 {};
        if (! bytes.read (position, ds64) || ! hasId (ds64.data(), "ds64") || little32 (ds64.data() + 4) < 28)
            return failWith (error, "is damaged: an RF64 file must start with its ds64 chunk");
        rf64DataSize = little64 (ds64.data() + 16);
        rf64SampleCount = little64 (ds64.data() + 24);
        position = nextChunk (bytes, position + 8, little32 (ds64.data() + 4));
    }

    // Every chunk, to the end of the file (not of the RIFF size, which some writers get wrong).
    std::optional<Chunk> format, data, fact;
    std::array<juce::uint8, 8> head {};
    while (bytes.read (position, head))
    {
        const auto body = position + 8;
        juce::uint64 size = little32 (head.data() + 4);
        if (hasId (head.data(), "fmt "))
        {
            if (format)
                return failWith (error, "is damaged: it has more than one format chunk");
            format = Chunk { body, static_cast<juce::int64> (size) };
        }
        else if (hasId (head.data(), "fact") && ! fact)
        {
            fact = Chunk { body, static_cast<juce::int64> (size) };
        }
        else if (hasId (head.data(), "data"))
        {
            // Two would leave it to the decoder which one is the audio, and half of it unread.
            if (data)
                return failWith (error, "is damaged: it has more than one data chunk");
            if (isRF64 && size == 0xffffffff)
                size = rf64DataSize;
            data = Chunk { body, static_cast<juce::int64> (std::min<juce::uint64> (size, 1ull << 62)) };
        }
        if (size > static_cast<juce::uint64> (bytes.size() - body))
            break; // runs past the end: nothing after it
        position = nextChunk (bytes, body, static_cast<juce::int64> (size));
    }

    if (! format)
        return failWith (error, "is damaged: its WAV header has no format chunk");
    if (! data)
        return failWith (error, "has no audio: its WAV header has no data chunk");
    if (format->size < 16 || format->size > kLargestFormatChunk)
        return failWith (error, "is damaged: its format chunk claims " + juce::String (format->size) + " bytes");
    std::vector<juce::uint8> fmt (static_cast<size_t> (format->size));
    if (! bytes.read (format->body, fmt.data(), format->size))
        return failWith (error, "is truncated inside its format chunk");

    int tag = little16 (fmt.data());
    const int channels = little16 (fmt.data() + 2);
    const auto rate = static_cast<double> (little32 (fmt.data() + 4));
    const auto byteRate = little32 (fmt.data() + 8);
    const int blockAlign = little16 (fmt.data() + 12);
    const int bits = little16 (fmt.data() + 14);
    if (tag == kExtensible)
    {
        if (format->size < 40)
            return failWith (error, "is damaged: its extensible format chunk is cut short");
        const auto* guid = fmt.data() + 24;
        if (std::memcmp (guid + 4, kStandardGuidTail.data(), kStandardGuidTail.size()) != 0 || little32 (guid) > 0xffff)
            return failWith (
                error, "is damaged: its extensible format names an encoding by a GUID that is not a standard one");
        const int validBits = little16 (fmt.data() + 18);
        if (validBits > bits)
            return failWith (error, "is damaged: its header claims " + juce::String (validBits) + " valid bits in "
                                        + juce::String (bits) + "-bit samples");
        tag = little16 (guid);
    }

    if (const auto why = claimLayout (header, channels, rate); why.isNotEmpty())
        return failWith (error, why);
    const auto available = bytes.size() - data->body;
    juce::int64 dataBytes = data->size;
    juce::int64 framesHeld = 0;
    if (tag == kPcm || tag == kFloat || tag == kALaw || tag == kULaw)
    {
        if (tag == kPcm && (bits < 1 || bits > 32))
            return failWith (error,
                             "is damaged: its header claims " + juce::String (bits) + "-bit samples; WAV has 1 to 32");
        if (tag == kFloat && bits != 32 && bits != 64)
            return failWith (error, "is damaged: its header claims " + juce::String (bits)
                                        + "-bit float samples; float WAV has 32 or 64 bits");
        const int frameBytes = channels * ((tag == kALaw || tag == kULaw) ? 1 : (bits + 7) / 8);
        if (blockAlign != frameBytes)
            return failWith (error, "is damaged: its header is inconsistent: frames of " + juce::String (blockAlign)
                                        + " bytes for " + juce::String (channels) + " channels of "
                                        + juce::String (bits) + " bits");
        // Zero is a slip some writers make; any other byte rate must be the rate's.
        if (byteRate != 0 && static_cast<juce::int64> (byteRate) != static_cast<juce::int64> (rate) * frameBytes)
            return failWith (error, "is damaged: its sample rate, " + hertz (rate) + " Hz, contradicts its byte rate, "
                                        + juce::String (byteRate) + " bytes a second in frames of "
                                        + juce::String (frameBytes) + " bytes");
        header.claimedLength = data->size / frameBytes;
        if (header.claimedLength > available / frameBytes)
            return failWith (error, claimsMore (header.claimedLength, available / frameBytes));
        dataBytes = header.claimedLength * frameBytes;
        framesHeld = header.claimedLength;
    }
    else
    {
        // libsndfile calls a format chunk it has no decoder for malformed; say what it is.
        if (tag != kMsAdpcm && tag != kImaAdpcm && tag != kGsm)
            return failWith (error, "is in an encoding the tuner does not read (WAV format 0x"
                                        + juce::String::toHexString (tag).paddedLeft ('0', 4) + ")");
        if (blockAlign == 0)
            return failWith (error, "is damaged: its header claims blocks of 0 bytes");
        if (data->size > available)
            return failWith (error, "is truncated: its data chunk claims " + juce::String (data->size)
                                        + " bytes; the file holds " + juce::String (available));
        framesHeld = framesInBlocks (tag, data->size, blockAlign, channels);
    }

    // Every encoding but integer PCM states its length in a fact chunk. The decoder goes by the
    // samples, so a fact that claims fewer is read as the samples hold; one that claims more than
    // they hold is a file cut short, or damage, and is refused as any header's over-claim is.
    std::array<juce::uint8, 4> factFrames {};
    if (tag != kPcm && fact && fact->size >= 4 && bytes.read (fact->body, factFrames))
    {
        const juce::uint32 stated = little32 (factFrames.data());
        const auto claimed = isRF64 && stated == 0xffffffff
                                 ? static_cast<juce::int64> (std::min<juce::uint64> (rf64SampleCount, 1ull << 62))
                                 : static_cast<juce::int64> (stated);
        if (claimed > framesHeld)
            return failWith (error, "is truncated: its fact chunk claims " + juce::String (claimed)
                                        + " samples; its data holds " + juce::String (framesHeld));
    }

    // The file's own format chunk and its samples, as RIFF, or as RF64 past RIFF's 32-bit sizes.
    const bool large = dataBytes > 0xffffff00ll;
    const auto padded = format->size + (format->size & 1);
    juce::MemoryOutputStream out;
    out.write (large ? "RF64" : "RIFF", 4);
    out.writeInt (large ? -1 : static_cast<int> (4 + 8 + padded + 8 + dataBytes));
    out.write ("WAVE", 4);
    if (large)
    {
        out.write ("ds64", 4);
        out.writeInt (28);
        out.writeInt64 (4 + 36 + 8 + padded + 8 + dataBytes);
        out.writeInt64 (dataBytes);
        out.writeInt64 (header.claimedLength);
        out.writeInt (0);
    }
    out.write ("fmt ", 4);
    out.writeInt (static_cast<int> (format->size));
    out.write (fmt.data(), fmt.size());
    if ((format->size & 1) != 0)
        out.writeByte (0);
    out.write ("data", 4);
    out.writeInt (large ? -1 : static_cast<int> (dataBytes));
    header.view = { out.getMemoryBlock(), data->body, dataBytes };
    return header;
}

//==============================================================================
/** The 80-bit extended float of an AIFF header's sample rate; NaN when it is not a positive number. */
double extendedToDouble (const juce::uint8* p)
{
    const int exponent = ((p[0] & 0x7f) << 8) | p[1];
    const auto mantissa = juce::ByteOrder::bigEndianInt64 (p + 2);
    if ((p[0] & 0x80) != 0 || exponent == 0x7fff || mantissa == 0)
        return std::nan ("");
    return std::ldexp (static_cast<double> (mantissa), exponent - 16383 - 63);
}

/** Bytes per sample of an AIFF-C encoding that stores samples whole; 0 for a compressed one. */
int bytesPerSample (const juce::uint8* type, int bits)
{
    const auto is = [type] (const char* id) { return hasId (type, id); };
    if (is ("fl32") || is ("FL32"))
        return 4;
    if (is ("fl64") || is ("FL64"))
        return 8;
    if (is ("NONE") || is ("twos") || is ("sowt") || is ("raw ") || is ("in24") || is ("in32"))
        return (bits + 7) / 8;
    return 0;
}

std::optional<CheckedHeader> checkAiff (Bytes& bytes, bool isAifc, juce::uint32 formSize, juce::String& error)
{
    CheckedHeader header;
    header.container = isAifc ? "AIFF-C" : "AIFF";
    header.formatKnown = true;

    const auto formEnd = 8 + static_cast<juce::int64> (formSize);
    if (formEnd > bytes.size())
        return failWith (error, "is truncated: its header claims " + juce::String (formEnd) + " bytes; the file has "
                                    + juce::String (bytes.size()));

    std::optional<Chunk> common, sound;
    juce::int64 position = 12;
    std::array<juce::uint8, 8> head {};
    while (position < formEnd && bytes.read (position, head))
    {
        const juce::int64 size = big32 (head.data() + 4);
        const auto body = position + 8;
        if (body + size > formEnd)
            return failWith (error, "is truncated: a chunk runs past the end of the file");
        if (hasId (head.data(), "COMM"))
        {
            if (common)
                return failWith (error, "is damaged: it has more than one COMM chunk");
            common = Chunk { body, size };
        }
        else if (hasId (head.data(), "SSND"))
        {
            if (sound)
                return failWith (error, "is damaged: it has more than one sound data chunk");
            sound = Chunk { body, size };
        }
        position = nextChunk (bytes, body, size);
    }

    if (! common)
        return failWith (error, "is damaged: its AIFF header has no COMM chunk");
    if (! sound)
        return failWith (error, "has no audio: its AIFF header has no sound data (SSND) chunk");
    if (common->size < (isAifc ? 22 : 18) || common->size > kLargestFormatChunk)
        return failWith (error, "is damaged: its COMM chunk claims " + juce::String (common->size) + " bytes");
    std::vector<juce::uint8> comm (static_cast<size_t> (common->size));
    std::array<juce::uint8, 8> offsets {};
    if (! bytes.read (common->body, comm.data(), common->size) || sound->size < 8
        || ! bytes.read (sound->body, offsets))
        return failWith (error, "is damaged: its COMM or sound data chunk is cut short");
    const juce::int64 offset = big32 (offsets.data());
    if (offset > sound->size - 8)
        return failWith (error, "is damaged: its sound data chunk's samples start past its end");

    const int channels = big16 (comm.data());
    const juce::int64 frames = big32 (comm.data() + 2);
    const int bits = big16 (comm.data() + 6);
    const auto rate = extendedToDouble (comm.data() + 8);
    if (const auto why = claimLayout (header, channels, rate); why.isNotEmpty())
        return failWith (error, why);

    const auto audioStart = sound->body + 8 + offset;
    auto audioBytes = sound->size - 8 - offset;
    const std::array<juce::uint8, 4> plain { 'N', 'O', 'N', 'E' };
    const int sampleBytes = bytesPerSample (isAifc ? comm.data() + 18 : plain.data(), bits);
    if (sampleBytes > 0)
    {
        if (bits < 1 || bits > 64)
            return failWith (error, "is damaged: its header claims " + juce::String (bits) + "-bit samples");
        const juce::int64 frameBytes = channels * sampleBytes;
        if (frames > audioBytes / frameBytes)
            return failWith (error, claimsMore (frames, audioBytes / frameBytes));
        header.claimedLength = frames;
        audioBytes = frames * frameBytes;
    }

    // The file's own COMM chunk, then its samples.
    juce::MemoryOutputStream out;
    const auto padded = common->size + (common->size & 1);
    out.write ("FORM", 4);
    out.writeIntBigEndian (static_cast<int> (4 + 8 + padded + 16 + audioBytes));
    out.write (isAifc ? "AIFC" : "AIFF", 4);
    out.write ("COMM", 4);
    out.writeIntBigEndian (static_cast<int> (common->size));
    out.write (comm.data(), comm.size());
    if ((common->size & 1) != 0)
        out.writeByte (0);
    out.write ("SSND", 4);
    out.writeIntBigEndian (static_cast<int> (8 + audioBytes));
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    header.view = { out.getMemoryBlock(), audioStart, audioBytes };
    return header;
}

//==============================================================================
// No FLAC frame is shorter than this: a six-byte header, a subframe of at least two bytes and
// the two-byte checksum. It bounds how many frames, so how many samples, a stream can hold.
constexpr juce::int64 kSmallestFlacFrame = 10;

/** The rate a FLAC frame header states, 0 when it defers to the stream description, -1 when it
    cannot be read. */
int frameRate (const std::array<juce::uint8, 16>& frame)
{
    static constexpr std::array<int, 12> kRates { 0,     88200, 176400, 192000, 8000,  16000,
                                                  22050, 24000, 32000,  44100,  48000, 96000 };
    const int code = frame[2] & 0x0f;
    if (code < 12)
        return kRates[static_cast<size_t> (code)];
    if (code == 15)
        return -1;
    // Past the coded frame number (UTF-8-like, 1 to 7 bytes) and the block size's extra bytes.
    int numberBytes = 1;
    for (int bit = 7; bit > 0 && (frame[4] & (1 << bit)) != 0; --bit)
        numberBytes += bit == 7 ? 0 : 1;
    const int blockCode = frame[2] >> 4;
    const auto at = static_cast<size_t> (4 + numberBytes + (blockCode == 6 ? 1 : blockCode == 7 ? 2 : 0));
    if (at + 2 > frame.size())
        return -1;
    if (code == 12)
        return frame[at] * 1000;
    const int value = (frame[at] << 8) | frame[at + 1];
    return code == 13 ? value : value * 10;
}

std::optional<CheckedHeader> checkFlac (Bytes& bytes, juce::int64 start, juce::String& error)
{
    CheckedHeader header;
    header.container = "FLAC";
    header.formatKnown = true;

    std::array<juce::uint8, 4> blockHeader {};
    std::array<juce::uint8, 34> info {};
    auto position = start + 4;
    if (! bytes.read (position, blockHeader) || (blockHeader[0] & 0x7f) != 0
        || big32 (blockHeader.data()) % (1u << 24) != 34 || ! bytes.read (position + 4, info))
        return failWith (error, "is damaged: its FLAC stream does not start with its description");

    // The metadata blocks, however many, to the first frame; each must lie within the file.
    for (bool last = false; ! last;)
    {
        if (! bytes.read (position, blockHeader))
            return failWith (error, "is truncated inside its FLAC metadata");
        last = (blockHeader[0] & 0x80) != 0;
        position += 4 + (big32 (blockHeader.data()) & 0xffffff);
        if (position > bytes.size())
            return failWith (error, "is truncated inside its FLAC metadata");
    }

    const int minBlock = big16 (info.data()), maxBlock = big16 (info.data() + 2);
    const auto packed = juce::ByteOrder::bigEndianInt64 (info.data() + 10);
    const auto rate = static_cast<double> (packed >> 44);
    const int channels = static_cast<int> ((packed >> 41) & 0x7) + 1;
    const int bits = static_cast<int> ((packed >> 36) & 0x1f) + 1;
    const auto total = static_cast<juce::int64> (packed & 0xfffffffffull);

    if (bits < 4)
        return failWith (error,
                         "is damaged: its header claims " + juce::String (bits) + "-bit samples; FLAC has 4 to 32");
    // A minimum of 0 is a slip some writers make; the maximum bounds every frame.
    if (maxBlock < 16 || minBlock > maxBlock)
        return failWith (error, "is damaged: its header claims blocks of " + juce::String (minBlock) + " to "
                                    + juce::String (maxBlock) + " samples");
    if (total == 0)
        return failWith (error, "cannot be tuned: its FLAC header does not say how many samples it holds");
    if (! isTunableRate (rate))
        return failWith (error, outsideRates (rate));
    const auto holds = (bytes.size() - position) / kSmallestFlacFrame * maxBlock;
    if (total > holds)
        return failWith (error, claimsMore (total, holds));

    // The decoder takes the description's rate and layout; the frames must say the same.
    std::array<juce::uint8, 16> frame {};
    if (bytes.read (position, frame.data(), std::min<juce::int64> (16, bytes.size() - position)) && frame[0] == 0xff
        && (frame[1] & 0xfe) == 0xf8)
    {
        const auto stated = frameRate (frame);
        if (stated != 0 && stated != static_cast<int> (rate))
            return failWith (error, "is damaged: its header says " + hertz (rate) + " Hz, its frames "
                                        + juce::String (stated) + " Hz");
        const int assignment = frame[3] >> 4;
        const int frameChannels = assignment < 8 ? assignment + 1 : 2;
        if (assignment < 11 && frameChannels != channels)
            return failWith (error, "is damaged: its header says " + juce::String (channels) + " channels, its frames "
                                        + juce::String (frameChannels));
    }

    header.claimedLength = total;
    header.claimedRate = rate;
    header.claimedChannels = channels;
    header.view = { {}, start, bytes.size() - start };
    return header;
}

/** The length of an ID3v2 tag at `position` (which FLAC files may start with), else 0. */
juce::int64 id3TagLength (Bytes& bytes, juce::int64 position)
{
    std::array<juce::uint8, 10> tag {};
    if (! bytes.read (position, tag) || std::memcmp (tag.data(), "ID3", 3) != 0)
        return 0;
    const juce::int64 size = (tag[6] & 0x7f) << 21 | (tag[7] & 0x7f) << 14 | (tag[8] & 0x7f) << 7 | (tag[9] & 0x7f);
    return 10 + size + ((tag[5] & 0x10) != 0 ? 10 : 0);
}
} // namespace

std::optional<CheckedHeader> checkHeader (juce::InputStream& stream, juce::String& error)
{
    Bytes bytes (stream);
    std::array<juce::uint8, 12> start {};
    if (bytes.read (0, start))
    {
        if ((hasId (start.data(), "RIFF") || hasId (start.data(), "RF64")) && hasId (start.data() + 8, "WAVE"))
            return checkWav (bytes, hasId (start.data(), "RF64"), error);
        if (hasId (start.data(), "FORM") && (hasId (start.data() + 8, "AIFF") || hasId (start.data() + 8, "AIFC")))
            return checkAiff (bytes, hasId (start.data() + 8, "AIFC"), big32 (start.data() + 4), error);
    }

    const auto flacStart = id3TagLength (bytes, 0);
    std::array<juce::uint8, 4> magic {};
    if (bytes.read (flacStart, magic) && hasId (magic.data(), "fLaC"))
        return checkFlac (bytes, flacStart, error);

    // Ogg and MP3 state no length to hold against the file: libsndfile takes it from the stream.
    CheckedHeader header;
    header.view = { {}, 0, bytes.size() };
    header.formatKnown = bytes.read (0, magic) && hasId (magic.data(), "OggS");
    return header;
}

} // namespace vey::cli
