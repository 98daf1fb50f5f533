#pragma once

#include "live/JackHeartbeat.h"
#include "live/LiveTuner.h"

#include <memory>

namespace vey::live
{

/** Whether the live input is delivering, and if not, how: the one stall watchdog of the app and
    the tool. Polled on the message thread.

    - stopped: the device said so (its server quit, or it went away).
    - stalled: no heartbeat for kStallMilliseconds. The heartbeat is the tuner's own callbacks
      while a channel is connected; while none is, the JACK server's cycles (JackHeartbeat),
      since the device does not call back then.
    - disconnected: the device runs but has no input channel connected (a JACK patchbay took the
      connection away), and its server still runs. The input reads as silence would.
    - delivering: callbacks with input come in.
*/
class InputWatchdog final
{
public:
    enum class State
    {
        delivering,
        disconnected,
        stalled,
        stopped
    };

    static constexpr juce::uint32 kStallMilliseconds = 2000;

    explicit InputWatchdog (const LiveTuner& tunerToWatch);
    ~InputWatchdog();

    /** Keeps a server heartbeat for a running JACK device (opening one when there is none, or
        when its server went away), and none otherwise. nullptr drops it: call that under ExitDeadline
        when shutting down, as its close waits for the server. */
    void followDevice (juce::AudioIODevice* device);

    /** The input's state now; `now` on juce::Time::getMillisecondCounter()'s clock. */
    State check (juce::uint32 now = juce::Time::getMillisecondCounter());

    /** Has the framework's JACK device reread which of its ports are connected (through a
        connection change of the heartbeat's own), for connections it may have heard of before
        the server made them current; nothing without a heartbeat. */
    void rereadConnections()
    {
        if (heartbeat != nullptr)
            heartbeat->requestRefresh();
    }

    /** Frames the JACK server ran since the heartbeat opened; 0 without one. */
    juce::int64 getServerFrames() const noexcept { return heartbeat != nullptr ? heartbeat->getFrames() : 0; }

private:
    void refreshAfterConnectionChanges();

    static constexpr juce::int64 kSettleFrames = 2048; // a few of the server's cycles

    const LiveTuner& tuner;
    std::unique_ptr<JackHeartbeat> heartbeat;
    juce::int64 seenChanges = 0, refreshAtFrames = -1;
    juce::int64 lastBeat = -1;
    bool lastConnected = false;
    juce::uint32 lastBeatTime = 0;

    JUCE_DECLARE_NON_COPYABLE (InputWatchdog)
};

} // namespace vey::live
