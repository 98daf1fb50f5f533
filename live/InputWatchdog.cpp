#include "live/InputWatchdog.h"

#include "live/JackLibrary.h"

namespace vey::live
{

//==============================================================================
InputWatchdog::InputWatchdog (const LiveTuner& tunerToWatch)
    : tuner (tunerToWatch)
{
}

InputWatchdog::~InputWatchdog() = default;

void InputWatchdog::followDevice (juce::AudioIODevice* device)
{
    const auto followsJack = isJack (device);
    if (! followsJack || (heartbeat != nullptr && heartbeat->serverWentAway()))
        heartbeat.reset();
    // None for a device its server has shut down: it has nothing left to watch, and a client
    // opened now would have the JACK library clear away the quitting server's clients while their
    // threads may still be running.
    if (followsJack && heartbeat == nullptr && device->isPlaying())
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
