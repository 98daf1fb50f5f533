/*
 * Runs a program by fork and exec and follows what it prints. Its error output, and its standard
 * output when captured, go through pipes to reader threads that cut them into lines; the lists
 * they fill are shared with the test's thread under one mutex, and a condition variable wakes
 * whoever waits for a line. The exit status is polled for and kept once collected. Ending goes
 * through finish(), also from the destructor: it kills a program still running, then joins the
 * readers.
 */
#include "tests/support/Subprocess.h"

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace vey::test
{

Subprocess::Subprocess (std::vector<std::string> arguments, std::vector<std::string> environment,
                        const std::string& workingFolder, Output output, Interrupt interrupt)
{
    // Closed on exec, so that a later program does not hold this one's pipes open.
    int outPipe[2], errPipe[2];
    if (pipe2 (outPipe, O_CLOEXEC) != 0)
        return;
    if (pipe2 (errPipe, O_CLOEXEC) != 0)
    {
        close (outPipe[0]);
        close (outPipe[1]);
        return;
    }

    // The parent's environment, with each extra setting replacing one of the same name.
    std::vector<std::string> settings;
    for (char** e = environ; *e != nullptr; ++e)
    {
        const std::string setting (*e);
        // The name keeps its "=", so that only a whole name matches: "LANG=C" gives "LANG=", which
        // an extra "LANG=de" replaces and "LANGUAGE=de" does not.
        const auto name = setting.substr (0, setting.find ('=') + 1);
        bool replaced = false;
        for (const auto& extra : environment)
            replaced = replaced || extra.compare (0, name.size(), name) == 0;
        if (! replaced)
            settings.push_back (setting);
    }
    for (const auto& extra : environment)
        settings.push_back (extra);

    // Built before the fork: the child has only the forking thread, and a lock another thread held
    // at that moment, such as the allocator's, would stay locked there. The pointers lead into
    // arguments and settings, which must not change until the exec.
    std::vector<char*> argv, envp;
    for (auto& a : arguments)
        argv.push_back (a.data());
    argv.push_back (nullptr);
    for (auto& s : settings)
        envp.push_back (s.data());
    envp.push_back (nullptr);

    const bool captured = output == Output::captured;
    // Marking the output as closed at once lets waitForLine() give up straight away instead of
    // waiting out its time. No lock is needed, as no reader runs yet.
    if (! captured)
    {
        close (outPipe[0]); // nobody reads the output: for a pipe with no reader, not even the child
        outClosed = true;
    }

    child = fork();
    if (child == 0)
    {
        // It dies with the test program, whatever ends that: no server or client outlives a
        // crashed test.
        prctl (PR_SET_PDEATHSIG, SIGKILL);
        if (interrupt == Interrupt::ignored)
            std::signal (SIGINT, SIG_IGN); // kept across exec
        if (output == Output::fullDevice)
        {
            // Every write to this device fails as on a full disk.
            const int full = open ("/dev/full", O_WRONLY);
            dup2 (full, STDOUT_FILENO);
            close (full);
        }
        else if (output == Output::closed)
            close (STDOUT_FILENO);
        else
            dup2 (outPipe[1], STDOUT_FILENO);
        // The copy made by dup2 does not inherit close-on-exec, so it stays open in the new
        // program while the pipe's own descriptors go.
        dup2 (errPipe[1], STDERR_FILENO);
        if (captured)
            close (outPipe[0]);
        close (errPipe[0]);
        close (outPipe[1]);
        close (errPipe[1]);
        // _exit leaves out the exit handlers and buffered streams copied from the test program,
        // which would otherwise run or be written twice. 127 is also what waitForExit() gives for
        // a program that never started.
        if (! workingFolder.empty() && chdir (workingFolder.c_str()) != 0)
            _exit (127);
        execvpe (argv[0], argv.data(), envp.data());
        _exit (127);
    }
    // A reader sees the end of a pipe only when no write end is open, so the parent must give up
    // its own or the readers would never finish.
    close (outPipe[1]);
    close (errPipe[1]);
    if (child < 0)
    {
        if (captured)
            close (outPipe[0]);
        close (errPipe[0]);
        return;
    }
    if (captured)
        outReader = std::thread ([this, fd = outPipe[0]] { readLines (fd, true); });
    errReader = std::thread ([this, fd = errPipe[0]] { readLines (fd, false); });
}

Subprocess::~Subprocess() { finish (std::chrono::milliseconds (0)); }

// Runs on a reader's own thread and owns fd, which it closes at the end. For the standard output
// it also keeps the raw bytes, line ends included, for output().
void Subprocess::readLines (int fd, bool isOutput)
{
    std::string partial;
    char buffer[4096];
    for (;;)
    {
        const auto n = read (fd, buffer, sizeof (buffer));
        if (n <= 0)
            break;
        const auto now = Clock::now();
        partial.append (buffer, static_cast<size_t> (n));
        if (isOutput)
        {
            const std::lock_guard<std::mutex> guard (lock);
            outBytes.append (buffer, static_cast<size_t> (n));
        }
        // A read can end in the middle of a line: "ab\ncd" yields the line "ab" and leaves "cd"
        // for the next read to complete. Lines completed by the same read share one time.
        for (auto end = partial.find ('\n'); end != std::string::npos; end = partial.find ('\n'))
        {
            {
                const std::lock_guard<std::mutex> guard (lock);
                if (isOutput)
                    out.push_back ({ partial.substr (0, end), now });
                else
                    err.push_back (partial.substr (0, end));
            }
            changed.notify_all();
            partial.erase (0, end + 1);
        }
    }
    close (fd);
    const std::lock_guard<std::mutex> guard (lock);
    // Text after the last line end still counts as a line. It is added under the same lock that
    // marks the output closed, so a waiter that sees the mark sees this line too.
    if (! partial.empty())
    {
        if (isOutput)
            out.push_back ({ partial, Clock::now() });
        else
            err.push_back (partial);
    }
    if (isOutput)
        outClosed = true;
    changed.notify_all();
}

// Returns the line's index, so a caller can pass that index plus one as from to wait for the next
// match, or -1 when time runs out or the output ends without one.
int Subprocess::waitForLine (const std::string& text, std::chrono::milliseconds timeout, size_t from)
{
    std::unique_lock<std::mutex> guard (lock);
    const auto deadline = Clock::now() + timeout;
    for (;;)
    {
        for (auto i = from; i < out.size(); ++i)
            if (out[i].text.find (text) != std::string::npos)
                return static_cast<int> (i);
        // The wait releases the lock, so a line may arrive just as the time runs out; the lines
        // are looked through once more before giving up.
        if (outClosed || changed.wait_until (guard, deadline) == std::cv_status::timeout)
        {
            for (auto i = from; i < out.size(); ++i)
                if (out[i].text.find (text) != std::string::npos)
                    return static_cast<int> (i);
            return -1;
        }
    }
}

std::vector<Subprocess::Line> Subprocess::outputLines() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return out;
}

