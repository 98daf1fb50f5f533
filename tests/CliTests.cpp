// vey-tuner end to end: generated audio files through the built tool, its text, JSON and PNG
// output, and the bad input it must refuse with one clear line.
#include "PluginEditor.h"
#include "TestSignals.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>

namespace
{
namespace sig = vey::test;

struct ToolResult
{
    int exitCode;
    juce::StringArray out, err; // lines; the framework's debug banner is left out of err
};

class CliTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    ToolResult run (const juce::String& arguments) const
    {
        const auto out = folder.getChildFile ("stdout.txt"), err = folder.getChildFile ("stderr.txt");
        const auto command = juce::String ("\"") + VEY_TUNER_CLI + "\" " + arguments + " > \"" + out.getFullPathName()
                             + "\" 2> \"" + err.getFullPathName() + "\"";
        const int status = std::system (command.toRawUTF8());

        ToolResult result { WIFEXITED (status) ? WEXITSTATUS (status) : -1, {}, {} };
        result.out.addLines (out.loadFileAsString());
        result.err.addLines (err.loadFileAsString());
        result.out.removeEmptyStrings();
        result.err.removeEmptyStrings();
        for (int i = result.err.size(); --i >= 0;)
            if (result.err[i].startsWith ("JUCE v"))
                result.err.remove (i);
        return result;
    }

    /** Writes a WAV file of the given channels' samples. */
    juce::File writeWav (const juce::String& name, const std::vector<std::vector<float>>& channels, double rate,
                         int bits) const
    {
        const auto file = folder.getChildFile (name);
        const auto numSamples = static_cast<int> (channels.front().size());
        juce::AudioBuffer<float> buffer (static_cast<int> (channels.size()), numSamples);
        for (size_t ch = 0; ch < channels.size(); ++ch)
            buffer.copyFrom (static_cast<int> (ch), 0, channels[ch].data(), numSamples);

        file.deleteFile(); // a FileOutputStream appends
        auto stream = std::make_unique<juce::FileOutputStream> (file);
        std::unique_ptr<juce::AudioFormatWriter> writer (juce::WavAudioFormat().createWriterFor (
            stream.release(), rate, static_cast<unsigned> (channels.size()), bits, {}, 0));
        EXPECT_NE (writer, nullptr);
        if (writer != nullptr)
            writer->writeFromAudioSampleBuffer (buffer, 0, numSamples);
        return file;
    }

    juce::String quoted (const juce::File& f) const { return "\"" + f.getFullPathName() + "\""; }

    const juce::File folder =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("vey-tuner-tests-" + juce::String::toHexString (juce::Random().nextInt64()));
};

//==============================================================================
struct FileCase
{
    const char* name;
    double rate;
    int bits; // 32 is float
    int channels;
    float reading; // what every analysis publishes: the rate over the sine's lag
};

// One second of a 1000 Hz sine: its period is a whole 48 or 96 samples, or about 44 at 44.1 kHz.
const FileCase kFiles[] = {
    { "mono 16-bit 48 kHz", 48000, 16, 1, 1000.0f },
    { "stereo 24-bit 44.1 kHz", 44100, 24, 2, static_cast<float> (44100.0 / 44.0) },
    { "stereo float 96 kHz", 96000, 32, 2, 1000.0f },
    { "mono float 44.1 kHz", 44100, 32, 1, static_cast<float> (44100.0 / 44.0) },
};

