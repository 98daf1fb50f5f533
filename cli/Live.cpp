// The live run: an audio input through the fine analysis or the plug-in's processor, one printed
// reading per analysis.
#include "cli/Live.h"

#include "cli/Failure.h"

#include "cli/NoteTally.h"
#include "cli/Readings.h"
#include "cli/StandardOutput.h"
#include "live/InputDevices.h"
#include "live/InputStates.h"
#include "live/InputWatchdog.h"
#include "live/Interrupts.h"
#include "live/JackLibrary.h"
#include "live/LiveTuner.h"

#include <unistd.h>

namespace vey::cli
{

namespace
{
/** Every channel the inputs read, in order: the ones the device opens. */
juce::Array<int> openedChannels (const Options& options)
{
    juce::Array<int> channels;
    for (const auto& input : options.inputs)
        for (const auto channel : input)
            channels.addIfNotAlreadyThere (channel);
    if (options.inputs.size() > 1)
        channels.sort();
    return channels;
}

/** Drains the tuner's readings on the message thread and watches the input until the run ends.
    While nothing is connected to the input (the device runs, with no channel), the readings
    go on as silence reads, one per window of the server's frames.

    The run starts once the device tunes a chosen channel. A JACK device connects its ports as it
    opens, but the server may show the connections a moment later, and the device then restarts
    with them: the run waits for that, a bounded time, before it says none could be connected. */
class LiveRun final : private juce::Timer
{
public:
    LiveRun (const Options& optionsToUse, live::InputDeviceManager& inputDevices, live::LiveTuner& tunerToRead,
             live::InputWatchdog& inputWatchdog)
        : options (optionsToUse)
        , devices (inputDevices)
        , tuner (tunerToRead)
        , watchdog (inputWatchdog)
        , names (nameInputs (options))
        , tallies (options.inputs.size())
    {
    }

    /** How long the chosen channels have to show as connected. */
    static constexpr double kConnectSeconds = 2.0;

    int run()
    {
        const live::Interrupts interrupts (
            [this]
            {
                printReadings();
                printSummary();
                finish (0);
            });
        startedConnecting = juce::Time::getMillisecondCounterHiRes();
        startTimer (kPollMilliseconds);
        juce::MessageManager::getInstance()->runDispatchLoop();
        return exitCode;
    }

private:
    static constexpr int kPollMilliseconds = 10;
    static constexpr int kTicksPerReread = 25; // a quarter of a second

    void timerCallback() override
    {
        if (input.isEmpty() && ! startOnceConnected())
            return;

        printReadings();
        if (finished)
            return;

        using State = live::InputWatchdog::State;
        const auto state = watchdog.check();
        printSilence (state == State::disconnected);
        if (state == State::stopped)
            stop (live::inputState::wentAway (input) + " (was its device unplugged, or its server stopped?)");
        else if (state == State::stalled)
            stop (live::inputState::sentNothing (input) + " (its device or server stopped delivering)");
    }

    /** Whether the run has started: the header goes out once a chosen channel is tuned. */
    bool startOnceConnected()
    {
        if (tuner.getNumChannelsTuned() > 0)
        {
            input = several() ? devices.describeOpenDevice() + ", "
                                    + live::InputDeviceManager::describeChannels (openedChannels (options))
                              : devices.describeOpenInput();
            printHeader();
            return ! finished;
        }
        // The device may have heard of its connections before the server made them current, and
        // would then wait for the next change: one of the heartbeat's own, now and then.
        const auto waited = juce::Time::getMillisecondCounterHiRes() - startedConnecting;
        if (++ticksConnecting % kTicksPerReread == 0)
            watchdog.rereadConnections();
        if (waited > kConnectSeconds * 1000.0)
            finish (
                fail ("none of the chosen channels could be connected: " + devices.describeOpenInput(), kExitBadInput));
        return false;
    }

    /** The input failed: the readings so far, the summary, one line on stderr and exit 3. */
    void stop (const juce::String& why)
    {
        printSummary();
        if (! finished)
            finish (fail (why, kExitInputStopped));
    }

    /** Writes to the standard output. The first write that fails ends the run as Ctrl-C would,
        with one line on stderr and exit 4: a full disk, a closed output, or a reader that went
        away (`vey-tuner --live | head`), where nothing would ever read another reading. */
    void say (const juce::String& text)
    {
        if (! out.hasFailed() && ! out.write ((text + "\n").toStdString()))
            finish (fail (out.describeFailure(), kExitOutputFailed));
    }

