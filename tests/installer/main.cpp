// The installer tests' entry. "--child <role> ..." runs one role of a second process for the
// tests that need two processes (see tests/support/ChildProcess.h); anything else runs the
// tests.
#include <gtest/gtest.h>

#include <string>

#include "InstallerChildRoles.h"

int main(int argc, char** argv)
{
    if (argc >= 3 && std::string(argv[1]) == "--child") return qbtest::RunInstallerChild(argv[2], argc - 3, argv + 3);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
