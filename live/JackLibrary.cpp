/*
 * Opens libjack at run time and keeps the addresses of the functions the tuner calls in one
 * object, built at the first get(). askServer() uses them to open and close a short-lived client
 * on a detached thread, and turns the outcome into an Answer within the caller's limit. The other
 * calls are lookups on that object, on a process-wide flag or on a device's type name.
 */
#include "live/JackLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>

namespace vey::live
{

namespace
{
void ignoreJackMessage (const char*) {}

// Set when a probe misses its limit and not cleared afterwards, even if its opening completes
// later.
std::atomic<bool> probeLeftWaiting { false };
} // namespace

JackLibrary::JackLibrary()
{
    auto* library = dlopen ("libjack.so.0", RTLD_LAZY);
    if (library == nullptr)
        return;
    // The library stays loaded, as the framework keeps it: the printers set in it must stay valid.
    const auto find = [library] (auto& function, const char* name)
    { function = reinterpret_cast<std::remove_reference_t<decltype (function)>> (dlsym (library, name)); };
    // dlsym() gives null for a name the library lacks, so single pointers can stay null in a
    // library that did open; isComplete() tells the two cases apart.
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
    find (setErrorFunction, "jack_set_error_function");
    find (setInfoFunction, "jack_set_info_function");
}

bool JackLibrary::isComplete() const
{
    return clientOpen != nullptr && clientClose != nullptr && setProcessCallback != nullptr && onShutdown != nullptr
           && activate != nullptr && setPortConnectCallback != nullptr && getClientName != nullptr
           && portById != nullptr && portName != nullptr && portRegister != nullptr && portUnregister != nullptr
           && connect != nullptr && disconnect != nullptr;
}

const JackLibrary& JackLibrary::get()
{
    static const JackLibrary library;
    return library;
}

void JackLibrary::silence()
{
    const auto& jack = get();
    if (jack.setErrorFunction != nullptr)
        jack.setErrorFunction (ignoreJackMessage);
    if (jack.setInfoFunction != nullptr)
        jack.setInfoFunction (ignoreJackMessage);
}

JackLibrary::Answer JackLibrary::askServer (std::chrono::milliseconds limit)
{
    const auto& jack = get();
    if (jack.clientOpen == nullptr || jack.clientClose == nullptr)
        return Answer::noServer;
    silence(); // an opening with no server prints several lines

    // Shared with the opening thread, which may outlive this call.
    struct Probe
    {
        std::mutex lock;
        std::condition_variable done;
        bool finished = false, answered = false;
    };
    auto probe = std::make_shared<Probe>();
    // The thread holds its own share of the probe, and jack refers to the static object rather
    // than to this call's frame, so both are still there if the call returns first.
    std::thread (
        [probe, &jack]
        {
            jack_status_t status {};
            // JackNoStartServer keeps the question from changing its own answer: without it, the
            // opening could start a server.
            auto* client = jack.clientOpen (JUCE_JACK_CLIENT_NAME " probe", JackNoStartServer, &status);
            if (client != nullptr)
                jack.clientClose (client);
            // The result is posted only after the client is closed, so a close that hangs runs
            // into the limit as well.
            const std::lock_guard<std::mutex> held (probe->lock);
            probe->finished = true;
            probe->answered = client != nullptr;
            probe->done.notify_all();
        })
        .detach();

    std::unique_lock<std::mutex> held (probe->lock);
    // The predicate is tested before the first wait, so a thread that has already finished is not
    // missed, and a spurious wake-up does not count as an answer.
    if (! probe->done.wait_for (held, limit, [&probe] { return probe->finished; }))
    {
        probeLeftWaiting = true;
        return Answer::noAnswer;
    }
    return probe->answered ? Answer::answered : Answer::noServer;
}

bool JackLibrary::wasLeftWaiting() { return probeLeftWaiting.load(); }

bool isJack (const juce::AudioIODevice* device)
{
    return device != nullptr && const_cast<juce::AudioIODevice*> (device)->getTypeName() == "JACK";
}

} // namespace vey::live
