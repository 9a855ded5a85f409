// The installer's window tests: Qt draws off screen, so no display is needed. The programs
// under Xvfb are started by their own tests. "--child running-copy <mutex> <title> <obey>"
// runs a stand-in of a running Quellbox instead (see RunningCopy.h).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>

#include <string>

#include "RunningCopy.h"

int main(int argc, char** argv)
{
    if (argc >= 6 && std::string(argv[1]) == "--child" && std::string(argv[2]) == "running-copy")
        return qbtest::RunRunningCopy(argv[3], argv[4], std::string(argv[5]) == "1");
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
