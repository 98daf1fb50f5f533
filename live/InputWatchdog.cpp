#include "live/InputWatchdog.h"

#include <dlfcn.h>
#include <jack/jack.h>

#include <type_traits>

namespace vey::live
{

namespace
{
/** The JACK library's functions the heartbeat needs, looked up once; all null without the library. */
struct JackLibrary
{
    decltype (&::jack_client_open) clientOpen = nullptr;
    decltype (&::jack_client_close) clientClose = nullptr;
    decltype (&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&::jack_on_shutdown) onShutdown = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_set_port_connect_callback) setPortConnectCallback = nullptr;
    decltype (&::jack_get_client_name) getClientName = nullptr;
    decltype (&::jack_port_by_id) portById = nullptr;
    decltype (&::jack_port_name) portName = nullptr;
    decltype (&::jack_port_register) portRegister = nullptr;
    decltype (&::jack_port_unregister) portUnregister = nullptr;
    decltype (&::jack_connect) connect = nullptr;
    decltype (&::jack_disconnect) disconnect = nullptr;

    JackLibrary()
    {
        auto* library = dlopen ("libjack.so.0", RTLD_LAZY);
        if (library == nullptr)
            return;
        // The library stays loaded, as the framework keeps it.
        const auto find = [library] (auto& function, const char* name)
        { function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (library, name)); };
        find (clientOpen, "jack_client_open");
        find (clientClose, "jack_client_close");
        find (setProcessCallback, "jack_set_process_callback");
        find (onShutdown, "jack_on_shutdown");
        find (activate, "jack_activate");
        find (setPortConnectCallback, "jack_set_port_connect_callback");
        find (getClientName, "jack_get_client_name");
        find (portById, "jack_port_by_id");
        find (portName, "jack_port_name");
        find (portRegister, "jack_port_register");
        find (portUnregister, "jack_port_unregister");
        find (connect, "jack_connect");
        find (disconnect, "jack_disconnect");
    }

    bool isComplete() const
    {
        return clientOpen != nullptr && clientClose != nullptr && setProcessCallback != nullptr && onShutdown != nullptr
               && activate != nullptr && setPortConnectCallback != nullptr && getClientName != nullptr
               && portById != nullptr && portName != nullptr && portRegister != nullptr && portUnregister != nullptr
               && connect != nullptr && disconnect != nullptr;
    }

    static const JackLibrary& get()
    {
        static const JackLibrary library;
        return library;
    }
};

constexpr const char* kHeartbeatName = JUCE_JACK_CLIENT_NAME " heartbeat";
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
    ownPrefix = juce::String (jack.getClientName (opened)) + ":";
    client.store (opened); // before the callbacks that read it can run
    jack.setProcessCallback (opened, onCycle, this);
    jack.setPortConnectCallback (opened, onConnection, this);
    jack.onShutdown (opened, onShutdown, this);
    if (jack.activate (opened) != 0)
    {
        client.store (nullptr);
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

//==============================================================================
InputWatchdog::InputWatchdog (const LiveTuner& tunerToWatch)
    : tuner (tunerToWatch)
{
}

InputWatchdog::~InputWatchdog() = default;

void InputWatchdog::followDevice (juce::AudioIODevice* device)
{
    const auto isJack = device != nullptr && device->getTypeName() == "JACK";
    if (! isJack || (heartbeat != nullptr && heartbeat->serverWentAway()))
        heartbeat.reset();
    // None for a device its server has shut down: it has nothing left to watch, and a client
    // opened now would have the JACK library clear away the quitting server's clients while their
    // threads may still be running.
    if (isJack && heartbeat == nullptr && device->isPlaying())
    {
        heartbeat = std::make_unique<JackHeartbeat>();
        if (! heartbeat->isOpen())
            heartbeat.reset();
    }
    lastBeat = -1; // a new count
    seenChanges = 0;
    refreshAtFrames = -1;
}

InputWatchdog::State InputWatchdog::check (juce::uint32 now)
{
    if (! tuner.isRunning())
        return State::stopped;

    if (heartbeat != nullptr)
        refreshAfterConnectionChanges();

    const auto connected = tuner.getNumChannelsTuned() > 0;
    const auto beat = connected || heartbeat == nullptr ? tuner.getCallbacks() : heartbeat->getFrames();
    if (beat != lastBeat || connected != lastConnected)
    {
        lastBeat = beat;
        lastConnected = connected;
        lastBeatTime = now;
    }
    if (now - lastBeatTime > kStallMilliseconds)
        return State::stalled;
    return connected ? State::delivering : State::disconnected;
}

void InputWatchdog::refreshAfterConnectionChanges()
{
    // The framework's JACK device rereads which of its ports are connected on each connection
    // change it hears of, but can hear of one before the server has made it current (at its next
    // cycle), and then misses it until the next change: a port connected again would stay
    // unheard. A change of its own, a few cycles after the last one, makes it read them again.
    const auto changes = heartbeat->getConnectionChanges();
    const auto frames = heartbeat->getFrames();
    if (changes != seenChanges)
    {
        seenChanges = changes;
        refreshAtFrames = frames + kSettleFrames;
    }
    else if (refreshAtFrames >= 0 && frames >= refreshAtFrames)
    {
        refreshAtFrames = -1;
        heartbeat->requestRefresh();
    }
}

} // namespace vey::live
