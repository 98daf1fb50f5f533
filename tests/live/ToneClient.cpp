// A JACK client for the live tests: two outputs, "b3" (a B string tuned 21 cents sharp, 250 Hz) and "a2" (the
// demonstration's A string, 110 Hz), each with ten harmonics. An output stays silent until
// something connects to it; the moment its tone starts is printed as "started <name> <ns>", on
// the monotonic clock, so that a test can time the tuner's answer. It prints "ready" once its
// ports exist and runs until SIGTERM or SIGINT, or until the server goes away.
//
//   vey_tone_client [NAME [STEPS]]      NAME: the client's, "vey-tone" by default
//
// With STEPS, a third output, "steps", plays them over and over once connected: a player
// changing notes and an input dropping periods. STEPS is a list of tone and milliseconds, as
// "a2:700,b3:700,-:100", where "-" is silence. STEPS "copies:N" instead adds N outputs, "copy1"
// to "copyN", each playing the A string: a stage box's many inputs. STEPS "strum" adds one
// output, "strum": a guitar strummed every two seconds (tests/StrumSignals.h), its strings off
// by kStrumCents, the G string muted.
#include "tests/StrumSignals.h"
#include "tests/TestSignals.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace
{
struct Tone
{
    const char* name;
    double hz;
    jack_port_t* port = nullptr;
    std::vector<float> loop; // exactly one second: a whole number of periods of either tone
    size_t position = 0;
    std::atomic<long long> startedAt { 0 }; // ns on the monotonic clock; 0 until it plays
};

Tone tones[] = { { "b3", 250.0, nullptr, {}, 0, {} }, { "a2", 110.0, nullptr, {}, 0, {} } };
std::atomic<bool> quit { false };

/** The A string's copies, each playing from its own start. */
struct Copy
{
    std::string name;
    jack_port_t* port = nullptr;
    size_t position = 0;
};
std::vector<Copy> copies;

/** The strum's output: one strum, two seconds long, over and over. */
constexpr double kStrumCents[] = { -12.0, 3.0, 0.4, 0.0, 25.0, -0.3 }; // E2 A2 D3 G3 B3 E4
struct Strum
{
    jack_port_t* port = nullptr; // none without STEPS "strum"
    std::vector<float> loop;
    size_t position = 0;
} strumOut;

/** One of the steps' output: a tone's loop, or silence, for so many samples. */
struct Step
{
    const Tone* tone; // nullptr: silence
    jack_nframes_t frames;
};

struct Steps
{
    jack_port_t* port = nullptr; // none without STEPS
    std::vector<Step> list;
    size_t step = 0;
    jack_nframes_t intoStep = 0;
    size_t position = 0; // in the tone's loop, carried from step to step: a change without a click
} steps;

/** The steps of `text` ("a2:700,-:100") at `rate`; empty when any of them does not read. */
std::vector<Step> parseSteps (const std::string& text, int rate)
{
    std::vector<Step> list;
    size_t start = 0;
    while (start < text.size())
    {
        const auto end = std::min (text.find (',', start), text.size());
        const auto item = text.substr (start, end - start);
        const auto colon = item.find (':');
        if (colon == std::string::npos)
            return {};
        const auto name = item.substr (0, colon);
        const auto milliseconds = std::atoi (item.c_str() + colon + 1);
        const Tone* tone = nullptr;
        for (const auto& candidate : tones)
            if (name == candidate.name)
                tone = &candidate;
        if ((tone == nullptr && name != "-") || milliseconds <= 0)
            return {};
        list.push_back ({ tone, static_cast<jack_nframes_t> (static_cast<long long> (milliseconds) * rate / 1000) });
        start = end + 1;
    }
    return list;
}

long long monotonicNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int process (jack_nframes_t frames, void*)
{
    for (auto& tone : tones)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (tone.port, frames));
        const bool playing = jack_port_connected (tone.port) > 0;
        if (playing && tone.startedAt.load() == 0)
            tone.startedAt = monotonicNanoseconds();
        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            out[i] = playing ? tone.loop[tone.position] : 0.0f;
            if (playing)
                tone.position = (tone.position + 1) % tone.loop.size();
        }
    }
    for (auto& copy : copies)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (copy.port, frames));
        const bool playing = jack_port_connected (copy.port) > 0;
        const auto& loop = tones[1].loop;
        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            out[i] = playing ? loop[copy.position] : 0.0f;
            if (playing)
                copy.position = (copy.position + 1) % loop.size();
        }
    }
    if (strumOut.port != nullptr)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (strumOut.port, frames));
        const bool playing = jack_port_connected (strumOut.port) > 0;
        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            out[i] = playing ? strumOut.loop[strumOut.position] : 0.0f;
            if (playing)
                strumOut.position = (strumOut.position + 1) % strumOut.loop.size();
        }
    }
    if (steps.port != nullptr)
    {
        auto* out = static_cast<float*> (jack_port_get_buffer (steps.port, frames));
        const bool playing = jack_port_connected (steps.port) > 0;
        for (jack_nframes_t i = 0; i < frames; ++i)
        {
            const auto& step = steps.list[steps.step];
            out[i] = playing && step.tone != nullptr ? step.tone->loop[steps.position] : 0.0f;
            if (! playing)
                continue;
            steps.position = (steps.position + 1) % tones[0].loop.size(); // every loop is one second long
            if (++steps.intoStep >= step.frames)
            {
                steps.intoStep = 0;
                steps.step = (steps.step + 1) % steps.list.size();
            }
        }
    }
    return 0;
}

