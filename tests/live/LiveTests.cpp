// The live path on real parts: a private JACK server (the dummy backend, 48 kHz, not real-time),
// a JACK client playing strings into the tuner's input, and the built `vey-tuner` and desktop app
// as a user starts them. The callback's own tests drive it directly.
#include "app/InputTiles.h"
#include "app/LiveTunerView.h"
#include "app/SettingsFile.h"
#include "app/StageDisplay.h"
#include "app/StrumDisplay.h"
#include "app/TileGrid.h"
#include "app/TuningPanel.h"
#include "app/WindowLayout.h"
#include "live/InputDevices.h"
#include "live/InputWatchdog.h"
#include "live/JackHeartbeat.h"
#include "live/LiveTuner.h"
#include "plugin/WindowSize.h"
#include "tests/RealtimeGuard.h"
#include "tests/TestSignals.h"
#include "tests/live/WindowCapture.h"
#include "tests/support/Frames.h"
#include "tests/support/StubDevice.h"
#include "tests/support/Subprocess.h"
#include "ui/Fonts.h"
#include "ui/Theme.h"

#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <jack/jack.h>

#include <cmath>
#include <csignal>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{
using namespace std::chrono_literals;
using vey::test::columnsOf;
using vey::test::countPixels;
using vey::test::keepFrame;
using vey::test::rowsOf;
using vey::test::Subprocess;

// The a2 output, as the tool prints it: the fine analysis's 110.00 Hz, or with the plug-in's
// analysis lag 436 or 435 (110.1 Hz +1 cent or 110.3 Hz +5 cents), whichever the window's start
// in the string's period gives.
const std::string kARead = "   A2   110.";
const std::string kToneClient = "vey-tone";
const std::string kNbsp = "\u00a0"; // the status line keeps a number and its unit together

std::string joined (const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line + "\n";
    return text;
}

std::string joined (const std::vector<Subprocess::Line>& lines)
{
    std::string text;
    for (const auto& line : lines)
        text += line.text + "\n";
    return text;
}

/** Stderr lines the program itself wrote. A test build's framework writes its log's text and
    newline separately, so a line of the program's can follow a log text on the same line. */
std::vector<std::string> ownErrors (const Subprocess& program, const std::string& prefix)
{
    std::vector<std::string> own;
    for (const auto& line : program.errorLines())
        if (const auto start = line.find (prefix); start != std::string::npos)
            own.push_back (line.substr (start));
    return own;
}

/** Stderr lines from anyone else: the JACK and ALSA libraries must stay quiet. A test build's
    framework logs as it goes, in lines of its own shape: its version, its JACK code's steps
    (which pass on what the JACK library says once a client is open) and the JACK device's
    assertion on the server's shutdown; any other assertion is stray. It writes a line and its
    newline separately, so two of its threads logging at once can leave a line empty. */
std::vector<std::string> strayErrors (const Subprocess& program, const std::string& prefix)
{
    const char* const frameworkLog[] = { "JUCE v",
                                         "JUCE Assertion failure in juce_JackAudio_linux.cpp",
                                         "JackAudioIODevice::",
                                         "Unable to connect to JACK server",
                                         "Shutting down with message:",
                                         "JACK server has been closed" };
    std::vector<std::string> stray;
    for (const auto& line : program.errorLines())
        if (! line.empty() && line.rfind (prefix, 0) != 0
            && std::none_of (std::begin (frameworkLog), std::end (frameworkLog),
                             [&] (const char* start) { return line.rfind (start, 0) == 0; }))
            stray.push_back (line);
    return stray;
}

void ignoreJack (const char*) {}

/** A private JACK server and the tone client on it. Every JACK client of this process and of the
    programs it starts finds the server through JACK_DEFAULT_SERVER. */
class LiveTest : public testing::Test
{
protected:
    void SetUp() override
    {
        jack_set_error_function (ignoreJack);
        jack_set_info_function (ignoreJack);
        startServer();
        ASSERT_NE (server, nullptr) << "no JACK server would start";
        startTone();
    }

    void TearDown() override
    {
        tone.reset();
        stopServer();
        unsetenv ("JACK_DEFAULT_SERVER");
    }

    /** Starts the server; under the name it had when there was one before (a restart). */
    void startServer()
    {
        // The server takes the first free name of a small pool. The JACK library keeps a slot per
        // server name until a server of that name starts again, so a name per test would run out
        // of slots after a few servers that did not stop cleanly; one fixed name would clash
        // with a second test run on the same machine.
        const auto restart = ! serverName.empty();
        for (int i = 0; i < 8 && server == nullptr; ++i)
        {
            if (! restart)
            {
                serverName = "vey-live-tests-" + std::to_string (i);
                setenv ("JACK_DEFAULT_SERVER", serverName.c_str(), 1);
                if (serverAnswers())
                    continue; // another run's
            }
            server = std::make_unique<Subprocess> (std::vector<std::string> {
                "jackd", "--no-realtime", "--name", serverName, "-d", "dummy", "-r", "48000", "-p", "256" });
            if (! waitForServer())
                server.reset();
        }
    }

    /** The tone client; with `steps`, its third output plays them (ToneClient.cpp). */
    void startTone (const std::string& steps = {})
    {
        std::vector<std::string> arguments { VEY_TONE_CLIENT, kToneClient };
        if (! steps.empty())
            arguments.push_back (steps);
        tone = std::make_unique<Subprocess> (arguments);
        ASSERT_GE (tone->waitForLine ("ready", 10s), 0) << joined (tone->errorLines());
    }

    static bool serverAnswers()
    {
        jack_status_t status {};
        auto* probe = jack_client_open ("vey-probe", JackNoStartServer, &status);
        if (probe != nullptr)
            jack_client_close (probe);
        return probe != nullptr;
    }

    /** True once the server just started answers; false if it ended first (its name was taken). */
    bool waitForServer()
    {
        for (auto deadline = Subprocess::Clock::now() + 15s; Subprocess::Clock::now() < deadline;)
        {
            if (! server->isRunning())
                return false;
            if (serverAnswers())
                return server->isRunning();
            std::this_thread::sleep_for (20ms);
        }
        return false;
    }

    /** Stops the server: with SIGTERM, or at once with SIGKILL (`hard`, for one that was stalled:
        it may spend seconds on the clients that died meanwhile). */
    void stopServer (bool hard = false)
    {
        if (server == nullptr)
            return;
        server->signal (SIGCONT); // in case a test left it stalled
        server->signal (hard ? SIGKILL : SIGTERM);
        // It may die of a broken pipe to a client it was telling (its own signal handling
        // restores that signal's default): stopped either way.
        if (server->waitForExit (10s) == -1)
        {
            ADD_FAILURE() << "the server did not stop";
            server->signal (SIGKILL);
            server->waitForExit (10s);
        }
        server.reset();
    }

    /** When the tone client's output began playing (on the steady clock), once something connected to it. */
    std::optional<Subprocess::Clock::time_point> toneStart (const std::string& output)
    {
        const auto line = tone->waitForLine ("started " + output + " ", 10s);
        if (line < 0)
            return std::nullopt;
        const auto text = tone->outputLines()[static_cast<size_t> (line)].text;
        const auto nanoseconds = std::stoll (text.substr (text.rfind (' ') + 1));
        return Subprocess::Clock::time_point (std::chrono::nanoseconds (nanoseconds));
    }

    std::string serverName;
    std::unique_ptr<Subprocess> server, tone;
};

/** The environment for the programs under test. Under AddressSanitizer their leak check is off:
    the JACK and ALSA libraries keep memory past exit in modules they have already unloaded, out of
    any suppression's reach. Every other check stays on, and the framework's leak detector still
    runs in Debug builds. */
std::vector<std::string> programEnvironment (std::vector<std::string> environment)
{
    if (const char* asan = std::getenv ("ASAN_OPTIONS"))
        environment.push_back (std::string ("ASAN_OPTIONS=") + asan + ":detect_leaks=0");
    return environment;
}

Subprocess startTool (std::vector<std::string> arguments, std::vector<std::string> environment = {},
                      Subprocess::Interrupt interrupt = Subprocess::Interrupt::inherited)
{
    arguments.insert (arguments.begin(), VEY_TUNER_CLI);
    return Subprocess (std::move (arguments), programEnvironment (std::move (environment)), {},
                       Subprocess::Output::captured, interrupt);
}

//==============================================================================
using LiveTool = LiveTest;

TEST_F (LiveTool, ReadsTheAStringAsItStartsAndSumsUpOnCtrlC)
{
    // The plug-in's own reading, as it publishes it.
    auto tool = startTool ({ "--live", "--device", kToneClient, "--channel", "2", "--analysis", "plugin" });
    ASSERT_GE (tool.waitForLine ("VEY TUNER: live from vey-tone (JACK), channel 2, 48000 Hz, the plug-in's analysis "
                                 "(A4 = 440 Hz). Ctrl-C to stop.",
                                 15s),
               0)
        << joined (tool.errorLines());

    const auto started = toneStart ("a2");
    ASSERT_TRUE (started.has_value()) << "the tuner never connected the a2 output";
    const auto first = tool.waitForLine (kARead, 15s);
    ASSERT_GE (first, 0) << joined (tool.outputLines());
    // Reported, not held: on a loaded machine the server and the tool may run late.
    const auto latency = tool.outputLines()[static_cast<size_t> (first)].arrived - *started;
    std::cout << "From the tone's start to the first right reading: "
              << std::chrono::duration_cast<std::chrono::milliseconds> (latency).count() << " ms" << std::endl;
    RecordProperty ("latency_ms",
                    static_cast<int> (std::chrono::duration_cast<std::chrono::milliseconds> (latency).count()));

    // A dozen more readings (about half a second), however busy the machine.
    EXPECT_GE (tool.waitForLine (" s   ", 10s, static_cast<size_t> (first) + 12), 0);
    tool.signal (SIGINT);
    EXPECT_EQ (tool.waitForExit (5s), 0);

    // Once right, the readings show the A (the cents move between the two lags either side of
    // its period). The server is not real-time: on a busy machine it may drop a period now and
    // then, and the window with the gap reads something else, as any tuner's would.
    const auto lines = tool.outputLines();
    ASSERT_GE (lines.size(), static_cast<size_t> (first) + 12) << joined (lines);
    size_t readings = 0, showingA = 0;
    for (auto i = static_cast<size_t> (first); i + 1 < lines.size(); ++i, ++readings)
        showingA += lines[i].text.find (" s   A2   110.") != std::string::npos ? 1u : 0u;
    EXPECT_GE (showingA * 10, readings * 9) << joined (lines);
    EXPECT_EQ (lines.back().text.rfind ("Shown most: A2, for ", 0), 0u) << lines.back().text;

    EXPECT_EQ (tone->waitForLine ("started b3", 0ms), -1) << "channel 1 was connected too";
    EXPECT_TRUE (ownErrors (tool, "vey-tuner:").empty()) << joined (tool.errorLines());
    EXPECT_TRUE (strayErrors (tool, "vey-tuner:").empty()) << joined (tool.errorLines());
}

TEST_F (LiveTool, JsonGivesOneObjectPerLineFromTheFirstChannelByDefault)
{
    auto tool = startTool ({ "--live", "--device", kToneClient, "--json" });
    ASSERT_GE (tool.waitForLine ("\"note\": \"B3\"", 15s), 0)
        << joined (tool.outputLines()) << joined (tool.errorLines());
    tool.signal (SIGTERM);
    EXPECT_EQ (tool.waitForExit (5s), 0);

    const auto lines = tool.outputLines();
    ASSERT_GE (lines.size(), 3u);
    const auto header = juce::JSON::parse (lines.front().text);
    EXPECT_EQ (header["input"].toString(), "vey-tone (JACK), channel 1");
    EXPECT_EQ (static_cast<int> (header["sampleRate"]), 48000);
    EXPECT_EQ (header["analysis"].toString(), "fine");
    EXPECT_EQ (static_cast<double> (header["reference"]), 440.0);

    int bReadings = 0;
    for (size_t i = 1; i + 1 < lines.size(); ++i)
    {
        const auto reading = juce::JSON::parse (lines[i].text);
        ASSERT_TRUE (reading.isObject()) << lines[i].text;
        if (reading["note"].toString() != "B3")
            continue;
        ++bReadings;
        // The fine analysis, unrounded (250 Hz is 21.31 cents above B3), and the text rounding it.
        const auto cents = static_cast<double> (reading["cents"]);
        const auto frequency = static_cast<double> (reading["frequency"]);
        EXPECT_NEAR (cents, 1200.0 * std::log2 (250.0 / 246.9416506), 1.0);
        EXPECT_NEAR (frequency, 250.0, 0.15);
        EXPECT_EQ (reading["text"].toString(), juce::String (frequency, 2) + " Hz   +"
                                                   + juce::String (std::round (cents * 10.0) / 10.0, 1) + " cents");
        EXPECT_EQ (reading["state"].toString(), "pitch");
        EXPECT_GT (static_cast<double> (reading["time"]), 0.0);
    }
    EXPECT_GE (bReadings, 1);

    const auto summary = juce::JSON::parse (lines.back().text)["summary"];
    EXPECT_EQ (summary["note"].toString(), "B3") << lines.back().text;
    EXPECT_EQ (static_cast<int> (summary["readings"]), bReadings);
    EXPECT_EQ (static_cast<int> (summary["of"]), static_cast<int> (lines.size()) - 2);
}

/** Whether `line` begins with `start`. */
bool startsWith (const std::string& line, const std::string& start) { return line.rfind (start, 0) == 0; }

TEST_F (LiveTool, SeveralInputsEachReadTheirOwnChannelOneLineEachPerReading)
{
    auto tool = startTool ({ "--live", "--device", kToneClient, "--channel", "1", "--channel", "2" });
    ASSERT_GE (tool.waitForLine ("VEY TUNER: live from vey-tone (JACK), 2 inputs (channel 1; channel 2), 48000 Hz, the "
                                 "fine analysis (A4 = 440 Hz). Ctrl-C to stop.",
                                 15s),
               0)
        << joined (tool.outputLines()) << joined (tool.errorLines());
    const auto firstA = tool.waitForLine (kARead, 15s);
    const auto firstB = tool.waitForLine (" s   B3   250.", 15s);
    ASSERT_GE (std::min (firstA, firstB), 0) << joined (tool.outputLines());
    const auto settled = static_cast<size_t> (std::max (firstA, firstB));
    EXPECT_GE (tool.waitForLine (" s   ", 10s, settled + 24), 0); // a dozen readings more of each
    tool.signal (SIGINT);
    EXPECT_EQ (tool.waitForExit (5s), 0) << joined (tool.errorLines());

    // After the header, a line for each input per reading, in order and at one time; then one
    // summary line each.
    const auto lines = tool.outputLines();
    ASSERT_GE (lines.size(), settled + 26) << joined (lines);
    const std::string names[] = { "channel 1  ", "channel 2  " };
    // The right note: its cents are another test's. (A window spoiled by a dropped period is
    // followed by a few readings a cent or two off while the analysis settles again.)
    const std::string notes[] = { " s   B3   ", " s   A2   " }, otherNotes[] = { "A2", "B3" };
    size_t readings = 0, right = 0;
    for (size_t i = 1; i + 2 < lines.size(); ++i)
    {
        const auto input = (i - 1) % 2;
        const auto& text = lines[i].text;
        ASSERT_TRUE (startsWith (text, names[input])) << text;
        EXPECT_EQ (text.find (otherNotes[input]), std::string::npos) << "the other input's note: " << text;
        if (input == 1)
        {
            EXPECT_EQ (std::stod (text.substr (names[1].size())),
                       std::stod (lines[i - 1].text.substr (names[0].size())))
                << "one reading, one time";
        }
        if (i > settled)
        {
            ++readings;
            right += text.find (notes[input]) != std::string::npos ? 1u : 0u;
        }
    }
    // The server is not real-time: on a busy machine a dropped period may spoil a window now and then.
    EXPECT_GE (right * 10, readings * 9) << joined (lines);
    EXPECT_TRUE (startsWith (lines[lines.size() - 2].text, "channel 1  Shown most: B3, for ")) << joined (lines);
    EXPECT_TRUE (startsWith (lines.back().text, "channel 2  Shown most: A2, for ")) << joined (lines);
    EXPECT_TRUE (ownErrors (tool, "vey-tuner:").empty()) << joined (tool.errorLines());
}

