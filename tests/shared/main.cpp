// The shared library tests' entry. "--child <role> ..." runs one role of a second process for
// the tests that need two processes (see tests/support/ChildProcess.h); anything else runs
// the tests.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "platform/FileVersion.h"
#include "KvChildRoles.h"

QB_WHAT_VERSION("test_shared", "3.10.0.7")

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--child") return qbtest::RunSharedChild(argv[2], argc - 3, argv + 3);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
