// vey-tuner end to end: generated audio files through the built tool, its text, JSON and PNG
// output, and the bad input it must refuse with one clear line.
#include "plugin/TunerDisplay.h"
#include "tests/PlayingSignals.h"
#include "tests/StrumSignals.h"
#include "tests/TestSignals.h"
#include "tests/support/Subprocess.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace
{
constexpr int kWidth = vey::kWindowWidth, kHeight = vey::kWindowHeight;
namespace sig = vey::test;

struct ToolResult
{
    int exitCode;
    juce::StringArray out, err; // lines; the framework's debug banner is left out of err
    juce::MemoryBlock rawOut;
};

class CliTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE (folder.createDirectory()); }
    void TearDown() override { folder.deleteRecursively(); }

    /** Runs the tool on `arguments`, split at spaces with a double-quoted path kept whole, from
        `workingFolder` when one is given. */
    ToolResult run (const juce::String& arguments, const juce::File& workingFolder = {}) const
    {
        std::vector<std::string> argv;
        for (const auto& token : juce::StringArray::fromTokens (arguments, " ", "\""))
            if (token.isNotEmpty())
                argv.push_back (token.unquoted().toStdString());
        return run (argv, workingFolder);
    }

    /** Runs the tool on these arguments, bytes as they are. */
    ToolResult run (std::vector<std::string> argv, const juce::File& workingFolder = {}) const
    {
        argv.insert (argv.begin(), VEY_TUNER_CLI);
        const auto cwd = workingFolder == juce::File() ? std::string() : workingFolder.getFullPathName().toStdString();
        vey::test::Subprocess tool (argv, {}, cwd);

        ToolResult result { tool.finish (std::chrono::minutes (2)), {}, {}, {} };
        const auto output = tool.output();
        result.rawOut.append (output.data(), output.size());
        if (juce::CharPointer_UTF8::isValidString (output.data(), static_cast<int> (output.size()))) // not a picture
            result.out.addLines (juce::String::fromUTF8 (output.data(), static_cast<int> (output.size())));
        for (const auto& line : tool.errorLines())
            result.err.add (juce::String::fromUTF8 (line.c_str()));
        result.out.removeEmptyStrings();
        result.err.removeEmptyStrings();
        for (int i = result.err.size(); --i >= 0;)
            if (result.err[i].startsWith ("JUCE v"))
                result.err.remove (i);
        return result;
    }

    /** Writes a WAV file of the given channels' samples: 8, 16 or 24-bit, or 32-bit float. */
    juce::File writeWav (const juce::String& name, const std::vector<std::vector<float>>& channels, double rate,
                         int bits) const
    {
        return writeAudio (SF_FORMAT_WAV | encoding (bits), name, channels, rate);
    }

    static int encoding (int bits)
    {
        return bits == 8    ? SF_FORMAT_PCM_U8
               : bits == 16 ? SF_FORMAT_PCM_16
               : bits == 24 ? SF_FORMAT_PCM_24
                            : SF_FORMAT_FLOAT;
    }

    /** Writes the given channels' samples with libsndfile's writer, in `format` (container | encoding). */
    juce::File writeAudio (int format, const juce::String& name, const std::vector<std::vector<float>>& channels,
                           double rate) const
    {
        const auto file = folder.getChildFile (name);
        SF_INFO info {};
        info.samplerate = static_cast<int> (rate);
        info.channels = static_cast<int> (channels.size());
        info.format = format;
        SNDFILE* out = sf_open (file.getFullPathName().toRawUTF8(), SFM_WRITE, &info);
        EXPECT_NE (out, nullptr) << name << ": " << sf_strerror (nullptr);
        if (out == nullptr)
            return file;
        const auto frames = channels.front().size();
        std::vector<float> interleaved (frames * channels.size());
        for (size_t i = 0; i < frames; ++i)
            for (size_t ch = 0; ch < channels.size(); ++ch)
                interleaved[i * channels.size() + ch] = channels[ch][i];
        EXPECT_EQ (sf_writef_float (out, interleaved.data(), static_cast<sf_count_t> (frames)),
                   static_cast<sf_count_t> (frames));
        sf_close (out);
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

        const auto result = run (quoted (file) + " --block-size 300 --analysis plugin");
        ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
        EXPECT_TRUE (result.err.isEmpty()) << result.err.joinIntoString ("\n");

        const auto display = TunerDisplay::describe (c.reading, kWidth, kHeight, vey::ui::theme());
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

    const auto result = run (quoted (file) + " --json --analysis plugin");
    ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
    const auto document = juce::JSON::parse (result.out.joinIntoString ("\n"));
    ASSERT_TRUE (document.isObject());

    EXPECT_EQ (document["analysis"].toString(), "plugin");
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
        const auto display = TunerDisplay::describe (frequency, kWidth, kHeight, vey::ui::theme());
        EXPECT_EQ (r["note"].toString(), "A2");
        EXPECT_EQ (static_cast<int> (r["cents"]), static_cast<int> (display.cents));
        EXPECT_EQ (r["text"].toString(), display.readout);
        EXPECT_FALSE (r.hasProperty ("centre")) << "the plug-in's readings as they were";
    }
    EXPECT_NEAR (static_cast<double> ((*readings)[0]["time"]), 2048.0 / 48000.0, 1e-12);
    EXPECT_EQ (document["summary"]["note"].toString(), "A2");
    EXPECT_EQ (static_cast<int> (document["summary"]["readings"]), 23);
}

//==============================================================================
struct ReferenceCase
{
    const char* arguments;
    double tone;      // Hz: a harmonic tone, one second at 48 kHz
    const char* note; // the note every settled reading names
    double cents;     // its unrounded cents
    double reference; // A4 as the JSON gives it
};

// The note names and cents follow A4: 440 Hz is A4 at 440, a sharp A4 at 435 and A#4 at 415;
// the bounds of --a4 are taken.
const ReferenceCase kReferences[] = {
    { "", 440.0, "A4", 0.0, 440.0 },
    { "--a4 442", 442.0, "A4", 0.0, 442.0 },
    { "--a4 435", 440.0, "A4", 1200.0 * std::log2 (440.0 / 435.0), 435.0 },
    { "--a4 415", 440.0, "A#4", 1200.0 * std::log2 (440.0 / 415.0) - 100.0, 415.0 },
    { "--a4 480", 116.0, "G#2", 1200.0 * std::log2 (116.0 / 120.0) + 100.0, 480.0 },
    { "--a4 400", 27.5 * 400.0 / 440.0 * 2.0, "A1", 0.0, 400.0 },
};

TEST_F (CliTest, TheFineReadingFollowsTheReferencePitch)
{
    for (const auto& c : kReferences)
    {
        SCOPED_TRACE (juce::String (c.arguments) + " on " + juce::String (c.tone) + " Hz");
        // In the second channel only: the pair is mixed, as the plug-in mixes a stereo track.
        const auto tone = sig::harmonicTone (c.tone, 48000.0, 48000);
        const auto file = writeWav ("tone.wav", { std::vector<float> (tone.size(), 0.0f), tone }, 48000, 24);

        const auto result = run (juce::String (c.arguments) + " --json " + quoted (file));
        ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
        const auto document = juce::JSON::parse (result.out.joinIntoString ("\n"));
        EXPECT_EQ (document["analysis"].toString(), "fine");
        EXPECT_EQ (static_cast<double> (document["reference"]), c.reference);
        EXPECT_EQ (document["summary"]["note"].toString(), c.note);

        // Once the note has settled (a tenth of a second), every reading is within 0.1 cent.
        const auto* readings = document["readings"].getArray();
        ASSERT_NE (readings, nullptr);
        ASSERT_EQ (readings->size(), 46); // one a hop of 1024 samples, at its end
        EXPECT_NEAR (static_cast<double> ((*readings)[0]["time"]), 1024.0 / 48000.0, 1e-12);
        EXPECT_TRUE ((*readings)[0]["centre"].isVoid()) << "no centre at the start";
        for (const auto& r : *readings)
        {
            if (static_cast<double> (r["time"]) < 0.1)
                continue;
            EXPECT_EQ (r["note"].toString(), c.note);
            EXPECT_NEAR (static_cast<double> (r["cents"]), c.cents, 0.02) << "unrounded";
            EXPECT_NEAR (static_cast<double> (r["frequency"]), c.tone, c.tone * 0.0001);
            // A held tone's centre is the tone, from half a second of its readings on (the lowest
            // note's first come later).
            if (static_cast<double> (r["time"]) >= 0.75)
            {
                EXPECT_NEAR (static_cast<double> (r["centre"]), c.tone, c.tone * 0.0001) << r["time"].toString();
            }
        }
    }

    // And in the text, to a tenth of a cent and a hundredth of a hertz.
    const auto tone = sig::harmonicTone (440.0, 48000.0, 48000);
    const auto text = run ("--a4 415 " + quoted (writeWav ("a.wav", { tone }, 48000, 24)));
    ASSERT_EQ (text.exitCode, 0);
    EXPECT_TRUE (text.out[0].endsWith ("the fine analysis (A4 = 415 Hz)")) << text.out[0];
    EXPECT_TRUE (text.out[10].endsWith ("A#4  440.00 Hz   +1.3 cents")) << text.out[10];

    // The picture of the last reading: the fine analysis's display, the A in tune.
    const auto png = folder.getChildFile ("window.png");
    ASSERT_EQ (run ("--seconds 0.2 --png " + quoted (png)).exitCode, 0);
    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), kWidth);
    int teal = 0;
    for (int y = 82; y < 182; ++y)
        for (int x = 18; x < 442; ++x)
            teal += image.getPixelAt (x, y) == vey::ui::theme().teal ? 1 : 0;
    EXPECT_GT (teal, 200) << "the A2, in tune";
}