TEST_F (LiveTool, SeveralInputsInJsonGiveOneObjectPerReadingWithAFieldEach)
{
    auto tool = startTool ({ "--live", "--device", kToneClient, "--channel", "2", "--channel", "1", "--json" });
    // A reading of both notes at once: the A on the first input, the B on the second.
    ASSERT_GE (tool.waitForLine ("\"note\": \"B3\"", 15s), 0)
        << joined (tool.outputLines()) << joined (tool.errorLines());
    EXPECT_GE (tool.waitForLine ("\"note\": \"A2\"", 15s), 0);
    tool.signal (SIGTERM);
    EXPECT_EQ (tool.waitForExit (5s), 0);

    const auto lines = tool.outputLines();
    ASSERT_GE (lines.size(), 3u);
    const auto header = juce::JSON::parse (lines.front().text);
    EXPECT_EQ (header["device"].toString(), "vey-tone (JACK)");
    ASSERT_TRUE (header["inputs"].isArray()) << lines.front().text;
    EXPECT_EQ (header["inputs"].size(), 2);
    EXPECT_EQ (header["inputs"][0].toString(), "channel 2");
    EXPECT_EQ (header["inputs"][1].toString(), "channel 1");
    EXPECT_EQ (static_cast<int> (header["sampleRate"]), 48000);
    EXPECT_EQ (header["analysis"].toString(), "fine");

    int bothRead = 0;
    for (size_t i = 1; i + 1 < lines.size(); ++i)
    {
        const auto reading = juce::JSON::parse (lines[i].text);
        ASSERT_TRUE (reading.isObject()) << lines[i].text;
        ASSERT_EQ (reading.getDynamicObject()->getProperties().size(), 2) << lines[i].text;
        const auto a = reading["channel 2"], b = reading["channel 1"];
        ASSERT_TRUE (a.isObject() && b.isObject()) << lines[i].text;
        EXPECT_EQ (static_cast<double> (a["time"]), static_cast<double> (b["time"]));
        EXPECT_NE (a["note"].toString(), "B3") << lines[i].text;
        EXPECT_NE (b["note"].toString(), "A2") << lines[i].text;
        if (a["note"].toString() == "A2" && b["note"].toString() == "B3")
        {
            ++bothRead;
            // Within 10 cents: each its own tone, even just after a dropped period.
            EXPECT_NEAR (static_cast<double> (b["frequency"]), 250.0, 1.4);
            EXPECT_NEAR (static_cast<double> (a["frequency"]), 110.0, 0.6);
        }
    }
    EXPECT_GE (bothRead, 1) << joined (lines);

    const auto summary = juce::JSON::parse (lines.back().text)["summary"];
    ASSERT_TRUE (summary.isObject()) << lines.back().text;
    EXPECT_EQ (summary["channel 2"]["note"].toString(), "A2") << lines.back().text;
    EXPECT_EQ (summary["channel 1"]["note"].toString(), "B3") << lines.back().text;
    for (const auto* name : { "channel 1", "channel 2" })
        EXPECT_EQ (static_cast<int> (summary[name]["of"]), static_cast<int> (lines.size()) - 2) << name;
    EXPECT_TRUE (juce::String (summary["channel 1"]["text"].toString()).startsWith ("Shown most: B3, for "));
}

TEST_F (LiveTool, StrumModeGivesEveryStringOfTheFirstInputWithItsReadingAlone)
{
    // The tone client's strum on its third output, every two seconds: E2 12 cents flat, A2 3
    // sharp, D3 0.4 sharp, G3 muted, B3 25 sharp, E4 0.3 flat; its first output plays B3 250 Hz.
    // Strum mode reads the first input: its reading carries the strings, the other's none.
    tone.reset();
    ASSERT_NO_FATAL_FAILURE (startTone ("strum"));
    auto tool = startTool ({ "--live", "--device", kToneClient, "--channel", "3", "--channel", "1", "--instrument",
                             "guitar", "--strum", "--json" });
    const double cents[] = { -0.3, 25.0, 0.0, 0.4, 3.0, -12.0 }; // string 1 first; string 3 muted
    // A reading once the strum has rung a while: each string within 2 cents, the G none.
    const auto settled = [&] (const juce::var& strings)
    {
        if (! strings.isArray() || strings.size() != 6)
            return false;
        for (int s = 0; s < 6; ++s)
        {
            const auto& string = strings[s];
            const bool sounding = string["state"].toString() == "pitch";
            if (static_cast<int> (string["number"]) != s + 1 || sounding != (s != 2)
                || (sounding && std::abs (static_cast<double> (string["cents"]) - cents[s]) > 2.0)
                || (! sounding && ! (string["frequency"].isVoid() || string["frequency"].isUndefined())))
                return false;
        }
        return true;
    };
    juce::var strum;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    for (size_t from = 1; ! settled (strum) && std::chrono::steady_clock::now() < deadline;)
    {
        const auto line = tool.waitForLine ("\"strings\"", 15s, from);
        if (line < 0)
            break;
        const auto reading = juce::JSON::parse (tool.outputLines()[static_cast<size_t> (line)].text);
        EXPECT_FALSE (reading["channel 1"].hasProperty ("strings")) << "the second input's reading";
        strum = reading["channel 3"]["strings"];
        from = static_cast<size_t> (line) + 1;
    }
    EXPECT_TRUE (settled (strum)) << "no strum read within 2 cents a string, the G none; the last: "
                                  << juce::JSON::toString (strum, true) << joined (tool.errorLines());
    tool.signal (SIGTERM);
    EXPECT_EQ (tool.waitForExit (5s), 0);

    // As text, a line a string after the first input's reading, none after the other's.
    auto text = startTool (
        { "--live", "--device", kToneClient, "--channel", "3", "--channel", "1", "--instrument", "guitar", "--strum" });
    ASSERT_GE (text.waitForLine ("string 6  E2", 15s), 0) << joined (text.outputLines());
    text.signal (SIGTERM);
    EXPECT_EQ (text.waitForExit (5s), 0);
    const auto lines = text.outputLines();
    int readings = 0;
    for (size_t i = 0; i + 8 < lines.size(); ++i)
        if (startsWith (lines[i].text, "channel 3"))
        {
            ++readings;
            for (size_t s = 1; s <= 6; ++s)
                EXPECT_NE (lines[i + s].text.find ("string " + std::to_string (s) + " "), std::string::npos)
                    << lines[i + s].text;
            EXPECT_TRUE (startsWith (lines[i + 7].text, "channel 1")) << lines[i + 7].text;
            EXPECT_EQ (lines[i + 8].text.find ("string "), std::string::npos) << lines[i + 8].text;
        }
    EXPECT_GE (readings, 1) << joined (lines);
}

TEST_F (LiveTool, TheServerStoppingMidRunIsOneLineAndExitThree)
{
    auto tool = startTool ({ "--live", "--device", kToneClient, "--channel", "2" });
    ASSERT_GE (tool.waitForLine (kARead, 15s), 0) << joined (tool.outputLines()) << joined (tool.errorLines());

    stopServer();
    EXPECT_EQ (tool.waitForExit (5s), 3) << joined (tool.errorLines());
    const auto own = ownErrors (tool, "vey-tuner:");
    ASSERT_EQ (own.size(), 1u) << joined (tool.errorLines());
    EXPECT_EQ (own.front(), "vey-tuner: the audio input stopped: vey-tone (JACK), channel 2 went away (was its device "
                            "unplugged, or its server stopped?)");
    EXPECT_TRUE (strayErrors (tool, "vey-tuner:").empty()) << joined (tool.errorLines());
}

/** Stops the server's process (SIGSTOP) for as long as it lives: a stalled server, which neither
    runs a cycle nor answers its clients. */
class StalledServer
{
public:
    explicit StalledServer (Subprocess& serverToStall)
        : server (serverToStall)
    {
        server.signal (SIGSTOP);
    }
    ~StalledServer() { server.signal (SIGCONT); }

private:
    Subprocess& server;
};

/** The tool's summary: the last line, as text or as the JSON summary object. */
std::string summaryOf (const std::vector<Subprocess::Line>& lines, bool json)
{
    if (lines.empty())
        return {};
    if (! json)
        return lines.back().text;
    return juce::JSON::parse (lines.back().text)["summary"]["text"].toString().toStdString();
}

TEST_F (LiveTool, AStalledServerEndsTheRunWithOneLineAndTheSummaryAndCtrlCAlwaysEndsIt)
{
    struct Case
    {
        const char* what;
        bool json;
        int signal; // sent at once into the stall; 0: none, the tool must notice the stall itself
        int exitCode;
        std::string error;
    };
    const std::string stalled = "vey-tuner: the audio input stopped: vey-tone (JACK), channel 2 has sent nothing for "
                                "2 s (its device or server stopped delivering)";
    const Case cases[] = {
        { "noticed", false, 0, 3, stalled },
        { "noticed, JSON", true, 0, 3, stalled },
        { "Ctrl-C", false, SIGINT, 0, "" },
        { "SIGTERM, JSON", true, SIGTERM, 0, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (server == nullptr) // the last case's server, restarted
        {
            startServer();
            ASSERT_NE (server, nullptr);
            startTone();
        }

        std::vector<std::string> arguments { "--live", "--device", kToneClient, "--channel", "2" };
        if (c.json)
            arguments.push_back ("--json");
        auto tool = startTool (arguments);
        ASSERT_GE (tool.waitForLine (c.json ? "\"note\": \"A2\"" : kARead, 15s), 0)
            << joined (tool.outputLines()) << joined (tool.errorLines());

        {
            const StalledServer stall (*server);
            if (c.signal != 0)
                tool.signal (c.signal);
            // Two seconds to notice, and the close is not waited for: well within ten.
            EXPECT_EQ (tool.waitForExit (10s), c.exitCode) << joined (tool.errorLines());
        }

        const auto own = ownErrors (tool, "vey-tuner:");
        if (c.error.empty())
            EXPECT_TRUE (own.empty()) << joined (tool.errorLines());
        else
            EXPECT_EQ (own, std::vector<std::string> { c.error }) << joined (tool.errorLines());
        EXPECT_EQ (summaryOf (tool.outputLines(), c.json).rfind ("Shown most: A2, for ", 0), 0u)
            << joined (tool.outputLines());

        tone.reset();
        stopServer (true); // a fresh one for the next case
    }
}

TEST_F (LiveTool, EveryStartOnAHealthyServerReads)
{
    // The server may show the tool's own connections a moment after it made them: a start must
    // wait for them, not call the input unconnected (it once did, one start in eleven).
    for (int start = 0; start < 20; ++start)
    {
        SCOPED_TRACE ("start " + std::to_string (start));
        auto tool = startTool ({ "--live", "--device", kToneClient, "--channel", "2" });
        ASSERT_GE (tool.waitForLine (kARead, 15s), 0) << joined (tool.outputLines()) << joined (tool.errorLines());
        tool.signal (SIGINT);
        ASSERT_EQ (tool.waitForExit (10s), 0) << joined (tool.errorLines());
        EXPECT_TRUE (ownErrors (tool, "vey-tuner:").empty()) << joined (tool.errorLines());
    }
}

TEST_F (LiveTool, CtrlCOrSigtermAtAnyMomentEndsIt)
{
    // From the moment the tool has its handler (before anything opens: the server is asked and
    // the input opened for half a second or so after it) to well into the run, started as the
    // test is or with Ctrl-C ignored, as a shell starts a script's background job. Each signal
    // ends it, exit 0: before the run starts with nothing said, after it with the summary.
    using Interrupt = Subprocess::Interrupt;
    struct Case
    {
        int signal;
        Interrupt interrupt;
        std::chrono::milliseconds after; // from the moment it catches the signal
    };
    const Case cases[] = {
        { SIGINT, Interrupt::inherited, 0ms },   { SIGINT, Interrupt::ignored, 0ms },
        { SIGTERM, Interrupt::ignored, 0ms },    { SIGINT, Interrupt::ignored, 100ms },
        { SIGINT, Interrupt::ignored, 200ms },   { SIGTERM, Interrupt::inherited, 300ms },
        { SIGINT, Interrupt::ignored, 400ms },   { SIGINT, Interrupt::ignored, 600ms },
        { SIGINT, Interrupt::inherited, 800ms }, { SIGINT, Interrupt::ignored, 1500ms },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.signal == SIGINT ? "Ctrl-C" : "SIGTERM")
                      + (c.interrupt == Interrupt::ignored ? ", started ignoring Ctrl-C, " : ", ")
                      + std::to_string (c.after.count()) + " ms after it catches it");
        auto tool = startTool ({ "--live", "--device", kToneClient, "--channel", "2" }, {}, c.interrupt);
        for (const auto given = std::chrono::steady_clock::now() + 20s;
             ! tool.catches (c.signal) && tool.isRunning() && std::chrono::steady_clock::now() < given;)
            std::this_thread::sleep_for (1ms);
        ASSERT_TRUE (tool.catches (c.signal)) << joined (tool.errorLines());
        std::this_thread::sleep_for (c.after);
        tool.signal (c.signal);
        // A second at most once the machine runs it; room here for a loaded one.
        EXPECT_EQ (tool.waitForExit (5s), 0) << joined (tool.errorLines());
        EXPECT_TRUE (ownErrors (tool, "vey-tuner:").empty()) << joined (tool.errorLines());

        const auto lines = tool.outputLines();
        if (lines.empty())
            continue; // before the run started
        const auto& last = lines.back().text;
        EXPECT_TRUE (last.rfind ("Shown most: ", 0) == 0 || last.rfind ("No note shown: ", 0) == 0
                     || last == "No reading: stopped before the first analysis.")
            << joined (lines);
    }
}

TEST_F (LiveTool, CtrlCWhileTheServerIsAskedEndsItAtOnce)
{
    // A stalled server holds the tool's question for 2 s. A live run ends at once on a signal in
    // that time and says nothing, whether it started with Ctrl-C ignored or not; listing the
    // inputs does as a program without a handler would: Ctrl-C kills it, or, ignored, is ignored.
    const StalledServer stall (*server);
    using Interrupt = Subprocess::Interrupt;
    struct Case
    {
        const char* option;
        int signal;
        Interrupt interrupt;
        int exitCode;
    };
    const Case cases[] = {
        { "--live", SIGINT, Interrupt::ignored, 0 },
        { "--live", SIGINT, Interrupt::inherited, 0 },
        { "--live", SIGTERM, Interrupt::inherited, 0 },
        { "--list-inputs", SIGINT, Interrupt::inherited, 128 + SIGINT },
        { "--list-inputs", SIGINT, Interrupt::ignored, 1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.option) + ", signal " + std::to_string (c.signal)
                      + (c.interrupt == Interrupt::ignored ? ", Ctrl-C ignored at the start" : ""));
        const bool live = c.option == std::string ("--live");
        auto tool = startTool ({ c.option }, {}, c.interrupt);
        for (const auto given = std::chrono::steady_clock::now() + 20s;
             live && ! tool.catches (c.signal) && tool.isRunning() && std::chrono::steady_clock::now() < given;)
            std::this_thread::sleep_for (1ms);
        std::this_thread::sleep_for (300ms);
        EXPECT_EQ (tool.catches (c.signal), live) << joined (tool.errorLines());
        tool.signal (c.signal);
        EXPECT_EQ (tool.waitForExit (8s), c.exitCode) << joined (tool.errorLines());
        if (c.exitCode != 1)
        {
            EXPECT_TRUE (ownErrors (tool, "vey-tuner:").empty()) << joined (tool.errorLines());
        }
        EXPECT_TRUE (tool.outputLines().empty()) << joined (tool.outputLines());
    }
}

TEST_F (LiveTool, AServerStalledBeforeTheStartIsOneLineAndExitOne)
{
    const std::string noAnswer =
        "vey-tuner: no audio input: the JACK server does not answer within 2 s (is it stopped?)";
    const StalledServer stall (*server);
    for (const auto& arguments :
         { std::vector<std::string> { "--list-inputs" }, std::vector<std::string> { "--live" } })
    {
        SCOPED_TRACE (arguments.front());
        auto tool = startTool (arguments);
        // The server has 2 s to answer; the opening's own 10 s deadline is only a backstop.
        EXPECT_EQ (tool.waitForExit (8s), 1) << joined (tool.errorLines());
        EXPECT_EQ (ownErrors (tool, "vey-tuner:"), std::vector<std::string> { noAnswer }) << joined (tool.errorLines());
        EXPECT_TRUE (tool.outputLines().empty()) << joined (tool.outputLines());
    }
}

