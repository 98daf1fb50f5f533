#include "tests/BundleLog.h"

#include "tests/Vst3Host.h"

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <streambuf>
#include <utility>

namespace vey::test
{

namespace
{
/** Passes every character on to the stream's own buffer and keeps the lines that carry a
    framework assertion or a leak report. Writers may be on any thread. */
class ComplaintCatcher final : public std::streambuf
{
public:
    explicit ComplaintCatcher (std::streambuf* downstream)
        : original (downstream)
    {
    }

    std::vector<std::string> take()
    {
        const std::lock_guard<std::mutex> held (lock);
        return std::exchange (complaints, {});
    }

protected:
    int_type overflow (int_type c) override
    {
        if (traits_type::eq_int_type (c, traits_type::eof()))
            return traits_type::not_eof (c);
        const char ch = traits_type::to_char_type (c);
        return xsputn (&ch, 1) == 1 ? c : traits_type::eof();
    }

    std::streamsize xsputn (const char* s, std::streamsize count) override
    {
        const std::lock_guard<std::mutex> held (lock);
        const auto written = original->sputn (s, count);
        for (std::streamsize i = 0; i < count; ++i)
        {
            if (s[i] != '\n')
            {
                line += s[i];
                continue;
            }
            if (isComplaint (line))
                complain (line);
            line.clear();
        }
        return written;
    }

    int sync() override { return original->pubsync(); }

private:
    static bool isComplaint (const std::string& text)
    {
        const auto says = [&text] (const std::string& what) { return text.find (what) != std::string::npos; };
        if (! says ("JUCE Assertion failure") && ! says ("Leaked objects detected"))
            return false;

        // The one complaint let through: the assertion in AsyncUpdater's destructor, whose
        // several lines GCC reports as 67 and clang as 69. When the host releases the last
        // instance, the framework shuts itself down on the host's thread, and its desktop and
        // mouse sources may still have an update queued for the framework's own message thread,
        // which it cancels. Nothing in the plug-in's code queues them, and a host that closes a
        // view and removes the plug-in at once (as hosts do) always meets it.
        for (int line = 67; line <= 70; ++line)
            if (says ("JUCE Assertion failure in juce_AsyncUpdater.cpp:" + std::to_string (line)))
                return false;
        return true;
    }

    void complain (const std::string& text)
    {
        if (testing::UnitTest::GetInstance()->current_test_info() != nullptr)
        {
            complaints.push_back (text);
            return;
        }
        // Outside a test: at start-up, or while the module unloads at exit (the leak detector).
        const std::string verdict = "\nThe framework inside the bundle complained outside a test: failing the run.\n";
        original->sputn (verdict.data(), static_cast<std::streamsize> (verdict.size()));
        original->pubsync();
        std::_Exit (EXIT_FAILURE);
    }

    std::streambuf* const original;
    std::mutex lock;
    std::string line;
    std::vector<std::string> complaints;
};

ComplaintCatcher* catcher = nullptr;
} // namespace

void watchBundleLog()
{
    if (catcher != nullptr)
        return;
    // Never deleted: the module unloads, and may still write, after main has returned.
    catcher = new ComplaintCatcher (std::cerr.rdbuf());
    std::cerr.rdbuf (catcher);
}

std::vector<std::string> takeFrameworkComplaints()
{
    std::cerr.flush();
    return catcher != nullptr ? catcher->take() : std::vector<std::string> {};
}

bool bundleHasAssertions() { return VEY_BUNDLE_ASSERTIONS != 0 && testingTheBuiltBundle(); }

void BundleTest::SetUp()
{
    ASSERT_NE (catcher, nullptr) << "the bundle's log is not being read";
    ASSERT_TRUE (tunerModule().error().empty()) << tunerModule().error();
}

void BundleTest::TearDown()
{
    for (const auto& complaint : takeFrameworkComplaints())
        ADD_FAILURE() << "inside the bundle: " << complaint;
}

} // namespace vey::test
