// The user-interface components' tests: Qt draws off screen, so no display is needed, and the
// process runs with its own QUELLBOX_ROOT so the registry and the message windows live in a
// temporary folder. "--child <role> ..." runs one role of a second process (UiChildRoles.h);
// anything else runs the tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "foundation/gui/XApplication.h"
#include "support/TempRoot.h"
#include "tests/ui/UiChildRoles.h"

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc >= 3 && std::string(argv[1]) == "--child") return RunUiChild(argv[2], argc - 3, argv + 3);
    qbtest::TempRoot root;
    TXApplication app(argc, argv);
    QApplication::setApplicationDisplayName("Quellbox");
    InitApplicationUtilities();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