TEST_F (LiveTool, AnOutputNobodyCanReadEndsTheRunAsCtrlCWould)
{
    // `vey-tuner --live | head`, once head has its lines; a full disk; an output the shell closed.
    struct Case
    {
        Subprocess::Output output;
        std::string error;
    };
    const Case cases[] = {
        { Subprocess::Output::pipeWithNoReader, "vey-tuner: cannot write to the standard output: Broken pipe" },
        { Subprocess::Output::fullDevice, "vey-tuner: cannot write to the standard output: No space left on device" },
        { Subprocess::Output::closed, "vey-tuner: cannot write to the standard output: it is closed" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.error);
        Subprocess tool ({ VEY_TUNER_CLI, "--live", "--device", kToneClient, "--channel", "2" },
                         programEnvironment ({}), {}, c.output);
        EXPECT_EQ (tool.finish (15s), 4) << joined (tool.errorLines());
        EXPECT_EQ (ownErrors (tool, "vey-tuner:"), std::vector<std::string> { c.error }) << joined (tool.errorLines());
        EXPECT_TRUE (strayErrors (tool, "vey-tuner:").empty()) << joined (tool.errorLines());
    }
}

/** A JACK client of the test's own, to connect and disconnect other clients' ports. */
class Patchbay
{
public:
    Patchbay()
    {
        jack_status_t status {};
        client = jack_client_open ("vey-patchbay", JackNoStartServer, &status);
    }
    ~Patchbay()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    bool connect (const std::string& from, const std::string& to)
    {
        return client != nullptr && jack_connect (client, from.c_str(), to.c_str()) == 0;
    }
    bool disconnect (const std::string& from, const std::string& to)
    {
        return client != nullptr && jack_disconnect (client, from.c_str(), to.c_str()) == 0;
    }

private:
    jack_client_t* client = nullptr;
};

const std::string kTunerPort2 = "VEY TUNER:in_2"; // the tuner's port for the device's second channel
const std::string kNoNote = " s   --   ";         // a reading without pitch, as silence reads

TEST_F (LiveTool, ADisconnectedInputReadsAsSilenceUntilItIsConnectedAgain)
{
    auto tool = startTool ({ "--live", "--device", kToneClient, "--channel", "2" });
    ASSERT_GE (tool.waitForLine (kARead, 15s), 0) << joined (tool.outputLines()) << joined (tool.errorLines());

    Patchbay patchbay;
    ASSERT_TRUE (patchbay.disconnect (kToneClient + ":a2", kTunerPort2));
    const auto disconnectedAt = tool.outputLines().size();
    // Readings go on, without a note, past the two seconds a stalled input gets (about 70).
    const auto silent = tool.waitForLine (kNoNote, 10s, disconnectedAt);
    ASSERT_GE (silent, 0) << joined (tool.outputLines());
    ASSERT_GE (tool.waitForLine (" s   ", 15s, static_cast<size_t> (silent) + 70), 0) << joined (tool.outputLines());
    EXPECT_TRUE (tool.isRunning()) << joined (tool.errorLines());
    const auto whileDisconnected = tool.outputLines().size();

    ASSERT_TRUE (patchbay.connect (kToneClient + ":a2", kTunerPort2));
    const auto again = tool.waitForLine (kARead, 10s, whileDisconnected);
    ASSERT_GE (again, 0) << joined (tool.outputLines());
    tool.signal (SIGINT);
    EXPECT_EQ (tool.waitForExit (5s), 0) << joined (tool.errorLines());

    // From the first silent reading until the tone was back, nothing but silence. (The window
    // that the disconnect cut in two, before it, may read anything.)
    const auto lines = tool.outputLines();
    for (auto i = static_cast<size_t> (silent); i < whileDisconnected; ++i)
        EXPECT_NE (lines[i].text.find (kNoNote), std::string::npos) << lines[i].text;
    // Times go on across the disconnection.
    for (size_t i = 2; i + 1 < lines.size(); ++i)
        EXPECT_LT (std::stod (lines[i - 1].text), std::stod (lines[i].text)) << lines[i].text;
    EXPECT_TRUE (ownErrors (tool, "vey-tuner:").empty()) << joined (tool.errorLines());
    EXPECT_EQ (lines.back().text.rfind ("Shown most: ", 0), 0u) << lines.back().text;
}

struct BadCase
{
    const char* what;
    std::vector<std::string> arguments, environment;
    int exitCode;
    std::string error;
};

