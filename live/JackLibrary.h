#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <jack/jack.h>

#include <chrono>

namespace vey::live
{

/** The JACK library, the one place the tuner reaches it: its functions looked up once at run time
    (the framework opens the library the same way, so a machine without JACK runs on ALSA), all
    null when it is missing, and its own printing silenced.
*/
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
    decltype (&::jack_set_error_function) setErrorFunction = nullptr;
    decltype (&::jack_set_info_function) setInfoFunction = nullptr;

    /** Whether every function a client of the tuner's own needs was found (the printers' are
        optional). */
    bool isComplete() const;

    static const JackLibrary& get();

    /** Points the library's error and information printers at nothing, if the library exists:
        the tuner says what went wrong in its own words. */
    static void silence();

    enum class Answer
    {
        answered,
        noServer, // none runs: the opening fails at once
        noAnswer  // one runs but does not answer: stalled
    };

    /** Asks a JACK server for a client, and waits at most `limit` for its answer. A stalled
        server holds the opening until it resumes, so it runs on a thread of its own, left waiting
        when the server does not answer: the library is then not to be called again (it may be
        holding its locks), and the process must end without its static destructors
        (wasLeftWaiting()). */
    static Answer askServer (std::chrono::milliseconds limit);

    /** Whether askServer() left an opening waiting on a server. */
    static bool wasLeftWaiting();

private:
    JackLibrary();
};

/** Why there is no input when the JACK server does not answer, in the app's and the tool's words. */
constexpr const char* kServerDoesNotAnswer = "the JACK server does not answer within 2 s (is it stopped?)";

/** Whether `device` is one of JACK's: its channels are the ports connected to it. */
bool isJack (const juce::AudioIODevice* device);

} // namespace vey::live