TEST_F (CliTest, TunesFilesOfEveryDepthLayoutAndRate)
{
    for (const auto& c : kFiles)
    {
        SCOPED_TRACE (c.name);
        const int numSamples = static_cast<int> (c.rate);
        const auto tone = sig::sine (1000.0, 0.5, c.rate, numSamples);
        const auto file = writeWav (
            "tone.wav", std::vector<std::vector<float>> (static_cast<size_t> (c.channels), tone), c.rate, c.bits);

        const auto result = run (quoted (file) + " --block-size 300");
        ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
        EXPECT_TRUE (result.err.isEmpty()) << result.err.joinIntoString ("\n");

        const auto display = TunerDisplay::describe (c.reading, 460, 340, vey::ui::theme());
        const int readings = numSamples / 2048;
        ASSERT_EQ (result.out.size(), readings + 2) << result.out.joinIntoString ("\n"); // header, readings, summary
        EXPECT_TRUE (result.out[0].contains (c.channels == 1 ? "mono" : "stereo")) << result.out[0];
        for (int i = 1; i <= readings; ++i)
            EXPECT_EQ (result.out[i], juce::String (i * 2048 / c.rate, 3).paddedLeft (' ', 8) + " s   "
                                          + display.noteText.paddedRight (' ', 5) + display.readout);
        EXPECT_EQ (result.out[readings + 1],
                   "Shown most: " + display.noteText + ", for " + juce::String (readings * 2048 / c.rate, 2) + " s ("
                       + juce::String (readings) + " of " + juce::String (readings) + " readings).");
    }
}

TEST_F (CliTest, JsonCarriesTheSameReadings)
{
    const auto tone = sig::harmonicTone (110.0, 48000.0, 48000);
    const auto file = writeWav ("a-string.wav", { tone, tone }, 48000, 24);

    const auto result = run (quoted (file) + " --json");
    ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
    const auto document = juce::JSON::parse (result.out.joinIntoString ("\n"));
    ASSERT_TRUE (document.isObject());

    EXPECT_EQ (static_cast<double> (document["sampleRate"]), 48000.0);
    EXPECT_EQ (static_cast<int> (document["channels"]), 2);
    EXPECT_EQ (static_cast<int> (document["blockSize"]), 512);
    const auto* readings = document["readings"].getArray();
    ASSERT_NE (readings, nullptr);
    ASSERT_EQ (readings->size(), 23);

    // Every window of an A string reads A2, at lag 436 (+1 cent) or 435 (+5 cents).
    for (const auto& r : *readings)
    {
        const auto frequency = static_cast<float> (static_cast<double> (r["frequency"]));
        const auto lag = std::lround (48000.0 / frequency);
        EXPECT_TRUE (lag == 435 || lag == 436) << frequency;
        EXPECT_EQ (frequency, static_cast<float> (48000.0 / static_cast<double> (lag)));
        const auto display = TunerDisplay::describe (frequency, 460, 340, vey::ui::theme());
        EXPECT_EQ (r["note"].toString(), "A2");
        EXPECT_EQ (static_cast<int> (r["cents"]), display.cents);
        EXPECT_EQ (r["text"].toString(), display.readout);
    }
    EXPECT_NEAR (static_cast<double> ((*readings)[0]["time"]), 2048.0 / 48000.0, 1e-12);
    EXPECT_EQ (document["summary"]["note"].toString(), "A2");
    EXPECT_EQ (static_cast<int> (document["summary"]["readings"]), 23);
}

TEST_F (CliTest, DemonstrationReadsTheAStringAndPaintsTheWindow)
{
    const auto png = folder.getChildFile ("window.png");
    const auto result = run ("--png " + quoted (png));
    ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
    EXPECT_TRUE (result.out[0].contains ("demonstration")) << result.out[0];
    EXPECT_TRUE (result.out[1].endsWith ("A2   110.1 Hz   +1 cents")) << result.out[1];
    EXPECT_TRUE (result.out.contains ("Shown most: A2, for 0.98 s (23 of 23 readings)."));
    EXPECT_TRUE (result.out[result.out.size() - 1].contains (png.getFullPathName()));

    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), 460);
    EXPECT_EQ (image.getHeight(), 340);
    EXPECT_EQ (image.getPixelAt (5, 5).getARGB(), vey::ui::theme().background.getARGB());

    // Another rate and block size still read A2.
    const auto other = run ("--rate 44100 --block-size 64 --seconds 0.5");
    ASSERT_EQ (other.exitCode, 0);
    EXPECT_TRUE (other.out[0].contains ("44100 Hz")) << other.out[0];
    EXPECT_TRUE (other.out.joinIntoString ("\n").contains ("Shown most: A2"));
}

