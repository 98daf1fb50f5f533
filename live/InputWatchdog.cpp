#include "InputWatchdog.h"

#include <dlfcn.h>
#include <jack/jack.h>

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

    JackLibrary()
    {
        auto* library = dlopen ("libjack.so.0", RTLD_LAZY);
        if (library == nullptr)
            return;
        // The library stays loaded, as the framework keeps it.
        clientOpen = reinterpret_cast<decltype (clientOpen)> (dlsym (library, "jack_client_open"));
        clientClose = reinterpret_cast<decltype (clientClose)> (dlsym (library, "jack_client_close"));
        setProcessCallback =
            reinterpret_cast<decltype (setProcessCallback)> (dlsym (library, "jack_set_process_callback"));
        onShutdown = reinterpret_cast<decltype (onShutdown)> (dlsym (library, "jack_on_shutdown"));
        activate = reinterpret_cast<decltype (activate)> (dlsym (library, "jack_activate"));
    }

    bool isComplete() const
    {
        return clientOpen != nullptr && clientClose != nullptr && setProcessCallback != nullptr && onShutdown != nullptr
               && activate != nullptr;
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
    jack.setProcessCallback (opened, onCycle, this);
    jack.onShutdown (opened, onShutdown, this);
    if (jack.activate (opened) != 0)
    {
        jack.clientClose (opened);
        return;
    }
    client = opened;
}

JackHeartbeat::~JackHeartbeat()
{
    if (client != nullptr)
        JackLibrary::get().clientClose (static_cast<jack_client_t*> (client));
}

int JackHeartbeat::onCycle (unsigned int numFrames, void* self)
{
    static_cast<JackHeartbeat*> (self)->frames.fetch_add (numFrames, std::memory_order_relaxed);
    return 0;
}

void JackHeartbeat::onShutdown (void* self) { static_cast<JackHeartbeat*> (self)->shutDown.store (true); }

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
    if (isJack && heartbeat == nullptr)
    {
        heartbeat = std::make_unique<JackHeartbeat>();
        if (! heartbeat->isOpen())
            heartbeat.reset();
    }
    lastBeat = -1; // a new count
}

InputWatchdog::State InputWatchdog::check (juce::uint32 now)
{
    if (! tuner.isRunning())
        return State::stopped;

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

} // namespace vey::live
