// The live run: an audio input through the plug-in's processor, one printed reading per analysis.
#include "cli/Live.h"

#include "cli/Failure.h"

#include "cli/NoteTally.h"
#include "cli/Readings.h"
#include "live/InputDevices.h"
#include "live/InputWatchdog.h"
#include "live/Interrupts.h"
#include "live/LiveTuner.h"

#include <iostream>

namespace vey::cli
{

namespace
{
/** Drains the tuner's readings on the message thread and watches the input until the run ends.
    While nothing is connected to the input (the device runs, with no channel), the readings
    go on as silence reads, one per window of the server's frames. */
class LiveRun final : private juce::Timer
{
public:
    LiveRun (const Options& optionsToUse, live::LiveTuner& tunerToRead, live::InputWatchdog& inputWatchdog,
             juce::String inputDescription)
        : options (optionsToUse)
        , tuner (tunerToRead)
        , watchdog (inputWatchdog)
        , input (std::move (inputDescription))
    {
    }

    int run()
    {
        printHeader();
        const live::Interrupts interrupts (
            [this]
            {
                printReadings();
                printSummary();
                finish (0);
            });
        startTimer (kPollMilliseconds);
        juce::MessageManager::getInstance()->runDispatchLoop();
        return exitCode;
    }

private:
    static constexpr int kPollMilliseconds = 10;

    void timerCallback() override
    {
        printReadings();

        using State = live::InputWatchdog::State;
        const auto state = watchdog.check();
        printSilence (state == State::disconnected);
        if (state == State::stopped)
            stop ("the audio input stopped: " + input
                  + " went away (was its device unplugged, or its server stopped?)");
        else if (state == State::stalled)
            stop ("no audio from " + input + " for " + juce::String (live::InputWatchdog::kStallMilliseconds / 1000)
                  + " s: its device or server stopped delivering");
    }

    /** The input failed: the readings so far, the summary, one line on stderr and exit 3. */
    void stop (const juce::String& why)
    {
        printSummary();
        finish (fail (why, kExitInputStopped));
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
        for (; silentReadings < (frames - silentFrom) / PitchDetector::kWindowSize; ++silentReadings)
            printReading (0.0f);
    }

    void finish (int code)
    {
        stopTimer();
        exitCode = code;
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    double secondsPerReading() const
    {
        const auto rate = tuner.getSampleRate();
        return rate > 0.0 ? PitchDetector::kWindowSize / rate : 0.0;
    }

    void printHeader() const
    {
        const auto rate = static_cast<int> (tuner.getSampleRate());
        if (options.json)
        {
            auto* header = new juce::DynamicObject();
            header->setProperty ("input", input);
            header->setProperty ("sampleRate", rate);
            std::cout << juce::JSON::toString (juce::var (header), true) << std::endl;
            return;
        }
        std::cout << "VEY TUNER: live from " << input << ", " << rate << " Hz. Ctrl-C to stop." << std::endl;
    }

    void printReadings()
    {
        for (live::LiveTuner::Analysis reading; tuner.popAnalysis (reading);)
            printReading (reading.frequency);
    }

    /** One reading, timed by the readings before it: the device's count starts again whenever
        it restarts (a JACK device does on every connection change). */
    void printReading (float frequency)
    {
        const auto display = describeReading (frequency);
        tally.add (display);
        const auto seconds = static_cast<double> (++readings) * secondsPerReading();

        if (options.json)
            std::cout << juce::JSON::toString (readingObject (seconds, frequency, display), true) << std::endl;
        else
            std::cout << readingLine (seconds, display) << std::endl;
    }

    void printSummary() const
    {
        const auto text = tally.getReadings() == 0 ? juce::String ("No reading: stopped before the first analysis.")
                                                   : tally.summaryLine (secondsPerReading());
        if (options.json)
        {
            auto summary = tally.summaryObject (secondsPerReading());
            summary.getDynamicObject()->setProperty ("text", text);
            auto* line = new juce::DynamicObject();
            line->setProperty ("summary", summary);
            std::cout << juce::JSON::toString (juce::var (line), true) << std::endl;
            return;
        }
        std::cout << text << std::endl;
    }

    const Options& options;
    live::LiveTuner& tuner;
    live::InputWatchdog& watchdog;
    const juce::String input;
    NoteTally tally;
    juce::int64 readings = 0;
    juce::int64 silentFrom = -1, silentReadings = 0; // the server's frame count when the input went unconnected
    int exitCode = 0;
};
} // namespace

int tuneLive (const Options& options)
{
    live::InputDeviceManager devices;
    if (const auto error = devices.openInput (options.device, options.channels); error.isNotEmpty())
        return fail (error, kExitBadInput);

    TunerProcessor processor;
    live::LiveTuner tuner (processor);
    devices.addAudioCallback (&tuner);
    if (tuner.getNumChannelsTuned() == 0)
    {
        devices.removeAudioCallback (&tuner);
        return fail ("none of the chosen channels could be connected: " + devices.describeOpenInput(), kExitBadInput);
    }

    live::InputWatchdog watchdog (tuner);
    watchdog.followDevice (devices.getCurrentAudioDevice());
    const auto code = LiveRun (options, tuner, watchdog, devices.describeOpenInput()).run();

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
    const auto inputs = devices.describeInputs();
    if (inputs.isEmpty())
        return fail (juce::String ("no audio input found: ") + live::InputDeviceManager::kNoInputs, kExitBadInput);
    for (const auto& input : inputs)
        std::cout << input << "\n";
    std::cout << std::flush;
    return 0;
}

} // namespace vey::cli
