// vey-tuner: the tuner on the command line. Streams a file, or the demonstration, in host-sized
// blocks through the fine analysis (or the plug-in's own processor) and prints what the tuner's
// window would show after every analysis, with the window's own formatting.
#include "cli/Failure.h"
#include "cli/FileName.h"
#include "cli/Input.h"
#include "cli/Live.h"
#include "cli/NoteTally.h"
#include "cli/Options.h"
#include "cli/OutputFile.h"
#include "cli/Readings.h"
#include "cli/ScaleFiles.h"
#include "cli/StandardOutput.h"
#include "dsp/FinePitch.h"
#include "dsp/Instrument.h"
#include "dsp/StrumAnalysis.h"
#include "live/Interrupts.h"
#include "live/JackDeviceType.h"
#include "plugin/PluginEditor.h"
#include "plugin/TunerDisplay.h"

#include <csignal>
#include <sstream>
#include <unistd.h>

namespace
{
using namespace vey::cli;

constexpr int kWindowSize = vey::PitchDetector::kWindowSize;

struct Reading
{
    double seconds; // when the analysis ran: the end of its window or hop
    vey::view::Reading reading;
    vey::view::ReadingModel display;
    std::vector<vey::view::StringModel> strings; // with --strum, each string's
};

/** What a strum's analysis last heard of each string, string 1 first. */
std::vector<vey::view::StringHeard> heardOf (const vey::StrumAnalysis& strum)
{
    const auto reading = strum.getReading();
    std::vector<vey::view::StringHeard> heard;
    for (int s = 0; s < reading.strings; ++s)
        heard.push_back (
            { reading.each[static_cast<size_t> (s)].sounding, reading.each[static_cast<size_t> (s)].frequency });
    return heard;
}

/** Everything one run produced. */
struct Run
{
    std::vector<Reading> readings;
    NoteTally tally;
    double secondsPerReading = 0.0;
    int samplesPerReading = 0;
};

/** Reads the input block by block, as a host hands it over; `tuneBlock` takes each one. */
template <typename TuneBlock>
bool streamInput (Input& input, int blockSize, juce::String& error, TuneBlock&& tuneBlock)
{
    juce::AudioBuffer<float> block (input.numChannels, blockSize);
    for (juce::int64 done = 0; done < input.length;)
    {
        const auto count = static_cast<int> (std::min<juce::int64> (blockSize, input.length - done));
        block.setSize (input.numChannels, count, false, false, true);
        if (! input.read (block, count, error))
            return false;
        tuneBlock (block, done);
        done += count;
    }
    return true;
}

/** Streams the input through the plug-in's processor, noting each analysis's reading. */
bool tuneWithPlugin (TunerProcessor& processor, Input& input, const Options& options, Run& run, juce::String& error)
{
    if (! processor.prepareForChannels (input.numChannels, input.sampleRate, options.blockSize))
    {
        error = "the tuner refused a layout of " + juce::String (input.numChannels) + " channels";
        return false;
    }

    juce::MidiBuffer midi;
    run.samplesPerReading = kWindowSize;
    return streamInput (input, options.blockSize, error,
                        [&] (juce::AudioBuffer<float>& block, juce::int64 done)
                        {
                            processor.processBlock (block, midi);

                            // Blocks hold at most one window's end, so each analysis shows once the block is done.
                            const auto end = done + block.getNumSamples();
                            if (end / kWindowSize == done / kWindowSize)
                                return;
                            const auto reading = vey::view::Reading::published (processor.getFrequency());
                            run.readings.push_back (
                                { static_cast<double> ((end / kWindowSize) * kWindowSize) / input.sampleRate,
                                  reading,
                                  describeReading (reading, options),
                                  {} });
                            run.tally.add (run.readings.back().display);
                        });
}

/** Streams the input through the fine analysis, its channels mixed as the plug-in mixes them,
    noting the reading of every hop. */
bool tuneFine (vey::FinePitch& fine, Input& input, const Options& options, Run& run, juce::String& error)
{
    fine.prepare (input.sampleRate);
    fine.setReference (options.reference);
    run.samplesPerReading = fine.getHopSize();
    // With --strum, every string beside the reading: what the strum's analysis last heard.
    vey::StrumAnalysis strum;
    const auto choice = tuningOf (options);
    if (options.strum)
        strum.prepare (input.sampleRate, vey::view::stringTargets (choice));
    return streamInput (input, options.blockSize, error,
                        [&] (const juce::AudioBuffer<float>& block, juce::int64 done)
                        {
                            const float* const first = block.getReadPointer (0);
                            const float* const second = block.getReadPointer (std::min (1, block.getNumChannels() - 1));
                            for (int i = 0; i < block.getNumSamples(); ++i)
                            {
                                const auto before = fine.getReadingCount();
                                const auto sample = (first[i] + second[i]) * 0.5f;
                                fine.pushSample (sample);
                                if (options.strum)
                                    strum.process (&sample, 1);
                                if (fine.getReadingCount() == before)
                                    continue;
                                const auto reading = vey::view::Reading::fine (fine.getReading());
                                run.readings.push_back ({ static_cast<double> (done + i + 1) / input.sampleRate,
                                                          reading, describeReading (reading, options),
                                                          options.strum
                                                              ? vey::view::describeStrings (heardOf (strum), choice)
                                                              : std::vector<vey::view::StringModel> {} });
                                run.tally.add (run.readings.back().display);
                            }
                        });
}

juce::String summaryLine (const Run& run)
{
    if (run.readings.empty())
        return "No reading: the audio is shorter than one analysis (" + juce::String (run.samplesPerReading)
               + " samples).";
    return run.tally.summaryLine (run.secondsPerReading);
}

void printText (std::ostream& out, const Input& input, const Options& options, const Run& run)
{
    out << "VEY TUNER: " << input.description << ", " << input.sampleRate << " Hz, "
        << (input.numChannels == 1 ? "mono" : "stereo") << ", "
        << juce::String (static_cast<double> (input.length) / input.sampleRate, 2) << " s, blocks of "
        << options.blockSize << " samples, " << analysisName (options) << "\n";
    for (const auto& r : run.readings)
    {
        out << readingLine (r.seconds, r.display) << "\n";
        for (const auto& string : r.strings)
            out << stringLine (string) << "\n";
    }
    out << summaryLine (run) << "\n";
}

void printJson (std::ostream& out, const Input& input, const Options& options, const Run& run)
{
    juce::Array<juce::var> readings;
    for (const auto& r : run.readings)
    {
        auto object = readingObject (r.seconds, r.reading, r.display, options.analysis);
        if (options.strum)
            object.getDynamicObject()->setProperty ("strings", stringsArray (r.strings));
        readings.add (object);
    }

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
    describeAnalysis (*document, options);
    document->setProperty ("readings", readings);
    document->setProperty ("summary", summary);
    out << juce::JSON::toString (juce::var (document)) << "\n";
}

/** The tuner's window for the last reading: the plug-in's painted by its editor itself, the
    fine analysis's by the same display. */
bool writePicture (TunerProcessor& processor, const Run& run, const Options& options, juce::String& error)
{
    const auto& file = options.png;
    juce::Image image;
    if (options.analysis == vey::view::Analysis::plugin)
    {
        const std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
        image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
        processor.editorBeingDeleted (editor.get());
    }
    else
    {
        image = juce::Image (juce::Image::RGB, vey::kWindowWidth, vey::kWindowHeight, true);
        juce::Graphics g (image);
        const auto last = run.readings.empty() ? vey::view::Reading {} : run.readings.back().reading;
        TunerDisplay::describe (last, options.reference, options.analysis, vey::kWindowWidth, vey::kWindowHeight,
                                vey::ui::theme())
            .paint (g, vey::ui::theme());
    }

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
    // From the first moment: a Ctrl-C while the live input opens is not lost.
    vey::live::catchInterrupts();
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
    auto options = parseOptions (arguments, error);
    // Only the live run handles them: it ends at once until its run starts, then with its
    // summary. Anything else acts on them as the program would without its own handler.
    if (options && options->live && ! options->help && ! options->version && ! options->listInputs
        && ! options->listTemperaments && ! options->listInstruments)
        vey::live::endAtOnceOnInterrupt (0);
    else
        vey::live::releaseInterrupts();
    if (! options)
        return fail (error, kExitBadUsage);
    if (options->help)
        return say (usage().toStdString());
    if (options->version)
        return say ("vey-tuner " VEY_TUNER_VERSION "\n");
    if (options->listTemperaments)
    {
        std::string list;
        for (const auto& table : vey::tuning::kTemperaments)
            list += juce::String (table.name).paddedRight (' ', 15).toStdString() + table.description + "\n";
        return say (list);
    }
    if (options->listInstruments)
    {
        std::string list;
        for (const auto& instrument : vey::tuning::kInstruments)
            list += juce::String (instrument.name).paddedRight (' ', 18).toStdString() + instrument.description + "\n";
        return say (list);
    }
    // The scale is read before the live input opens or any audio is read: a fault in it ends here.
    bool scaleFailed = false;
    options->scale = loadScale (*options, error, scaleFailed);
    if (scaleFailed)
        return fail (error, kExitBadInput);
    if (options->scale != nullptr && ! fitsTheScale (*options, *options->scale, error))
        return fail (error, kExitBadUsage);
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
    vey::FinePitch fine;
    Run run;
    const auto tuned = options->analysis == vey::view::Analysis::plugin
                           ? tuneWithPlugin (processor, *input, *options, run, error)
                           : tuneFine (fine, *input, *options, run, error);
    if (! tuned)
        return fail (error, kExitBadInput);
    run.secondsPerReading = run.samplesPerReading / input->sampleRate;

    // A picture written to the standard output keeps it to itself: the readings go to stderr.
    const bool pictureOnStdout = hasPicture && isStandardOutput (options->png);
    if (hasPicture && ! writePicture (processor, run, *options, error))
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