TEST_F (LiveTool, BadInputsEndAtOnceWithOneLine)
{
    const std::string noCards = "ALSA_CONFIG_PATH=/nonexistent/alsa.conf"; // whatever this machine has
    const std::vector<std::string> noAudioAtAll { "JACK_DEFAULT_SERVER=vey-no-such-server", noCards };
    const BadCase cases[] = {
        { "no server, no card",
          { "--live" },
          noAudioAtAll,
          1,
          "vey-tuner: no audio input: no JACK server is running and ALSA lists no capture device" },
        { "no server, no card, listing",
          { "--list-inputs" },
          noAudioAtAll,
          1,
          "vey-tuner: no audio input: no JACK server is running and ALSA lists no capture device" },
        { "unknown device",
          { "--live", "--device", "Studio 68" },
          {},
          1,
          "vey-tuner: no audio input named \"Studio 68\" (inputs: JACK: system; JACK: vey-tone)" },
        { "channel out of range",
          { "--live", "--device", kToneClient, "--channel", "3" },
          {},
          1,
          "vey-tuner: JACK input \"vey-tone\" has 2 channels; there is no channel 3" },
        { "one of several inputs out of range",
          { "--live", "--device", kToneClient, "--channel", "1", "--channel", "3" },
          {},
          1,
          "vey-tuner: JACK input \"vey-tone\" has 2 channels; there is no channel 3" },
        { "the same channel in two inputs",
          { "--live", "--device", kToneClient, "--channel", "1", "--channel", "2,1" },
          {},
          2,
          "vey-tuner: channel 1 is in two inputs (--channel 1 and --channel 2,1)" },
        { "several inputs, the plug-in's analysis",
          { "--live", "--device", kToneClient, "--channel", "1", "--channel", "2", "--analysis", "plugin" },
          {},
          2,
          "vey-tuner: --analysis plugin tunes one input (the plug-in is one instance); give --channel once" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto tool = startTool (c.arguments, c.environment);
        EXPECT_EQ (tool.waitForExit (15s), c.exitCode);
        const auto own = ownErrors (tool, "vey-tuner:");
        ASSERT_EQ (own.size(), 1u) << joined (tool.errorLines());
        EXPECT_EQ (own.front(), c.error);
        EXPECT_TRUE (strayErrors (tool, "vey-tuner:").empty()) << joined (tool.errorLines());
        EXPECT_TRUE (tool.outputLines().empty()) << joined (tool.outputLines());
    }
}

TEST_F (LiveTool, ListsEveryInput)
{
    auto tool = startTool ({ "--list-inputs" }, { "ALSA_CONFIG_PATH=/nonexistent/alsa.conf" }); // JACK's alone
    ASSERT_EQ (tool.waitForExit (15s), 0) << joined (tool.errorLines());
    EXPECT_EQ (joined (tool.outputLines()), "JACK: system\nJACK: vey-tone\n");
}

//==============================================================================
using LiveHeartbeat = LiveTest;

TEST_F (LiveHeartbeat, ClosesItsClientOnlyWhileItsServerStillCycles)
{
    // Closing a client cancels the library's threads wherever they are; once the server has gone
    // they may be holding the C library's locks. Deleted with its server running, stopped or
    // killed, the heartbeat closes its client only in the first case, and each deletion returns.
    enum class Left
    {
        running,
        stalled,
        killed
    };
    for (const auto left : { Left::running, Left::stalled, Left::killed })
    {
        SCOPED_TRACE (static_cast<int> (left));
        if (server == nullptr)
        {
            startServer();
            ASSERT_NE (server, nullptr);
        }
        auto heartbeat = std::make_unique<vey::live::JackHeartbeat>();
        ASSERT_TRUE (heartbeat->isOpen());
        for (auto until = Subprocess::Clock::now() + 10s;
             heartbeat->getFrames() == 0 && Subprocess::Clock::now() < until;)
            std::this_thread::sleep_for (10ms);
        ASSERT_GT (heartbeat->getFrames(), 0);

        const auto keptBefore = vey::live::JackHeartbeat::countKeptClients();
        std::optional<StalledServer> stall;
        if (left == Left::stalled)
            stall.emplace (*server);
        if (left == Left::killed)
            stopServer (true);
        heartbeat.reset();
        EXPECT_EQ (vey::live::JackHeartbeat::countKeptClients(), keptBefore + (left == Left::running ? 0 : 1));
        stall.reset();
    }
}

//==============================================================================
/** The desktop app, on the private display, with its settings in a scratch folder. */
class LiveApp : public LiveTest
{
protected:
    void SetUp() override
    {
        LiveTest::SetUp();
        configHome = juce::File::createTempFile ("config");
        ASSERT_TRUE (configHome.createDirectory());
        setenv ("XDG_CONFIG_HOME", configHome.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        unsetenv ("XDG_CONFIG_HOME");
        configHome.deleteRecursively();
        LiveTest::TearDown();
    }

    /** Starts the app and waits for its window. */
    std::unique_ptr<Subprocess> startApp (std::vector<std::string> environment = {})
    {
        auto app = std::make_unique<Subprocess> (std::vector<std::string> { VEY_TUNER_APP },
                                                 programEnvironment (std::move (environment)));
        for (auto deadline = Subprocess::Clock::now() + 15s;
             Subprocess::Clock::now() < deadline && ! window.find ("VEY TUNER");)
            std::this_thread::sleep_for (50ms);
        return app;
    }

    /** Starts the app and waits until it says it reads the tone client's `channel` and its
        window shows; nothing (the failure said) where it does not. */
    std::unique_ptr<Subprocess> startAppReading (int channel)
    {
        auto app = startApp();
        if (app->waitForLine ("VEY TUNER: Input: vey-tone (JACK), channel " + std::to_string (channel), 15s) < 0)
        {
            ADD_FAILURE() << "never read channel " << channel << joined (app->outputLines())
                          << joined (app->errorLines());
            return nullptr;
        }
        if (! window.find ("VEY TUNER"))
        {
            ADD_FAILURE() << "no window";
            return nullptr;
        }
        return app;
    }

    /** Opens the tuning window by its button, as a user does, in a window of this size. */
    bool openTuningWindow (vey::test::ScreenWindow& tuning, juce::Point<int> size)
    {
        const auto button = vey::app::WindowLayout::placeStrip (size.x, size.y).tuningButton.getCentre();
        for (const auto given = std::chrono::steady_clock::now() + 10s;
             ! tuning.find ("Tuning") && std::chrono::steady_clock::now() < given;)
        {
            window.click (button.x, button.y);
            std::this_thread::sleep_for (300ms);
        }
        return tuning.find ("Tuning");
    }

    /** Waits up to five seconds for `holds`, as the app writes its settings. */
    template <typename Check>
    static bool waitFor (Check&& holds)
    {
        for (const auto given = std::chrono::steady_clock::now() + 5s;
             ! holds() && std::chrono::steady_clock::now() < given;)
            std::this_thread::sleep_for (100ms);
        return holds();
    }

    /** The window's pixels once `isShown` holds for them; the last capture otherwise. */
    template <typename Check>
    juce::Image waitForFrame (Check&& isShown)
    {
        juce::Image frame;
        for (auto deadline = Subprocess::Clock::now() + 5s; Subprocess::Clock::now() < deadline;)
        {
            frame = window.capture();
            if (frame.isValid() && isShown (frame))
                break;
            if (! frame.isValid())
                window.find ("VEY TUNER"); // not found at the start, or no longer the app's
            std::this_thread::sleep_for (50ms);
        }
        return frame;
    }

    void closeApp (Subprocess& app)
    {
        if (! window.capture().isValid())
            window.find ("VEY TUNER");
        // The close button, as a user presses it; a second press if the first found the app
        // still busy starting (a loaded machine, a sanitizer build).
        window.requestClose();
        auto status = app.waitForExit (10s);
        if (status == -1)
        {
            window.requestClose();
            status = app.waitForExit (10s);
        }
        EXPECT_EQ (status, 0) << joined (app.errorLines());
    }

    /** Remembers the tone client's `channels` as the app's input, as the settings window would. */
    static void rememberToneClient (const juce::Array<int>& channels)
    {
        vey::live::InputDeviceManager devices;
        ASSERT_EQ (devices.openInput (kToneClient, channels), "");
        const auto state = devices.createStateXml();
        ASSERT_NE (state, nullptr);
        ASSERT_TRUE (vey::app::Settings().setDeviceState (*state));
    }

    /** With no input to tune: the window shows the idle display and says why in red (its frame kept
        as `frameName`); then it closes when asked, with nothing stray on stderr. */
    void expectIdleWithTheReasonInRed (Subprocess& app, const char* frameName);

    juce::File configHome;
    vey::test::ScreenWindow window;
};

// The display at the window's first size: where its note and its meter are, and their colours.
// Worked out once the framework runs (its fonts measure the layout), not while statics start.
const vey::app::StageDisplay& firstDisplay()
{
    static const auto display =
        vey::app::StageDisplay::describe ({}, 440.0, vey::kWindowWidth, vey::kWindowHeight, vey::ui::theme());
    return display;
}
juce::Rectangle<int> noteArea() { return firstDisplay().noteRow; }
juce::Rectangle<int> meterArea() { return firstDisplay().meterRow; }
const auto kPalette = vey::ui::ReadingPalette::stage (vey::ui::theme());
/** The status line at the window's first size, left of its buttons. */
juce::Rectangle<int> statusArea()
{
    static const auto area = vey::app::WindowLayout::placeStrip (
                                 vey::kWindowWidth, vey::kWindowHeight + vey::app::WindowLayout::kLeastStatusHeight)
                                 .status;
    return area;
}

void LiveApp::expectIdleWithTheReasonInRed (Subprocess& app, const char* frameName)
{
    ASSERT_TRUE (window.find ("VEY TUNER"));
    const auto& t = vey::ui::theme();
    const auto frame =
        waitForFrame ([&] (const juce::Image& image) { return countPixels (image, statusArea(), t.red, 40) > 20; });
    keepFrame (frame, frameName);
    EXPECT_GT (countPixels (frame, statusArea(), t.red, 40), 20) << "the message, in red";
    EXPECT_GT (countPixels (frame, noteArea(), t.text), 50) << "the idle placeholder";
    EXPECT_EQ (countPixels (frame, noteArea(), kPalette.inTune), 0);
    closeApp (app);
    EXPECT_TRUE (strayErrors (app, "VEY TUNER:").empty()) << joined (app.errorLines());
}

TEST_F (LiveApp, ShowsTheRememberedInputsAStringInTheInTuneColourAndTheServerStopping)
{
    // The tone client's second output (the A string), remembered as the settings window would.
    ASSERT_NO_FATAL_FAILURE (rememberToneClient ({ 2 }));

    const auto app = startApp();
    ASSERT_GE (app->waitForLine ("VEY TUNER: Input: vey-tone (JACK), channel 2, 48000" + kNbsp + "Hz", 15s), 0)
        << joined (app->outputLines()) << joined (app->errorLines());
    ASSERT_TRUE (window.find ("VEY TUNER"));

    const auto& t = vey::ui::theme();
    auto frame = waitForFrame ([&] (const juce::Image& image)
                               { return countPixels (image, noteArea(), kPalette.inTune) > 200; });
    EXPECT_EQ (frame.getWidth(), vey::kWindowWidth);
    EXPECT_EQ (frame.getHeight(), vey::kWindowHeight + vey::app::WindowLayout::kLeastStatusHeight);
    keepFrame (frame, "live-app-a2");
    EXPECT_GT (countPixels (frame, noteArea(), kPalette.inTune), 200) << "A2, in tune";
    EXPECT_GT (countPixels (frame, statusArea(), t.textMuted, 40), 20) << "the input's name";
    EXPECT_EQ (countPixels (frame, statusArea(), t.red, 40), 0);
    EXPECT_EQ (tone->waitForLine ("started b3", 0ms), -1) << "channel 1 was connected too";
    // Held for a while, the string's centre is marked on the meter.
    frame = waitForFrame ([&] (const juce::Image& image)
                          { return countPixels (image, meterArea(), kPalette.centre, 40) > 5; });
    EXPECT_GT (countPixels (frame, meterArea(), kPalette.centre, 40), 5) << "the centre's mark";

    stopServer();
    // Said as the device reports it, not as two silent seconds would show it.
    EXPECT_GE (app->waitForLine ("VEY TUNER: The audio input stopped: vey-tone (JACK) went away.", 15s), 0)
        << joined (app->outputLines());
    frame = waitForFrame ([&] (const juce::Image& image) { return countPixels (image, statusArea(), t.red, 40) > 20; });
    keepFrame (frame, "live-app-stopped");
    EXPECT_GT (countPixels (frame, statusArea(), t.red, 40), 20) << "the message, in red";
    // The last note held for half a second at most, dimmed, then the idle display.
    const auto idle = [&] (const juce::Image& image)
    { return countPixels (image, noteArea(), kPalette.inTune) == 0 && countPixels (image, noteArea(), t.text) > 50; };
    frame = waitForFrame (idle);
    EXPECT_EQ (countPixels (frame, noteArea(), kPalette.inTune), 0) << "the last reading, still shown";
    EXPECT_GT (countPixels (frame, noteArea(), t.text), 50) << "the idle placeholder";
    EXPECT_TRUE (app->isRunning());
    closeApp (*app);
}

TEST_F (LiveApp, TakesAServerThatStartsLaterAndShowsTheIdleDisplayWhileItsInputDeliversNothing)
{
    tone.reset();
    stopServer();
    const auto app = startApp ({ "ALSA_CONFIG_PATH=/nonexistent/alsa.conf" });
    ASSERT_GE (app->waitForLine ("VEY TUNER: No audio input: no JACK server is running", 15s), 0)
        << joined (app->outputLines()) << joined (app->errorLines());

    startServer();
    ASSERT_NE (server, nullptr);
    startTone();
    ASSERT_GE (app->waitForLine ("VEY TUNER: Input: system (JACK), channel 1, 48000" + kNbsp + "Hz", 15s), 0)
        << joined (app->outputLines()) << joined (app->errorLines());

    const auto& t = vey::ui::theme();
    const auto showsA = [&] (const juce::Image& image)
    { return countPixels (image, noteArea(), kPalette.inTune) > 200; };
    const auto idle = [&] (const juce::Image& image)
    { return countPixels (image, noteArea(), kPalette.inTune) == 0 && countPixels (image, noteArea(), t.text) > 50; };

    Patchbay patchbay;
    const std::string a = kToneClient + ":a2", capture = "system:capture_1", port = "VEY TUNER:in_1";
    ASSERT_TRUE (patchbay.connect (a, port));
    EXPECT_TRUE (showsA (waitForFrame (showsA))) << "the A string, once connected";

    // Nothing connected: the server still runs, the app says so quietly and shows no note.
    ASSERT_TRUE (patchbay.disconnect (a, port));
    ASSERT_TRUE (patchbay.disconnect (capture, port));
    EXPECT_GE (
        app->waitForLine ("VEY TUNER: No signal: nothing is connected to the tuner's input from system (JACK).", 10s),
        0)
        << joined (app->outputLines());
    EXPECT_TRUE (idle (waitForFrame (idle))) << "a reading shown while nothing is connected";
    ASSERT_TRUE (patchbay.connect (a, port));
    EXPECT_TRUE (showsA (waitForFrame (showsA))) << "the A string, connected again" << joined (app->outputLines());

    {
        const StalledServer stall (*server);
        EXPECT_GE (app->waitForLine (
                       "VEY TUNER: The audio input stopped: system (JACK) has sent nothing for 2" + kNbsp + "s.", 10s),
                   0)
            << joined (app->outputLines());
        // The note and the status line are painted separately: wait for a frame with both.
        const auto frame = waitForFrame ([&] (const juce::Image& image)
                                         { return idle (image) && countPixels (image, statusArea(), t.red, 40) > 20; });
        keepFrame (frame, "live-app-stalled");
        EXPECT_TRUE (idle (frame)) << "the last reading, under the message";
        EXPECT_GT (countPixels (frame, statusArea(), t.red, 40), 20) << "the message, in red";
    }
    closeApp (*app);
    tone.reset();
    stopServer (true);
}

TEST_F (LiveApp, AnInputMissingAtTheStartIsStillRememberedAfterTheFallback)
{
    {
        vey::live::InputDeviceManager devices;
        ASSERT_EQ (devices.openInput (kToneClient, { 2 }), "");
        auto state = devices.createStateXml();
        ASSERT_NE (state, nullptr);
        state->setAttribute ("audioInputDeviceName", "Studio 68"); // unplugged since
        ASSERT_TRUE (vey::app::Settings().setDeviceState (*state));
    }

    const auto app = startApp();
    ASSERT_GE (app->waitForLine ("VEY TUNER: Input: system (JACK), channel 1, 48000" + kNbsp
                                     + "Hz. The remembered input \"Studio 68\" is not there",
                                 15s),
               0)
        << joined (app->outputLines()) << joined (app->errorLines());
    std::this_thread::sleep_for (500ms); // the manager's change message arrives after the start
    closeApp (*app);

    const auto remembered = vey::app::Settings().getDeviceState();
    ASSERT_NE (remembered, nullptr);
    EXPECT_EQ (remembered->getStringAttribute ("audioInputDeviceName"), "Studio 68");
}

TEST_F (LiveApp, TunesToTheRememberedReferencePitchWithTheRememberedAnalysis)
{
    ASSERT_NO_FATAL_FAILURE (rememberToneClient ({ 2 }));
    using Method = vey::view::Analysis;
    struct Case
    {
        double reference;
        Method analysis;
        bool inTune;
        const char* said;
    };
    // At A4 = 442 Hz the 110 Hz string is 7.9 cents flat: near, no longer in tune. A reference
    // out of bounds in the file is not taken. The plug-in's reading (110.1 Hz) is in tune too.
    const Case cases[] = { { 442.0, Method::fine, false, "VEY TUNER: Tuning one input with the fine analysis." },
                           { 300.0, Method::plugin, true,
                             "VEY TUNER: Tuning one input with the plug-in's analysis." } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.reference);
        ASSERT_TRUE (vey::app::Settings().setReference (c.reference));
        ASSERT_TRUE (vey::app::Settings().setAnalysis (c.analysis));
        const auto app = startApp();
        ASSERT_GE (app->waitForLine (c.said, 15s), 0) << joined (app->outputLines()) << joined (app->errorLines());
        ASSERT_GE (app->waitForLine ("VEY TUNER: Input: vey-tone (JACK), channel 2", 15s), 0)
            << joined (app->outputLines()) << joined (app->errorLines());
        ASSERT_TRUE (window.find ("VEY TUNER"));

        // In tune: the note in the in-tune colour. Near: the needle in the near colour, and no
        // in-tune colour anywhere.
        const auto shown = [&] (const juce::Image& image)
        {
            return c.inTune ? countPixels (image, noteArea(), kPalette.inTune) > 200
                            : countPixels (image, meterArea(), kPalette.near) > 30;
        };
        const auto frame = waitForFrame (shown);
        keepFrame (frame, c.inTune ? "live-app-a2-plugin-analysis" : "live-app-a2-at-442");
        EXPECT_TRUE (shown (frame));
        if (! c.inTune)
        {
            EXPECT_EQ (countPixels (frame, noteArea(), kPalette.inTune), 0) << "A2 at 442 is not in tune";
            EXPECT_EQ (countPixels (frame, meterArea(), kPalette.inTune), 0);
        }
        // The readout at the analysis's precision: the plug-in's "110.1 Hz" and "+1 cents" are
        // four characters narrower than the fine "110.00 Hz" and "-7.9 cents".
        const auto display = firstDisplay();
        const auto hertz = vey::ui::monoFont (display.hertzHeight, true),
                   cents = vey::ui::monoFont (display.centsHeight, true);
        const auto widthOf = [] (const juce::Font& font, const char* text)
        { return juce::GlyphArrangement::getStringWidth (font, text); };
        const auto plugin = c.analysis == Method::plugin;
        const auto expected = widthOf (hertz, plugin ? "110.1 Hz" : "110.00 Hz") + display.readoutGap
                              + widthOf (cents, plugin ? "+1 cents" : "-7.9 cents");
        const auto readout = columnsOf (frame, display.readoutRow, kPalette.note).getLength();
        EXPECT_NEAR (static_cast<float> (readout), expected, widthOf (hertz, "0"))
            << "the readout is " << readout << " px wide";
        closeApp (*app);
    }
    EXPECT_DOUBLE_EQ (vey::app::Settings().getReference(), 440.0);
    EXPECT_EQ (vey::app::Settings().getAnalysis(), Method::plugin);
}

TEST_F (LiveApp, ReadsTheBStringInTheRememberedTemperament)
{
    // The B string, 250 Hz: far (21 c) from the equal B3, near (17 c) Werckmeister III's.
    ASSERT_NO_FATAL_FAILURE (rememberToneClient ({ 1 }));
    vey::app::Tunings werckmeister;
    werckmeister.temperament = vey::tuning::Temperament::werckmeister3;
    ASSERT_TRUE (vey::app::Settings().setTunings (werckmeister));
    const auto app = startAppReading (1);
    ASSERT_NE (app, nullptr);
    const auto near = [&] (const juce::Image& image) {
        return countPixels (image, meterArea(), kPalette.near) > 30
               && countPixels (image, meterArea(), kPalette.far) == 0;
    };
    const auto frame = waitForFrame (near);
    keepFrame (frame, "live-app-werckmeister");
    EXPECT_TRUE (near (frame)) << "B3 near, not far, in Werckmeister III";
    closeApp (*app);
    EXPECT_EQ (vey::app::Settings().getTunings(), werckmeister) << "kept";

    // The plug-in's analysis reads as the plug-in does, in equal temperament: far.
    ASSERT_TRUE (vey::app::Settings().setAnalysis (vey::view::Analysis::plugin));
    const auto plugin = startApp();
    ASSERT_GE (plugin->waitForLine ("with the plug-in's analysis.", 15s), 0) << joined (plugin->outputLines());
    ASSERT_TRUE (window.find ("VEY TUNER"));
    const auto far = [&] (const juce::Image& image) { return countPixels (image, meterArea(), kPalette.far) > 30; };
    EXPECT_TRUE (far (waitForFrame (far))) << "B3 far with the plug-in's analysis";
    closeApp (*plugin);
}

/** The size the window takes for `count` displays: its first, grown until each reads. */
juce::Point<int> windowFor (int count)
{
    using vey::app::WindowLayout;
    return WindowLayout::legibleSize (count, vey::kWindowWidth, vey::kWindowHeight + WindowLayout::kLeastStatusHeight);
}

/** Where a window of this size shows each of `count` displays: their note, meter, readout and
    state rows. */
struct TileAreas
{
    juce::Rectangle<int> tile, note, meter, readout, state;
};
std::vector<TileAreas> tileAreas (int count, juce::Point<int> size)
{
    using vey::app::WindowLayout;
    const auto area = WindowLayout::tilesArea (count, size.x, size.y);
    std::vector<TileAreas> areas;
    for (auto tile : WindowLayout::placeTiles (count, size.x, size.y))
    {
        tile += area.getPosition();
        const auto d =
            vey::app::StageDisplay::describe ({}, 440.0, tile.getWidth(), tile.getHeight(), vey::ui::theme());
        const auto at = tile.getPosition();
        areas.push_back ({ tile, d.noteRow + at, d.meterRow + at, d.readoutRow + at, d.stateRow + at });
    }
    return areas;
}

TEST_F (LiveApp, NamesEachInputsNearestGuitarString)
{
    // A guitar's strings, each channel on its own: the B string 21 cents sharp of string 2 (far),
    // the A string in tune with string 5; each display says its string before its advice.
    ASSERT_NO_FATAL_FAILURE (rememberToneClient ({ 1, 2 }));
    ASSERT_TRUE (vey::app::Settings().setEachChannelOnItsOwn (true));
    vey::app::Tunings guitar;
    guitar.instrument = "guitar";
    ASSERT_TRUE (vey::app::Settings().setTunings (guitar));
    const auto size = windowFor (2);
    const auto tiles = tileAreas (2, size);
    const auto app = startApp();
    ASSERT_GE (app->waitForLine ("each on its own, 48000", 15s), 0) << joined (app->outputLines());
    ASSERT_TRUE (window.find ("VEY TUNER"));
    const auto read = [&] (const juce::Image& image)
    {
        return image.getWidth() == size.x && image.getHeight() == size.y
               && countPixels (image, tiles[0].meter, kPalette.far) > 30
               && countPixels (image, tiles[1].state, kPalette.inTune) > 20
               && countPixels (image, tiles[1].note, kPalette.inTune) > 100;
    };
    const auto frame = waitForFrame (read);
    EXPECT_TRUE (read (frame)) << "B far of its string, A in tune with its";
    keepFrame (frame, "live-app-guitar-strings");
    closeApp (*app);
}

TEST_F (LiveApp, AStrumShowsEveryStringARowEachAndNoneForTheMutedOne)
{
    // The tone client's strum, every two seconds: E2 12 cents flat, A2 3 sharp, D3 0.4 sharp, G3
    // muted, B3 25 sharp, E4 0.3 flat. A guitar in strum mode shows a row a string, string 1 at
    // the top: each needle in its band's colour, the muted G's row with none.
    tone.reset();
    ASSERT_NO_FATAL_FAILURE (startTone ("strum"));
    ASSERT_NO_FATAL_FAILURE (rememberToneClient ({ 3 }));
    vey::app::Tunings guitar;
    guitar.instrument = "guitar";
    guitar.strum = true;
    ASSERT_TRUE (vey::app::Settings().setTunings (guitar));
    const auto app = startApp();
    ASSERT_GE (app->waitForLine ("Tuning one input with the fine analysis.", 15s), 0)
        << joined (app->outputLines()) << joined (app->errorLines());
    ASSERT_TRUE (window.find ("VEY TUNER"));

    const auto size = windowFor (1);
    const auto area = vey::app::WindowLayout::tilesArea (1, size.x, size.y);
    const auto display = vey::app::StrumDisplay::describe (std::vector<vey::view::StringModel> (6), {}, area.getWidth(),
                                                           area.getHeight(), vey::ui::theme());
    const auto meterOf = [&] (int number)
    { return display.rows[static_cast<size_t> (number - 1)].meter + area.getPosition(); };
    const auto needles = [&] (const juce::Image& image, int number)
    {
        int count = 0;
        for (const auto band : { vey::view::Band::inTune, vey::view::Band::near, vey::view::Band::far })
            count += countPixels (image, meterOf (number), kPalette.needleFor (band), 20);
        return count;
    };
    const auto shown = [&] (const juce::Image& image)
    {
        return image.getWidth() == size.x && image.getHeight() == size.y
               && countPixels (image, meterOf (1), kPalette.inTune, 20) > 10
               && countPixels (image, meterOf (2), kPalette.far, 20) > 10
               && countPixels (image, meterOf (4), kPalette.inTune, 20) > 10
               && countPixels (image, meterOf (6), kPalette.near, 20) > 10 && needles (image, 3) == 0;
    };
    const auto frame = waitForFrame (shown);
    keepFrame (frame, "live-app-strum");
    EXPECT_TRUE (shown (frame)) << "E4 and D3 in tune, B3 far, E2 near, the muted G none";
    closeApp (*app);
}

TEST_F (LiveApp, StrumModeChosenInTheTuningWindowShowsARowAString)
{
    // A guitar's strings without strum mode, the tone client's strum playing; strum mode chosen
    // in the tuning window as a user clicks it: the display becomes a row a string.
    tone.reset();
    ASSERT_NO_FATAL_FAILURE (startTone ("strum"));
    ASSERT_NO_FATAL_FAILURE (rememberToneClient ({ 3 }));
    vey::app::Tunings guitar;
    guitar.instrument = "guitar";
    ASSERT_TRUE (vey::app::Settings().setTunings (guitar));
    const auto app = startApp();
    ASSERT_GE (app->waitForLine ("Tuning one input with the fine analysis.", 15s), 0)
        << joined (app->outputLines()) << joined (app->errorLines());
    ASSERT_TRUE (window.find ("VEY TUNER"));
    const auto size = windowFor (1);
    vey::test::ScreenWindow tuning;
    ASSERT_TRUE (openTuningWindow (tuning, size)) << "the tuning window never opened";
    // Clicked again only where a slow machine's window had not yet taken the click: long after
    // it, so that a late one is not undone.
    const auto toggle = vey::app::TuningPanel::rowBounds (vey::app::TuningPanel::kStrumRow).getCentre();
    const auto strumming = [] { return vey::app::Settings().getTunings().strum; };
    for (int attempt = 0; attempt < 4 && ! strumming(); ++attempt)
    {
        tuning.click (toggle.x, toggle.y);
        waitFor (strumming);
    }
    ASSERT_TRUE (strumming()) << "strum mode never chosen in the tuning window";
    // The tuning window lies over the display: closed, as a user closes it once chosen.
    tuning.requestClose();

    const auto area = vey::app::WindowLayout::tilesArea (1, size.x, size.y);
    const auto display = vey::app::StrumDisplay::describe (std::vector<vey::view::StringModel> (6), {}, area.getWidth(),
                                                           area.getHeight(), vey::ui::theme());
    const auto meterOf = [&] (int number)
    { return display.rows[static_cast<size_t> (number - 1)].meter + area.getPosition(); };
    const auto rows = [&] (const juce::Image& image)
    {
        return image.getWidth() == size.x && image.getHeight() == size.y
               && countPixels (image, meterOf (1), kPalette.inTune, 20) > 10
               && countPixels (image, meterOf (4), kPalette.inTune, 20) > 10;
    };
    EXPECT_TRUE (rows (waitForFrame (rows))) << "no row a string after strum mode was chosen";
    closeApp (*app);
}

TEST_F (LiveApp, ATemperamentChosenInTheTuningWindowShowsAtOnce)
{
    // The B string, 250 Hz: far (21 c) from the equal B3, near (17 c) just intonation's. Just
    // chosen in the tuning window as a user clicks it: the temperament's box, then its item.
    ASSERT_NO_FATAL_FAILURE (rememberToneClient ({ 1 }));
    const auto app = startAppReading (1);
    ASSERT_NE (app, nullptr);
    const auto far = [&] (const juce::Image& image) { return countPixels (image, meterArea(), kPalette.far) > 30; };
    ASSERT_TRUE (far (waitForFrame (far))) << "B3 far in equal temperament";

    vey::test::ScreenWindow tuning;
    ASSERT_TRUE (openTuningWindow (tuning, windowFor (1))) << "the tuning window never opened";
    // The box's list opened, and just clicked in it: the list's items in equal rows, just second
    // of eight. Again where a slow machine's list was not yet taking clicks, or closed without one.
    const auto box = vey::app::TuningPanel::rowBounds (0).getCentre();
    const auto just = [] { return vey::app::Settings().getTunings().temperament == vey::tuning::Temperament::just; };
    vey::test::ScreenWindow menu;
    for (const auto given = std::chrono::steady_clock::now() + 20s;
         ! just() && std::chrono::steady_clock::now() < given;)
    {
        if (! menu.find ("menu"))
        {
            tuning.click (box.x, box.y);
            std::this_thread::sleep_for (500ms);
            continue;
        }
        std::this_thread::sleep_for (300ms);
        const auto list = menu.capture();
        if (list.isValid())
            menu.click (list.getWidth() / 2, list.getHeight() * 3 / 16);
        std::this_thread::sleep_for (500ms);
    }
    ASSERT_TRUE (just()) << "just intonation never chosen from the temperament's list";
    tuning.requestClose();
    const auto near = [&] (const juce::Image& image) {
        return countPixels (image, meterArea(), kPalette.near) > 30
               && countPixels (image, meterArea(), kPalette.far) == 0;
    };
    EXPECT_TRUE (near (waitForFrame (near))) << "B3 not near just intonation's once it was chosen";
    closeApp (*app);
}

TEST_F (LiveApp, TheKnobTurnedRetunesTheDisplayAsItMoves)
{
    // The A string, 110 Hz, in tune at A4 = 440. The knob dragged up, as a user turns it: a few
    // hertz higher, the same string reads flat, no longer in tune.
    ASSERT_NO_FATAL_FAILURE (rememberToneClient ({ 2 }));
    const auto app = startAppReading (2);
    ASSERT_NE (app, nullptr);
    const auto inTune = [&] (const juce::Image& image)
    { return countPixels (image, noteArea(), kPalette.inTune) > 200; };
    ASSERT_TRUE (inTune (waitForFrame (inTune))) << "A2 in tune at 440";

    // The knob's dial, right of its text box in the display's header.
    using vey::app::WindowLayout;
    const auto size = windowFor (1);
    const auto area = WindowLayout::tilesArea (1, size.x, size.y);
    const auto header =
        vey::app::StageDisplay::describe ({}, 440.0, area.getWidth(), area.getHeight(), vey::ui::theme()).header
        + area.getPosition();
    const auto placed = WindowLayout::placeControls (header, size.y);
    const auto dial = placed.reference.withTrimmedLeft (placed.textBoxWidth).getCentre();
    window.drag (dial.x, dial.y, dial.x, dial.y - 20);
    ASSERT_TRUE (waitFor ([] { return vey::app::Settings().getReference() > 440.0; }))
        << "the knob never turned: A4 " << vey::app::Settings().getReference() << " Hz";
    const auto flat = [&] (const juce::Image& image)
    {
        return countPixels (image, noteArea(), kPalette.inTune) == 0
               && countPixels (image, meterArea(), kPalette.inTune) == 0
               && countPixels (image, meterArea(), kPalette.near) + countPixels (image, meterArea(), kPalette.far) > 30;
    };
    EXPECT_TRUE (flat (waitForFrame (flat)))
        << "A2 still in tune at A4 " << vey::app::Settings().getReference() << " Hz";
    closeApp (*app);
}

TEST_F (LiveApp, AFaultInTheRememberedScaleIsSaidInTheWindowWithItsLine)
{
    // The window says which file and which line, in red, and reads in the temperament meanwhile.
    ASSERT_NO_FATAL_FAILURE (rememberToneClient ({ 2 }));
    const auto scale = configHome.getChildFile ("bad.scl");
    ASSERT_TRUE (scale.replaceWithText ("! bad.scl\nbad\n3\n9/8\n3/0 the fifth\n2/1\n"));
    vey::app::Tunings tunings;
    tunings.scaleFile = scale.getFullPathName();
    ASSERT_TRUE (vey::app::Settings().setTunings (tunings));
    const auto app = startApp();
    const auto said = "The scale file " + scale.getFullPathName().toStdString()
                      + ", line 5: \"3/0\" is no pitch: a ratio's numbers must be above 0";
    ASSERT_GE (app->waitForLine (said, 15s), 0) << joined (app->outputLines());
    ASSERT_TRUE (window.find ("VEY TUNER"));
    const auto& t = vey::ui::theme();
    const auto shown = [&] (const juce::Image& image) {
        return countPixels (image, statusArea(), t.red, 40) > 20
               && countPixels (image, noteArea(), kPalette.inTune) > 100;
    };
    const auto frame = waitForFrame (shown);
    EXPECT_TRUE (shown (frame)) << "said in red, the A string read in tune meanwhile";
    keepFrame (frame, "live-app-bad-scale");
    closeApp (*app);
}

/** How far a strobe band's stripes moved between two rows of its pixels, in pixels (to the right
    positive): the shift, within half a stripe either way, that best lays the later row's middle
    on the earlier one's, refined between whole pixels. */
double stripeShift (const std::vector<float>& before, const std::vector<float>& after, float stripeWidth)
{
    const auto width = static_cast<int> (before.size());
    const auto most = static_cast<int> (stripeWidth * 0.5f);
    const auto mismatch = [&] (int shift)
    {
        double sum = 0.0;
        for (int x = width / 4; x < width * 3 / 4; ++x)
            sum += std::abs (before[static_cast<size_t> (x)] - after[static_cast<size_t> (x + shift)]);
        return sum;
    };
    int best = 0;
    for (int shift = -most; shift <= most; ++shift)
        if (mismatch (shift) < mismatch (best))
            best = shift;
    const auto left = mismatch (best - 1), middle = mismatch (best), right = mismatch (best + 1);
    const auto curve = left - 2.0 * middle + right;
    return best + (curve > 0.0 ? 0.5 * (left - right) / curve : 0.0);
}

TEST_F (LiveApp, TheStrobeBandDriftsAtItsCentsSpeedAndStandsStillInTune)
{
    // Two strings each on its own display, with the strobe band: a Scala scale and keyboard map
    // put their targets where the test wants them. A twelve-degree scale keeps the note names;
    // degree 0 on A2 (key 45). The B string (250 Hz) plays on channel 1, the A string (110 Hz)
    // on channel 2.
    ASSERT_NO_FATAL_FAILURE (rememberToneClient ({ 1, 2 }));
    ASSERT_TRUE (vey::app::Settings().setEachChannelOnItsOwn (true));
    const auto size = windowFor (2);
    const auto tiles = tileAreas (2, size);
    const auto scaleFile = configHome.getChildFile ("b.scl"), mapFile = configHome.getChildFile ("a.kbm");

    struct Run
    {
        const char* what;
        double aCents, bCents; // the strings' cents from their targets
    };
    for (const auto& run : { Run { "A half a cent sharp, B a cent sharp", 0.5, 1.0 },
                             Run { "A in tune, B half a cent flat", 0.0, -0.5 } })
    {
        SCOPED_TRACE (run.what);
        // A2 at its reference; B3 a period and degree 2 above it, so degree 2 sets its target.
        const auto a2 = 110.0 * std::exp2 (-run.aCents / 1200.0);
        const auto degree2 = 1200.0 * std::log2 (250.0 * std::exp2 (-run.bCents / 1200.0) / (2.0 * a2));
        juce::String scale ("! b.scl\nB where the test wants it\n12\n100.0\n");
        scale << juce::String (degree2, 6) << "\n";
        for (int degree = 3; degree < 12; ++degree)
            scale << degree * 100 << ".0\n";
        scale << "2/1\n";
        ASSERT_TRUE (scaleFile.replaceWithText (scale));
        ASSERT_TRUE (mapFile.replaceWithText ("! a.kbm\n0\n0\n127\n45\n45\n" + juce::String (a2, 9) + "\n0\n"));
        vey::app::Tunings tunings;
        tunings.scaleFile = scaleFile.getFullPathName();
        tunings.keyboardFile = mapFile.getFullPathName();
        tunings.strobe = true;
        ASSERT_TRUE (vey::app::Settings().setTunings (tunings));

        const auto app = startApp();
        ASSERT_GE (app->waitForLine ("each on its own, 48000", 15s), 0)
            << joined (app->outputLines()) << joined (app->errorLines());
        ASSERT_TRUE (window.find ("VEY TUNER"));

        // Each display's band, and a row of pixels through its middle.
        std::vector<vey::app::StageDisplay> displays;
        for (const auto& tile : tiles)
        {
            vey::app::StageContext context;
            context.strobe = 0.0;
            displays.push_back (vey::app::StageDisplay::describe ({}, 440.0, tile.tile.getWidth(),
                                                                  tile.tile.getHeight(), vey::ui::theme(), context));
        }
        const auto rowOf = [&] (const juce::Image& image, size_t index)
        {
            const auto band = displays[index].strobeBand + tiles[index].tile.getPosition().toFloat();
            std::vector<float> row;
            const auto y = juce::roundToInt (band.getCentreY());
            for (auto x = juce::roundToInt (band.getX()); x < juce::roundToInt (band.getRight()); ++x)
                row.push_back (image.getPixelAt (x, y).getPerceivedBrightness());
            return row;
        };
        const auto reads = [&] (const juce::Image& image)
        {
            return image.getWidth() == size.x && image.getHeight() == size.y
                   && countPixels (image, tiles[0].note, kPalette.note)
                              + countPixels (image, tiles[0].note, kPalette.inTune)
                          > 100
                   && countPixels (image, tiles[1].note, kPalette.note)
                              + countPixels (image, tiles[1].note, kPalette.inTune)
                          > 100;
        };
        auto frame = waitForFrame (reads);
        ASSERT_TRUE (reads (frame)) << joined (app->outputLines());
        std::this_thread::sleep_for (500ms); // past the first readings' settling
        frame = window.capture();
        keepFrame (frame, run.aCents > 0.0 ? "live-app-strobe" : "live-app-strobe-still");

        // The stripes' shift between frames, summed over four seconds. Frames further apart than
        // 0.9 s (a busy machine; a sanitizer's capture is slow) could hide a half stripe: not
        // counted.
        std::array<double, 2> moved { 0.0, 0.0 };
        auto last = std::array { rowOf (frame, 0), rowOf (frame, 1) };
        auto lastAt = Subprocess::Clock::now();
        int pairs = 0;
        for (const auto until = lastAt + 4s; Subprocess::Clock::now() < until;)
        {
            std::this_thread::sleep_for (100ms);
            const auto image = window.capture();
            const auto at = Subprocess::Clock::now();
            if (! reads (image))
                continue;
            const auto rows = std::array { rowOf (image, 0), rowOf (image, 1) };
            if (at - lastAt < 900ms)
            {
                for (size_t index = 0; index < 2; ++index)
                    moved[index] += stripeShift (last[index], rows[index], displays[index].stripeWidth);
                ++pairs;
            }
            last = rows;
            lastAt = at;
        }
        closeApp (*app);
        ASSERT_GE (pairs, 3);
        const auto stripes = [&] (size_t index) { return moved[index] / displays[index].stripeWidth; };
        std::cout << run.what << ": the B string's stripes moved " << stripes (0) << ", the A string's " << stripes (1)
                  << ", over " << pairs << " pairs of frames" << std::endl;
        if (run.aCents > 0.0)
        {
            // Both sharp, to the right; the B string twice as fast as the A string: its cents.
            EXPECT_GT (stripes (1), 0.3);
            EXPECT_NEAR (moved[0] / moved[1], run.bCents / run.aCents, 0.3);
        }
        else
        {
            // A in tune stands still; B flat moves to the left.
            EXPECT_LT (std::abs (moved[1]), 1.5) << "pixels, in tune";
            EXPECT_LT (stripes (0), -0.3);
        }
    }
}

TEST_F (LiveApp, EachChannelOnItsOwnReadsItsOwnToneAndOneThatGoesIsShownAbsent)
{
    ASSERT_NO_FATAL_FAILURE (rememberToneClient ({ 1, 2 }));
    // The window grows from its first size to where both displays read.
    const auto size = windowFor (2);
    const auto tiles = tileAreas (2, size);
    const auto& t = vey::ui::theme();

    // Channel 1 plays the B string 21 cents sharp: its needle in the far colour, nothing in
    // tune. Channel 2 plays the A string, in tune.
    const auto bothRead = [&] (const juce::Image& image)
    {
        return image.getWidth() == size.x && image.getHeight() == size.y
               && countPixels (image, tiles[0].meter, kPalette.far) > 30
               && countPixels (image, tiles[0].note, kPalette.inTune) == 0
               && countPixels (image, tiles[1].note, kPalette.inTune) > 100;
    };
    // Channel 1 gone: its display idle and saying so, channel 2 still read.
    const auto firstAbsent = [&] (const juce::Image& image)
    {
        return image.getWidth() == size.x && image.getHeight() == size.y
               && countPixels (image, tiles[0].meter, kPalette.far) == 0
               && countPixels (image, tiles[0].note, t.text) > 20
               && countPixels (image, tiles[0].state, kPalette.secondary) > 20
               && countPixels (image, tiles[1].note, kPalette.inTune) > 100;
    };

    using Method = vey::view::Analysis;
    struct Run
    {
        const char* what;
        std::optional<bool> eachOnItsOwn; // saved before the run; none: as the last run left it
        Method analysis;
        std::string said, status;
    };
    const std::string inputs = "VEY TUNER: Input: vey-tone (JACK), channels 1 and 2";
    const Run runs[] = {
        { "by default, one tuner of the pair", std::nullopt, Method::fine,
          "VEY TUNER: Tuning one input with the fine analysis.", inputs + ", 48000" + kNbsp + "Hz" },
        { "the plug-in's analysis tunes one input", true, Method::plugin,
          "VEY TUNER: Tuning one input with the plug-in's analysis.", inputs + ", 48000" + kNbsp + "Hz" },
        { "each channel on its own", std::nullopt, Method::fine,
          "VEY TUNER: Tuning channels 1 and 2 each on its own with the fine analysis.",
          inputs + " each on its own, 48000" + kNbsp + "Hz" },
        { "after a restart", std::nullopt, Method::fine,
          "VEY TUNER: Tuning channels 1 and 2 each on its own with the fine analysis.",
          inputs + " each on its own, 48000" + kNbsp + "Hz" },
    };
    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.what);
        if (run.eachOnItsOwn)
        {
            ASSERT_TRUE (vey::app::Settings().setEachChannelOnItsOwn (*run.eachOnItsOwn));
        }
        ASSERT_TRUE (vey::app::Settings().setAnalysis (run.analysis));
        const auto app = startApp();
        ASSERT_GE (app->waitForLine (run.said, 15s), 0) << joined (app->outputLines()) << joined (app->errorLines());
        ASSERT_GE (app->waitForLine (run.status, 15s), 0) << joined (app->outputLines());
        ASSERT_TRUE (window.find ("VEY TUNER"));
        if (run.said.find ("each on its own") == std::string::npos)
        {
            closeApp (*app);
            continue;
        }

        auto frame = waitForFrame (bothRead);
        keepFrame (frame, "live-app-inputs");
        EXPECT_TRUE (bothRead (frame));
        Patchbay patchbay;
        ASSERT_TRUE (patchbay.disconnect (kToneClient + ":b3", "VEY TUNER:in_1"));
        EXPECT_GE (app->waitForLine ("Hz. Not there: channel 1", 10s), 0) << joined (app->outputLines());
        frame = waitForFrame (firstAbsent);
        keepFrame (frame, "live-app-input-absent");
        EXPECT_TRUE (firstAbsent (frame));
        closeApp (*app);
    }
}