void onShutdown (void*) { quit = true; }
void onSignal (int) { quit = true; }
} // namespace

int main (int argc, char** argv)
{
    const char* clientName = argc > 1 ? argv[1] : "vey-tone";
    std::signal (SIGTERM, onSignal);
    std::signal (SIGINT, onSignal);

    jack_status_t status {};
    jack_client_t* client = jack_client_open (clientName, JackNoStartServer, &status);
    if (client == nullptr)
    {
        std::fprintf (stderr, "tone client: no JACK server (status 0x%x)\n", static_cast<unsigned> (status));
        return 1;
    }

    const auto rate = static_cast<int> (jack_get_sample_rate (client));
    for (auto& tone : tones)
    {
        tone.loop = vey::test::harmonicTone (tone.hz, rate, rate);
        tone.port = jack_port_register (client, tone.name, JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    }
    const std::string copiesAsked = argc > 2 ? argv[2] : "";
    if (copiesAsked.rfind ("copies:", 0) == 0)
    {
        const auto count = std::atoi (copiesAsked.c_str() + 7);
        if (count <= 0 || count > 64)
        {
            std::fprintf (stderr, "tone client: cannot make \"%s\"\n", argv[2]);
            jack_client_close (client);
            return 2;
        }
        copies.resize (static_cast<size_t> (count));
        for (size_t i = 0; i < copies.size(); ++i)
        {
            copies[i].name = "copy" + std::to_string (i + 1);
            copies[i].port =
                jack_port_register (client, copies[i].name.c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        }
    }
    else if (copiesAsked == "strum")
    {
        namespace strum = vey::test::strum;
        auto strings = strum::guitar (std::vector<double> (std::begin (kStrumCents), std::end (kStrumCents)));
        strings[3].muted = true;
        strumOut.loop = strum::strum (strings, rate, 2 * rate, 0);
        strumOut.port = jack_port_register (client, "strum", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    }
    else if (argc > 2)
    {
        steps.list = parseSteps (argv[2], rate);
        if (steps.list.empty())
        {
            std::fprintf (stderr, "tone client: cannot read the steps \"%s\"\n", argv[2]);
            jack_client_close (client);
            return 2;
        }
        steps.port = jack_port_register (client, "steps", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    }
    jack_set_process_callback (client, process, nullptr);
    jack_on_shutdown (client, onShutdown, nullptr);
    if (jack_activate (client) != 0)
    {
        std::fprintf (stderr, "tone client: cannot activate\n");
        return 1;
    }
    std::printf ("ready\n");
    std::fflush (stdout);

    bool announced[2] = { false, false };
    while (! quit)
    {
        for (int i = 0; i < 2; ++i)
        {
            if (! announced[i] && tones[i].startedAt.load() != 0)
            {
                std::printf ("started %s %lld\n", tones[i].name, tones[i].startedAt.load());
                std::fflush (stdout);
                announced[i] = true;
            }
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    jack_client_close (client);
    return 0;
}
