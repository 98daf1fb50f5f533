/*
 * Turns SIGINT and SIGTERM into atomic flags that ordinary code reads later, and bounds blocking
 * work with a waiting thread. catchInterrupts() saves the former signal actions that
 * releaseInterrupts() puts back, so it has to run first. In between, endAtOnceOnInterrupt()
 * switches the handler from noting a signal to exiting, and constructing an Interrupts switches it
 * back and polls the flag by timer.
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
std::atomic<int> noted { 0 };           // the signal that was, for releaseInterrupts()
std::atomic<int> exitAtOnceWith { -1 }; // a code: the program ends on the signal there and then
static_assert (std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
               "set from a signal handler");

struct sigaction formerInterrupt, formerTerminate;

void onSignal (int signalNumber)
{
    // Only _exit() here: flushing streams is not async-signal-safe and could deadlock on a lock
    // the interrupted code holds.
    if (const auto code = exitAtOnceWith.load(); code >= 0)
        _exit (code);
    noted.store (signalNumber);
    requested.store (true);
}

void catchSignals (struct sigaction* formerInt = nullptr, struct sigaction* formerTerm = nullptr)
{
    struct sigaction action
    {
    };
    action.sa_handler = onSignal;
    // The first one is ours; the next one gets the default action and ends the program. A write
    // the signal interrupts goes on.
    action.sa_flags = static_cast<int> (SA_RESETHAND | SA_RESTART);
    sigemptyset (&action.sa_mask);
    sigaction (SIGINT, &action, formerInt);
    sigaction (SIGTERM, &action, formerTerm);
}
} // namespace

void catchInterrupts() noexcept { catchSignals (&formerInterrupt, &formerTerminate); }

void endAtOnceOnInterrupt (int exitCode) noexcept
{
    // Stored before the flag is read, so a signal landing between the two lines still ends the
    // program.
    exitAtOnceWith.store (exitCode);
    if (requested.load())
        endProcessNow (exitCode);
}

void releaseInterrupts() noexcept
{
    // Restored before the raise below, which would otherwise land in onSignal() again.
    sigaction (SIGINT, &formerInterrupt, nullptr);
    sigaction (SIGTERM, &formerTerminate, nullptr);
    if (const auto signalNumber = noted.exchange (0); signalNumber != 0)
    {
        requested.store (false);
        raise (signalNumber);
    }
}

Interrupts::Interrupts (std::function<void()> callback)
    : onInterrupt (std::move (callback))
{
    // Installing again rearms a handler that an earlier signal reset. The flag is not cleared, so
    // a signal already noted reaches the callback on the first tick.
    catchSignals();
    exitAtOnceWith.store (-1); // this one's timer sums up the run from now on
    startTimer (kPollMilliseconds);
}

Interrupts::~Interrupts() { stopTimer(); }

bool Interrupts::wasRequested() noexcept { return requested.load(); }

void Interrupts::timerCallback()
{
    if (! wasRequested())
        return;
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
            // On timeout the lock stays held through lastWords and the exit, so a destructor
            // arriving late blocks instead of letting the program carry on.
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
    std::cout.flush();
    std::cerr.flush();
    std::fflush (nullptr);
    _exit (exitCode);
}

} // namespace vey::live