    void printSilence (bool disconnected)
    {
        if (! disconnected)
        {
            silentFrom = -1;
            return;
        }
        const auto frames = watchdog.getServerFrames();
        if (silentFrom < 0)
        {
            silentFrom = frames;
            silentReadings = 0;
        }
        const std::vector<view::Reading> silence (options.inputs.size());
        for (; ! out.hasFailed() && silentReadings < (frames - silentFrom) / samplesPerReading(); ++silentReadings)
            printReading (silence, StrumAnalysis::Reading {
                                       options.strum ? static_cast<int> (options.strings.size()) : 0, {}, 0 });
    }

    /** Ends the run with `code`; the first end wins (a write can fail while Ctrl-C's summary prints). */
    void finish (int code)
    {
        if (finished)
            return;
        finished = true;
        stopTimer();
        exitCode = code;
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    int samplesPerReading() const { return tuner.getSamplesPerAnalysis(); }

    double secondsPerReading() const
    {
        const auto rate = tuner.getSampleRate();
        return rate > 0.0 ? samplesPerReading() / rate : 0.0;
    }

    /** Several inputs: each line and each JSON field is one input's, under its name. */
    bool several() const { return names.size() > 1; }

    /** "channel 1", "channels 3 and 4": one per input, as the output names them. */
    static juce::StringArray nameInputs (const Options& options)
    {
        juce::StringArray names;
        for (const auto& channels : options.inputs)
            names.add (live::InputDeviceManager::describeChannels (channels));
        return names;
    }

    /** A text line's prefix for an input, the names padded to one width so the readings align. */
    juce::String prefix (int index) const
    {
        int width = 0;
        for (const auto& name : names)
            width = std::max (width, name.length());
        return names[index].paddedRight (' ', width + 2);
    }

    void printHeader()
    {
        const auto rate = static_cast<int> (tuner.getSampleRate());
        if (options.json)
        {
            auto* header = new juce::DynamicObject();
            if (several())
            {
                header->setProperty ("device", devices.describeOpenDevice());
                juce::Array<juce::var> inputs;
                for (const auto& name : names)
                    inputs.add (name);
                header->setProperty ("inputs", inputs);
            }
            else
            {
                header->setProperty ("input", input);
            }
            header->setProperty ("sampleRate", rate);
            describeAnalysis (*header, options);
            say (juce::JSON::toString (juce::var (header), true));
            return;
        }
        const auto from = several() ? devices.describeOpenDevice() + ", " + juce::String (names.size()) + " inputs ("
                                          + names.joinIntoString ("; ") + ")"
                                    : input;
        say ("VEY TUNER: live from " + from + ", " + juce::String (rate) + " Hz, " + analysisName (options)
             + ". Ctrl-C to stop.");
    }

    void printReadings()
    {
        for (live::LiveTuner::Analysis analysis; ! out.hasFailed() && tuner.popAnalysis (analysis);)
            printReading (analysis.readings, analysis.strum);
    }

    /** In strum mode, each string as the analysis heard it. */
    std::vector<view::StringModel> stringsOf (const StrumAnalysis::Reading& strum) const
    {
        std::vector<view::StringHeard> heard;
        for (int s = 0; s < strum.strings; ++s)
            heard.push_back (
                { strum.each[static_cast<size_t> (s)].sounding, strum.each[static_cast<size_t> (s)].frequency });
        return view::describeStrings (heard, tuningOf (options));
    }

    /** One analysis, every input's reading of it, timed by the analyses before it: the device's
        count starts again whenever it restarts (a JACK device does on every connection change). */
    void printReading (const std::vector<view::Reading>& readingOfEach, const StrumAnalysis::Reading& strum)
    {
        const auto strings = options.strum ? stringsOf (strum) : std::vector<view::StringModel> {};
        const auto seconds = static_cast<double> (++readings) * secondsPerReading();
        auto* line = new juce::DynamicObject();
        const juce::var lineObject (line);
        for (size_t index = 0; index < tallies.size(); ++index)
        {
            const auto& reading = readingOfEach[index];
            const auto display = describeReading (reading, options);
            tallies[index].add (display);
            const auto name = names[static_cast<int> (index)];
            // Strum mode reads the first input: its strings go with that input's reading alone.
            const bool withStrings = options.strum && index == 0;
            if (options.json)
            {
                auto object = readingObject (seconds, reading, display, options.analysis);
                if (withStrings)
                    object.getDynamicObject()->setProperty ("strings", stringsArray (strings));
                if (several())
                    line->setProperty (name, object);
                else
                    say (juce::JSON::toString (object, true));
            }
            else
            {
                say ((several() ? prefix (static_cast<int> (index)) : juce::String()) + readingLine (seconds, display));
                if (withStrings)
                    for (const auto& string : strings)
                        say (stringLine (string));
            }
        }
        if (options.json && several())
            say (juce::JSON::toString (lineObject, true));
    }

    void printSummary()
    {
        auto* line = new juce::DynamicObject();
        const juce::var lineObject (line);
        for (size_t index = 0; index < tallies.size(); ++index)
        {
            const auto& tally = tallies[index];
            const auto text = tally.getReadings() == 0 ? juce::String ("No reading: stopped before the first analysis.")
                                                       : tally.summaryLine (secondsPerReading());
            if (! options.json)
            {
                say ((several() ? prefix (static_cast<int> (index)) : juce::String()) + text);
                continue;
            }
            auto summary = tally.summaryObject (secondsPerReading());
            summary.getDynamicObject()->setProperty ("text", text);
            if (several())
                line->setProperty (names[static_cast<int> (index)], summary);
            else
                line->setProperty ("summary", summary);
        }
        if (! options.json)
            return;
        if (several())
        {
            auto* wrapped = new juce::DynamicObject();
            wrapped->setProperty ("summary", lineObject);
            say (juce::JSON::toString (juce::var (wrapped), true));
            return;
        }
        say (juce::JSON::toString (lineObject, true));
    }

    const Options& options;
    live::InputDeviceManager& devices;
    live::LiveTuner& tuner;
    live::InputWatchdog& watchdog;
    juce::String input; // as the header names it (several: the device and every channel); empty until the run starts
    const juce::StringArray names; // one per input
    double startedConnecting = 0.0;
    int ticksConnecting = 0;
    std::vector<NoteTally> tallies; // one per input
    juce::int64 readings = 0;
    juce::int64 silentFrom = -1, silentReadings = 0; // the server's frame count when the input went unconnected
    StandardStream out { STDOUT_FILENO };
    bool finished = false;
    int exitCode = 0;
};
} // namespace

namespace
{
/** Whether the audio server answers: a stalled JACK server holds a client's opening until it
    resumes, which may be never. The server is asked first, within 2 s; the opening that follows
    stands under a deadline too, with room for a loaded machine, in case the server stalls
    between the two. Either ends the tool with one line and exit 1. */
struct AnswerDeadline final
{
    static constexpr std::chrono::milliseconds kOpeningLimit { 10000 };

