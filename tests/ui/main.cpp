// The user-interface components' tests: Qt draws off screen, so no display is needed.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName("Quellbox");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
