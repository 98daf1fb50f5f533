#pragma once

#include "cli/Options.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

namespace vey::cli
{

/** Where the samples come from: a decoded audio file or the built-in demonstration. */
class Input
{
public:
    /** Opens what the options name; on failure, says why in `error` and returns null. */
    static std::unique_ptr<Input> open (const Options& options, juce::String& error);

    /** An audio file's bytes, from any stream; `name` is what the messages call it. */
    static std::unique_ptr<Input> openStream (std::unique_ptr<juce::InputStream> stream, const juce::String& name,
                                              juce::String& error);

    virtual ~Input() = default;

    /** Fills the first `numSamples` samples of every channel of `buffer` with the next audio;
        false, saying why in `error`, when the input cannot deliver them. */
    virtual bool read (juce::AudioBuffer<float>& buffer, int numSamples, juce::String& error) = 0;

    juce::String description;
    double sampleRate = 0.0;
    int numChannels = 0;
    juce::int64 length = 0; // samples per channel
};

} // namespace vey::cli