TEST_F (LiveApp, SixteenInputsGrowTheWindowUntilEachReadsAndAtFullScreenEachNoteFillsAThirdOfItsTile)
{
    // A stage box: the tone client's 16 copies of the A string, each on its own.
    tone.reset();
    ASSERT_NO_FATAL_FAILURE (startTone ("copies:16"));
    juce::Array<int> channels;
    for (int channel = 3; channel <= 18; ++channel)
        channels.add (channel);
    ASSERT_NO_FATAL_FAILURE (rememberToneClient (channels));
    ASSERT_TRUE (vey::app::Settings().setEachChannelOnItsOwn (true));
    const auto app = startApp();
    ASSERT_GE (app->waitForLine ("each on its own with the fine analysis.", 15s), 0)
        << joined (app->outputLines()) << joined (app->errorLines());
    ASSERT_TRUE (window.find ("VEY TUNER"));

    const auto everyTileInTune =
        [] (const juce::Image& image, const std::vector<TileAreas>& tiles, juce::Point<int> size)
    {
        if (image.getWidth() != size.x || image.getHeight() != size.y)
            return false;
        // Painted whole at this size: no corner left black, as the server leaves what the last
        // picture did not cover.
        const juce::Rectangle<int> corner (0, 0, 8, 8);
        for (const auto& at : { corner, corner.withPosition (size.x - 8, size.y - 8) })
            if (countPixels (image, at, juce::Colours::black) > 0)
                return false;
        for (const auto& tile : tiles)
            if (countPixels (image, tile.note, kPalette.inTune) < 50)
                return false;
        return true;
    };
    // Its first size is too small for 16: the window grows to where each reads.
    const auto grown = windowFor (16);
    auto tiles = tileAreas (16, grown);
    auto frame = waitForFrame ([&] (const juce::Image& image) { return everyTileInTune (image, tiles, grown); });
    keepFrame (frame, "live-app-16-inputs");
    ASSERT_TRUE (everyTileInTune (frame, tiles, grown)) << frame.getWidth() << " x " << frame.getHeight();

    // At full screen on 1920 by 1080, each tile's note inked over a third of its height and its
    // cents over 24 px.
    window.pressKey (XK_F11);
    const juce::Point<int> screen { 1920, 1080 };
    tiles = tileAreas (16, screen);
    frame = waitForFrame ([&] (const juce::Image& image) { return everyTileInTune (image, tiles, screen); });
    keepFrame (frame, "live-app-16-inputs-full-screen");
    ASSERT_TRUE (everyTileInTune (frame, tiles, screen));
    for (size_t index = 0; index < tiles.size(); ++index)
    {
        const auto note = rowsOf (frame, tiles[index].note, kPalette.inTune, 40).getLength();
        const auto cents = rowsOf (frame, tiles[index].readout, kPalette.note, 40).getLength();
        if (index == 0)
            std::cout << "16 tiles of " << tiles[0].tile.getWidth() << " x " << tiles[0].tile.getHeight()
                      << ": the note " << note << " px high, the cents " << cents << std::endl;
        EXPECT_GE (note * 3, tiles[index].tile.getHeight()) << index;
        EXPECT_GE (cents, 24) << index;
    }

    // A window too small for them says which size they need.
    window.pressKey (XK_Escape);
    frame = waitForFrame ([&] (const juce::Image& image) { return image.getHeight() == grown.y; });
    window.resize (800, 600);
    const auto needed = vey::app::WindowLayout::legibleSize (16, 800, 600);
    EXPECT_GE (app->waitForLine ("The 16 displays need a window of at least " + std::to_string (needed.x) + " by "
                                     + std::to_string (needed.y) + " to be read",
                                 10s),
               0)
        << joined (app->outputLines());
    closeApp (*app);
}

