/*
 * Carries a signal to the message thread and bounds work that may block. The signal handler sets
 * one process-wide flag, which a timer polls. Separately, a deadline thread waits for its owner's
 * destructor and ends the process if that comes too late.
 */
#include "live/Interrupts.h"

#include <atomic>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace vey::live
{

namespace
{
std::atomic<bool> requested { false };
static_assert (std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void onSignal (int) { requested.store (true); }

void catchSignals()
{
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    // The first one is ours; the next one gets the default action and ends the program. A write
    // the signal interrupts goes on.
    action.sa_flags = static_cast<int> (SA_RESETHAND | SA_RESTART);
    sigemptyset (&action.sa_mask);
    // The reset is per signal: after a Ctrl-C, a first SIGTERM still only sets the flag.
    sigaction (SIGINT, &action, nullptr);
    sigaction (SIGTERM, &action, nullptr);
}
} // namespace

Interrupts::Interrupts (std::function<void()> callback)
    : onInterrupt (std::move (callback))
{
    catchSignals();
    startTimer (kPollMilliseconds);
}

Interrupts::~Interrupts() { stopTimer(); }

bool Interrupts::wasRequested() noexcept { return requested.load(); }

void Interrupts::timerCallback()
{
    if (! wasRequested())
        return;
    // Stopped before the callback, since the flag stays set and a later tick would call it again.
    stopTimer();
    if (onInterrupt != nullptr)
        onInterrupt();
}

//==============================================================================
struct ExitDeadline::Watch
{
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    std::thread thread;
};

ExitDeadline::ExitDeadline (int exitCode, std::chrono::milliseconds limit, std::function<void()> lastWords)
    : watch (std::make_unique<Watch>())
{
    watch->thread = std::thread (
        [w = watch.get(), exitCode, limit, lastWords = std::move (lastWords)]
        {
            std::unique_lock<std::mutex> held (w->lock);
            // The predicate is tested before waiting, so a destructor that ran first is not
            // missed. On a timeout the lock stays held, and a destructor arriving during the last
            // words waits there until the process ends.
            if (w->changed.wait_for (held, limit, [w] { return w->done; }))
                return;
            if (lastWords != nullptr)
                lastWords();
            endProcessNow (exitCode);
        });
}

ExitDeadline::~ExitDeadline()
{
    {
        const std::lock_guard<std::mutex> held (watch->lock);
        watch->done = true;
    }
    watch->changed.notify_all();
    watch->thread.join();
}

void endProcessNow (int exitCode)
{
    // _exit() writes out no buffers, so the streams are flushed by hand.
    std::cout.flush();
    std::cerr.flush();
    std::fflush (nullptr);
    _exit (exitCode);
}

} // namespace vey::live
