#include "live/JackHeartbeat.h"

#include "live/JackLibrary.h"

#include <chrono>
#include <vector>

namespace vey::live
{

namespace
{
constexpr const char* kHeartbeatName = JUCE_JACK_CLIENT_NAME " heartbeat";

// Many periods of any server, even on a loaded machine; a server that runs no cycle in it is
// stalled. Only a gone or stalled server's heartbeat waits it out.
constexpr auto kCycleWait = std::chrono::milliseconds (1000);

/** The states of the clients kept after their server went, where the library's late calls find
    them. Never destroyed: those calls may come at any time, the program's exit included. */
struct KeptStates
{
    std::mutex lock;
    std::vector<const void*> states;
};

KeptStates& keptStates()
{
    static auto* const kept = new KeptStates();
    return *kept;
}
} // namespace

JackHeartbeat::JackHeartbeat()
{
    const auto& jack = JackLibrary::get();
    if (! jack.isComplete())
        return;

    jack_status_t status {};
    auto* opened = jack.clientOpen (kHeartbeatName, JackNoStartServer, &status);
    if (opened == nullptr)
        return;
    shared->ownPrefix = juce::String (jack.getClientName (opened)) + ":";
    shared->client.store (opened); // before the callbacks that read it can run
    jack.setProcessCallback (opened, onCycle, shared);
    jack.setPortConnectCallback (opened, onConnection, shared);
    jack.onShutdown (opened, onShutdown, shared);
    if (jack.activate (opened) != 0)
    {
        shared->client.store (nullptr);
        jack.clientClose (opened);
        return;
    }
    refresher = std::thread (
        [state = refresh, opened]
        {
            std::unique_lock<std::mutex> held (state->lock);
            for (;;)
            {
                state->asked.wait (held, [&state] { return state->wanted || state->quitting; });
                if (state->quitting)
                    return;
                state->wanted = false;
                state->busy = true;
                held.unlock();
                refreshFramework (opened);
                held.lock();
                state->busy = false;
            }
        });
}

JackHeartbeat::~JackHeartbeat()
{
    auto* const opened = shared->client.load();
    const auto closing = opened != nullptr && serverStillCycles();
    if (refresher.joinable())
    {
        bool stuck = false;
        {
            const std::lock_guard<std::mutex> held (refresh->lock);
            refresh->quitting = true;
            stuck = refresh->busy && ! closing;
        }
        refresh->asked.notify_one();
        if (stuck)
            refresher.detach(); // its server went in the middle of a refresh, which may never return
        else
            refresher.join();
    }
    if (opened == nullptr)
    {
        delete shared;
        return;
    }
    if (! closing)
    {
        auto& kept = keptStates();
        const std::lock_guard<std::mutex> held (kept.lock);
        kept.states.push_back (shared);
        return; // the client, and what its callbacks point at, are kept
    }
    JackLibrary::get().clientClose (static_cast<jack_client_t*> (opened));
    delete shared;
}

bool JackHeartbeat::serverStillCycles() const
{
    const auto start = getFrames();
    const auto until = std::chrono::steady_clock::now() + kCycleWait;
    while (! serverWentAway())
    {
        if (getFrames() != start)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return false;
}

int JackHeartbeat::countKeptClients()
{
    auto& kept = keptStates();
    const std::lock_guard<std::mutex> held (kept.lock);
    return static_cast<int> (kept.states.size());
}

int JackHeartbeat::onCycle (juce::uint32 numFrames, void* state)
{
    static_cast<Shared*> (state)->frames.fetch_add (numFrames, std::memory_order_relaxed);
    return 0;
}

void JackHeartbeat::onShutdown (void* state) { static_cast<Shared*> (state)->shutDown.store (true); }

void JackHeartbeat::onConnection (juce::uint32 a, juce::uint32 b, int, void* state)
{
    // On the client's notification thread. The refresh's own connection is not counted (its ports
    // are gone, or ours, by the time this comes).
    auto& shared = *static_cast<Shared*> (state);
    const auto& jack = JackLibrary::get();
    for (const auto id : { a, b })
    {
        auto* port = jack.portById (static_cast<jack_client_t*> (shared.client.load()), id);
        if (port == nullptr || juce::String (jack.portName (port)).startsWith (shared.ownPrefix))
            return;
    }
    shared.connectionChanges.fetch_add (1);
}

void JackHeartbeat::requestRefresh()
{
    {
        const std::lock_guard<std::mutex> held (refresh->lock);
        refresh->wanted = true;
    }
    refresh->asked.notify_one();
}

// Connects two temporary ports of this client to each other, which the server announces as a
// connection change, then removes whatever was registered, even if a step failed.
void JackHeartbeat::refreshFramework (void* client)
{
    const auto& jack = JackLibrary::get();
    auto* self = static_cast<jack_client_t*> (client);
    auto* out = jack.portRegister (self, "refresh_out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    auto* in = jack.portRegister (self, "refresh_in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (out != nullptr && in != nullptr && jack.connect (self, jack.portName (out), jack.portName (in)) == 0)
        jack.disconnect (self, jack.portName (out), jack.portName (in));
    for (auto* port : { out, in })
        if (port != nullptr)
            jack.portUnregister (self, port);
}

} // namespace vey::live
