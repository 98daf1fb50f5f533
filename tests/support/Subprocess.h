#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vey::test
{

/** A program a test starts without a shell: its output lines arrive with the moment each was
    read, and its standard output is also kept byte for byte (a picture written there). */
class Subprocess
{
public:
    using Clock = std::chrono::steady_clock;

    struct Line
    {
        std::string text;
        Clock::time_point arrived;
    };

    /** Where the program's standard output goes: read by the test, or somewhere every write
        fails, for the tests of how a program meets that. */
    enum class Output
    {
        captured,
        closed,          // no descriptor 1 at all
        fullDevice,      // /dev/full: the disk is full
        pipeWithNoReader // the reader has gone: EPIPE
    };

    /** How the program's Ctrl-C starts: as the test's, or ignored, as a shell starts a script's
        background job. */
    enum class Interrupt
    {
        inherited,
        ignored
    };

    /** Starts `arguments[0]` (found on PATH when it has no slash) with extra `NAME=value` settings
        in its environment, in `workingFolder` when one is given. */
    explicit Subprocess (std::vector<std::string> arguments, std::vector<std::string> environment = {},
                         const std::string& workingFolder = {}, Output output = Output::captured,
                         Interrupt interrupt = Interrupt::inherited);
    ~Subprocess(); // kills the program if it still runs

    Subprocess (const Subprocess&) = delete;
    Subprocess& operator= (const Subprocess&) = delete;

    /** Waits until a standard-output line contains `text`; returns its index, or -1 on timeout or
        when the program closed its output first. Looks from line `from` on. */
    int waitForLine (const std::string& text, std::chrono::milliseconds timeout, size_t from = 0);

    std::vector<Line> outputLines() const;
    std::vector<std::string> errorLines() const;

    /** Everything written to standard output so far, as it was written. */
    std::string output() const;

    void signal (int signalNumber);

    /** Whether the program has a handler of its own for the signal now (the system's view of it). */
    bool catches (int signalNumber) const;

    /** The exit status, or -1 if it still runs after `timeout`; a signal's death is 128 + signal. */
    int waitForExit (std::chrono::milliseconds timeout);

    /** Waits for the exit as waitForExit() does, then until the last of the output has been read;
        a program still running after `timeout` is killed, and -1 returned. */
    int finish (std::chrono::milliseconds timeout);
    bool isRunning();

private:
    void readLines (int fd, bool isOutput);

    int child = -1;
    int exitStatus = -1;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<Line> out;
    std::string outBytes;
    std::vector<std::string> err;
    bool outClosed = false;
    std::thread outReader, errReader;
};

} // namespace vey::test
