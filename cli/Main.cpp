// vey-tuner: the tuner on the command line. Streams a file, or the demonstration, through the
// plug-in's own processor in host-sized blocks and prints what the plug-in's window would show
// after every analysis, with the window's own formatting.
#include "cli/Failure.h"
#include "cli/FileName.h"
#include "cli/Input.h"
#include "cli/Live.h"
#include "cli/NoteTally.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/Readings.h"
#include "cli/StandardOutput.h"
#include "live/JackDeviceType.h"
#include "plugin/PluginEditor.h"

#include <csignal>
#include <sstream>
#include <unistd.h>

namespace
{
using namespace vey::cli;

constexpr int kWindowSize = vey::PitchDetector::kWindowSize;

struct Reading
{
    double seconds;  // when the analysis ran: the end of its window
    float frequency; // what the tuner published
    TunerDisplay display;
};

/** Everything one run produced. */
struct Run
{
    std::vector<Reading> readings;
    NoteTally tally;
    double secondsPerReading = 0.0;
};

/** Streams the input through the processor, block by block, noting each analysis's reading. */
bool tune (TunerProcessor& processor, Input& input, int blockSize, Run& run, juce::String& error)
{
    if (! processor.prepareForChannels (input.numChannels, input.sampleRate, blockSize))
    {
        error = "the tuner refused a layout of " + juce::String (input.numChannels) + " channels";
        return false;
    }

    juce::AudioBuffer<float> block (input.numChannels, blockSize);
    juce::MidiBuffer midi;
    run.secondsPerReading = kWindowSize / input.sampleRate;

    for (juce::int64 done = 0; done < input.length;)
    {
        const auto count = static_cast<int> (std::min<juce::int64> (blockSize, input.length - done));
        block.setSize (input.numChannels, count, false, false, true);
        if (! input.read (block, count, error))
            return false;
        processor.processBlock (block, midi);

        // Blocks hold at most one window's end, so each analysis shows once the block is done.
        const auto analysesBefore = done / kWindowSize;
        done += count;
        if (done / kWindowSize > analysesBefore)
        {
            const float frequency = processor.getFrequency();
            run.readings.push_back ({ static_cast<double> ((done / kWindowSize) * kWindowSize) / input.sampleRate,
                                      frequency, describeReading (frequency) });
            run.tally.add (run.readings.back().display);
        }
    }
    return true;
}

juce::String summaryLine (const Run& run)
{
    if (run.readings.empty())
        return "No reading: the audio is shorter than one analysis window (" + juce::String (kWindowSize)
               + " samples).";
    return run.tally.summaryLine (run.secondsPerReading);
}

void printText (std::ostream& out, const Input& input, const Options& options, const Run& run)
{
    out << "VEY TUNER: " << input.description << ", " << input.sampleRate << " Hz, "
        << (input.numChannels == 1 ? "mono" : "stereo") << ", "
        << juce::String (static_cast<double> (input.length) / input.sampleRate, 2) << " s, blocks of "
        << options.blockSize << " samples\n";
    for (const auto& r : run.readings)
        out << readingLine (r.seconds, r.display) << "\n";
    out << summaryLine (run) << "\n";
}

void printJson (std::ostream& out, const Input& input, const Options& options, const Run& run)
{
    juce::Array<juce::var> readings;
    for (const auto& r : run.readings)
        readings.add (readingObject (r.seconds, r.frequency, r.display));

    auto summary = run.tally.summaryObject (run.secondsPerReading);
    summary.getDynamicObject()->setProperty ("text", summaryLine (run));

    auto* document = new juce::DynamicObject();
    // The name exactly, when it is UTF-8 (JSON escapes its control characters); otherwise as
    // messages show it, with its bytes in hex beside it.
    if (options.input.empty())
        document->setProperty ("input", "demonstration");
    else if (isUtf8 (options.input))
        document->setProperty ("input",
                               juce::String::fromUTF8 (options.input.data(), static_cast<int> (options.input.size())));
    else
    {
        document->setProperty ("input", printableFileName (options.input));
        document->setProperty ("inputHex", hexBytes (options.input));
    }
    document->setProperty ("description", input.description);
    document->setProperty ("sampleRate", input.sampleRate);
    document->setProperty ("channels", input.numChannels);
    document->setProperty ("seconds", static_cast<double> (input.length) / input.sampleRate);
    document->setProperty ("blockSize", options.blockSize);
    document->setProperty ("readings", readings);
    document->setProperty ("summary", summary);
    out << juce::JSON::toString (juce::var (document)) << "\n";
}

/** The plug-in's window for the last reading, painted by the editor itself. */
bool writePicture (TunerProcessor& processor, const std::string& file, juce::String& error)
{
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    processor.editorBeingDeleted (editor.get());

    juce::MemoryOutputStream png;
    if (! juce::PNGImageFormat().writeImageToStream (image, png))
    {
        error = "cannot encode the window for " + printableFileName (file);
        return false;
    }
    return writeOutputFile (file, png.getData(), png.getDataSize(), error);
}
} // namespace

int main (int argc, char** argv)
{
    // Before anything opens a file: a closed standard stream stays closed, not some socket.
    reserveStandardDescriptors();
    // A reader that goes away is a failed write, said and ended like any other.
    std::signal (SIGPIPE, SIG_IGN);

    const juce::ScopedJuceInitialiser_GUI framework; // the editor paints through the framework

    const std::vector<std::string> arguments (argv + 1, argv + argc);

    StandardStream standardOutput (STDOUT_FILENO);
    const auto say = [&] (const std::string& text)
    { return standardOutput.write (text) ? 0 : fail (standardOutput.describeFailure(), kExitOutputFailed); };

    juce::String error;
    const auto options = parseOptions (arguments, error);
    if (! options)
        return fail (error, kExitBadUsage);
    if (options->help)
        return say (usage().toStdString());
    if (options->version)
        return say ("vey-tuner " VEY_TUNER_VERSION "\n");
    if (options->listInputs)
    {
        const auto code = listInputs();
        vey::live::JackDeviceType::endProcessIfDevicesKept (code);
        return code;
    }
    if (options->live)
    {
        const auto code = tuneLive (*options);
        vey::live::JackDeviceType::endProcessIfDevicesKept (code);
        return code;
    }

    // Checked before any audio is read: a shell's wildcard can put a recording where the
    // picture's name should be.
    const auto hasPicture = ! options->png.empty();
    if (hasPicture && ! mayHoldPicture (options->png, error))
        return fail (error, kExitBadUsage);

    const auto input = Input::open (*options, error);
    if (input == nullptr)
        return fail (error, kExitBadInput);

    TunerProcessor processor;
    Run run;
    if (! tune (processor, *input, options->blockSize, run, error))
        return fail (error, kExitBadInput);

    // A picture written to the standard output keeps it to itself: the readings go to stderr.
    const bool pictureOnStdout = hasPicture && isStandardOutput (options->png);
    if (hasPicture && ! writePicture (processor, options->png, error))
        return fail (error, kExitOutputFailed);

    std::ostringstream text;
    if (options->json)
        printJson (text, *input, *options, run);
    else
        printText (text, *input, *options, run);
    if (hasPicture && ! options->json)
        text << "Window for the last reading: " << printableFileName (options->png) << "\n";

    StandardStream readingsStream (pictureOnStdout ? STDERR_FILENO : STDOUT_FILENO);
    if (! readingsStream.write (text.str()))
        return fail (readingsStream.describeFailure(), kExitOutputFailed);
    return 0;
}
