// The host tests' entry: reads the bundle's log from the start, then runs the tests.
#include "tests/BundleLog.h"

int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    vey::test::watchBundleLog();
    return RUN_ALL_TESTS();
}