TEST_F (LiveApp, SaysOnceWhatWentWrongWithItsSettingsAndKeepsWhatStillReads)
{
    const auto file = vey::app::settingsFile();
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        std::string said; // in the status line, after the input's state
        std::string tuning;
    };
    const Case cases[] = {
        { "a file cut short: the input kept",
          [&]
          {
              rememberToneClient ({ 2 });
              vey::app::Settings().setReference (442.0);
              const auto whole = file.loadFileAsString();
              const auto cut = whole.substring (0, whole.indexOf ("val=") + 3);
              file.replaceWithData (cut.toRawUTF8(), cut.getNumBytesAsUTF8());
          },
          "VEY TUNER: Input: vey-tone (JACK), channel 2, 48000" + kNbsp
              + "Hz. The settings file is damaged: 1 value kept, the file moved to app.settings.damaged",
          "VEY TUNER: Tuning one input with the fine analysis." },
        { "a FIFO where the file should be",
          [&]
          {
              file.deleteRecursively();
              file.getParentDirectory().createDirectory();
              mkfifo (file.getFullPathName().toRawUTF8(), 0600);
          },
          "is not a regular file: the settings are neither read nor kept",
          "VEY TUNER: Tuning one input with the fine analysis." },
        { "a thousand remembered channels",
          [&]
          {
              file.deleteRecursively();
              rememberToneClient ({ 1, 2 });
              vey::app::Settings settings;
              auto device = settings.getDeviceState();
              device->setAttribute ("audioDeviceInChans", juce::String::repeatedString ("1", 1000));
              settings.setDeviceState (*device);
              settings.setEachChannelOnItsOwn (true);
          },
          "VEY TUNER: Input: vey-tone (JACK), channels 1 and 2 each on its own, 48000" + kNbsp
              + "Hz. 998 remembered channels past the input's 2 left out",
          "VEY TUNER: Tuning channels 1 and 2 each on its own with the fine analysis." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.prepare();
        const auto app = startApp();
        ASSERT_TRUE (window.find ("VEY TUNER")) << joined (app->outputLines()) << joined (app->errorLines());
        EXPECT_GE (app->waitForLine (c.tuning, 15s), 0) << joined (app->outputLines());
        const auto said = app->waitForLine (c.said, 15s);
        EXPECT_GE (said, 0) << joined (app->outputLines());
        if (said >= 0)
        {
            EXPECT_LT (app->outputLines()[static_cast<size_t> (said)].text.size(), 300u);
        }
        // In red, as every problem is said, whatever the input's state (and the window's size:
        // 64 channels grow it).
        const auto& t = vey::ui::theme();
        const auto statusOf = [] (const juce::Image& image)
        { return vey::app::WindowLayout::placeStrip (image.getWidth(), image.getHeight()).status; };
        const auto frame = waitForFrame ([&] (const juce::Image& image)
                                         { return countPixels (image, statusOf (image), t.red, 40) > 20; });
        EXPECT_GT (countPixels (frame, statusOf (frame), t.red, 40), 20) << "the settings' line, in red";
        closeApp (*app);
        EXPECT_TRUE (strayErrors (*app, "VEY TUNER:").empty()) << joined (app->errorLines());
    }
}

TEST_F (LiveApp, TheNoteIsInkedOverAThirdOfTheWindowAndEveryTextScalesWithIt)
{
    ASSERT_NO_FATAL_FAILURE (rememberToneClient ({ 2 }));
    const auto app = startAppReading (2);
    ASSERT_NE (app, nullptr);

    // The A string in tune at each size, measured on the window's pixels: the note's ink (its
    // letter's height; the octave beside it is smaller) over a third of the window's height from
    // 800 by 600 up, 4:3 to 21:9, in about half its width; the analysis choice, the reference and
    // the status line inked over 2% of it. Last, F11's full screen (the test display's 1920 by
    // 1080) and Escape's return.
    const auto& t = vey::ui::theme();
    struct Size
    {
        int width, height;
        bool fullScreen;
    };
    const Size sizes[] = { { 360, 356, false },  { 800, 600, false },  { 1200, 900, false },
                           { 1400, 600, false }, { 1920, 823, false }, { 1920, 1080, true } };
    for (const auto& size : sizes)
    {
        const auto width = size.width, height = size.height;
        SCOPED_TRACE (std::to_string (width) + " x " + std::to_string (height));
        using vey::app::WindowLayout;
        const auto display = vey::app::StageDisplay::describe (
            {}, 440.0, width, height - WindowLayout::statusHeight (height), vey::ui::theme());
        const auto controls = WindowLayout::placeControls (display.header, height);
        const auto strip = WindowLayout::placeStrip (width, height);
        if (size.fullScreen)
            window.pressKey (XK_F11);
        const auto shown = [&] (const juce::Image& image)
        {
            // Asked again until it takes: a request made while the app still settles its first
            // size may be undone by it. Until the new size is painted whole, parts of the last
            // picture remain: each part is looked for where this size puts it.
            if (image.getWidth() != width || image.getHeight() != height)
            {
                if (! size.fullScreen)
                    window.resize (width, height);
                return false;
            }
            return countPixels (image, display.noteRow, kPalette.inTune) > 100
                   && countPixels (image, display.stateRow, kPalette.inTune) > 20
                   && countPixels (image, controls.analysis, t.text, 60) > 10
                   && countPixels (image, controls.referenceText, t.text, 60) > 10;
        };
        const auto frame = waitForFrame (shown);
        keepFrame (frame, size.fullScreen ? juce::String ("live-app-full-screen")
                                          : "live-app-" + juce::String (width) + "x" + juce::String (height));
        ASSERT_TRUE (shown (frame)) << frame.getWidth() << " x " << frame.getHeight();

        const auto note = rowsOf (frame, display.noteRow, kPalette.inTune, 40);
        const auto noteWidth = columnsOf (frame, display.noteRow, kPalette.inTune, 40);
        const auto choice = rowsOf (frame, controls.analysis.reduced (2), t.text, 60);
        const auto reference = rowsOf (frame, controls.referenceText, t.text, 60);
        const auto status = rowsOf (frame, strip.status, t.textMuted, 40);
        std::cout << width << " x " << height << ": the note " << note.getLength() << " px high, "
                  << noteWidth.getLength() << " wide; the choice " << choice.getLength() << " px, the reference "
                  << reference.getLength() << ", the status " << status.getLength() << std::endl;
        if (width >= 800 && height >= 600)
        {
            EXPECT_GE (note.getLength() * 3, height) << "the note's ink";
            EXPECT_LE (noteWidth.getLength(), width * 56 / 100) << "the note's width";
            for (const auto& [what, rows] :
                 { std::pair { "the choice", choice }, std::pair { "the reference", reference },
                   std::pair { "the status", status } })
                EXPECT_GE (rows.getLength() * 50, height) << what;
        }
        else
        {
            EXPECT_GT (note.getLength() * 4, height) << "the note's ink";
        }
    }
    window.pressKey (XK_Escape);
    const auto frame = waitForFrame ([&] (const juce::Image& image) { return image.getHeight() == 823; });
    EXPECT_EQ (frame.getWidth(), 1920);
    EXPECT_EQ (frame.getHeight(), 823) << "the size before";
    closeApp (*app);
}

TEST_F (LiveApp, HoldsTheLastNoteThroughANoteChangeAndGapsWithoutPitchNeverShowingNoNote)
{
    // The A string, the B string straight after it, silence for 100 ms, the A, 250 ms of
    // silence, the B and 100 ms more, over and over: a player changing notes and an input
    // dropping periods. The fine analysis reads no pitch for a reading at a change of note, and
    // for about as long as each silence: gaps of up to about 260 ms, which the display holds
    // through, dimmed, never showing "--" (the tool prints every reading as it is).
    tone.reset();
    ASSERT_NO_FATAL_FAILURE (startTone ("a2:700,b3:700,-:100,a2:700,-:250,b3:700,-:100"));
    ASSERT_NO_FATAL_FAILURE (rememberToneClient ({ 3 }));
    const auto app = startApp();
    ASSERT_GE (app->waitForLine ("VEY TUNER: Input: vey-tone (JACK), channel 3, 48000" + kNbsp + "Hz", 15s), 0)
        << joined (app->outputLines()) << joined (app->errorLines());
    ASSERT_TRUE (window.find ("VEY TUNER"));

    // A note's name stands tall in its row; "--" is a dash high.
    const auto& t = vey::ui::theme();
    const auto noteHeight = firstDisplay().noteFontHeight;
    const auto showsANote = [&] (const juce::Image& image)
    {
        return static_cast<float> (vey::test::inkedRows (image, noteArea(), t.background, 40).getLength())
               > 0.3f * noteHeight;
    };
    const auto isHeld = [] (const juce::Image& image)
    { return countPixels (image, noteArea(), kPalette.held, 16) > 200; };
    const auto showsA = [] (const juce::Image& image)
    { return countPixels (image, noteArea(), kPalette.inTune, 16) > 200; };
    const auto showsB = [] (const juce::Image& image)
    { return countPixels (image, meterArea(), kPalette.far, 16) > 30; };

    // Watched from the first note shown until a few holds have been seen, however long a loaded
    // machine takes to show them.
    int frames = 0, noNote = 0, held = 0, holds = 0, a = 0, b = 0;
    bool started = false, wasHeld = false;
    for (auto deadline = Subprocess::Clock::now() + 40s;
         Subprocess::Clock::now() < deadline && ! (holds >= 6 && a > 0 && b > 0);)
    {
        const auto frame = window.capture();
        if (! frame.isValid())
        {
            window.find ("VEY TUNER");
            continue;
        }
        const auto isA = showsA (frame), isB = showsB (frame);
        started = started || isA || isB;
        if (! started)
            continue;
        ++frames;
        const auto isHeldNow = isHeld (frame);
        if (! showsANote (frame) && noNote++ == 0)
            keepFrame (frame, "live-app-no-note-in-a-gap");
        if (isHeldNow && ! wasHeld && holds == 0)
            keepFrame (frame, "live-app-held");
        held += isHeldNow ? 1 : 0;
        holds += isHeldNow && ! wasHeld ? 1 : 0;
        a += isA ? 1 : 0;
        b += isB ? 1 : 0;
        wasHeld = isHeldNow;
    }
    std::cout << frames << " frames: " << a << " of the A in tune, " << b << " of the B far, " << held << " held in "
              << holds << " holds, " << noNote << " without a note" << std::endl;
    EXPECT_TRUE (started) << "no note shown";
    EXPECT_EQ (noNote, 0) << "\"--\" shown in a gap of at most 300 ms";
    EXPECT_GE (holds, 3) << "the gaps' notes held, dimmed";
    EXPECT_GT (a, 0);
    EXPECT_GT (b, 0);
    closeApp (*app);
}

