// libFuzzer target: arbitrary bytes as an audio file, through the tool's own reading path (the
// header check, then libsndfile on the view it prepares), fed from memory and read
// in the tool's blocks to the end. Whatever the bytes, opening and reading must end, in samples or
// in a stated reason, within the fuzzer's time and memory limits.
#include "cli/Input.h"

#include <cstdint>
#include <cstdlib>

namespace
{
// Enough to reach every decoder state a small file can hold; the tool itself reads to the end.
constexpr juce::int64 kMostSamplesRead = 1 << 22;
constexpr int kBlockSize = 512;
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String error;
    auto input = vey::cli::Input::openStream (std::make_unique<juce::MemoryInputStream> (data, size, false),
                                              "fuzzed.wav", error);
    if (input == nullptr)
    {
        if (error.isEmpty())
            std::abort(); // a refusal always says why
        return 0;
    }
    if (input->numChannels < 1 || input->numChannels > 2 || input->length <= 0 || ! (input->sampleRate >= 100.0)
        || ! (input->sampleRate <= 768000.0))
        std::abort(); // opened, but not as the tuner takes it

    juce::AudioBuffer<float> block (input->numChannels, kBlockSize);
    for (juce::int64 done = 0; done < std::min (input->length, kMostSamplesRead);)
    {
        const auto count = static_cast<int> (std::min<juce::int64> (kBlockSize, input->length - done));
        block.setSize (input->numChannels, count, false, false, true);
        if (! input->read (block, count, error))
        {
            if (error.isEmpty())
                std::abort();
            break;
        }
        done += count;
    }
    return 0;
}
