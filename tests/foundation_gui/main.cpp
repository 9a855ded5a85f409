// The window tests' entry: Qt draws off screen, so no display is needed. "--child <role> ..."
// runs one role of a second process for the tests that need two (see
// tests/support/ChildProcess.h); anything else runs the tests.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <string>

#include "tests/foundation_gui/GuiChildRoles.h"

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (argc >= 3 && std::string(argv[1]) == "--child") return RunGuiChild(argv[2], argc - 3, argv + 3);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