TEST_F (CliTest, TheFineReadingIsAgainstTheChosenTuningAndNamesItsNoteAsChosen)
{
    const auto equal = [] (int note) { return 440.0 * std::pow (2.0, (note - 69) / 12.0); };
    struct Case
    {
        const char* arguments;
        double tone;
        const char* note;
        double cents, target;
        const char *temperament, *tonic, *names, *transpose; // the document's; nullptr: null
    };
    const Case cases[] = {
        // On C, Werckmeister III's E lies 1.955 c above the equal E: an equal E reads flat of it.
        { "--temperament werckmeister3", equal (64), "E4", -1.955, equal (64) * std::pow (2.0, 1.955 / 1200.0),
          "werckmeister3", "C", "english", nullptr },
        // Just on A: its major third is 5/4 of A4, 13.686 c below the equal C#.
        { "--temperament just --tonic A", equal (73), "C#5", 13.686, 550.0, "just", "A", "english", nullptr },
        { "--names german", equal (58), "B3", 0.0, equal (58), "equal", "C", "german", nullptr },
        { "--names solfege", 440.0, "La4", 0.0, 440.0, "equal", "C", "solfege", nullptr },
        // A concert B-flat 3 is a B-flat clarinet's C4; the target stays the sounding note.
        { "--transpose Bb", equal (58), "C4", 0.0, equal (58), "equal", "C", "english", "Bb" },
        { "--transpose Eb --names english-flats", equal (63), "C5", 0.0, equal (63), "equal", "C", "english-flats",
          "Eb" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments);
        const auto file = writeWav ("tone.wav", { sig::harmonicTone (c.tone, 48000.0, 24000) }, 48000, 24);
        const auto result = run (juce::String (c.arguments) + " --json " + quoted (file));
        ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
        const auto document = juce::JSON::parse (result.out.joinIntoString ("\n"));
        EXPECT_EQ (document["temperament"].toString(), c.temperament);
        EXPECT_EQ (document["tonic"].toString(), c.tonic);
        EXPECT_EQ (document["names"].toString(), c.names);
        if (c.transpose == nullptr)
        {
            EXPECT_TRUE (document["transpose"].isVoid());
        }
        else
        {
            EXPECT_EQ (document["transpose"].toString(), c.transpose);
        }
        EXPECT_EQ (document["summary"]["note"].toString(), juce::String (juce::CharPointer_UTF8 (c.note)));
        const auto* readings = document["readings"].getArray();
        ASSERT_NE (readings, nullptr);
        int checked = 0;
        for (const auto& r : *readings)
        {
            if (static_cast<double> (r["time"]) < 0.1)
                continue;
            EXPECT_EQ (r["note"].toString(), juce::String (juce::CharPointer_UTF8 (c.note)));
            EXPECT_NEAR (static_cast<double> (r["cents"]), c.cents, 0.02);
            EXPECT_NEAR (static_cast<double> (r["target"]), c.target, c.target * 1e-6);
            ++checked;
        }
        EXPECT_GT (checked, 5);
    }
    // The demonstration's first reading has no pitch yet, and so no target.
    const auto demonstration = juce::JSON::parse (run ("--seconds 0.1 --json").out.joinIntoString ("\n"));
    EXPECT_TRUE (demonstration["readings"][0]["note"].isVoid());
    EXPECT_TRUE (demonstration["readings"][0]["target"].isVoid()) << "no target without a pitch";

    // With an instrument, the nearest string and the cents from its note, however far.
    struct StringCase
    {
        const char* arguments;
        double tone;
        const char* note;
        int number;
        double cents;
    };
    const StringCase strings[] = {
        { "--instrument guitar", equal (40) * std::pow (2.0, -30.0 / 1200.0), "E2", 6, -30.0 },
        { "--instrument guitar", equal (41), "E2", 6, 100.0 }, // a semitone sharp, still the low E
        { "--instrument ukulele", equal (67), "G4", 4, 0.0 },  // the re-entrant G is string 4
        { "--strings D2,A2,D3,G3,A3,D4", equal (57) * std::pow (2.0, 12.0 / 1200.0), "A3", 2, 12.0 },
    };
    for (const auto& c : strings)
    {
        SCOPED_TRACE (juce::String (c.arguments) + " on " + juce::String (c.tone));
        const auto file = writeWav ("string.wav", { sig::harmonicTone (c.tone, 48000.0, 24000) }, 48000, 24);
        const auto result = run (juce::String (c.arguments) + " --json " + quoted (file));
        ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
        const auto document = juce::JSON::parse (result.out.joinIntoString ("\n"));
        const auto& last = (*document["readings"].getArray())[document["readings"].getArray()->size() - 1];
        EXPECT_EQ (last["note"].toString(), c.note);
        EXPECT_EQ (last["string"]["note"].toString(), c.note);
        EXPECT_EQ (static_cast<int> (last["string"]["number"]), c.number);
        EXPECT_NEAR (static_cast<double> (last["cents"]), c.cents, 0.05);
    }
    const auto guitarText = run ("--instrument guitar --seconds 0.1");
    ASSERT_EQ (guitarText.exitCode, 0);
    EXPECT_TRUE (guitarText.out[0].endsWith ("the fine analysis (A4 = 440 Hz, guitar's strings)")) << guitarText.out[0];
    EXPECT_TRUE (guitarText.out[guitarText.out.size() - 2].endsWith ("A2   110.00 Hz   +0.0 cents   string 5"))
        << guitarText.out[guitarText.out.size() - 2];
    const auto instruments = run ("--list-instruments");
    ASSERT_EQ (instruments.exitCode, 0);
    EXPECT_EQ (instruments.out.size(), 17);

    // The text names the tuning in its first line, and the list of temperaments is one a line.
    const auto text = run ("--temperament vallotti --tonic Eb --transpose Bb --seconds 0.1");
    ASSERT_EQ (text.exitCode, 0);
    EXPECT_TRUE (text.out[0].endsWith ("the fine analysis (A4 = 440 Hz, vallotti on D#, written for Bb)"))
        << text.out[0];
    const auto list = run ("--list-temperaments");
    ASSERT_EQ (list.exitCode, 0);
    ASSERT_EQ (list.out.size(), 8);
    EXPECT_TRUE (list.out[4].startsWith ("werckmeister3  ")) << list.out[4];
}

