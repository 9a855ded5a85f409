// Roles of the second process that the shared library tests start (tests/support/ChildProcess.h).
#pragma once

#include <string>

namespace qbtest {

// Message windows (KvWindowRoles.cpp): "serve-windows" and "silent-window <title>".
int ServeWindows();
int SilentWindow(const std::string& title);

// Runs the role; its exit code (99 for an unknown role).
int RunSharedChild(const std::string& role, int argc, char** argv);

}  // namespace qbtest
