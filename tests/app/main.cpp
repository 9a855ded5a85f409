// The application tests' entry: Qt draws off screen, so no display is needed, and the
// process runs with its own QUELLBOX_ROOT so the registry store, the autostart entries and
// the application's message window live in a temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "foundation/gui/XApplication.h"
#include "support/TempRoot.h"

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    qbtest::TempRoot root;
    TXApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