//==============================================================================
TEST_F (CliTest, RefusesBadInputWithOneClearLine)
{
    const auto tone = sig::sine (440.0, 0.5, 48000, 8192);

    const auto wav = writeWav ("good.wav", { tone }, 48000, 16);
    const auto truncated = folder.getChildFile ("truncated.wav");
    {
        juce::MemoryBlock bytes;
        wav.loadFileAsData (bytes);
        truncated.replaceWithData (bytes.getData(), bytes.getSize() - 3000);
    }
    const auto empty = folder.getChildFile ("empty.wav");
    empty.create();
    const auto corrupt = folder.getChildFile ("corrupt.wav");
    {
        juce::MemoryBlock noise (4000);
        juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
        noise.copyFrom ("RIFF", 0, 4); // a plausible start, then nonsense
        corrupt.replaceWithData (noise.getData(), noise.getSize());
    }
    const auto text = folder.getChildFile ("notes.txt");
    text.replaceWithText ("This is not audio.\n");
    const auto threeChannels = writeWav ("surround.wav", { tone, tone, tone }, 48000, 16);
    const auto silentHeader = folder.getChildFile ("no-samples.wav");
    {
        // A valid header that announces no samples at all.
        const std::unique_ptr<juce::AudioFormatWriter> writer (
            juce::WavAudioFormat().createWriterFor (new juce::FileOutputStream (silentHeader), 48000, 1, 16, {}, 0));
    }

    struct Case
    {
        juce::String arguments;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        { quoted (folder.getChildFile ("missing.wav")), 1, "no such file" },
        { quoted (folder), 1, "is a directory" },
        { quoted (empty), 1, "is empty" },
        { quoted (truncated), 1, "is truncated" },
        { quoted (corrupt), 1, "cannot decode" },
        { quoted (text), 1, "cannot decode" },
        { quoted (threeChannels), 1, "has 3 channels" },
        { quoted (silentHeader), 1, "holds no audio" },
        { "--block-size 0", 2, "--block-size takes a number from 1 to 2048" },
        { "--block-size 4096", 2, "--block-size takes a number from 1 to 2048" },
        { "--block-size 12.5", 2, "whole number" },
        { "--block-size abc", 2, "not \"abc\"" },
        { "--rate -5", 2, "--rate takes a number" },
        { "--rate nan", 2, "--rate takes a number" },
        { "--seconds", 2, "--seconds needs a value" },
        { "--png", 2, "--png needs a value" },
        { "--frobnicate", 2, "unknown option --frobnicate" },
        { quoted (wav) + " " + quoted (wav), 2, "one audio file at a time" },
        { quoted (wav) + " --rate 44100", 2, "a file keeps its own rate" },
        { quoted (wav) + " --png " + quoted (folder.getChildFile ("no-such-folder").getChildFile ("x.png")), 1,
          "cannot write" },
    };

    for (const auto& c : cases)
    {
        const auto result = run (c.arguments);
        EXPECT_EQ (result.exitCode, c.exitCode) << c.arguments;
        ASSERT_EQ (result.err.size(), 1) << c.arguments << ": " << result.err.joinIntoString ("\n");
        EXPECT_TRUE (result.err[0].startsWith ("vey-tuner: ")) << result.err[0];
        EXPECT_TRUE (result.err[0].contains (c.says)) << c.arguments << ": " << result.err[0];
        EXPECT_TRUE (result.out.isEmpty()) << c.arguments << ": " << result.out.joinIntoString ("\n");
    }
}

} // namespace
