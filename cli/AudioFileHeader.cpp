// The header check: each format's chunks or metadata blocks are walked here, bounded by the
// file's length, before any decoder sees the file. A decoder only ever meets a header whose
// sample count the file can hold, with an encoding it reads and a frame size it can step by.
#include "cli/AudioFileHeader.h"

#include "cli/Options.h"

#include <array>
#include <cmath>
#include <cstring>

namespace vey::cli
{

namespace
{
using Header = AudioFileHeader;

/** Reads fixed-size fields at absolute positions; a read past the end fails instead of
    yielding zeros. */
class Bytes
{
public:
    // The length is taken once here and bounds the reads that follow. A stream that reports -1 for
    // an unknown length makes each of them fail, so such a stream ends as too short.
    explicit Bytes (juce::InputStream& source)
        : stream (source)
        , length (source.getTotalLength())
    {
    }

    juce::int64 size() const { return length; }

    bool read (juce::int64 position, juce::uint8* into, int count)
    {
        // Subtracting from the length, not adding to the position, keeps a huge position from
        // overflowing. In a 100-byte stream an 8-byte read may start at 92 at the latest. The
        // stream is moved only once the range is known to fit.
        if (position < 0 || position > length - count || ! stream.setPosition (position))
            return false;
        // A short read counts as a failure, though it may already have overwritten part of the
        // buffer; callers must not use the bytes after a false.
        return stream.read (into, count) == count;
    }

    template <size_t N>
    bool read (juce::int64 position, std::array<juce::uint8, N>& into)
    {
        // The count comes from the array's type, so buffer and read length cannot disagree.
        // Callers that want fewer bytes than the array holds use the pointer form, as for a
        // 16-byte format chunk.
        return read (position, into.data(), static_cast<int> (N));
    }

private:
    juce::InputStream& stream;
    const juce::int64 length;
};

template <size_t N>
bool hasId (const std::array<juce::uint8, N>& bytes, size_t offset, const char* id)
{
    // Exactly four bytes are compared, case included and without a terminator, so ids are written
    // with their padding ("fmt "). Nothing checks the range: offset + 4 must lie within the array.
    return std::memcmp (bytes.data() + offset, id, 4) == 0;
}

// RIFF fields are little-endian, AIFF and FLAC fields big-endian. These helpers check no bounds,
// so the bytes must already have been read.
juce::uint32 little32 (const juce::uint8* p) { return juce::ByteOrder::littleEndianInt (p); }
juce::uint16 little16 (const juce::uint8* p) { return juce::ByteOrder::littleEndianShort (p); }
juce::uint64 little64 (const juce::uint8* p) { return juce::ByteOrder::littleEndianInt64 (p); }
juce::uint32 big32 (const juce::uint8* p) { return juce::ByteOrder::bigEndianInt (p); }
juce::uint16 big16 (const juce::uint8* p) { return juce::ByteOrder::bigEndianShort (p); }

/** Appends fields to a header being written. */
struct HeaderWriter
{
    juce::MemoryOutputStream out;

