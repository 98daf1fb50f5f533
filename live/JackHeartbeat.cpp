/*
 * Runs a small JACK client that counts the server's frames and other clients' connection changes,
 * and makes a connection change of its own on request. JACK's callbacks leave their results in
 * members, while a separate thread makes the port calls a refresh needs. If opening or activating
 * fails, no client is stored and no thread starts.
 */
#include "live/JackHeartbeat.h"

#include "live/JackLibrary.h"

namespace vey::live
{

namespace
{
constexpr const char* kHeartbeatName = JUCE_JACK_CLIENT_NAME " heartbeat";
} // namespace

JackHeartbeat::JackHeartbeat()
{
    const auto& jack = JackLibrary::get();
    if (! jack.isComplete())
        return;

    jack_status_t status {};
    // JackNoStartServer makes this fail when no server runs, instead of launching one.
    auto* opened = jack.clientOpen (kHeartbeatName, JackNoStartServer, &status);
    if (opened == nullptr)
        return;
    // Asked of the server, since it may alter a name that is already taken.
    ownPrefix = juce::String (jack.getClientName (opened)) + ":";
    client.store (opened); // before the callbacks that read it can run
    jack.setProcessCallback (opened, onCycle, this);
    jack.setPortConnectCallback (opened, onConnection, this);
    jack.onShutdown (opened, onShutdown, this);
    if (jack.activate (opened) != 0)
    {
        // Cleared so that the destructor does not close the client a second time.
        client.store (nullptr);
        jack.clientClose (opened);
        return;
    }
    // Captures the shared state and the client but not this, because the destructor may detach the
    // thread and leave it running.
    refresher = std::thread (
        [state = refresh, opened]
        {
            std::unique_lock<std::mutex> held (state->lock);
            for (;;)
            {
                state->asked.wait (held, [&state] { return state->wanted || state->quitting; });
                if (state->quitting)
                    return;
                // Cleared before the work: requests made until now share one refresh, and one
                // arriving during it brings another round.
                state->wanted = false;
                state->busy = true;
                // Released so that neither requestRefresh() nor the destructor waits for the
                // server.
                held.unlock();
                refreshFramework (opened);
                held.lock();
                state->busy = false;
            }
        });
}

JackHeartbeat::~JackHeartbeat()
{
    if (refresher.joinable())
    {
        bool stuck = false;
        {
            const std::lock_guard<std::mutex> held (refresh->lock);
            refresh->quitting = true;
            stuck = refresh->busy && shutDown.load();
        }
        refresh->asked.notify_one();
        if (stuck)
        {
            // Its server quit in the middle of a refresh, which may never return: the thread and
            // the client are left to it.
            refresher.detach();
            return;
        }
        // Joined before the client is closed, as a refresh in progress still uses it.
        refresher.join();
    }
    if (auto* opened = client.load())
        JackLibrary::get().clientClose (static_cast<jack_client_t*> (opened));
}

int JackHeartbeat::onCycle (juce::uint32 numFrames, void* self)
{
    static_cast<JackHeartbeat*> (self)->frames.fetch_add (numFrames, std::memory_order_relaxed);
    return 0;
}

void JackHeartbeat::onShutdown (void* self) { static_cast<JackHeartbeat*> (self)->shutDown.store (true); }

void JackHeartbeat::onConnection (juce::uint32 a, juce::uint32 b, int, void* self)
{
    // On the client's notification thread. The refresh's own connection is not counted (its ports
    // are gone, or ours, by the time this comes).
    auto& heartbeat = *static_cast<JackHeartbeat*> (self);
    const auto& jack = JackLibrary::get();
    for (const auto id : { a, b })
    {
        auto* port = jack.portById (static_cast<jack_client_t*> (heartbeat.client.load()), id);
        // One end that is gone or ours is enough to leave the change uncounted; counting our own
        // would have each refresh prompt the next.
        if (port == nullptr || juce::String (jack.portName (port)).startsWith (heartbeat.ownPrefix))
            return;
    }
    heartbeat.connectionChanges.fetch_add (1);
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
