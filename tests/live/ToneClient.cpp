// A JACK client for the live tests: two outputs, "b3" (a B string tuned 21 cents sharp, 250 Hz) and "a2" (the
// demonstration's A string, 110 Hz), each with ten harmonics. An output stays silent until
// something connects to it; the moment its tone starts is printed as "started <name> <ns>", on
// the monotonic clock, so that a test can time the tuner's answer. It prints "ready" once its
// ports exist and runs until SIGTERM or SIGINT, or until the server goes away.
#include "tests/TestSignals.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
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