    void id (const char* name) { out.write (name, 4); }
    // Takes 64 bits so that callers can add sizes without wrapping, but writes the low 32. A
    // caller whose sizes may outgrow that must choose another form first, as the WAV writer does
    // with RF64.
    void little32 (juce::uint64 v) { out.writeInt (static_cast<int> (static_cast<juce::uint32> (v))); }
    void little16 (int v) { out.writeShort (static_cast<short> (v)); }
    void big32 (juce::uint64 v) { out.writeIntBigEndian (static_cast<int> (static_cast<juce::uint32> (v))); }
    void big16 (int v) { out.writeShortBigEndian (static_cast<short> (v)); }
};

std::optional<Header> failWith (juce::String& error, const juce::String& why)
{
    // Sets the reason and gives the empty result in one expression, so a check can refuse the file
    // with a single return. On success the caller's error string is left untouched.
    error = why;
    return std::nullopt;
}

/** A rate as a user writes it: whole hertz without a fraction, never in exponent form. */
juce::String hertz (double rate)
{
    // Written as a negated range so that NaN, which fails both comparisons, takes this path too.
    if (! (rate > -1e15 && rate < 1e15))
        return juce::String (rate); // absurd enough for an exponent
    // Three decimals, then the idle ones trimmed: 44100 becomes "44100.000", then "44100.", then
    // "44100"; 22050.5 keeps its fraction. The test for a point protects whole numbers, whose own
    // zeros would otherwise be cut.
    const auto text = juce::String (rate, 3, false);
    return text.contains (".") ? text.trimCharactersAtEnd ("0").trimCharactersAtEnd (".") : text;
}

/** The checks every format shares, once its own fields are read. */
std::optional<Header> checkCommon (Header header, juce::int64 framesTheFileHolds, juce::String& error)
{
    // Tested first because both the WAV and AIFF readers pass a capacity of 0 when there are no
    // channels; the message then names the channels and not the sample count.
    if (header.numChannels < 1)
        return failWith (error, "its header claims " + juce::String (header.numChannels) + " channels");
    // The negated form also refuses NaN, which extendedToDouble returns for an AIFF rate that is
    // not a positive number.
    if (! (header.sampleRate >= kLowestRate && header.sampleRate <= kHighestRate))
        return failWith (error, "its sample rate, " + hertz (header.sampleRate) + " Hz, is outside "
                                    + hertz (kLowestRate) + " to " + hertz (kHighestRate) + " Hz");
    // A claim beyond the file is refused, not shortened. Equality passes, and so does a count of
    // zero, so an empty data chunk is no error here.
    if (header.numFrames > framesTheFileHolds)
        return failWith (error, "its header claims " + juce::String (header.numFrames)
                                    + " samples; the file can hold at most " + juce::String (framesTheFileHolds));
    return header;
}

//==============================================================================
juce::String wavEncodingName (juce::uint32 tag)
{
    // These names serve the error text alone; being listed here does not make an encoding
    // readable.
    switch (tag)
    {
        case 0x0002:
            return "ADPCM";
        case 0x0006:
            return "a-law";
        case 0x0007:
            return "u-law";
        case 0x0011:
            return "IMA ADPCM";
        case 0x0031:
            return "GSM";
        case 0x0050:
        case 0x0055:
            return "MPEG";
        case 0x674f:
        case 0x6750:
        case 0x6751:
        case 0x676f:
        case 0x6770:
        case 0x6771:
            return "Ogg Vorbis";
        default:
            // Padded to four digits, so tag 0x22 reads "encoding 0x0022". A tag taken from an
            // extensible format chunk has 32 bits and may show more digits.
            return "encoding 0x" + juce::String::toHexString (static_cast<int> (tag)).paddedLeft ('0', 4);
    }
}

// Collects the format and data chunks in whatever order they come, and judges encoding and frame
// size after the walk. If all checks pass, it also writes a plain header from the checked fields
// into readerHeader.
std::optional<Header> readWav (Bytes& bytes, bool isRF64, juce::String& error)
{
    Header header;
    header.format = Header::Format::wav;
    header.formatName = "WAV";

    // The first twelve bytes, the RIFF or RF64 id, the size and "WAVE", were matched by the
    // caller.
    juce::int64 position = 12;
    juce::uint64 rf64DataSize = 0;
    if (isRF64)
    {
        // Eight bytes of chunk header and the 28 bytes that a ds64 chunk has at least: three
        // 64-bit sizes and a table length. The data size is the second of the three, at 8 + 8 =
        // 16.
        std::array<juce::uint8, 36> ds64 {};
        if (! bytes.read (position, ds64) || ! hasId (ds64, 0, "ds64") || little32 (ds64.data() + 4) < 28)
            return failWith (error, "not a WAV file: an RF64 file must start with its ds64 chunk");
        rf64DataSize = little64 (ds64.data() + 16);
        position += 8 + little32 (ds64.data() + 4);
    }

    // Every chunk, as the decoder walks them: the last format and data chunks count.
    bool haveFormat = false, haveData = false;
    juce::uint32 tag = 0, blockAlign = 0;
    juce::uint64 dataSize = 0;
    std::array<juce::uint8, 8> chunk {};
    while (bytes.read (position, chunk))
    {
        // Held in 64 bits so that the padding added at the end of the loop cannot wrap a size of
        // 0xffffffff to zero.
        const juce::uint64 size = little32 (chunk.data() + 4);
        const auto body = position + 8;

        if (hasId (chunk, 0, "fmt "))
        {
            // The framework's reader acts on every format chunk it meets, so only one may be there.
            if (haveFormat)
                return failWith (error, "its WAV header is damaged: it has more than one format chunk");
            std::array<juce::uint8, 40> format {};
            // Sixteen bytes are enough for the plain form; the rest of the array is for the
            // extensible one.
            if (size < 16 || ! bytes.read (body, format.data(), 16))
                return failWith (error, "its format chunk is damaged");
            tag = little16 (format.data());
            header.numChannels = little16 (format.data() + 2);
            header.sampleRate = little32 (format.data() + 4);
            // The byte rate at offset 8 is passed over, as the header written below computes its
            // own. The frame size is kept to be compared with channels times bits.
            blockAlign = little16 (format.data() + 12);
            header.bitsPerSample = little16 (format.data() + 14);
            if (tag == 0xfffe)
            {
                // The extensible form names its encoding by a GUID whose first field is the tag.
                if (size < 40 || ! bytes.read (body, format))
                    return failWith (error, "its extensible format chunk is damaged");
                // From here an extensible file is judged like a plain one, by tag 1 or 3. The rest
                // of the GUID and the count of valid bits are not looked at, so bitsPerSample
                // stays the container's size.
                tag = little32 (format.data() + 24);
            }
            haveFormat = true;
        }
        else if (hasId (chunk, 0, "data"))
        {
            // In RF64 a size of 0xffffffff says that the real one is in ds64. In plain RIFF it is
            // taken literally, and checkCommon refuses it when the file cannot hold that many
            // frames.
            dataSize = (isRF64 && size == 0xffffffff) ? rf64DataSize : size;
            header.audioStart = body;
            haveData = true;
            // A format chunk placed after such a data chunk is not reached, and the file is then
            // refused for having none.
            if (isRF64 && size == 0xffffffff)
                break; // its length is in ds64: nothing after it can be walked by the 32-bit size
        }
        // Chunks are padded to an even length: 5 bytes take up 6. A size past the end of the file
        // makes the next read fail, which ends the walk; for the data chunk the frame count is
        // checked later.
        position = body + static_cast<juce::int64> (size + (size & 1));
    }

    // Must come before the tag is judged: without a format chunk the tag is still 0 and would be
    // reported as an unsupported encoding.
    if (! haveFormat)
        return failWith (error, "not a WAV file that can be read: it has no format chunk");
    if (! haveData)
        return failWith (error, "it has no audio: its WAV header has no data chunk");

    if (tag == 3)
    {
        header.isFloat = true;
        if (header.bitsPerSample == 64)
            return failWith (error, "64-bit float WAV is not supported");
        if (header.bitsPerSample != 32)
            return failWith (error, "its header claims " + juce::String (header.bitsPerSample)
                                        + "-bit float samples; float WAV has 32 bits");
    }
    else if (tag == 1)
    {
        // Whole-byte sizes only, which also makes the division by 8 below exact.
        const auto bits = header.bitsPerSample;
        if (bits != 8 && bits != 16 && bits != 24 && bits != 32)
            return failWith (error,
                             "its header claims " + juce::String (bits) + "-bit samples; WAV has 8, 16, 24 or 32");
    }
    else
    {
        return failWith (error, wavEncodingName (tag) + " WAV is not supported");
    }

    // Stereo at 24 bits gives 2 * 24 / 8 = 6 bytes. The header's own frame size must agree, or
    // stepping by it would land between samples. Zero channels skip the comparison so that
    // checkCommon can report them.
    const auto frameBytes = static_cast<juce::uint32> (header.numChannels * header.bitsPerSample / 8);
    if (header.numChannels > 0 && blockAlign != frameBytes)
        return failWith (error, "its header is inconsistent: frames of " + juce::String (blockAlign) + " bytes for "
                                    + juce::String (header.numChannels) + " channels of "
                                    + juce::String (header.bitsPerSample) + " bits");
    // Guards the divisions below. Bits are at least 8 by now, so this means zero channels, and
    // checkCommon returns the failure.
    if (frameBytes == 0)
        return checkCommon (header, 0, error);

    // A ds64 size can be any 64-bit value; uncapped, the largest would turn into a negative count
    // and pass the comparison with the file. At 2^62 it stays positive and far beyond a real file.
    // The division drops a partial last frame: 10 bytes of 4-byte frames count as 2.
    header.numFrames = static_cast<juce::int64> (std::min<juce::uint64> (dataSize / frameBytes, 1ull << 62));
    auto checked = checkCommon (header, (bytes.size() - header.audioStart) / frameBytes, error);
    if (checked)
    {
        // RIFF, or RF64 when the samples outgrow RIFF's 32-bit sizes.
        const auto dataBytes = static_cast<juce::uint64> (checked->numFrames) * frameBytes;
        // The limit leaves room for the 36 bytes that the RIFF size adds to the data, so both
        // 32-bit sizes fit whenever the plain form is chosen.
        const bool large = dataBytes > 0xffffff00ull;
        HeaderWriter w;
        w.id (large ? "RF64" : "RIFF");
        // "WAVE" is 4 bytes, the format chunk 8 + 16, the data chunk's header 8: with 1000 bytes
        // of samples the field holds 1036. The RF64 form adds 36 for its ds64 chunk.
        w.little32 (large ? 0xffffffffull : 4 + 24 + 8 + dataBytes);
        w.id ("WAVE");
        if (large)
        {
            w.id ("ds64");
            w.little32 (28);
            w.out.writeInt64 (static_cast<juce::int64> (4 + 36 + 24 + 8 + dataBytes));
            w.out.writeInt64 (static_cast<juce::int64> (dataBytes));
            w.out.writeInt64 (checked->numFrames);
            w.little32 (0);
        }
        w.id ("fmt ");
        w.little32 (16);
        // The plain form is written even for an extensible file, as the tag was already resolved
        // to PCM or float.
        w.little16 (checked->isFloat ? 3 : 1);
        w.little16 (checked->numChannels);
        w.little32 (static_cast<juce::uint64> (checked->sampleRate));
        w.little32 (static_cast<juce::uint64> (checked->sampleRate) * frameBytes);
        w.little16 (static_cast<int> (frameBytes));
        w.little16 (checked->bitsPerSample);
        w.id ("data");
        w.little32 (large ? 0xffffffffull : dataBytes);
        // The block ends with the data chunk's header. The samples are not in it; they begin at
        // audioStart in the file.
        checked->readerHeader = w.out.getMemoryBlock();
    }
    return checked;
}

//==============================================================================
/** The 80-bit extended float of an AIFF header's sample rate; NaN when it is not a positive number. */
double extendedToDouble (const juce::uint8* p)
{
    const int exponent = ((p[0] & 0x7f) << 8) | p[1];
    const auto mantissa = juce::ByteOrder::bigEndianInt64 (p + 2);
    // Sign bit set, the exponent reserved for infinity and NaN, or a zero mantissa: none is a
    // usable rate.
    if ((p[0] & 0x80) != 0 || exponent == 0x7fff || mantissa == 0)
        return std::nan ("");
    // The mantissa is an integer with its leading bit stored, hence the extra 63. For 44100 the
    // exponent is 16398 and the mantissa 44100 * 2^48; 16398 - 16383 - 63 = -48 brings it back to
    // 44100.
    return std::ldexp (static_cast<double> (mantissa), exponent - 16383 - 63);
}

juce::String aifcEncodingName (const juce::uint8* id)
{
    juce::String type; // printable characters only: the bytes come from the file
    for (int i = 0; i < 4; ++i)
        type += (id[i] >= 0x20 && id[i] < 0x7f) ? static_cast<char> (id[i]) : '?';

    if (type.equalsIgnoreCase ("ulaw"))
        return "u-law";
    if (type.equalsIgnoreCase ("alaw"))
        return "a-law";
    if (type.equalsIgnoreCase ("fl64"))
        return "64-bit float";
    if (type == "ima4")
        return "IMA ADPCM";
    if (type == "GSM ")
        return "GSM";
    return "\"" + type + "\"-compressed";
}

// Walks the chunks within the FORM's stated end, then compares the COMM chunk's frame count with
// the bytes of the SSND chunk. isAifc changes only the name used in messages; the encoding is
// found from the COMM chunk's own size and type.
std::optional<Header> readAiff (Bytes& bytes, bool isAifc, juce::uint32 formSize, juce::String& error)
{
    Header header;
    header.format = Header::Format::aiff;
    header.formatName = isAifc ? "AIFF-C" : "AIFF";

    // The decoder walks chunks up to the end the FORM header states, so that end must exist.
    const auto formEnd = 8 + static_cast<juce::int64> (formSize);
    if (formEnd > bytes.size())
        return failWith (error, "it is truncated: its header claims " + juce::String (formEnd) + " bytes; the file has "
                                    + juce::String (bytes.size()));

    bool haveCommon = false, haveSound = false;
    juce::int64 soundBytes = 0;
    std::array<juce::uint8, 22> common {}; // the COMM chunk's fields, for the reader's header
    juce::int64 position = 12;
    std::array<juce::uint8, 8> chunk {};
    while (position < formEnd && bytes.read (position, chunk))
    {
        const juce::int64 size = big32 (chunk.data() + 4);
        const auto body = position + 8;
        // Unlike in the WAV walk, an overlong chunk is refused at once, so the sound bytes counted
        // below do exist in the file. A chunk header that straddles the FORM's end fails here too.
        if (body + size > formEnd)
            return failWith (error, "it is truncated: a chunk runs past the end of the file");

        if (hasId (chunk, 0, "COMM"))
        {
            if (haveCommon)
                return failWith (error, "its AIFF header is damaged: it has more than one COMM chunk");
            if (size < 18 || ! bytes.read (body, common.data(), 18))
                return failWith (error, "its COMM chunk is damaged");
            header.numChannels = big16 (common.data());
            header.numFrames = big32 (common.data() + 2);
            header.bitsPerSample = big16 (common.data() + 6);
            header.sampleRate = extendedToDouble (common.data() + 8);

            // Without a compression type (a plain AIFF's chunk ends at 18 bytes) it is big-endian PCM.
            std::memcpy (common.data() + 18, "NONE", 4);
            // 19 to 21 bytes would cut the compression type short.
            if (size > 18 && size < 22)
                return failWith (error, "its COMM chunk is damaged");
            if (size > 18)
            {
                // Reads the chunk again in full, replacing the "NONE" filled in above with the
                // file's own type. That type goes into the written header, so "sowt" keeps its
                // meaning of little-endian samples.
                if (! bytes.read (body, common))
                    return failWith (error, "its COMM chunk is damaged");
                const auto* type = common.data() + 18;
                const auto is = [type] (const char* id) { return std::memcmp (type, id, 4) == 0; };
                if (is ("fl32") || is ("FL32"))
                    header.isFloat = true;
                else if (! (is ("NONE") || is ("twos") || is ("sowt")))
                    return failWith (error, aifcEncodingName (type) + " AIFF-C is not supported");
            }
            haveCommon = true;
        }
        else if (hasId (chunk, 0, "SSND"))
        {
            std::array<juce::uint8, 8> offsets {};
            if (size < 8 || ! bytes.read (body, offsets))
                return failWith (error, "its sound data chunk is damaged");
            const juce::int64 offset = big32 (offsets.data());
            // The offset counts from after the chunk's eight bytes of fields. With a size of 1016
            // and an offset of 8, 1016 - 8 - 8 = 1000 bytes of samples remain, starting 16 bytes
            // into the body.
            if (offset > size - 8)
                return failWith (error, "its sound data chunk is damaged: its samples start past its end");
            header.audioStart = body + 8 + offset;
            soundBytes = size - 8 - offset;
            haveSound = true;
        }
        position = body + size + (size & 1);
    }

    // COMM and SSND may come in either order, so nothing that needs both is computed before this
    // point.
    if (! haveCommon)
        return failWith (error, "not an AIFF file that can be read: it has no COMM chunk");
    if (! haveSound)
        return failWith (error, "it has no audio: its AIFF header has no sound data (SSND) chunk");

    const auto bits = header.bitsPerSample;
    if (header.isFloat ? bits != 32 : (bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return failWith (error, "its header claims " + juce::String (bits) + "-bit " + (header.isFloat ? "float " : "")
                                    + "samples; " + header.formatName + " is read at "
                                    + (header.isFloat ? "32 bits" : "8, 16, 24 or 32 bits"));

    const auto frameBytes = static_cast<juce::int64> (header.numChannels) * bits / 8;
    // Here the frame count is the header's own claim, not derived from the data size as for WAV.
    // Fewer frames than the chunk holds are accepted; more are refused.
    auto checked = checkCommon (header, frameBytes > 0 ? soundBytes / frameBytes : 0, error);
    if (checked)
    {
        // The file's own COMM fields (its 80-bit rate as it is), as AIFF-C with the same encoding.
        const auto dataBytes = static_cast<juce::uint64> (checked->numFrames * frameBytes);
        HeaderWriter w;
        w.id ("FORM");
        // Form type 4, COMM 8 + 22, SSND header 8 and its two fields 8, so 50 bytes plus the
        // samples. The form is AIFC even for a plain AIFF, because the COMM chunk written here
        // carries a compression type.
        w.big32 (4 + 8 + 22 + 8 + 8 + dataBytes);
        w.id ("AIFC");
        w.id ("COMM");
        w.big32 (22);
        w.out.write (common.data(), common.size());
        w.id ("SSND");
        w.big32 (8 + dataBytes);
        // Offset and block size are zero: the samples follow directly, whatever offset the file
        // had, since audioStart already includes it.
        w.big32 (0);
        w.big32 (0);
        checked->readerHeader = w.out.getMemoryBlock();
    }
    return checked;
}

//==============================================================================
// No FLAC frame is shorter than this: a six-byte header, a subframe of at least two bytes and
// the two-byte checksum. It bounds how many frames, so how many samples, a stream can hold.
constexpr juce::int64 kSmallestFlacFrame = 10;

// `start` is the position of the "fLaC" marker, which may follow an ID3 tag. Unlike the other two
// readers, this one leaves readerHeader unset.
std::optional<Header> readFlac (Bytes& bytes, juce::int64 start, juce::String& error)
{
    Header header;
    header.format = Header::Format::flac;
    header.formatName = "FLAC";

    std::array<juce::uint8, 4> blockHeader {};
    std::array<juce::uint8, 34> info {};
    auto position = start + 4;
    // The first block must be of type 0 and 34 bytes long. The position is not advanced, so the
    // loop below meets this block again and sees its last-block flag.
    if (! bytes.read (position, blockHeader) || (blockHeader[0] & 0x7f) != 0
        || big32 (blockHeader.data()) % (1u << 24) != 34 || ! bytes.read (position + 4, info))
        return failWith (error, "its FLAC header is damaged: it does not start with a stream description");

    // The metadata blocks, to the first frame; each must lie within the file.
    for (bool last = false; ! last;)
    {
        if (! bytes.read (position, blockHeader))
            return failWith (error, "it is truncated inside its FLAC metadata");
        last = (blockHeader[0] & 0x80) != 0;
        // Four bytes of block header and a 24-bit length, so each pass moves forward and the loop
        // ends at the last block or at the file's end.
        position += 4 + (big32 (blockHeader.data()) & 0xffffff);
        if (position > bytes.size())
            return failWith (error, "it is truncated inside its FLAC metadata");
    }
    header.audioStart = position;

    const int minBlock = big16 (info.data()), maxBlock = big16 (info.data() + 2);
    // From the top: 20 bits of rate, 3 of channels less one, 5 of bits less one, 36 of sample
    // count. Stored values 1 and 15 mean two channels of 16 bits.
    const auto packed = juce::ByteOrder::bigEndianInt64 (info.data() + 10);
    header.sampleRate = static_cast<double> (packed >> 44);
    header.numChannels = static_cast<int> ((packed >> 41) & 0x7) + 1;
    header.bitsPerSample = static_cast<int> ((packed >> 36) & 0x1f) + 1;
    header.numFrames = static_cast<juce::int64> (packed & 0xfffffffffull);
    header.maxBlockSize = maxBlock;

    if (header.bitsPerSample < 4)
        return failWith (error,
                         "its header claims " + juce::String (header.bitsPerSample) + "-bit samples; FLAC has 4 to 32");
    if (maxBlock < 16 || minBlock > maxBlock)
        return failWith (error, "its FLAC header is damaged: blocks of " + juce::String (minBlock) + " to "
                                    + juce::String (maxBlock) + " samples");
    // FLAC uses zero for an unknown length, which leaves no claim to compare with the file.
    if (header.numFrames == 0)
        return failWith (error, "its FLAC header does not say how many samples it holds");

    // A loose upper bound, as silence compresses to very little: 1,000,000 bytes allow 100,000
    // frames, and with blocks of 4096 that is 409,600,000 samples.
    const auto frames = (bytes.size() - header.audioStart) / kSmallestFlacFrame;
    return checkCommon (header, frames * maxBlock, error);
}

/** The length of an ID3v2 tag at `position` (which FLAC files may start with), else 0. */
juce::int64 id3TagLength (Bytes& bytes, juce::int64 position)
{
    std::array<juce::uint8, 10> tag {};
    if (! bytes.read (position, tag) || std::memcmp (tag.data(), "ID3", 3) != 0)
        return 0;
    // Each size byte carries seven bits: 0, 0, 2, 1 means 2 * 128 + 1 = 257. The ten-byte header
    // is not counted in it, nor is the ten-byte footer that flag 0x10 announces.
    const juce::int64 size = (tag[6] & 0x7f) << 21 | (tag[7] & 0x7f) << 14 | (tag[8] & 0x7f) << 7 | (tag[9] & 0x7f);
    return 10 + size + ((tag[5] & 0x10) != 0 ? 10 : 0);
}
} // namespace

// Chooses the reader by the leading ids and returns its result, with `error` set whenever that is
// empty. The stream is left wherever the last read ended, so a caller must set its position before
// using it again.
std::optional<AudioFileHeader> readAudioFileHeader (juce::InputStream& stream, juce::String& error)
{
    Bytes bytes (stream);
    std::array<juce::uint8, 12> start {};
    if (! bytes.read (0, start))
        return failWith (error, "not a WAV, AIFF or FLAC file: it is too short");

    if ((hasId (start, 0, "RIFF") || hasId (start, 0, "RF64")) && hasId (start, 8, "WAVE"))
        return readWav (bytes, hasId (start, 0, "RF64"), error);
    if (hasId (start, 0, "FORM") && (hasId (start, 8, "AIFF") || hasId (start, 8, "AIFC")))
        return readAiff (bytes, hasId (start, 8, "AIFC"), big32 (start.data() + 4), error);

    // Without a tag this is 0 and the marker is looked for at the start. A tag said to be longer
    // than the file makes the read fail, and the file is refused below.
    const auto flacStart = id3TagLength (bytes, 0);
    std::array<juce::uint8, 4> magic {};
    if (bytes.read (flacStart, magic) && hasId (magic, 0, "fLaC"))
        return readFlac (bytes, flacStart, error);

    // Recognised just to give a clearer reason than the general one.
    if (hasId (start, 0, "OggS"))
        return failWith (error, "Ogg files are not supported (the tuner reads WAV, AIFF and FLAC)");
    return failWith (error, "not a WAV, AIFF or FLAC file");
}

} // namespace vey::cli
