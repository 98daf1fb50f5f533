// vey-tuner: the tuner on the command line. Streams a file, or the demonstration, through the
// plug-in's own processor in host-sized blocks and prints what the plug-in's window would show
// after every analysis, with the window's own formatting.
#include "cli/Failure.h"
#include "cli/Input.h"
#include "cli/Live.h"
#include "cli/NoteTally.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/Readings.h"
#include "live/JackDeviceType.h"
#include "plugin/PluginEditor.h"

#include <iostream>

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
    out << summaryLine (run) << std::endl;
}

void printJson (std::ostream& out, const Input& input, const Options& options, const Run& run)
{
    juce::Array<juce::var> readings;
    for (const auto& r : run.readings)
        readings.add (readingObject (r.seconds, r.frequency, r.display));

    auto summary = run.tally.summaryObject (run.secondsPerReading);
    summary.getDynamicObject()->setProperty ("text", summaryLine (run));

    auto* document = new juce::DynamicObject();
    document->setProperty ("input", options.input == juce::File() ? juce::String ("demonstration")
                                                                  : options.input.getFullPathName());
    document->setProperty ("description", input.description);
    document->setProperty ("sampleRate", input.sampleRate);
    document->setProperty ("channels", input.numChannels);
    document->setProperty ("seconds", static_cast<double> (input.length) / input.sampleRate);
    document->setProperty ("blockSize", options.blockSize);
    document->setProperty ("readings", readings);
    document->setProperty ("summary", summary);
    out << juce::JSON::toString (juce::var (document)) << std::endl;
}

/** The plug-in's window for the last reading, painted by the editor itself. */
bool writePicture (TunerProcessor& processor, const juce::File& file, juce::String& error)
{
    const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
    processor.editorBeingDeleted (editor.get());

    juce::MemoryOutputStream png;
    if (! juce::PNGImageFormat().writeImageToStream (image, png))
    {
        error = "cannot encode the window for " + file.getFullPathName();
        return false;
    }
    return writeOutputFile (file, png.getData(), png.getDataSize(), error);
}
} // namespace

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI framework; // the editor paints through the framework

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    juce::String error;
    const auto options = parseOptions (arguments, error);
    if (! options)
        return fail (error, kExitBadUsage);
    if (options->help)
    {
        std::cout << usage();
        return 0;
    }
    if (options->version)
    {
        std::cout << "vey-tuner " << VEY_TUNER_VERSION << std::endl;
        return 0;
    }
    if (options->listInputs)
        return listInputs();
    if (options->live)
    {
        const auto code = tuneLive (*options);
        vey::live::JackDeviceType::endProcessIfDevicesKept (code);
        return code;
    }

    const auto input = Input::open (*options, error);
    if (input == nullptr)
        return fail (error, kExitBadInput);

    TunerProcessor processor;
    Run run;
    if (! tune (processor, *input, options->blockSize, run, error))
        return fail (error, kExitBadInput);

    // A picture written to the standard output keeps it to itself: the readings go to stderr.
    const auto hasPicture = options->png != juce::File();
    const bool pictureOnStdout = hasPicture && isStandardOutput (options->png);
    if (hasPicture && ! writePicture (processor, options->png, error))
        return fail (error, kExitBadInput);

    auto& out = pictureOnStdout ? std::cerr : std::cout;
    if (options->json)
        printJson (out, *input, *options, run);
    else
        printText (out, *input, *options, run);

    if (hasPicture && ! options->json)
        out << "Window for the last reading: " << options->png.getFullPathName() << std::endl;
    return 0;
}
