#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace vey::cli
{

/** What an audio file's header says, once it has been held to what the file can back. */
struct AudioFileHeader
{
    enum class Format
    {
        wav,
        aiff,
        flac
    };

    Format format = Format::wav;
    juce::String formatName; // "WAV", "AIFF", "AIFF-C" or "FLAC"
    int numChannels = 0;
    double sampleRate = 0.0;
    int bitsPerSample = 0;
    bool isFloat = false;
    juce::int64 numFrames = 0;    // samples per channel, as the header states them
    juce::int64 audioStart = 0;   // where the samples (FLAC: the first frame) begin
    juce::int64 maxBlockSize = 0; // FLAC: the most samples a frame of this stream holds

    /** WAV and AIFF: a minimal header of the same format and encoding (one format chunk, then
        the data chunk's start) to put before the samples from audioStart on, for the framework's
        reader. It never sees the file's other chunks, whose fields it would believe. */
    juce::MemoryBlock readerHeader;
};

/** Reads the header at the start of `stream` and checks every claim that decoding relies on
    against the file's own length: the sample count, the channels, the sample rate (the bounds
    of --rate), the bits per sample the format allows and the encoding. Nothing is believed
    that would make a decoder read past the end, loop or allocate by the header's word.

    On failure returns nullopt and says what is wrong in `error`, in words for the user
    ("u-law WAV is not supported", "its header claims 68719476735 samples; the file can hold
    at most 0"), without the file's name.
*/
std::optional<AudioFileHeader> readAudioFileHeader (juce::InputStream& stream, juce::String& error);

} // namespace vey::cli
