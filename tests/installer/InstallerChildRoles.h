// Roles of a second process for the installer tests (started through
// tests/support/ChildProcess.h):
//   window <class> <title>  a message window of that class and title; prints "ready", then
//                           one line "<msg> <wParam> <lParam>" per message it receives
//                           (answering 1), until its input ends.
#pragma once

namespace qbtest {

// Runs the role; its exit code (2 for an unknown role or a window that cannot be made).
int RunInstallerChild(const char* role, int argc, char** argv);

}  // namespace qbtest