TEST_F (CliTest, AScalaScaleGivesTheTargetsItsKeyboardMapTheReferenceAndABadFileItsLine)
{
    const auto write = [this] (const char* name, const char* text)
    {
        const auto file = folder.getChildFile (name);
        EXPECT_TRUE (file.replaceWithText (text));
        return quoted (file);
    };
    std::string nineteen = "19 equal divisions of the octave\n19\n";
    for (int degree = 1; degree < 19; ++degree)
        nineteen += std::to_string (1200.0 * degree / 19.0) + "\n";
    const auto scale19 = write ("19.scl", (nineteen + "2/1\n").c_str());
    const auto just = write ("just.scl", "! just.scl\n5-limit just\n12\n16/15\n9/8\n6/5\n5/4\n4/3\n45/32\n3/2\n8/5\n"
                                         "5/3\n9/5\n15/8\n2/1\n");
    // Degree 0 on D4, which sounds at 294 Hz: A4 lies a pure fifth above, at 441 Hz.
    const auto onD = write ("d.kbm", "! d.kbm\n0\n0\n127\n62\n62\n294.0\n0\n");

    const struct
    {
        juce::String arguments;
        double tone;
        const char* note;
        double target, reference;
    } cases[] = {
        // Degree 10 of 19 above C4, A4 (degree 9) at 440 Hz.
        { "--scale " + scale19, 440.0 * std::exp2 (1.0 / 19.0), "10(4)", 440.0 * std::exp2 (1.0 / 19.0), 440.0 },
        { "--scale " + scale19 + " --a4 432", 432.0 / 4.0, "9(2)", 108.0, 432.0 },
        { "--scale " + just + " --keyboard " + onD, 441.0 * std::exp2 (-4.0 / 1200.0), "A4", 441.0, 294.0 },
        { "--scale " + just + " --names german --transpose Bb", 440.0 * 3.0 / 5.0 * 5.0 / 4.0, "Fis4", 330.0, 440.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments);
        const auto file = writeWav ("tone.wav", { sig::harmonicTone (c.tone, 48000.0, 24000) }, 48000, 24);
        const auto result = run (c.arguments + " --json " + quoted (file));
        ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
        const auto document = juce::JSON::parse (result.out.joinIntoString ("\n"));
        EXPECT_TRUE (document["temperament"].isVoid()) << "a scale in its place";
        EXPECT_EQ (static_cast<double> (document["reference"]), c.reference);
        EXPECT_EQ (static_cast<int> (document["scale"]["degrees"]), juce::String (c.note).endsWith (")") ? 19 : 12);
        const auto& last = (*document["readings"].getArray())[document["readings"].getArray()->size() - 1];
        EXPECT_EQ (last["note"].toString(), c.note);
        EXPECT_NEAR (static_cast<double> (last["target"]), c.target, c.target * 1e-9);
        EXPECT_NEAR (static_cast<double> (last["cents"]), 1200.0 * std::log2 (c.tone / c.target), 0.02);
    }
    const auto text = run ("--scale " + just + " --keyboard " + onD + " --seconds 0.1");
    ASSERT_EQ (text.exitCode, 0);
    EXPECT_TRUE (text.out[0].endsWith ("the fine analysis (" + folder.getChildFile ("just.scl").getFullPathName()
                                       + ", 12 degrees, mapped by " + folder.getChildFile ("d.kbm").getFullPathName()
                                       + ")"))
        << text.out[0];

    // A fault in a file is named with its line, exit 1; a choice the scale cannot take, exit 2.
    const auto badScale = write ("bad.scl", "! bad\nbad\n3\n9/8\n3/0 the fifth\n2/1\n");
    const auto badMap = write ("bad.kbm", "12\n0\n127\n60\n69\n440\n12\n0\n1\n");
    const auto silentE = write ("no-e.kbm", "12\n0\n127\n60\n69\n440\n12\n0\n1\n2\n3\nx\n5\n6\n7\n8\n9\n10\n11\n");
    const struct
    {
        juce::String arguments;
        int exitCode;
        juce::String says;
    } faults[] = {
        { "--scale " + badScale, 1,
          folder.getChildFile ("bad.scl").getFullPathName()
              + ", line 5: \"3/0\" is no pitch: a ratio's numbers must be above 0" },
        { "--scale " + just + " --keyboard " + badMap, 1,
          folder.getChildFile ("bad.kbm").getFullPathName()
              + ", line 5: the reference key, 69, is not mapped to a degree of the scale" },
        { "--scale " + quoted (folder.getChildFile ("none.scl")), 1,
          "no such file: " + folder.getChildFile ("none.scl").getFullPathName() },
        { "--scale " + quoted (folder), 1, folder.getFullPathName() + " is a directory, not a Scala scale" },
        { "--scale " + scale19 + " --transpose Eb", 2,
          "--transpose names twelve notes; " + folder.getChildFile ("19.scl").getFullPathName()
              + " has 19 degrees, named by their numbers" },
        { "--scale " + just + " --keyboard " + silentE + " --instrument guitar", 2,
          "string 1 (E4) lies on a key that " + folder.getChildFile ("no-e.kbm").getFullPathName() + " leaves silent" },
    };
    for (const auto& fault : faults)
    {
        SCOPED_TRACE (fault.arguments);
        const auto result = run (fault.arguments + " --live");
        EXPECT_EQ (result.exitCode, fault.exitCode);
        EXPECT_EQ (result.err.joinIntoString ("\n"), "vey-tuner: " + fault.says);
        EXPECT_TRUE (result.out.isEmpty());
    }
}

TEST_F (CliTest, AStrumReadsEveryStringAndSaysNoneOfOneThatDoesNotSound)
{
    // A guitar strummed with each string off, the G string muted: from 300 ms after the strum,
    // every reading gives every string, the ringing ones within a cent, the muted one none.
    namespace strum = vey::test::strum;
    auto strings = strum::guitar ({ -30.0, 20.0, -45.0, 10.0, 35.0, -15.0 });
    strings[3].muted = true;
    const auto file = writeWav ("strum.wav", { strum::strum (strings, 48000.0, 96000, 9600) }, 48000, 24);
    const auto result = run ("--instrument guitar --strum --json " + quoted (file));
    ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
    const auto document = juce::JSON::parse (result.out.joinIntoString ("\n"));
    EXPECT_TRUE (static_cast<bool> (document["strum"]));
    int checked = 0;
    for (const auto& reading : *document["readings"].getArray())
    {
        const auto* each = reading["strings"].getArray();
        ASSERT_NE (each, nullptr);
        ASSERT_EQ (each->size(), 6);
        if (static_cast<double> (reading["time"]) < 0.5)
            continue;
        for (int number = 1; number <= 6; ++number)
        {
            const auto& string = (*each)[number - 1];
            const auto& truth = strings[static_cast<size_t> (6 - number)];
            EXPECT_EQ (static_cast<int> (string["number"]), number);
            EXPECT_EQ (string["note"].toString(),
                       juce::StringArray ({ "E4", "B3", "G3", "D3", "A2", "E2" })[number - 1]);
            if (truth.muted)
            {
                EXPECT_EQ (string["state"].toString(), "none");
                EXPECT_TRUE (string["frequency"].isVoid());
                EXPECT_TRUE (string["cents"].isVoid());
                continue;
            }
            EXPECT_EQ (string["state"].toString(), "pitch") << number;
            EXPECT_NEAR (strum::cents (static_cast<double> (string["frequency"]), strum::firstPartialHz (truth)), 0.0,
                         1.0)
                << "string " << number;
            const auto target = strum::keyHz (strum::guitarKeys()[static_cast<size_t> (6 - number)]);
            EXPECT_NEAR (static_cast<double> (string["cents"]),
                         strum::cents (static_cast<double> (string["frequency"]), target), 1e-6);
        }
        ++checked;
    }
    EXPECT_GT (checked, 50);

    // The text: a line a string under each reading.
    const auto text = run ("--instrument guitar --strum " + quoted (file));
    ASSERT_EQ (text.exitCode, 0);
    EXPECT_TRUE (text.out[0].endsWith ("guitar's strings, strummed)")) << text.out[0];
    // The last reading's strings, before the summary: string 3 is the muted G, string 5 the A 20 cents sharp.
    EXPECT_TRUE (text.out[text.out.size() - 5].trim().startsWith ("string 3  G3    none"))
        << text.out[text.out.size() - 5];
    EXPECT_TRUE (text.out[text.out.size() - 3].trim().startsWith ("string 5  A2    111.28 Hz   +20.0 cents"))
        << text.out[text.out.size() - 3];
}

TEST_F (CliTest, AVibratosReadingsGiveTheCentreBeneathIt)
{
    // G3 swung 25 cents either way at 5 Hz: the readings swing, the centre holds still at G3
    // from its first second on, and there is none at the start.
    const double hz = 196.0, depth = 25.0;
    const auto file =
        writeWav ("vibrato.wav", { vey::test::playing::vibrato (hz, depth, 5.0, 48000.0, 2 * 48000) }, 48000, 24);
    const auto result = run ("--json " + quoted (file));
    ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
    const auto document = juce::JSON::parse (result.out.joinIntoString ("\n"));
    const auto* readings = document["readings"].getArray();
    ASSERT_NE (readings, nullptr);
    ASSERT_FALSE (readings->isEmpty());
    EXPECT_TRUE (readings->getFirst()["centre"].isVoid());

    int centres = 0;
    double widest = 0.0;
    for (const auto& r : *readings)
    {
        if (static_cast<double> (r["time"]) < 1.0)
            continue;
        ++centres;
        ASSERT_TRUE (r["centre"].isDouble()) << r["time"].toString();
        const auto centre = static_cast<double> (r["centre"]);
        EXPECT_NEAR (vey::test::fine::cents (centre, hz), 0.0, 0.5) << r["time"].toString();
        widest = std::max (widest, std::abs (vey::test::fine::cents (static_cast<double> (r["frequency"]), centre)));
    }
    EXPECT_GT (centres, 40);
    EXPECT_GT (widest, 0.8 * depth) << "the readings swing about it";
}

