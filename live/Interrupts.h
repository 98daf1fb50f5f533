#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>

namespace vey::live
{

/** Ctrl-C and SIGTERM, for the app and the tool alike. The handler only sets a flag; a timer on
    the message thread polls it and calls `onInterrupt` there, once. The handler resets itself,
    so a second Ctrl-C ends the program at once, whatever it is waiting for.
*/
class Interrupts final : private juce::Timer
{
public:
    explicit Interrupts (std::function<void()> onInterrupt);
    ~Interrupts() override;

    /** Whether Ctrl-C or SIGTERM has come since the handler was installed. */
    static bool wasRequested() noexcept;

private:
    void timerCallback() override;

    static constexpr int kPollMilliseconds = 10;
    std::function<void()> onInterrupt;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Interrupts)
};

/** Ctrl-C and SIGTERM from the first moment of a program, before anything opens, so that one
    sent while the input opens is not lost (nor one sent to a script's background job, which
    starts with Ctrl-C ignored). Until the next call here or an Interrupts is made, a signal is
    only noted. */
void catchInterrupts() noexcept;

/** From now until an Interrupts is made, Ctrl-C or SIGTERM ends the program at once with
    `exitCode` (nothing has been said that a summary would close); one already noted ends it now. */
void endAtOnceOnInterrupt (int exitCode) noexcept;

/** Gives Ctrl-C and SIGTERM back to what they did before catchInterrupts(), and raises one that
    was noted meanwhile again: a program that will not handle them acts on them as it would have. */
void releaseInterrupts() noexcept;

/** Bounds the time the program spends opening or closing its audio: a stalled JACK server
    blocks its clients' open and close until it resumes, so when the work has not returned
    `limit` after this is made, `lastWords` runs (on another thread: it should only write a
    line), the output is flushed and the process ends with `exitCode` there and then. Destroy it
    once the work is done.
*/
class ExitDeadline final
{
public:
    ExitDeadline (int exitCode, std::chrono::milliseconds limit, std::function<void()> lastWords = {});
    ~ExitDeadline();

    static constexpr std::chrono::milliseconds kCloseLimit { 500 };
    /** How long a server has to answer a client's opening (live::kServerDoesNotAnswer says it). */
    static constexpr std::chrono::milliseconds kOpenLimit { 2000 };

private:
    struct Watch;
    std::unique_ptr<Watch> watch;

    JUCE_DECLARE_NON_COPYABLE (ExitDeadline)
};

/** Flushes everything the program said and ends it with `exitCode` there and then: no
    destructor runs, not even the static ones. */
[[noreturn]] void endProcessNow (int exitCode);

} // namespace vey::live