    const bool answered =
        live::JackLibrary::askServer (live::ExitDeadline::kOpenLimit) != live::JackLibrary::Answer::noAnswer;
    live::ExitDeadline deadline { kExitBadInput, kOpeningLimit, [] { sayNoAnswer(); } };

    static int sayNoAnswer() { return fail (live::inputState::serverDoesNotAnswer(), kExitBadInput); }
};
} // namespace

int tuneLive (const Options& options)
{
    static_assert (kMostInputs == live::LiveTuner::kMaxInputs);
    live::InputDeviceManager devices;
    TunerProcessor processor;
    // One input is the device's own (it opens that input's channels alone), as the app's is.
    live::LiveTuner tuner (processor, options.analysis,
                           options.inputs.size() > 1 ? options.inputs : std::vector<juce::Array<int>> {});
    tuner.setReference (options.reference);
    if (options.strum)
        tuner.setStrum (view::stringTargets (tuningOf (options)));
    {
        const AnswerDeadline answer;
        if (! answer.answered)
            return AnswerDeadline::sayNoAnswer();
        if (const auto error = devices.openInput (options.device, openedChannels (options)); error.isNotEmpty())
            return fail (error, kExitBadInput);
        devices.addAudioCallback (&tuner);
    }

    live::InputWatchdog watchdog (tuner);
    watchdog.followDevice (devices.getCurrentAudioDevice());
    const auto code = LiveRun (options, devices, tuner, watchdog).run();

    // A stalled server would hold the close (and with it the exit) until it resumes.
    const live::ExitDeadline deadline (code, live::ExitDeadline::kCloseLimit);
    devices.removeAudioCallback (&tuner);
    devices.closeAudioDevice();
    watchdog.followDevice (nullptr);
    return code;
}

int listInputs()
{
    live::InputDeviceManager devices;
    juce::StringArray inputs;
    {
        const AnswerDeadline answer;
        if (! answer.answered)
            return AnswerDeadline::sayNoAnswer();
        inputs = devices.describeInputs();
    }
    if (inputs.isEmpty())
        return fail (live::inputState::noInputFound(), kExitBadInput);
    StandardStream out (STDOUT_FILENO);
    if (! out.write ((inputs.joinIntoString ("\n") + "\n").toStdString()))
        return fail (out.describeFailure(), kExitOutputFailed);
    return 0;
}

} // namespace vey::cli
