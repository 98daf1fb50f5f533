#pragma once

#include "cli/AudioFileHeader.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace vey::cli
{

/** A FLAC stream decoded frame by frame, that says so when the stream cannot deliver what its
    header announced: a damaged frame or a stream that ends early is an error, never silence.

    Samples come out as the framework's readers give them (scaled to 32 bits, then by
    1 / 0x7fffffff), so a FLAC file reads exactly as the same samples in a WAV file.
    Memory is one frame of the header's largest block, whatever the file claims.
*/
class FlacDecoder
{
public:
    /** `header` is the checked header of `source`, which must outlive the decoder. */
    FlacDecoder (juce::InputStream& source, const AudioFileHeader& header);
    ~FlacDecoder();

    /** Fills the first `numSamples` samples of every channel of `buffer`; false, saying why in
        `error`, when the stream is damaged or ends before them. */
    bool read (juce::AudioBuffer<float>& buffer, int numSamples, juce::String& error);

private:
    bool decodeNextFrame (juce::String& error);
    juce::String timeOf (juce::int64 sample) const;

    struct Callbacks;

    juce::InputStream& stream;
    const AudioFileHeader header;
    void* decoder = nullptr; // libFLAC's decoder, an anonymous struct that cannot be declared here
    bool started = false;

    std::vector<std::vector<float>> frame; // the last decoded frame, per channel
    int frameLength = 0, frameUsed = 0;
    juce::int64 decoded = 0; // samples per channel decoded so far
    juce::String problem;    // what a callback found wrong
    juce::String damage;     // a frame the decoder could not read, until it is known whether more follow

    JUCE_DECLARE_NON_COPYABLE (FlacDecoder)
};

} // namespace vey::cli
