#pragma once

// The loaded bundle carries its own copy of the framework, with its own Logger: its assertions
// and leak reports never reach this program's logger. In a test build it writes them to
// std::cerr, which it shares with this program through the C++ runtime, so that is where the
// host tests read them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vey::test
{

/** Starts reading everything written to std::cerr (which still reaches the terminal). From then
    on, a framework assertion or leak report written outside a test ends the run as a failure. */
void watchBundleLog();

/** The assertion and leak lines written since the last call; forgets them. */
std::vector<std::string> takeFrameworkComplaints();

/** Whether the bundle under test has the framework's assertions live: the one built with the
    tests does in a test build; any other (VEY_TUNER_BUNDLE, a shipped build) is taken not to. */
bool bundleHasAssertions();

/** The host tests' fixture: the bundle is loaded, and whatever the framework inside it
    complains of during the test fails the test. */
class BundleTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace vey::test