std::string Subprocess::output() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return outBytes;
}

std::vector<std::string> Subprocess::errorLines() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return err;
}

void Subprocess::signal (int signalNumber)
{
    // kill() takes 0 and negative numbers as process groups, so without this check the signal
    // could reach the test program itself.
    if (child > 0)
        kill (child, signalNumber);
}

bool Subprocess::catches (int signalNumber) const
{
    if (child <= 0)
        return false;
    // "SigCgt:" in /proc/PID/status: the caught signals, a hexadecimal mask, signal n at bit n - 1.
    std::ifstream status ("/proc/" + std::to_string (child) + "/status");
    // SIGINT is 2, so its bit is bit 1: a mask ending in 2 gives 1 after the shift and the signal
    // is caught.
    for (std::string line; std::getline (status, line);)
        if (line.rfind ("SigCgt:", 0) == 0)
            return ((std::stoull (line.substr (7), nullptr, 16) >> (signalNumber - 1)) & 1u) != 0;
    return false;
}

int Subprocess::waitForExit (std::chrono::milliseconds timeout)
{
    if (child <= 0)
        return 127; // never started
    const auto deadline = Clock::now() + timeout;
    // A negative status means not collected yet. waitpid hands it over only once, so later calls
    // answer from the stored value.
    while (exitStatus < 0)
    {
        int status = 0;
        if (waitpid (child, &status, WNOHANG) == child)
        {
            // A program ended by a signal gives 128 plus its number, as in a shell: SIGKILL, 9,
            // gives 137.
            exitStatus = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
            break;
        }
        // The clock is read after waitpid, so even a zero timeout notices a program that has
        // already ended.
        if (Clock::now() > deadline)
            return -1;
        std::this_thread::sleep_for (std::chrono::milliseconds (5));
    }
    return exitStatus;
}

int Subprocess::finish (std::chrono::milliseconds timeout)
{
    const auto status = waitForExit (timeout);
    if (status == -1 && child > 0)
    {
        kill (child, SIGKILL);
        // Collects the killed program so that it does not stay a zombie. The status returned below
        // is still -1, which tells the caller it had to be killed.
        waitForExit (std::chrono::seconds (5));
    }
    // The pipes close with the program, so that the readers end with its last line.
    if (outReader.joinable())
        outReader.join();
    if (errReader.joinable())
        errReader.join();
    return status;
}

bool Subprocess::isRunning() { return waitForExit (std::chrono::milliseconds (0)) < 0; }

} // namespace vey::test