TEST_F (LiveApp, TellsTheWindowManagerItsSmallestSizeAndRefusesASmallerOne)
{
    const auto app = startApp();
    ASSERT_TRUE (window.find ("VEY TUNER")) << joined (app->errorLines());
    const std::pair smallest { vey::app::LiveTunerView::kSmallestWidth,
                               vey::app::LiveTunerView::kSmallestHeight + vey::app::WindowLayout::kLeastStatusHeight };
    const auto toldTheSmallest = [&]
    {
        for (auto deadline = Subprocess::Clock::now() + 15s; Subprocess::Clock::now() < deadline;
             std::this_thread::sleep_for (50ms))
        {
            const auto told = window.minimumSize();
            if (told == smallest)
                return true;
            if (! told)
                window.find ("VEY TUNER"); // the last test's window, gone since it was found
        }
        return false;
    };
    EXPECT_TRUE (toldTheSmallest()) << "at the start";

    // A larger size is taken; a smaller one (there is no window manager on the test display to
    // refuse it) is put back to the smallest, still told.
    const std::pair<int, int> requests[][2] = { { { 500, 420 }, { 500, 420 } }, { { 300, 250 }, smallest } };
    for (const auto& [asked, given] : requests)
    {
        SCOPED_TRACE (std::to_string (asked.first) + " x " + std::to_string (asked.second));
        window.resize (asked.first, asked.second);
        const auto isGiven = [&, asked = asked, given = given] (const juce::Image& image)
        {
            // Asked again until it takes: the app may undo a request made while it still
            // settles, and a loaded machine may be slow to show the new size.
            const bool shown = image.getWidth() == given.first && image.getHeight() == given.second;
            if (! shown)
                window.resize (asked.first, asked.second);
            return shown;
        };
        auto frame = waitForFrame (isGiven);
        for (int more = 0; more < 2 && ! (frame.isValid() && isGiven (frame)); ++more)
            frame = waitForFrame (isGiven);
        EXPECT_EQ (frame.getWidth(), given.first);
        EXPECT_EQ (frame.getHeight(), given.second);
        EXPECT_TRUE (toldTheSmallest());
    }
    closeApp (*app);
}

TEST_F (LiveApp, AServerStalledBeforeTheStartGivesAWindowThatSaysSoAndClosesAtOnce)
{
    const StalledServer stall (*server);
    const auto app = startApp ({ "ALSA_CONFIG_PATH=/nonexistent/alsa.conf" });
    ASSERT_GE (app->waitForLine ("VEY TUNER: No audio input: the JACK server does not answer within 2"
                                 " s (is it stopped?). Start JACK or connect an interface, then choose it in Audio "
                                 "settings.",
                                 15s),
               0)
        << joined (app->outputLines()) << joined (app->errorLines());
    expectIdleWithTheReasonInRed (*app, "live-app-stalled-server"); // and a close at once, though it still stalls
}

TEST_F (LiveApp, WithNoInputAtAllTheWindowSaysSo)
{
    const auto app = startApp ({ "JACK_DEFAULT_SERVER=vey-no-such-server", "ALSA_CONFIG_PATH=/nonexistent/alsa.conf" });
    ASSERT_GE (app->waitForLine ("VEY TUNER: No audio input: no JACK server is running and ALSA lists no capture "
                                 "device. Start JACK or connect an interface, then choose it in Audio settings.",
                                 15s),
               0)
        << joined (app->outputLines()) << joined (app->errorLines());
    expectIdleWithTheReasonInRed (*app, "live-app-no-input");
}

//==============================================================================
using vey::test::StubDevice;

/** A string per window, changing every window, on channel 0, and another on channel 1. */
std::vector<std::vector<float>> changingStrings (int windows)
{
    constexpr int n = vey::PitchDetector::kWindowSize;
    std::vector<std::vector<float>> channels (3);
    for (int w = 0; w < windows; ++w)
    {
        const auto first = vey::test::harmonicTone (100.0 + 7.0 * w, 48000.0, n, w * n);
        const auto second = vey::test::harmonicTone (300.0 - 5.0 * w, 48000.0, n, w * n);
        channels[0].insert (channels[0].end(), first.begin(), first.end());
        channels[1].insert (channels[1].end(), second.begin(), second.end());
    }
    channels[2].assign (channels[0].size(), 0.9f); // never read: the tuner mixes two at most
    for (auto& channel : channels)
        channel.resize (channel.size() + 8192, 0.0f); // then silence, for the blocks past the end
    return channels;
}

TEST (LiveCallback, EveryAnalysisIsReadOnceWhateverTheDeviceBlockAndTheOutputsStaySilent)
{
    constexpr int windows = 9;
    const auto input = changingStrings (windows);
    const auto total = windows * vey::PitchDetector::kWindowSize + 100; // and a little into the next window

    struct Case
    {
        int channels, announcedBlock, deliveredBlock;
    };
    // Blocks smaller, equal and larger than a window, some not dividing it, and a device that
    // delivers more than it announced.
    const Case cases[] = { { 1, 256, 256 }, { 2, 1000, 1000 }, { 1, 2048, 2048 }, { 2, 4096, 4096 },
                           { 1, 3, 3 },     { 3, 512, 700 },   { 2, 128, 5000 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ("channels " + std::to_string (c.channels) + ", block " + std::to_string (c.deliveredBlock));

        // What the plug-in's processor reads from the same audio, a window at a time.
        TunerProcessor reference;
        const auto mixed = std::min (c.channels, 2);
        juce::AudioProcessor::BusesLayout buses;
        const auto layout = mixed == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
        buses.inputBuses.add (layout);
        buses.outputBuses.add (layout);
        ASSERT_TRUE (reference.setBusesLayout (buses));
        reference.prepareToPlay (48000.0, vey::PitchDetector::kWindowSize);
        std::vector<float> expected;
        juce::MidiBuffer midi;
        for (int w = 0; w < windows; ++w)
        {
            juce::AudioBuffer<float> window (mixed, vey::PitchDetector::kWindowSize);
            for (int ch = 0; ch < mixed; ++ch)
                window.copyFrom (ch, 0, input[static_cast<size_t> (ch)].data() + w * window.getNumSamples(),
                                 window.getNumSamples());
            reference.processBlock (window, midi);
            expected.push_back (reference.getFrequency());
        }

        TunerProcessor processor;
        vey::live::LiveTuner tuner (processor, vey::view::Analysis::plugin);
        StubDevice device (c.channels, c.announcedBlock);
        tuner.audioDeviceAboutToStart (&device);
        EXPECT_EQ (tuner.getNumChannelsTuned(), mixed);

        std::vector<float> output (static_cast<size_t> (c.deliveredBlock));
        std::vector<vey::live::LiveTuner::Analysis> readings;
        for (int done = 0; done < total; done += c.deliveredBlock)
        {
            const auto count = std::min (c.deliveredBlock, total - done);
            std::vector<const float*> inputs;
            for (int ch = 0; ch < c.channels; ++ch)
                inputs.push_back (input[static_cast<size_t> (ch)].data() + done);
            std::fill (output.begin(), output.end(), 1.0f);
            float* outputs[] = { output.data() };
            tuner.audioDeviceIOCallbackWithContext (inputs.data(), c.channels, outputs, 1, count, {});
            EXPECT_TRUE (std::all_of (output.begin(), output.begin() + count,
                                      [] (float s) { return juce::exactlyEqual (s, 0.0f); }));

            for (vey::live::LiveTuner::Analysis r; tuner.popAnalysis (r);)
                readings.push_back (r);
        }

        ASSERT_EQ (readings.size(), static_cast<size_t> (windows));
        for (size_t i = 0; i < readings.size(); ++i)
        {
            EXPECT_EQ (readings[i].analysis, static_cast<juce::int64> (i + 1));
            EXPECT_EQ (readings[i].reading.frequency, expected[i]) << "window " << i;
        }
        EXPECT_EQ (tuner.getSamplesTuned(), total);
        tuner.audioDeviceStopped();
        EXPECT_FALSE (tuner.isRunning());

        // A restart starts the count again with the detector's fresh window: the first whole
        // window after it is analysis 1 and reads as the first window did.
        tuner.audioDeviceAboutToStart (&device);
        for (int done = 0; done < vey::PitchDetector::kWindowSize; done += c.deliveredBlock)
        {
            std::vector<const float*> inputs;
            for (int ch = 0; ch < c.channels; ++ch)
                inputs.push_back (input[static_cast<size_t> (ch)].data() + done);
            float* outputs[] = { output.data() };
            tuner.audioDeviceIOCallbackWithContext (inputs.data(), c.channels, outputs, 1,
                                                    std::min (c.deliveredBlock, vey::PitchDetector::kWindowSize - done),
                                                    {});
        }
        vey::live::LiveTuner::Analysis again;
        ASSERT_TRUE (tuner.popAnalysis (again));
        EXPECT_EQ (again.analysis, 1);
        EXPECT_EQ (again.reading.frequency, expected[0]);
    }
}

TEST (LiveCallback, ABlockWithFewerChannelsThanTheLayoutRepeatsItsLast)
{
    // Started with two channels, then handed one (a device's count changing under a restart):
    // the stereo mix of a channel with itself is that channel, so the mono reading comes out.
    const auto tone = vey::test::harmonicTone (110.0, 48000.0, vey::PitchDetector::kWindowSize);

    TunerProcessor reference;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (reference.setBusesLayout (mono));
    reference.prepareToPlay (48000.0, vey::PitchDetector::kWindowSize);
    juce::AudioBuffer<float> window (1, vey::PitchDetector::kWindowSize);
    window.copyFrom (0, 0, tone.data(), window.getNumSamples());
    juce::MidiBuffer midi;
    reference.processBlock (window, midi);

    TunerProcessor processor;
    vey::live::LiveTuner tuner (processor, vey::view::Analysis::plugin);
    StubDevice device (2, 512);
    tuner.audioDeviceAboutToStart (&device);
    ASSERT_EQ (tuner.getNumChannelsTuned(), 2);
    for (int done = 0; done < vey::PitchDetector::kWindowSize; done += 512)
    {
        const float* inputs[] = { tone.data() + done };
        tuner.audioDeviceIOCallbackWithContext (inputs, 1, nullptr, 0, 512, {});
    }
    vey::live::LiveTuner::Analysis reading;
    ASSERT_TRUE (tuner.popAnalysis (reading));
    EXPECT_GT (reading.reading.frequency, 0.0f);
    EXPECT_EQ (reading.reading.frequency, reference.getFrequency());
}

/** Feeds `windows` whole windows of the A string to a started tuner, a device block at a time. */
void feedTheAString (vey::live::LiveTuner& tuner, int windows)
{
    const auto tone = vey::test::harmonicTone (110.0, 48000.0, windows * vey::PitchDetector::kWindowSize);
    for (size_t done = 0; done < tone.size(); done += 512)
    {
        const float* inputs[] = { tone.data() + done };
        tuner.audioDeviceIOCallbackWithContext (inputs, 1, nullptr, 0, 512, {});
    }
}

TEST (LiveCallback, TheFineAnalysisReadsEveryHopOfTheMixedPairAndARestartShowsSilence)
{
    TunerProcessor processor;
    vey::live::LiveTuner tuner (processor, vey::view::Analysis::fine);
    StubDevice pair (2, 300);
    tuner.audioDeviceAboutToStart (&pair);
    const auto hop = tuner.getSamplesPerAnalysis();
    ASSERT_EQ (hop, 1024) << "the fine analysis's hop at 48 kHz";

    // The string on the second channel only, in blocks that straddle the hops: mixed in, it
    // reads; every hop gives one reading, numbered in order. Held for most of a second, its
    // centre is read too.
    const auto tone = vey::test::harmonicTone (110.0, 48000.0, 40 * hop);
    const std::vector<float> silence (tone.size(), 0.0f);
    for (size_t done = 0; done < tone.size(); done += 300)
    {
        const float* inputs[] = { silence.data() + done, tone.data() + done };
        tuner.audioDeviceIOCallbackWithContext (inputs, 2, nullptr, 0,
                                                static_cast<int> (std::min<size_t> (300, tone.size() - done)), {});
    }
    std::vector<vey::live::LiveTuner::Analysis> readings;
    for (vey::live::LiveTuner::Analysis r; tuner.popAnalysis (r);)
        readings.push_back (r);
    ASSERT_EQ (readings.size(), 40u);
    for (size_t i = 0; i < readings.size(); ++i)
        EXPECT_EQ (readings[i].analysis, static_cast<juce::int64> (i + 1));
    EXPECT_EQ (readings.back().reading.state, vey::view::Reading::State::pitch);
    EXPECT_NEAR (readings.back().reading.frequency, 110.0, 0.01);
    EXPECT_EQ (readings.front().reading.centre, 0.0);
    EXPECT_NEAR (readings.back().reading.centre, 110.0, 0.01);
    EXPECT_EQ (tuner.getReading().state, vey::view::Reading::State::pitch);
    EXPECT_NEAR (tuner.getReading().centre, 110.0, 0.01);

    tuner.audioDeviceAboutToStart (&pair);
    EXPECT_EQ (tuner.getReading().state, vey::view::Reading::State::noPitch) << "the last run's reading, shown";
    EXPECT_EQ (tuner.getReading().centre, 0.0);
    tuner.audioDeviceStopped();
}

TEST (LiveCallback, TheReferenceReachesEveryFineAnalysisMadeBeforeOrAfterIt)
{
    // At A4 = 400 a tone at 50 Hz is A1, not mains hum: read by one input, and by each of two
    // made after the reference was set.
    TunerProcessor processor;
    vey::live::LiveTuner tuner (processor, vey::view::Analysis::fine);
    StubDevice pair (2, 512);
    const auto tone = vey::test::harmonicTone (50.0, 48000.0, 16 * 1024);
    const auto readOnce = [&]
    {
        tuner.audioDeviceAboutToStart (&pair);
        for (size_t done = 0; done + 512 <= tone.size(); done += 512)
        {
            const float* inputs[] = { tone.data() + done, tone.data() + done };
            tuner.audioDeviceIOCallbackWithContext (inputs, 2, nullptr, 0, 512, {});
        }
        for (vey::live::LiveTuner::Analysis r; tuner.popAnalysis (r);)
        {
        }
        std::vector<vey::view::Reading> readings;
        for (int input = 0; input < tuner.getNumInputs(); ++input)
            readings.push_back (tuner.getReading (input));
        tuner.audioDeviceStopped();
        return readings;
    };
    EXPECT_EQ (readOnce().front().state, vey::view::Reading::State::noPitch) << "hum at A4 = 440";
    tuner.setReference (400.0);
    EXPECT_EQ (readOnce().front().state, vey::view::Reading::State::pitch);
    tuner.reconfigure (vey::view::Analysis::fine, { { 1 }, { 2 } });
    for (const auto& reading : readOnce())
    {
        EXPECT_EQ (reading.state, vey::view::Reading::State::pitch);
        EXPECT_NEAR (reading.frequency, 50.0, 0.01);
    }
}

TEST (LiveCallback, SeveralInputsEachReadTheirOwnChannelsAsTheyAreActiveAtEachStart)
{
    // The device's four channels: the A string, the B (250 Hz), the A upside down, silence.
    constexpr int hops = 16, block = 300;
    const auto a = vey::test::harmonicTone (110.0, 48000.0, hops * 1024);
    const auto b = vey::test::harmonicTone (250.0, 48000.0, hops * 1024);
    std::vector<float> invertedA (a.size()), silence (a.size(), 0.0f);
    std::transform (a.begin(), a.end(), invertedA.begin(), [] (float s) { return -s; });
    const std::vector<const float*> deviceChannels { a.data(), b.data(), invertedA.data(), silence.data() };

    constexpr double none = 0.0; // no pitch
    struct Case
    {
        const char* what;
        int activeMask;                            // bit n: device channel n + 1 connected
        std::vector<double> expected;              // per input
        const char* present;                       // per input: '1' where any of its channels is connected
        std::vector<juce::Array<int>> inputs = {}; // the app's choice changed before this start
    };
    // The same tuner restarted with the connections of each case: the B alone, the A alone, the
    // A mixed with its opposite (silence: the pair is mixed, not one of it taken), the B mixed
    // with silence, the A again, and the missing channel 4 (silence).
    const std::vector<juce::Array<int>> inputs { { 2 }, { 1 }, { 1, 3 }, { 4, 2 }, { 3 }, { 5 } };
    const Case cases[] = {
        { "channels 1 to 4 connected", 0b1111, { 250.0, 110.0, none, 250.0, 110.0, none }, "111110" },
        // Channel 1 gone: its input reads silence, its pair is channel 3 alone (the A, inverted),
        // and the others, now a place earlier in the device's block, go on.
        { "channel 1 gone", 0b1110, { 250.0, none, 110.0, 250.0, 110.0, none }, "101110" },
        { "channels 1 and 3 only", 0b0101, { none, 110.0, none, none, 110.0, none }, "011010" },
        // Another list of inputs, taken while the tuner is stopped.
        { "now channels 3 and 2", 0b0110, { 110.0, 250.0 }, "11", { { 3 }, { 2 } } },
    };

    TunerProcessor processor;
    vey::live::LiveTuner tuner (processor, vey::view::Analysis::fine, inputs);
    ASSERT_EQ (tuner.getNumInputs(), 6);
    auto tuned = inputs;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        if (! c.inputs.empty())
        {
            tuner.reconfigure (vey::view::Analysis::fine, c.inputs);
            tuned = c.inputs;
            ASSERT_EQ (tuner.getNumInputs(), static_cast<int> (tuned.size()));
        }
        StubDevice device (juce::BigInteger (c.activeMask), block);
        tuner.audioDeviceAboutToStart (&device);
        EXPECT_EQ (tuner.getNumChannelsTuned(), juce::BigInteger (c.activeMask).countNumberOfSetBits());
        for (int input = 0; input < tuner.getNumInputs(); ++input)
            EXPECT_EQ (tuner.isInputPresent (input), c.present[input] == '1') << "input " << input;
        for (int input = 0; input < tuner.getNumInputs(); ++input)
            EXPECT_EQ (tuner.getReading (input).state, vey::view::Reading::State::noPitch)
                << "input " << input << ": the last run's reading, shown";

        // The device hands over its active channels only, packed in order.
        std::vector<const float*> active;
        for (int channel = 0; channel < 4; ++channel)
            if ((c.activeMask >> channel) & 1)
                active.push_back (deviceChannels[static_cast<size_t> (channel)]);
        std::vector<const float*> pointers (active.size());
        for (size_t done = 0; done < a.size(); done += block)
        {
            for (size_t channel = 0; channel < active.size(); ++channel)
                pointers[channel] = active[channel] + done;
            tuner.audioDeviceIOCallbackWithContext (pointers.data(), static_cast<int> (pointers.size()), nullptr, 0,
                                                    static_cast<int> (std::min<size_t> (block, a.size() - done)), {});
        }

        std::vector<vey::live::LiveTuner::Analysis> analyses;
        for (vey::live::LiveTuner::Analysis r; tuner.popAnalysis (r);)
            analyses.push_back (r);
        ASSERT_EQ (analyses.size(), static_cast<size_t> (hops)) << "one queued analysis per hop, for every input";
        for (size_t i = 0; i < analyses.size(); ++i)
        {
            EXPECT_EQ (analyses[i].analysis, static_cast<juce::int64> (i + 1));
            ASSERT_EQ (analyses[i].readings.size(), tuned.size());
            EXPECT_EQ (analyses[i].reading.frequency, analyses[i].readings.front().frequency);
        }
        for (size_t input = 0; input < tuned.size(); ++input)
        {
            SCOPED_TRACE ("input " + std::to_string (input));
            const auto& last = analyses.back().readings[input];
            const auto expected = c.expected[input];
            if (juce::exactlyEqual (expected, none))
            {
                EXPECT_EQ (last.state, vey::view::Reading::State::noPitch) << last.frequency;
                continue;
            }
            EXPECT_EQ (last.state, vey::view::Reading::State::pitch);
            EXPECT_NEAR (last.frequency, expected, 0.01);
            EXPECT_EQ (tuner.getReading (static_cast<int> (input)).frequency, last.frequency);
        }
        tuner.audioDeviceStopped();
        EXPECT_FALSE (tuner.isInputPresent (0)) << "present while no device runs";
    }
}

