// The live run: an audio input through the plug-in's processor, one printed reading per analysis.
#include "Live.h"

#include "InputDevices.h"
#include "LiveTuner.h"
#include "NoteTally.h"
#include "Readings.h"

#include <atomic>
#include <csignal>
#include <iostream>

namespace vey::cli
{

namespace
{
// Written by the signal handler and polled by LiveRun's timer, which does the actual shutting
// down.
std::atomic<bool> interrupted { false };
static_assert (std::atomic<bool>::is_always_lock_free, "set from a signal handler");

// Does nothing but a lock-free store, because printing, locking or allocating is not allowed in a
// signal handler.
void onInterrupt (int) { interrupted.store (true); }

/** The first Ctrl-C (or SIGTERM) ends the run cleanly; a second one ends the program at once. */
void catchInterrupts()
{
    // The keyword struct is required: the function sigaction has the same name and hides the type.
    // The empty braces zero the fields not set below.
    struct sigaction action
    {
    };
    action.sa_handler = onInterrupt;
    // SA_RESETHAND restores the default action once a signal has been caught, which is what lets a
    // second Ctrl-C kill the program. The reset is per signal, so SIGINT and SIGTERM are each
    // caught once.
    action.sa_flags = static_cast<int> (SA_RESETHAND | SA_RESTART); // a write it interrupts goes on
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}

// Messages go to stderr so that stdout holds only readings, and the code is handed back so that
// callers can report and return in one statement.
int fail (const juce::String& message, int exitCode)
{
    std::cerr << "vey-tuner: " << message << std::endl;
    return exitCode;
}

/** Drains the tuner's readings on the message thread and watches the input until the run ends. */
class LiveRun final : private juce::Timer
{
public:
    // Options and tuner are kept by reference and must outlive the run.
    LiveRun (const Options& optionsToUse, live::LiveTuner& tunerToRead, juce::String inputDescription)
        : options (optionsToUse)
        , tuner (tunerToRead)
        , input (std::move (inputDescription))
    {
    }

    // Blocks in the message loop until finish() stops it, so it has to be called on the message
    // thread; the timer ticks that do the work are delivered by that same loop.
    int run()
    {
        printHeader();
        lastHeartbeatTime = juce::Time::getMillisecondCounter();
        startTimer (kPollMilliseconds);
        juce::MessageManager::getInstance()->runDispatchLoop();
        return exitCode;
    }

private:
    static constexpr int kPollMilliseconds = 10;
    static constexpr juce::uint32 kSilentDeviceMilliseconds = 2000;

    void timerCallback() override
    {
        // Drained before the end conditions are tested, so readings queued before a Ctrl-C or a
        // lost device are still printed and tallied.
        printReadings();

        // An interrupt is tested first, so it ends with status 0 and a summary even if the input
        // has failed in the same tick. The two failure branches print no summary.
        if (interrupted.load())
        {
            printSummary();
            finish (0);
        }
        else if (! tuner.isRunning())
        {
            finish (fail ("the audio input stopped: " + input
                              + " went away (was its device unplugged, or its server "
                                "stopped?)",
                          kExitInputStopped));
        }
        else if (inputIsSilent())
        {
            finish (fail ("no audio from " + input + " for " + juce::String (kSilentDeviceMilliseconds / 1000)
                              + " s: its device or server stopped delivering",
                          kExitInputStopped));
        }
    }

    /** True once the device's callback has not run for a while. */
    bool inputIsSilent()
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (const auto beats = tuner.getCallbacks(); beats != lastHeartbeat)
        {
            lastHeartbeat = beats;
            lastHeartbeatTime = now;
        }
        // Unsigned subtraction survives the counter's wrap-around: from 4294967000 to 500 is 796
        // ms. Only a gap above 2000 ms counts as silence.
        return now - lastHeartbeatTime > kSilentDeviceMilliseconds;
    }

    // The timer stops first so that no later tick can replace the exit code; stopDispatchLoop()
    // then lets run() return.
    void finish (int code)
    {
        stopTimer();
        exitCode = code;
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }

    // The time one analysis covers, that is, one full window of samples. An unknown rate gives 0
    // instead of a division by zero.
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
            // The var owns the header object and frees it. Like the readings, the line ends with
            // std::endl, whose flush lets a program at the other end of a pipe see it at once.
            std::cout << juce::JSON::toString (juce::var (header), true) << std::endl;
            return;
        }
        std::cout << "VEY TUNER: live from " << input << ", " << rate << " Hz. Ctrl-C to stop." << std::endl;
    }

    void printReadings()
    {
        live::LiveTuner::Reading reading;
        // Loops until the queue is empty, because several readings may have arrived since the last
        // tick.
        while (tuner.popReading (reading))
        {
            const auto display = describeReading (reading.frequency);
            tally.add (display);
            // Time comes from the analysis number, not the clock, so a late tick does not shift
            // it: if a window lasted 0.1 s, analysis 30 would be stamped 3 s.
            const auto seconds = static_cast<double> (reading.analysis) * secondsPerReading();

            if (options.json)
                std::cout << juce::JSON::toString (readingObject (seconds, reading.frequency, display), true)
                          << std::endl;
            else
                std::cout << readingLine (seconds, display) << std::endl;
        }
    }

    void printSummary() const
    {
        const auto text = tally.getReadings() == 0 ? juce::String ("No reading: stopped before the first analysis.")
                                                   : tally.summaryLine (secondsPerReading());
        if (options.json)
        {
            auto summary = tally.summaryObject (secondsPerReading());
            // getDynamicObject() points at the object that summary shares, so the text is added in
            // place. summaryObject() has to return an object, as the pointer is not checked.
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
    const juce::String input;
    NoteTally tally;
    // Starts at -1 so that even a callback count of 0 differs at the first check and restarts the
    // clock.
    juce::int64 lastHeartbeat = -1;
    juce::uint32 lastHeartbeatTime = 0;
    int exitCode = 0;
};
} // namespace

int tuneLive (const Options& options)
{
    // Installed before the device is opened, so a Ctrl-C during a slow opening is remembered and
    // ends the run at its first tick.
    catchInterrupts();

    live::InputDeviceManager devices;
    if (const auto error = devices.openInput (options.device, options.channels); error.isNotEmpty())
        return fail (error, kExitBadInput);

    TunerProcessor processor;
    live::LiveTuner tuner (processor);
    // The channel count below is asked for only once the tuner is registered with the device.
    devices.addAudioCallback (&tuner);
    if (tuner.getNumChannelsTuned() == 0)
    {
        // Each way out after registration must remove the callback first: the manager is declared
        // earlier, so it outlives the tuner and would be left holding a dead pointer.
        devices.removeAudioCallback (&tuner);
        return fail ("none of the chosen channels could be connected: " + devices.describeOpenInput(), kExitBadInput);
    }

    const auto code = LiveRun (options, tuner, devices.describeOpenInput()).run();

    devices.removeAudioCallback (&tuner);
    devices.closeAudioDevice();
    return code;
}

// Prints one input per line to stdout; finding none is an error with the same status as an input
// that cannot be opened.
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