TEST_F (CliTest, DemonstrationReadsTheAStringAndPaintsTheWindow)
{
    const auto png = folder.getChildFile ("window.png");
    const auto result = run ("--analysis plugin --png " + quoted (png));
    ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
    EXPECT_TRUE (result.out[0].contains ("demonstration")) << result.out[0];
    EXPECT_TRUE (result.out[1].endsWith ("A2   110.1 Hz   +1 cents")) << result.out[1];
    EXPECT_TRUE (result.out.contains ("Shown most: A2, for 0.98 s (23 of 23 readings)."));
    EXPECT_TRUE (result.out[result.out.size() - 1].contains (png.getFullPathName()));

    const auto image = juce::ImageFileFormat::loadFrom (png);
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getWidth(), kWidth);
    EXPECT_EQ (image.getHeight(), kHeight);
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
    writeAudio (SF_FORMAT_WAV | SF_FORMAT_PCM_16, silentHeader.getFileName(), { {} }, 48000); // a header, no samples

    // A pipe with nobody writing (opening it must not wait for one) and an endless device: no
    // length to hold a header to, and neither is empty.
    const auto fifo = folder.getChildFile ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);

    struct Case
    {
        juce::String arguments;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        { quoted (folder.getChildFile ("missing.wav")), 1, "no such file" },
        { quoted (fifo), 1, "pipe.wav is a pipe, not an audio file" },
        { "/dev/zero", 1, "/dev/zero is a device, not an audio file" },
        { quoted (folder), 1, "is a directory" },
        { quoted (empty), 1, "is empty" },
        { quoted (truncated), 1,
          "truncated.wav is truncated: its header claims 8192 samples; the file can hold at most 6692" },
        { quoted (corrupt), 1, "corrupt.wav is not an audio file" },
        { quoted (text), 1, "notes.txt is not an audio file" },
        { "/proc/self/status", 1, "/proc/self/status is not an audio file" }, // bytes, but no length
        { quoted (threeChannels), 1, "has 3 channels" },
        { quoted (silentHeader), 1, "no-samples.wav has no audio" },
        { "--block-size 0", 2, "--block-size takes a number from 1 to 2048" },
        { "--block-size 4096", 2, "--block-size takes a number from 1 to 2048" },
        { "--block-size 12.5", 2, "whole number" },
        { "--block-size abc", 2, "not \"abc\"" },
        { "--rate -5", 2, "--rate takes a number" },
        { "--rate nan", 2, "--rate takes a number" },
        { "--seconds", 2, "--seconds needs a value" },
        { "--png", 2, "--png needs a value" },
        { "--png --json " + quoted (wav), 2, "--png needs a value" },
        { "--png \"\"", 2, "--png takes a file name" },
        { "\"\"", 2, "an empty file name" },
        { "--frobnicate", 2, "unknown option --frobnicate" },
        { quoted (wav) + " " + quoted (wav), 2, "one audio file at a time" },
        { quoted (wav) + " --rate 44100", 2, "a file keeps its own rate" },
        { quoted (wav) + " --png " + quoted (folder.getChildFile ("no-such-folder").getChildFile ("x.png")), 4,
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

//==============================================================================
// Damaged and unsupported files, each made from a good file of its format by a few bytes' change.
class DamagedFileTest : public CliTest
{
protected:
    void SetUp() override
    {
        CliTest::SetUp();
        const auto tone = sig::harmonicTone (110.0, 48000.0, 48000);
        wav = bytesOf (writeWav ("good.wav", { tone }, 48000, 16));
        aiff = bytesOf (writeAudio (SF_FORMAT_AIFF | SF_FORMAT_PCM_16, "good.aiff", { tone }, 48000));
        flac = bytesOf (writeAudio (SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "good.flac", { tone, tone }, 48000));
        wavex = bytesOf (writeAudio (SF_FORMAT_WAVEX | SF_FORMAT_PCM_32, "good-extensible.wav", { tone }, 48000));
    }

    static juce::MemoryBlock bytesOf (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        return bytes;
    }

    /** Where a chunk's four-letter name starts in a RIFF or AIFF file's bytes. */
    static size_t chunk (const juce::MemoryBlock& bytes, const char* name)
    {
        const auto* data = static_cast<const char*> (bytes.getData());
        for (size_t i = 12; i + 4 <= bytes.getSize(); ++i)
            if (std::memcmp (data + i, name, 4) == 0)
                return i;
        ADD_FAILURE() << "no " << name << " chunk";
        return 0;
    }

    static juce::MemoryBlock with (juce::MemoryBlock bytes, size_t offset, std::initializer_list<int> values)
    {
        for (const auto value : values)
            bytes[offset++] = static_cast<char> (value);
        return bytes;
    }
    static juce::MemoryBlock little (juce::MemoryBlock bytes, size_t offset, juce::uint32 value, int size = 4)
    {
        for (int i = 0; i < size; ++i)
            bytes[offset + static_cast<size_t> (i)] = static_cast<char> (value >> (8 * i));
        return bytes;
    }
    static juce::MemoryBlock big (juce::MemoryBlock bytes, size_t offset, juce::uint32 value, int size = 4)
    {
        for (int i = 0; i < size; ++i)
            bytes[offset + static_cast<size_t> (i)] = static_cast<char> (value >> (8 * (size - 1 - i)));
        return bytes;
    }
    static juce::MemoryBlock cut (const juce::MemoryBlock& bytes, size_t length)
    {
        return { bytes.getData(), std::min (length, bytes.getSize()) };
    }

    juce::MemoryBlock wav, aiff, flac, wavex;
};

TEST_F (DamagedFileTest, EndsInOneLineAndExitOneNeverInAMadeUpReading)
{
    const auto fmt = chunk (wav, "fmt ") + 8, data = chunk (wav, "data");
    const auto comm = chunk (aiff, "COMM") + 8, ssnd = chunk (aiff, "SSND");
    constexpr size_t info = 8; // FLAC's stream description, after "fLaC" and its block header

    // FLAC: its header alone, the last metadata block, claiming 2^36 - 1 samples.
    auto flacHeader = cut (flac, 42);
    flacHeader = with (flacHeader, 4, { 0x80, 0, 0, 34 });
    flacHeader = with (flacHeader, info + 14, { 0xff, 0xff, 0xff, 0xff });
    auto flacFlipped = flac;
    flacFlipped[0x16] = static_cast<char> (flacFlipped[0x16] ^ 0x40);
    auto flacDamagedFrame = flac;
    for (size_t i = flac.getSize() / 2; i < flac.getSize() / 2 + 16; ++i)
        flacDamagedFrame[i] = static_cast<char> (flacDamagedFrame[i] ^ 0x5a);
    // The packed fields: rate (20 bits), channels - 1 (3), bits - 1 (5), total samples (36).
    const auto bitsLow = static_cast<char> (flac[info + 13] & 0xf0);
    auto flacThreeBits = with (flac, info + 13, { (flac[info + 13] & 0x0f) | 0x20 });
    flacThreeBits[info + 12] = static_cast<char> (flac[info + 12] & 0xfe);
    flacHeader[info + 13] = static_cast<char> (bitsLow | 0x0f);

    // A second format chunk before the data, the framework's reader would act on both.
    juce::MemoryBlock twoFormats (wav.getData(), data);
    twoFormats.append (static_cast<const char*> (wav.getData()) + fmt - 8, 24);
    twoFormats.append (static_cast<const char*> (wav.getData()) + data, wav.getSize() - data);
    twoFormats = little (twoFormats, 4, static_cast<juce::uint32> (twoFormats.getSize() - 8));
    // A second data chunk after the first: the decoder would read one of them, and half the audio.
    auto twoData = wav;
    twoData.append (static_cast<const char*> (wav.getData()) + data, wav.getSize() - data);
    twoData = little (twoData, 4, static_cast<juce::uint32> (twoData.getSize() - 8));
    // The stream description's rate (20 bits from byte 10) set to 100 Hz; the frames say 48 kHz.
    auto flac100Hz = with (flac, info + 10, { 0x00, 0x06, 0x40 | (flac[info + 12] & 0x0f) });
    // A header announcing two blocks of 4096 samples, with 15 bytes after it: one frame at most.
    auto flacFewBytes = cut (flacHeader, 42);
    flacFewBytes = with (flacFewBytes, 8, { 0x10, 0x00, 0x10, 0x00 }); // blocks of 4096 samples
    flacFewBytes[info + 13] = bitsLow;
    flacFewBytes = with (flacFewBytes, info + 14, { 0, 0, 0x20, 0 }); // 8192 samples
    flacFewBytes.append (std::vector<char> (15, '\x55').data(), 15);

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const char* says;
    };
    const Case cases[] = {
        { "flac-header-claims-2^36-samples.flac", flacHeader,
          "claims 68719476735 samples; the file can hold at most 0" },
        { "flac-flipped-0x16.flac", flacFlipped, "samples; the file can hold at most" },
        { "flac-3-bits.flac", flacThreeBits, "3-bit samples; FLAC has 4 to 32" },
        { "flac-damaged-frame.flac", flacDamagedFrame, "is damaged at" },
        { "flac-no-length.flac", with (with (flac, info + 13, { bitsLow }), info + 14, { 0, 0, 0, 0 }),
          "does not say how many samples it holds" },
        { "aiff-huge-sample-size-no-sound.aiff", with (big (aiff, comm + 6, 0xfe10, 2), ssnd, { 'X', 'X', 'X', 'X' }),
          "no sound data" },
        { "aiff-sound-chunk-renamed.aiff", with (aiff, ssnd, { 'S', 'S', 'N', 'E' }), "no sound data" },
        { "aiff-sound-offset-0xffffffff.aiff", big (aiff, ssnd + 8, 0xffffffff), "samples start past its end" },
        { "aiff-sound-offset-inside-its-header.aiff",
          big (aiff, ssnd + 8, static_cast<juce::uint32> (aiff.getSize() - ssnd - 8 - 4)),
          "samples start past its end" },
        { "aiff-truncated.aiff", cut (aiff, aiff.getSize() / 2), "truncated" },
        { "aiff-rate-1-hz.aiff", with (aiff, comm + 8, { 0x3f, 0xff, 0x80, 0, 0, 0, 0, 0, 0, 0 }), "1 Hz, is outside" },
        { "wav-1-hz.wav", little (wav, fmt + 4, 1), "its sample rate, 1 Hz, is outside 100 to 768000 Hz" },
        { "wav-1-mhz.wav", little (wav, fmt + 4, 1000000), "1000000 Hz, is outside" },
        { "wav-float-24.wav", little (little (little (wav, fmt, 3, 2), fmt + 14, 24, 2), fmt + 12, 3, 2),
          "is damaged: its header claims 24-bit float samples; float WAV has 32 or 64 bits" },
        { "wav-float-64-in-2-bytes.wav", little (little (wav, fmt, 3, 2), fmt + 14, 64, 2),
          "is damaged: its header is inconsistent: frames of 2 bytes for 1 channels of 64 bits" },
        { "wav-u-law-in-2-bytes.wav", little (wav, fmt, 7, 2), "frames of 2 bytes for 1 channels of 16 bits" },
        { "wav-wma.wav", little (wav, fmt, 0x161, 2), "is in an encoding the tuner does not read (WAV format 0x0161)" },
        { "wav-40-bit.wav", little (wav, fmt + 14, 40, 2), "40-bit samples; WAV has 1 to 32" },
        // Headers whose claims the file contradicts: each would be believed by the decoder.
        { "wav-310144-hz-at-96000-bytes-a-second.wav", little (wav, fmt + 4, 310144),
          "is damaged: its sample rate, 310144 Hz, contradicts its byte rate, 96000 bytes a second" },
        { "wavex-65535-valid-bits.wav", little (wavex, chunk (wavex, "fmt ") + 8 + 18, 65535, 2),
          "is damaged: its header claims 65535 valid bits in 32-bit samples" },
        { "wavex-guid-matching-in-4-bytes.wav", with (wavex, chunk (wavex, "fmt ") + 8 + 24 + 8, { 0x81 }),
          "GUID that is not a standard one" },
        { "wav-two-data-chunks.wav", twoData, "is damaged: it has more than one data chunk" },
        { "flac-100-hz-frames-48-khz.flac", flac100Hz, "is damaged: its header says 100 Hz, its frames 48000 Hz" },
        { "wav-0-channels.wav", little (wav, fmt + 2, 0, 2), "claims 0 channels" },
        { "wav-data-0x7fffffff.wav", little (wav, data + 4, 0x7fffffff), "claims 1073741823 samples" },
        { "wav-one-sample-too-many.wav", little (wav, data + 4, 96002),
          "claims 48001 samples; the file can hold at most 48000" },
        { "wav-data-0xffffffff.wav", little (wav, data + 4, 0xffffffff), "claims 2147483647 samples" },
        { "wav-no-data.wav", with (wav, data, { 'd', 'a', 't', 'e' }), "no data chunk" },
        { "ogg-of-wav-bytes.ogg", with (cut (wav, 200), 0, { 'O', 'g', 'g', 'S' }),
          "ogg-of-wav-bytes.ogg is in an encoding the tuner does not read" },
        { "wav-two-format-chunks.wav", twoFormats, "more than one format chunk" },
        { "aiff-form-2-bytes-past-the-end.aiff", big (aiff, 4, static_cast<juce::uint32> (aiff.getSize() - 8 + 2)),
          "truncated" },
        { "flac-one-frame-of-bytes.flac", flacFewBytes, "claims 8192 samples; the file can hold at most 4096" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.getChildFile (c.name);
        file.replaceWithData (c.bytes.getData(), c.bytes.getSize());
        const auto result = run (quoted (file));
        EXPECT_EQ (result.exitCode, 1);
        ASSERT_EQ (result.err.size(), 1) << result.err.joinIntoString ("\n");
        EXPECT_TRUE (result.err[0].contains (c.says)) << result.err[0];
        EXPECT_TRUE (result.out.isEmpty()) << result.out.joinIntoString ("\n");
    }
}

TEST_F (DamagedFileTest, EveryValidLayoutReadsAsThePlainFile)
{
    const auto fmt = chunk (wav, "fmt ");
    const auto readsOf = [this] (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (bytes.getData(), bytes.getSize());
        return run (quoted (file));
    };
    const auto plainWav = readsOf ("plain.wav", wav), plainFlac = readsOf ("plain.flac", flac);
    ASSERT_EQ (plainWav.exitCode, 0);
    ASSERT_EQ (plainFlac.exitCode, 0);

    // A chunk of 3 bytes before the format chunk, with its pad byte and without it.
    const auto oddChunk = [&] (bool padded)
    {
        juce::MemoryBlock bytes (wav.getData(), fmt);
        bytes.append ("odd \x03\0\0\0abc", 11);
        if (padded)
            bytes.append ("", 1);
        bytes.append (static_cast<const char*> (wav.getData()) + fmt, wav.getSize() - fmt);
        return little (bytes, 4, static_cast<juce::uint32> (bytes.getSize() - 8));
    };
    // 20 padding blocks and 5 application blocks after the stream description.
    juce::MemoryBlock manyBlocks (flac.getData(), 42);
    for (int k = 0; k < 25; ++k)
    {
        const auto size = static_cast<size_t> (k + 4);
        const char blockHeader[] = { static_cast<char> (k < 20 ? 1 : 2), 0, 0, static_cast<char> (size) };
        manyBlocks.append (blockHeader, 4);
        manyBlocks.append (std::vector<char> (size, k < 20 ? '\0' : 'a').data(), size);
    }
    manyBlocks.append (static_cast<const char*> (flac.getData()) + 42, flac.getSize() - 42);
    // An ID3v2 tag of 300 bytes (its size in 7-bit bytes: 2, 44), with a text frame, in front.
    juce::MemoryBlock tagged ("ID3\x04\0\0\0\0\x02\x2c", 10);
    tagged.append ("TIT2\0\0\0\x05\0\0\x03take", 15);
    tagged.append (std::vector<char> (285).data(), 285);
    tagged.append (flac.getData(), flac.getSize());

    struct Case
    {
        const char* name;
        juce::MemoryBlock bytes;
        const ToolResult* plain;
    };
    const Case cases[] = {
        { "wav-riff-size-wrong.wav", little (wav, 4, 12345), &plainWav },
        { "wav-zero-byte-rate.wav", little (wav, fmt + 16, 0), &plainWav },
        { "wav-odd-chunk-padded.wav", oddChunk (true), &plainWav },
        { "wav-odd-chunk-without-its-pad-byte.wav", oddChunk (false), &plainWav },
        { "flac-minimum-block-0.flac", with (flac, 8, { 0, 0 }), &plainFlac },
        { "flac-25-metadata-blocks.flac", manyBlocks, &plainFlac },
        { "flac-behind-an-id3-tag.flac", tagged, &plainFlac },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = readsOf (c.name, c.bytes);
        ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
        EXPECT_TRUE (result.err.isEmpty());
        ASSERT_EQ (result.out.size(), c.plain->out.size());
        for (int i = 1; i < result.out.size(); ++i) // all but the header, which names the file
            EXPECT_EQ (result.out[i], c.plain->out[i]);
    }
}

TEST_F (DamagedFileTest, AWalkOfManyEmptyChunksIsBoundedByTheFileNotItsChunkCount)
{
    // 2,000,000 empty chunks between the format chunk and the samples: 16 MB.
    const auto data = chunk (wav, "data");
    juce::MemoryOutputStream bytes;
    bytes.write (wav.getData(), data);
    for (int i = 0; i < 2000000; ++i)
        bytes.write ("junk\0\0\0\0", 8);
    bytes.write (static_cast<const char*> (wav.getData()) + data, wav.getSize() - data);
    auto block = little (bytes.getMemoryBlock(), 4, static_cast<juce::uint32> (bytes.getDataSize() - 8));
    const auto file = folder.getChildFile ("two-million-chunks.wav");
    file.replaceWithData (block.getData(), block.getSize());

    const auto started = juce::Time::getMillisecondCounterHiRes();
    const auto result = run (quoted (file));
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
    EXPECT_TRUE (result.out.joinIntoString ("\n").contains ("Shown most: A2"));
    EXPECT_LT (seconds, 20.0); // a bound for a loaded machine: it takes a small part of a second
    RecordProperty ("seconds", juce::String (seconds, 3).toStdString());
}

TEST_F (CliTest, ReadsEveryFormatAndEncoding)
{
    struct Case
    {
        int format;
        const char* name;
        const char* says; // in the header line
    };
    const Case cases[] = {
        { SF_FORMAT_WAV | SF_FORMAT_PCM_U8, "u8.wav", "(WAV, 8-bit)" },
        { SF_FORMAT_WAV | SF_FORMAT_DOUBLE, "double.wav", "(WAV, 64-bit float)" },
        { SF_FORMAT_WAV | SF_FORMAT_ULAW, "ulaw.wav", "(WAV, u-law)" },
        { SF_FORMAT_WAV | SF_FORMAT_ALAW, "alaw.wav", "(WAV, a-law)" },
        { SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, "ima.wav", "(WAV, IMA ADPCM)" },
        { SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, "ms.wav", "(WAV, MS ADPCM)" },
        { SF_FORMAT_WAVEX | SF_FORMAT_PCM_24, "extensible.wav", "(WAV, 24-bit)" },
        { SF_FORMAT_RF64 | SF_FORMAT_PCM_16, "rf64.wav", "(RF64, 16-bit)" },
        { SF_FORMAT_AIFF | SF_FORMAT_PCM_24, "a.aiff", "(AIFF, 24-bit)" },
        { SF_FORMAT_AIFF | SF_FORMAT_FLOAT, "float.aifc", "(AIFF-C, 32-bit float)" },
        { SF_FORMAT_AIFF | SF_FORMAT_ULAW, "ulaw.aifc", "(AIFF-C, u-law)" },
        { SF_FORMAT_AIFF | SF_FORMAT_IMA_ADPCM, "ima.aifc", "(AIFF-C, IMA ADPCM)" },
        { SF_FORMAT_FLAC | SF_FORMAT_PCM_24, "a.flac", "(FLAC, 24-bit)" },
        { SF_FORMAT_OGG | SF_FORMAT_VORBIS, "a.ogg", "(Ogg Vorbis)" },
        { SF_FORMAT_OGG | SF_FORMAT_OPUS, "a.opus", "(Opus)" },
        { SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "a.mp3", "(MP3)" },
    };
    const auto tone = sig::harmonicTone (110.0, 48000.0, 48000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = run (quoted (writeAudio (c.format, c.name, { tone, tone }, 48000)));
        ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
        EXPECT_TRUE (result.err.isEmpty()) << result.err.joinIntoString ("\n");
        EXPECT_TRUE (result.out[0].contains (c.says)) << result.out[0];
        EXPECT_TRUE (result.out[0].contains ("48000 Hz, stereo")) << result.out[0];
        EXPECT_TRUE (result.out.joinIntoString ("\n").contains ("Shown most: A2")) << result.out.joinIntoString ("\n");
    }
}

TEST_F (CliTest, ADamagedCompressedFileEndsInOneLineNamingWhere)
{
    // Cut at two thirds, 16 bytes overwritten in the middle, or 2000 (a few frames): never a
    // reading of the damage, and never more than the tool's one line (the MP3 decoder has notes
    // of its own to print on damaged frames).
    const auto tone = sig::harmonicTone (110.0, 48000.0, 96000);
    struct Case
    {
        int format;
        const char* name;
        const char* cutSays;
        const char* damagedSays; // null: it reads (Ogg leaves out a page that fails its checksum)
        const char* wideDamageSays;
    };
    const Case cases[] = {
        { SF_FORMAT_FLAC | SF_FORMAT_PCM_16, "a.flac", "(FLAC, 16-bit) is truncated after 1.",
          "(FLAC, 16-bit) is damaged at 0.9", "(FLAC, 16-bit) is damaged at 0.9" },
        { SF_FORMAT_OGG | SF_FORMAT_VORBIS, "a.ogg", "a.ogg is truncated", nullptr, nullptr },
        { SF_FORMAT_OGG | SF_FORMAT_OPUS, "a.opus", "a.opus is truncated", nullptr, "a.opus is damaged" },
        // MP3 frames carry no checksum: the decoder skips a little it cannot parse, and reads on.
        { SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III, "a.mp3", "(MP3) is truncated after 1.", nullptr,
          "(MP3) is damaged at 0.9" },
    };
    for (const auto& c : cases)
    {
        juce::MemoryBlock bytes;
        writeAudio (c.format, c.name, { tone }, 48000).loadFileAsData (bytes);
        auto damaged = bytes;
        for (size_t i = bytes.getSize() / 2; i < bytes.getSize() / 2 + 16; ++i)
            damaged[i] = static_cast<char> (damaged[i] ^ 0x5a);
        auto wideDamage = bytes;
        for (size_t i = bytes.getSize() / 2; i < bytes.getSize() / 2 + 2000; ++i)
            wideDamage[i] = static_cast<char> (wideDamage[i] ^ 0x5a);
        for (const auto& [bytesToRead, says] :
             { std::pair { juce::MemoryBlock (bytes.getData(), bytes.getSize() * 2 / 3), c.cutSays },
               std::pair { damaged, c.damagedSays }, std::pair { wideDamage, c.wideDamageSays } })
        {
            SCOPED_TRACE (juce::String (c.name) + ": " + (says != nullptr ? says : "reads"));
            const auto file = folder.getChildFile (c.name);
            file.replaceWithData (bytesToRead.getData(), bytesToRead.getSize());
            const auto result = run (quoted (file));
            if (says == nullptr)
            {
                EXPECT_EQ (result.exitCode, 0);
                EXPECT_TRUE (result.err.isEmpty()) << result.err.joinIntoString ("\n");
                continue;
            }
            EXPECT_EQ (result.exitCode, 1);
            ASSERT_EQ (result.err.size(), 1) << result.err.joinIntoString ("\n");
            EXPECT_TRUE (result.err[0].contains (says)) << result.err[0];
            EXPECT_TRUE (result.out.isEmpty());
        }
    }
}

TEST_F (DamagedFileTest, EveryTruncationOfAFlacFileIsRefused)
{
    // Cut anywhere, a FLAC file no longer holds the samples its header announces.
    for (size_t length = 42; length < flac.getSize(); length += flac.getSize() / 23)
    {
        SCOPED_TRACE (length);
        const auto file = folder.getChildFile ("cut.flac");
        file.replaceWithData (cut (flac, length).getData(), length);
        const auto result = run (quoted (file));
        EXPECT_EQ (result.exitCode, 1);
        ASSERT_EQ (result.err.size(), 1) << result.err.joinIntoString ("\n");
        EXPECT_TRUE (result.err[0].contains ("truncated") || result.err[0].contains ("the file can hold at most"))
            << result.err[0];
        EXPECT_TRUE (result.out.isEmpty());
    }
}

TEST_F (DamagedFileTest, AFactChunkIsHeldToWhatItsSamplesHold)
{
    // 33,600 frames at 8 kHz; libsndfile's blocks there: 256 bytes a channel for the ADPCMs, 65
    // for GSM. A fact may claim what the samples hold, whole blocks or a cut last one (it is read
    // as they hold); one frame more, or a million, is refused. Integer PCM's fact means nothing.
    struct Case
    {
        const char* name;
        int format;
        int channels;
        int cutBytes; // taken off the end of the samples
        juce::uint32 holds;
    };
    const Case cases[] = {
        { "ima.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 0, 67 * 505 },
        { "ima-cut-block.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 1, 100, 66 * 505 + 1 + 38 * 8 },
        { "ima-stereo-cut-block.wav", SF_FORMAT_WAV | SF_FORMAT_IMA_ADPCM, 2, 100, 66 * 505 + 1 + 50 * 8 },
        { "ms.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 1, 0, 68 * 500 },
        { "ms-cut-block.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 1, 100, 67 * 500 + 2 + 149 * 2 },
        { "ms-stereo-cut-block.wav", SF_FORMAT_WAV | SF_FORMAT_MS_ADPCM, 2, 100, 67 * 500 + 2 + 199 * 2 },
        { "gsm.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, 0, 105 * 320 },
        { "gsm-cut-block.wav", SF_FORMAT_WAV | SF_FORMAT_GSM610, 1, 30, 104 * 320 },
        { "ulaw.wav", SF_FORMAT_WAV | SF_FORMAT_ULAW, 1, 0, 33600 },
        { "alaw-stereo.wav", SF_FORMAT_WAV | SF_FORMAT_ALAW, 2, 0, 33600 },
        { "float.wav", SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, 0, 33600 },
        { "rf64-ulaw.wav", SF_FORMAT_RF64 | SF_FORMAT_ULAW, 1, 0, 33600 },
    };
    const auto tone = sig::harmonicTone (110.0, 8000.0, 33600);
    for (const auto& c : cases)
    {
        const auto written =
            bytesOf (writeAudio (c.format, c.name, std::vector (static_cast<size_t> (c.channels), tone), 8000));
        // The samples cut short, and every chunk after them dropped.
        const auto data = chunk (written, "data");
        const auto size =
            written[data + 4] == '\xff' && written[data + 7] == '\xff'
                ? written.getSize() - data - 8
                : juce::ByteOrder::littleEndianInt (static_cast<const char*> (written.getData()) + data + 4);
        const auto kept = size - static_cast<size_t> (c.cutBytes);
        auto bytes = cut (written, data + 8 + kept);
        if (c.cutBytes > 0)
            bytes = little (bytes, data + 4, static_cast<juce::uint32> (kept));
        const bool rf64 = (c.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_RF64;
        if (! rf64)
            bytes = little (bytes, 4, static_cast<juce::uint32> (bytes.getSize() - 8));
        else // libsndfile writes no fact in RF64: one that defers to the ds64 chunk's count
            bytes.insert ("fact\x04\0\0\0\xff\xff\xff\xff", 12, data);
        const auto fact = chunk (bytes, "fact") + 8;

        for (const juce::uint32 claim : { c.holds, c.holds + 1, 1000000u })
        {
            SCOPED_TRACE (juce::String (c.name) + " claiming " + juce::String (claim));
            const auto claiming =
                rf64 ? little (bytes, chunk (bytes, "ds64") + 8 + 16, claim) : little (bytes, fact, claim);
            const auto file = folder.getChildFile (c.name);
            file.replaceWithData (claiming.getData(), claiming.getSize());
            const auto result = run (quoted (file));
            if (claim == c.holds)
            {
                EXPECT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
                EXPECT_TRUE (result.err.isEmpty()) << result.err.joinIntoString ("\n");
                continue;
            }
            EXPECT_EQ (result.exitCode, 1);
            ASSERT_EQ (result.err.size(), 1) << result.err.joinIntoString ("\n");
            EXPECT_TRUE (result.err[0].contains ("is truncated: its fact chunk claims " + juce::String (claim)
                                                 + " samples; its data holds " + juce::String (c.holds)))
                << result.err[0];
            EXPECT_TRUE (result.out.isEmpty());
        }
    }

    // A fact chunk in a 16-bit file claims nothing the decoder uses.
    auto pcm = wav;
    const auto data = chunk (pcm, "data");
    juce::MemoryBlock withFact (pcm.getData(), data);
    withFact.append ("fact\x04\0\0\0\x40\x42\x0f\0", 12);
    withFact.append (static_cast<const char*> (pcm.getData()) + data, pcm.getSize() - data);
    withFact = little (withFact, 4, static_cast<juce::uint32> (withFact.getSize() - 8));
    const auto file = folder.getChildFile ("pcm-fact-1000000.wav");
    file.replaceWithData (withFact.getData(), withFact.getSize());
    EXPECT_EQ (run (quoted (file)).exitCode, 0);
}

TEST_F (DamagedFileTest, FlacAndAiffReadAsTheSameSamplesInWav)
{
    // A string at full level, and at levels just under and just over the silence gate: the same
    // samples at any other level would read differently.
    const auto scaled = [] (float level)
    {
        auto tone = sig::harmonicTone (110.0, 48000.0, 24000);
        for (auto& s : tone)
            s *= level;
        return tone;
    };
    for (const auto& [tone, bits] :
         { std::pair { scaled (1.0f), 16 }, std::pair { scaled (0.00028f), 24 }, std::pair { scaled (0.00057f), 24 } })
    {
        const auto reference = run (quoted (writeWav ("a.wav", { tone, tone }, 48000, bits)));
        ASSERT_EQ (reference.exitCode, 0);

        for (const auto& file : { writeAudio (SF_FORMAT_FLAC | encoding (bits), "a.flac", { tone, tone }, 48000),
                                  writeAudio (SF_FORMAT_AIFF | encoding (bits), "a.aiff", { tone, tone }, 48000) })
        {
            SCOPED_TRACE (file.getFileName() + " at " + juce::String (bits) + " bits");
            const auto result = run (quoted (file));
            ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
            ASSERT_EQ (result.out.size(), reference.out.size());
            EXPECT_TRUE (result.out[0].contains (juce::String (bits) + "-bit")) << result.out[0];
            for (int i = 1; i < result.out.size(); ++i) // all but the header, which names the format
                EXPECT_EQ (result.out[i], reference.out[i]);
        }
    }
}

TEST_F (CliTest, EveryFuzzedFileEndsInReadingsOrOneLine)
{
    // The file fuzzer's seeds and every input it ever found, through the tool as a user runs it.
    for (const auto& entry : juce::RangedDirectoryIterator (juce::File (VEY_FUZZ_FILES), false))
    {
        SCOPED_TRACE (entry.getFile().getFileName());
        const auto result = run (quoted (entry.getFile()));
        EXPECT_TRUE (result.exitCode == 0 || result.exitCode == 1) << result.exitCode;
        EXPECT_EQ (result.err.size(), result.exitCode == 0 ? 0 : 1) << result.err.joinIntoString ("\n");
    }
}

TEST_F (CliTest, OptionsEndAtADoubleDash)
{
    writeWav ("-x.wav", { sig::harmonicTone (110.0, 48000.0, 4096) }, 48000, 16);

    const auto asFile = run ("--block-size 256 -- -x.wav", folder);
    ASSERT_EQ (asFile.exitCode, 0) << asFile.err.joinIntoString ("\n");
    EXPECT_TRUE (asFile.out[0].contains ("-x.wav")) << asFile.out[0];

    const auto asOption = run ("--block-size 256 -x.wav", folder);
    EXPECT_EQ (asOption.exitCode, 2);
    EXPECT_TRUE (asOption.err.joinIntoString ("\n").contains ("unknown option -x.wav"));
}

//==============================================================================
// A file's name is opened as the system takes it, and shown so that a message stays one line.
TEST_F (CliTest, OpensANameExactlyAsGivenAndShowsItOnOneLine)
{
    const auto tone = writeWav ("tone.wav", { sig::harmonicTone (110.0, 48000.0, 4800) }, 48000, 16);
    const auto folderPath = folder.getFullPathName().toStdString();
    ASSERT_TRUE (folder.getChildFile ("real").createDirectory() && folder.getChildFile ("real/sub").createDirectory());
    ASSERT_EQ (::symlink ("real/sub", (folderPath + "/link").c_str()), 0);
    ASSERT_TRUE (tone.copyFileTo (folder.getChildFile ("real/f.wav")));
    ASSERT_TRUE (folder.getChildFile ("f.wav").replaceWithText ("not audio"));         // where folding ".." would lead
    ASSERT_TRUE (tone.copyFileTo (juce::File (folder.getFullPathName() + "/~x.wav"))); // getChildFile expands "~"

    // Read as `cat` reads them: through the link's parent, and a name that starts with a tilde.
    for (const std::string name : { "link/../f.wav", "~x.wav" })
    {
        const auto result = run (std::vector<std::string> { "--json", name }, folder);
        EXPECT_EQ (result.exitCode, 0) << name << ": " << result.err.joinIntoString ("\n");
        EXPECT_EQ (juce::JSON::parse (result.out.joinIntoString ("\n"))["input"].toString(), juce::String (name));
    }

    struct NameCase
    {
        std::string name, shown; // bytes, and the UTF-8 a message shows
    };
    const NameCase cases[] = {
        { "a\nb.wav", "a\\nb.wav" },
        { "\x1b[31mred.wav", "\\x1b[31mred.wav" },
        { "tab\there.wav", "tab\\there.wav" },
        { "\xc2\x9b"
          "csi.wav",
          "\\u009bcsi.wav" }, // a terminal's one-byte escape, in UTF-8
        { "\xff\xfe.wav", "\\xff\\xfe.wav" },
        { "caf\xc3\xa9.wav", "caf\xc3\xa9.wav" }, // UTF-8 shown as it is
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.shown);
        const auto shown = juce::String::fromUTF8 (c.shown.c_str());
        const auto missing = run (std::vector<std::string> { folderPath + "/" + c.name });
        EXPECT_EQ (missing.exitCode, 1);
        ASSERT_EQ (missing.err.size(), 1) << missing.err.joinIntoString ("|");
        EXPECT_EQ (missing.err[0], "vey-tuner: no such file: " + folder.getFullPathName() + "/" + shown);

        // There, in JSON: the name itself when it is UTF-8, else its bytes in hex beside it.
        ASSERT_TRUE (tone.copyFileTo (juce::File (folder.getFullPathName() + "/x"))); // a name of plain bytes below
        ASSERT_EQ (::rename ((folderPath + "/x").c_str(), (folderPath + "/" + c.name).c_str()), 0);
        const auto found = run (std::vector<std::string> { "--json", c.name }, folder);
        ASSERT_EQ (found.exitCode, 0) << found.err.joinIntoString ("\n");
        const auto document = juce::JSON::parse (found.out.joinIntoString ("\n"));
        if (juce::CharPointer_UTF8::isValidString (c.name.data(), static_cast<int> (c.name.size())))
        {
            EXPECT_EQ (document["input"].toString().toStdString(), c.name);
            EXPECT_FALSE (document.hasProperty ("inputHex"));
        }
        else
        {
            EXPECT_EQ (document["input"].toString(), shown);
            EXPECT_EQ (document["inputHex"].toString(),
                       juce::String::toHexString (c.name.data(), static_cast<int> (c.name.size()), 0));
        }
    }
}

TEST_F (CliTest, OpensAFileInAFolderDeeperThanAPathCanSpell)
{
    // 24 folders of 200 characters: past the system's 4096 for a whole path, yet `cat f.wav` in
    // the deepest reads it.
    const auto tone = writeWav ("tone.wav", { sig::harmonicTone (110.0, 48000.0, 4800) }, 48000, 16);
    const std::string level (200, 'd');
    std::string script = "cd " + folder.getFullPathName().toStdString();
    for (int i = 0; i < 24; ++i)
        script += " && mkdir " + level + " && cd -P " + level; // -P: by the name alone, not a whole path
    // The tree goes again from its top: no whole path can name its deepest files.
    script += " && cp '" + tone.getFullPathName().toStdString()
              + "' f.wav && '" VEY_TUNER_CLI "' --json f.wav; status=$?; cd '" + folder.getFullPathName().toStdString()
              + "' && rm -rf " + level + "; exit $status";
    vey::test::Subprocess tool ({ "sh", "-c", script });
    ASSERT_EQ (tool.finish (std::chrono::minutes (1)), 0)
        << (tool.errorLines().empty() ? "" : tool.errorLines().back());
    EXPECT_EQ (juce::JSON::parse (juce::String (tool.output()))["summary"]["note"].toString(), "A2");
}

//==============================================================================
// --png writes as a Unix tool does: through links, into FIFOs and devices, atomically over files.
class PictureTest : public CliTest
{
protected:
    static bool isPng (const juce::MemoryBlock& bytes)
    {
        return bytes.getSize() > 8 && std::memcmp (bytes.getData(), "\x89PNG", 4) == 0;
    }
    static bool isPng (const juce::File& file)
    {
        juce::MemoryBlock bytes;
        return file.loadFileAsData (bytes) && isPng (bytes);
    }
    static int shell (const juce::String& command) { return std::system (command.toRawUTF8()); }

    // An earlier picture: a PNG's signature and a few bytes, which the tool may replace.
    static constexpr char kOldPicture[] = "\x89PNG\r\n\x1a\nold";
};

TEST_F (PictureTest, ReplacesOnlyAPictureOrAnEmptyFile)
{
    const auto recording = writeWav ("take1.wav", { sig::sine (440.0, 0.5, 48000.0, 4800) }, 48000, 16);
    juce::MemoryBlock recorded;
    ASSERT_TRUE (recording.loadFileAsData (recorded));
    const auto damaged = folder.getChildFile ("take2.wav");
    ASSERT_TRUE (damaged.replaceWithText ("RIFF, but nothing more"));
    const auto text = folder.getChildFile ("notes.png");
    ASSERT_TRUE (text.replaceWithText ("a text file named like a picture"));

    // `--png take*.wav` as a shell expands it: the recording is the picture's name. Refused
    // before any audio is read (the damaged file would be exit 1), and nothing is touched.
    for (const auto& file : { recording, text })
    {
        juce::MemoryBlock before;
        ASSERT_TRUE (file.loadFileAsData (before));
        const auto result = run ("--png " + quoted (file) + " " + quoted (damaged));
        EXPECT_EQ (result.exitCode, 2) << file.getFileName();
        ASSERT_EQ (result.err.size(), 1) << result.err.joinIntoString ("\n");
        EXPECT_EQ (result.err[0],
                   "vey-tuner: --png will not replace " + file.getFullPathName() + ": it is not a PNG picture");
        EXPECT_TRUE (result.out.isEmpty());
        juce::MemoryBlock after;
        ASSERT_TRUE (file.loadFileAsData (after));
        EXPECT_EQ (after, before) << file.getFileName();
    }

    // An empty file and an earlier picture are replaced.
    const auto empty = folder.getChildFile ("empty.png"), old = folder.getChildFile ("old.png");
    ASSERT_TRUE (empty.create());
    ASSERT_TRUE (old.replaceWithData (kOldPicture, sizeof (kOldPicture) - 1));
    for (const auto& file : { empty, old })
    {
        const auto result = run ("--seconds 0.1 --png " + quoted (file));
        EXPECT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
        EXPECT_TRUE (isPng (file)) << file.getFileName();
        EXPECT_GT (file.getSize(), 1000) << file.getFileName();
    }
}

TEST_F (PictureTest, WritesThroughALinkAndKeepsAFilesPermissions)
{
    const auto target = folder.getChildFile ("target.png"), link = folder.getChildFile ("link.png");
    ASSERT_TRUE (target.replaceWithData (kOldPicture, sizeof (kOldPicture) - 1));
    ASSERT_EQ (shell ("chmod 640 " + quoted (target) + " && ln -s target.png " + quoted (link)), 0);

    const auto result = run ("--seconds 0.1 --png " + quoted (link));
    ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (isPng (target));
    struct stat status
    {
    };
    ASSERT_EQ (::stat (target.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_EQ (status.st_mode & 0777, 0640u);
    // The link and its target: no temporary left behind.
    EXPECT_EQ (
        folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).size(),
        2);

    // A link to nowhere yet: the file it names is created.
    const auto dangling = folder.getChildFile ("dangling.png");
    ASSERT_EQ (shell ("ln -s new.png " + quoted (dangling)), 0);
    ASSERT_EQ (run ("--seconds 0.1 --png " + quoted (dangling)).exitCode, 0);
    EXPECT_TRUE (dangling.isSymbolicLink());
    EXPECT_TRUE (isPng (folder.getChildFile ("new.png")));
}

TEST_F (PictureTest, WritesIntoAFifoAndToStandardOutput)
{
    const auto fifo = folder.getChildFile ("pipe");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto copy = folder.getChildFile ("from-pipe.png");
    // A reader on the other end, as an image viewer would be.
    ASSERT_EQ (shell ("cat " + quoted (fifo) + " > " + quoted (copy) + " &"), 0);
    const auto result = run ("--seconds 0.1 --png " + quoted (fifo));
    ASSERT_EQ (result.exitCode, 0) << result.err.joinIntoString ("\n");
    for (int i = 0; i < 100 && ! isPng (copy); ++i)
        juce::Thread::sleep (20);
    EXPECT_TRUE (isPng (copy));
    struct stat status
    {
    };
    ASSERT_EQ (::lstat (fifo.getFullPathName().toRawUTF8(), &status), 0);
    EXPECT_TRUE (S_ISFIFO (status.st_mode));

    // To standard output: the picture alone there, the readings on stderr.
    const auto toStdout = run ("--seconds 0.1 --png /dev/stdout");
    ASSERT_EQ (toStdout.exitCode, 0) << toStdout.err.joinIntoString ("\n");
    EXPECT_TRUE (isPng (toStdout.rawOut));
    EXPECT_TRUE (toStdout.err.joinIntoString ("\n").contains ("Shown most: A2"));
}

TEST_F (PictureTest, AFailedWriteLeavesWhatWasThere)
{
    const auto subfolder = folder.getChildFile ("folder.png");
    ASSERT_TRUE (subfolder.createDirectory());
    const auto onDirectory = run ("--seconds 0.1 --png " + quoted (subfolder));
    EXPECT_EQ (onDirectory.exitCode, 4);
    ASSERT_EQ (onDirectory.err.size(), 1);
    EXPECT_TRUE (onDirectory.err[0].contains ("is a directory")) << onDirectory.err[0];
    EXPECT_TRUE (subfolder.isDirectory());

    // A device that is always full (a node of its own, the system's /dev/full's twin, so that a
    // tool that replaced devices would only replace this one): an error, and still a device.
    const auto device = folder.getChildFile ("full");
    if (::mknod (device.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 7)) == 0)
    {
        const auto full = run ("--seconds 0.1 --png " + quoted (device));
        EXPECT_EQ (full.exitCode, 4);
        ASSERT_EQ (full.err.size(), 1);
        EXPECT_TRUE (full.err[0].contains ("No space left on device")) << full.err[0];
        EXPECT_TRUE (full.out.isEmpty());
        struct stat status
        {
        };
        ASSERT_EQ (::lstat (device.getFullPathName().toRawUTF8(), &status), 0);
        EXPECT_TRUE (S_ISCHR (status.st_mode));
    }

    // A full disk: a one-page tmpfs in a mount namespace of its own, where the system allows one.
    const auto disk = folder.getChildFile ("disk");
    ASSERT_TRUE (disk.createDirectory());
    const auto log = folder.getChildFile ("full-disk.txt");
    const auto script = "mount -t tmpfs -o size=4k tmpfs " + quoted (disk)
                        + " || exit 99; printf '\\211PNG\\r\\n\\032\\nold' > " + quoted (disk.getChildFile ("w.png"))
                        + "; \"" + VEY_TUNER_CLI + "\" --seconds 0.1 --png " + quoted (disk.getChildFile ("w.png"))
                        + " >/dev/null 2>" + quoted (log) + "; echo \"exit $?\" >> " + quoted (log) + "; tail -c 3 "
                        + quoted (disk.getChildFile ("w.png")) + " >> " + quoted (log) + "; ls -A " + quoted (disk)
                        + " >> " + quoted (log);
    const auto mounted = shell ("unshare -m sh -c '" + script.replace ("'", "'\\''") + "' 2>/dev/null");
    if (! WIFEXITED (mounted) || WEXITSTATUS (mounted) != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    juce::StringArray lines;
    lines.addLines (log.loadFileAsString());
    lines.removeEmptyStrings();
    for (int i = lines.size(); --i >= 0;)
        if (lines[i].startsWith ("JUCE v"))
            lines.remove (i);
    ASSERT_EQ (lines.size(), 3) << lines.joinIntoString ("\n"); // the error, the exit, the old file and the listing
    EXPECT_TRUE (lines[0].contains ("No space left on device")) << lines[0];
    EXPECT_EQ (lines[1], "exit 4");
    EXPECT_EQ (lines[2], "oldw.png"); // "old" without a newline, then the folder's only entry
}

//==============================================================================
// The readings are the tool's promise: a write that fails is said, never taken for success.
TEST_F (CliTest, AnOutputThatCannotBeWrittenIsOneLineAndExitFour)
{
    using Output = vey::test::Subprocess::Output;
    struct OutputCase
    {
        Output output;
        const char* says;
    };
    const OutputCase cases[] = {
        { Output::fullDevice, "vey-tuner: cannot write to the standard output: No space left on device" },
        { Output::closed, "vey-tuner: cannot write to the standard output: it is closed" },
        { Output::pipeWithNoReader, "vey-tuner: cannot write to the standard output: Broken pipe" },
    };
    const auto wav = writeWav ("a.wav", { sig::harmonicTone (110.0, 48000.0, 9000) }, 48000, 16);
    for (const auto& c : cases)
        for (const auto& arguments :
             { std::vector<std::string> { "--json", wav.getFullPathName().toStdString() },
               std::vector<std::string> { "--seconds", "0.1" }, std::vector<std::string> { "--help" } })
        {
            auto argv = arguments;
            argv.insert (argv.begin(), VEY_TUNER_CLI);
            vey::test::Subprocess tool (argv, {}, {}, c.output);
            SCOPED_TRACE (c.says + (" " + arguments.front()));
            EXPECT_EQ (tool.finish (std::chrono::minutes (1)), 4);
            std::vector<std::string> own;
            for (const auto& line : tool.errorLines())
                if (line.rfind ("JUCE v", 0) != 0)
                    own.push_back (line);
            ASSERT_EQ (own.size(), 1u) << (own.empty() ? "" : own.back());
            EXPECT_EQ (own.front(), c.says);
        }
}

} // namespace