TEST (InputTiles, EveryDisplayTakesTheTuningThoseMadeLaterToo)
{
    TunerProcessor processor;
    vey::live::LiveTuner tuner (processor, vey::view::Analysis::fine);
    tuner.reconfigure (vey::view::Analysis::fine, { { 1 }, { 2 } });
    vey::app::InputTiles tiles (tuner);
    tiles.showInputs ({ "1", "2" });
    vey::view::TuningChoice german;
    german.tuning = { 442.0, vey::tuning::Temperament::vallotti, 7, nullptr };
    german.names = vey::view::NoteNames::german;
    tiles.setTuning (german);
    const auto shows = [] (const vey::app::ReadingView& tile, const vey::view::TuningChoice& choice)
    {
        const auto& shown = tile.getTuning();
        return juce::exactlyEqual (shown.tuning.reference, choice.tuning.reference)
               && shown.tuning.temperament == choice.tuning.temperament && shown.tuning.tonic == choice.tuning.tonic
               && shown.names == choice.names;
    };
    for (int index = 0; index < tiles.getNumTiles(); ++index)
        EXPECT_TRUE (shows (tiles.getTile (index), german)) << index;
    // Displays made for the next inputs start in it.
    tiles.showInputs ({ "1", "2" });
    for (int index = 0; index < tiles.getNumTiles(); ++index)
        EXPECT_TRUE (shows (tiles.getTile (index), german)) << index << " after the inputs changed";

    // The strobe, chosen in the window, reaches every display, and those made later; and back.
    tiles.setStrobe (true);
    for (int index = 0; index < tiles.getNumTiles(); ++index)
        EXPECT_TRUE (tiles.getTile (index).showsStrobe()) << index;
    tuner.reconfigure (vey::view::Analysis::fine, { { 1 }, { 2 }, { 1, 2 } });
    tiles.showInputs ({ "1", "2", "1+2" });
    for (int index = 0; index < tiles.getNumTiles(); ++index)
        EXPECT_TRUE (tiles.getTile (index).showsStrobe()) << index << " made later";
    tiles.setStrobe (false);
    for (int index = 0; index < tiles.getNumTiles(); ++index)
        EXPECT_FALSE (tiles.getTile (index).showsStrobe()) << index;
}

TEST (LiveCallback, ARestartOrAClearShowsSilenceNotTheLastReading)
{
    TunerProcessor processor;
    vey::live::LiveTuner tuner (processor, vey::view::Analysis::plugin);
    StubDevice connected (1, 512), nothingConnected (0, 512);

    // Each way the input can stop delivering, after a window of the A string.
    const std::function<void()> stops[] = {
        [&] { EXPECT_TRUE (tuner.clearReading()); },                // stalled: the app clears it
        [&] { tuner.audioDeviceAboutToStart (&nothingConnected); }, // a JACK disconnection's restart
        [&] { tuner.audioDeviceAboutToStart (&connected); },        // any restart
    };
    for (size_t i = 0; i < std::size (stops); ++i)
    {
        SCOPED_TRACE ("way " + std::to_string (i));
        tuner.audioDeviceAboutToStart (&connected);
        feedTheAString (tuner, 1);
        ASSERT_NEAR (processor.getFrequency(), 110.1, 0.05);
        stops[i]();
        EXPECT_EQ (processor.getFrequency(), 0.0f);
        for (vey::live::LiveTuner::Analysis r; tuner.popAnalysis (r);)
        {
        }

        // Half a window of the string, then the clear, then a whole one: the first reading after
        // is the string's, from a whole window (not one that the clear's zeros finished).
        tuner.audioDeviceAboutToStart (&connected);
        const auto half = vey::test::harmonicTone (440.0, 48000.0, vey::PitchDetector::kWindowSize / 2);
        const float* inputs[] = { half.data() };
        tuner.audioDeviceIOCallbackWithContext (inputs, 1, nullptr, 0, static_cast<int> (half.size()), {});
        ASSERT_TRUE (tuner.clearReading());
        EXPECT_EQ (processor.getFrequency(), 0.0f) << "the window the clear cut off, read";
        for (vey::live::LiveTuner::Analysis r; tuner.popAnalysis (r);)
            ADD_FAILURE() << "a reading from the window the clear cut off: " << r.reading.frequency;
        feedTheAString (tuner, 1);
        vey::live::LiveTuner::Analysis reading;
        ASSERT_TRUE (tuner.popAnalysis (reading));
        EXPECT_NEAR (reading.reading.frequency, 110.1, 0.05);
        EXPECT_FALSE (tuner.popAnalysis (reading));
        tuner.audioDeviceStopped();
    }
}

TEST (LiveCallback, TheWatchdogTellsAStalledInputFromADisconnectedOne)
{
    using State = vey::live::InputWatchdog::State;
    constexpr auto stall = vey::live::InputWatchdog::kStallMilliseconds;

    TunerProcessor processor;
    vey::live::LiveTuner tuner (processor, vey::view::Analysis::plugin);
    vey::live::InputWatchdog watchdog (tuner);
    EXPECT_EQ (watchdog.check (1000), State::stopped);

    StubDevice connected (1, 512), nothingConnected (0, 512);
    tuner.audioDeviceAboutToStart (&connected);
    EXPECT_EQ (watchdog.check (1000), State::delivering);
    feedTheAString (tuner, 1);
    EXPECT_EQ (watchdog.check (1000 + stall), State::delivering) << "callbacks came: the time starts again";
    EXPECT_EQ (watchdog.check (1000 + 2 * stall), State::delivering);
    EXPECT_EQ (watchdog.check (1001 + 2 * stall), State::stalled);
    feedTheAString (tuner, 1);
    EXPECT_EQ (watchdog.check (1002 + 2 * stall), State::delivering) << "and resumed";

    // Nothing connected, and no server to hear from (not JACK): the silence is not taken for
    // an input that runs.
    tuner.audioDeviceAboutToStart (&nothingConnected);
    EXPECT_EQ (watchdog.check (5000 + 2 * stall), State::disconnected);
    EXPECT_EQ (watchdog.check (5001 + 3 * stall), State::stalled);

    tuner.audioDeviceStopped();
    EXPECT_EQ (watchdog.check (5002 + 3 * stall), State::stopped);
}

/** Passes the device's callbacks on, with the real-time checker armed around the tuner's. */
class CheckedCallback final : public juce::AudioIODeviceCallback
{
public:
    explicit CheckedCallback (juce::AudioIODeviceCallback& callbackToCheck)
        : inner (callbackToCheck)
    {
    }

    void audioDeviceIOCallbackWithContext (const float* const* in, int numIn, float* const* out, int numOut, int n,
                                           const juce::AudioIODeviceCallbackContext& context) override
    {
        vey::test::armRealtimeCheck (false);
        inner.audioDeviceIOCallbackWithContext (in, numIn, out, numOut, n, context);
        const auto report = vey::test::disarmRealtimeCheck();
        if (report.violations > 0 && violations.fetch_add (report.violations) == 0)
            firstViolation = report.first;
        checked.fetch_add (1);
    }
    void audioDeviceAboutToStart (juce::AudioIODevice* device) override { inner.audioDeviceAboutToStart (device); }
    void audioDeviceStopped() override { inner.audioDeviceStopped(); }

    std::atomic<int> checked { 0 }, violations { 0 };
    std::string firstViolation; // written once, before `violations` is seen non-zero

private:
    juce::AudioIODeviceCallback& inner;
};

using LiveCallbackOnJack = LiveTest;

TEST_F (LiveCallbackOnJack, NeitherAllocatesNorLocks)
{
    using Method = vey::view::Analysis;
    // Many inputs on the tone client's two channels: the A, the B, both mixed. (Sixteen: in a
    // Debug build on a loaded machine, the most would take a period's time at each hop.)
    std::vector<juce::Array<int>> most;
    for (int input = 0; input < 16; ++input)
        most.push_back (input % 3 == 0   ? juce::Array<int> { 2 }
                        : input % 3 == 1 ? juce::Array<int> { 1 }
                                         : juce::Array<int> { 1, 2 });
    struct Case
    {
        const char* what;
        Method method;
        std::vector<juce::Array<int>> inputs;
        bool strum = false; // a guitar's strings, strum mode on the first input
    };
    const Case cases[] = { { "the plug-in's analysis", Method::plugin, {} },
                           { "the fine analysis", Method::fine, {} },
                           { "the fine analysis, 16 inputs", Method::fine, most },
                           { "the fine analysis in strum mode", Method::fine, {}, true } };
    for (const auto& c : cases)
    {
        const auto method = c.method;
        const auto& inputs = c.inputs; // a reference, not a binding: the lambda below may capture it
        SCOPED_TRACE (c.what);
        // The many inputs are here for the checker, which a sanitizer build has not; there, ten
        // times slower, sixteen analyses cannot keep up with the server on a loaded machine.
        if (! inputs.empty() && ! vey::test::realtimeCheckAvailable())
            continue;
        vey::live::InputDeviceManager devices;
        ASSERT_EQ (devices.openInput (kToneClient, inputs.empty() ? juce::Array<int> { 2 } : juce::Array<int> { 1, 2 }),
                   "");

        TunerProcessor processor;
        vey::live::LiveTuner tuner (processor, method, inputs);
        const std::vector<double> guitar { 329.63, 246.94, 196.0, 146.83, 110.0, 82.41 };
        if (c.strum)
            tuner.setStrum (guitar);
        CheckedCallback checked (tuner);
        devices.addAudioCallback (&checked);

        // Each input of one channel on its channel's note: the B on 1, the A on 2. (The second
        // connection may come a moment after the first, and its restart starts every input again.)
        const auto everyInputReads = [&inputs] (const vey::live::LiveTuner::Analysis& analysis)
        {
            for (size_t input = 0; input < inputs.size(); ++input)
                if (inputs[input].size() == 1
                    && std::abs (analysis.readings[input].frequency - (inputs[input][0] == 1 ? 250.0 : 110.0)) > 0.15)
                    return false;
            return true;
        };
        // A live window starts wherever the input happens to be in the string's period, so the
        // plug-in's reading of the A is either lag it straddles: 48000 / 436 or 48000 / 435.
        const auto wholeLagOf = [] (double frequency) { return std::lround (48000.0 / frequency); };
        const auto readsTheA = [&] (const vey::live::LiveTuner::Analysis& analysis)
        {
            const auto frequency = analysis.reading.frequency;
            if (method == Method::plugin)
                return wholeLagOf (frequency) == 435 || wholeLagOf (frequency) == 436;
            return std::abs (frequency - 110.0) <= 110.0 * 0.0006 && everyInputReads (analysis);
        };

        // A second of readings, taken as the tool takes them, and then until the latest reads its
        // note: on a loaded machine the server may drop a period, and the windows that hold the gap
        // read what they hold.
        const auto wanted = static_cast<size_t> (48000 / tuner.getSamplesPerAnalysis());
        std::vector<vey::live::LiveTuner::Analysis> readings;
        for (auto deadline = Subprocess::Clock::now() + 10s;
             (readings.size() < wanted || ! readsTheA (readings.back())) && Subprocess::Clock::now() < deadline;)
        {
            for (vey::live::LiveTuner::Analysis r; tuner.popAnalysis (r);)
                readings.push_back (r);
            std::this_thread::sleep_for (5ms);
        }
        devices.removeAudioCallback (&checked);
        devices.closeAudioDevice();

        ASSERT_GE (readings.size(), wanted);
        const auto last = readings.back().reading.frequency;
        if (method == Method::plugin)
        {
            const auto wholeLag = wholeLagOf (last);
            EXPECT_NEAR (48000.0 / last, static_cast<double> (wholeLag), 0.01) << last << " Hz";
            EXPECT_TRUE (wholeLag == 435 || wholeLag == 436) << last << " Hz";
        }
        else
        {
            EXPECT_EQ (readings.back().reading.state, vey::view::Reading::State::pitch);
            EXPECT_NEAR (last, 110.0, 110.0 * 0.0006) << "within a cent";
        }
        if (c.strum)
        {
            // The A string alone, as string 5: no other string borrows its partials.
            const auto& strings = readings.back().strum;
            ASSERT_EQ (strings.strings, 6);
            for (int s = 0; s < 6; ++s)
                EXPECT_EQ (strings.each[static_cast<size_t> (s)].sounding, s == 4) << "string " << s + 1;
            EXPECT_NEAR (strings.each[4].frequency, 110.0, 110.0 * 0.0006);
        }
        if (! inputs.empty())
        {
            ASSERT_EQ (readings.back().readings.size(), inputs.size());
            EXPECT_TRUE (everyInputReads (readings.back())) << "an input without its channel's note";
        }
        EXPECT_GT (checked.checked.load(), 150);
        if (vey::test::realtimeCheckAvailable())
        {
            EXPECT_EQ (checked.violations.load(), 0) << "first: " << checked.firstViolation;
        }
    }
    if (! vey::test::realtimeCheckAvailable())
        GTEST_SKIP() << "no real-time checker in a sanitizer build";
}

} // namespace
