#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace vey::live
{

/** A JACK client of its own, with no ports, that counts the server's frames.

    The framework's JACK device calls the tuner back only while one of its ports is connected, so
    the tuner's own callbacks cannot tell a disconnected input (the server running, nothing
    connected) from a stalled server (no cycle at all). The server runs every active client's
    process callback each cycle, connected or not: this one only adds up the frames. Closing it,
    like any JACK client, waits for the server.

    Its client is closed only while its server still runs. Closing a client cancels the library's
    threads at any instruction, and once the server has gone they are busy reporting it (with the
    C library's locale lock held): cancelled then, they would leave that lock held for good, and
    the next text the program lays out would wait for it forever. A client whose server went away
    or stopped cycling is kept, with what its callbacks point at, for the rest of the process.
*/
class JackHeartbeat final
{
public:
    /** Opens and activates the client; isOpen() is false when no JACK server answers. */
    JackHeartbeat();
    ~JackHeartbeat();

    bool isOpen() const noexcept { return shared->client.load() != nullptr; }

    /** Frames the server has run since the client opened. */
    juce::int64 getFrames() const noexcept { return shared->frames.load (std::memory_order_relaxed); }

    /** Whether the server told the client it is shutting down (the server quit). */
    bool serverWentAway() const noexcept { return shared->shutDown.load(); }

    /** Connections made or broken between other clients' ports since the client opened. */
    juce::int64 getConnectionChanges() const noexcept { return shared->connectionChanges.load(); }

    /** Heartbeats whose client was kept at their deletion, their server gone or stalled. */
    static int countKeptClients();

    /** Has two ports of its own connected and disconnected again, on a thread of its own (it
        waits for the server): every client hears of a connection change, and the framework's
        device rereads which of its ports are connected. */
    void requestRefresh();

private:
    static int onCycle (juce::uint32 numFrames, void* self);
    static void onConnection (juce::uint32 a, juce::uint32 b, int connect, void* self);
    static void onShutdown (void* self);
    static void refreshFramework (void* client);

    /** What the refreshing thread shares with the client, kept alive by the thread too: a refresh
        that the server's quitting leaves waiting forever is let go with it. */
    struct Refresher
    {
        std::mutex lock;
        std::condition_variable asked;
        bool wanted = false, quitting = false, busy = false;
    };

    /** What the library's callbacks read and write: deleted only with a closed client. */
    struct Shared
    {
        std::atomic<void*> client { nullptr }; // a jack_client_t, through the library opened at run time
        juce::String ownPrefix;                // "<its name>:", to tell its own ports
        std::atomic<juce::int64> frames { 0 }, connectionChanges { 0 };
        std::atomic<bool> shutDown { false };
    };

    /** Whether the server still cycles: its frames move within a few of its periods. */
    bool serverStillCycles() const;

    Shared* const shared = new Shared();

    std::shared_ptr<Refresher> refresh = std::make_shared<Refresher>();
    std::thread refresher;

    JUCE_DECLARE_NON_COPYABLE (JackHeartbeat)
};

} // namespace vey::live
