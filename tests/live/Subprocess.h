#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vey::test
{

/** A program the live tests start: its output lines arrive with the moment each was read. */
class Subprocess
{
public:
    using Clock = std::chrono::steady_clock;

    struct Line
    {
        std::string text;
        Clock::time_point arrived;
    };

    /** Starts `arguments[0]` (found on PATH when it has no slash) with extra `NAME=value` settings
        in its environment. */
    explicit Subprocess (std::vector<std::string> arguments, std::vector<std::string> environment = {});
    ~Subprocess(); // kills the program if it still runs

    Subprocess (const Subprocess&) = delete;
    Subprocess& operator= (const Subprocess&) = delete;

    /** Waits until a standard-output line contains `text`; returns its index, or -1 on timeout or
        when the program closed its output first. Looks from line `from` on. */
    int waitForLine (const std::string& text, std::chrono::milliseconds timeout, size_t from = 0);

    std::vector<Line> outputLines() const;
    std::vector<std::string> errorLines() const;

    void signal (int signalNumber);

    /** The exit status, or -1 if it still runs after `timeout`; a signal's death is 128 + signal. */
    int waitForExit (std::chrono::milliseconds timeout);
    bool isRunning();

private:
    void readLines (int fd, bool isOutput);

    int child = -1;
    int exitStatus = -1;
    mutable std::mutex lock;
    std::condition_variable changed;
    std::vector<Line> out;
    std::vector<std::string> err;
    bool outClosed = false;
    std::thread outReader, errReader;
};

} // namespace vey::test
