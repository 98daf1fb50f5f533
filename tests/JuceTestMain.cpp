// Runs the GoogleTest suites inside an initialised framework, as a host would provide it. Any
// framework assertion, the leak detector's included, fails the run.
#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>

namespace
{
class FailOnAssertion final : public juce::Logger
{
    void logMessage (const juce::String& message) override
    {
        std::cerr << message << std::endl;
        if (! message.contains ("JUCE Assertion failure"))
            return;

        if (testing::UnitTest::GetInstance()->current_test_info() != nullptr)
        {
            ADD_FAILURE() << message;
            return;
        }

        // Outside a test: at start-up, or the leak detector at exit.
        std::cerr << "A framework assertion fired outside a test: failing the run." << std::endl;
        std::_Exit (EXIT_FAILURE);
    }
};
} // namespace

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);

    // Never deleted: the leak detector reports after every other object has gone.
    juce::Logger::setCurrentLogger (new FailOnAssertion());

    int result = 0;
    {
        const juce::ScopedJuceInitialiser_GUI framework;
        result = RUN_ALL_TESTS();
    }
    return result;
}
