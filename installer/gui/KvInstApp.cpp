#include "installer/gui/KvInstApp.h"

#include <QCoreApplication>

namespace kvinst {

namespace {
bool terminating = false;
bool inMainLoop = false;
}  // namespace

void TerminateProgram()
{
    terminating = true;
    // Every running loop returns once control is back in it; nothing is cut off mid-handler.
    // Before the main loop runs there is nothing to tell (and telling Qt then would make every
    // later loop return at once): RunProgram sees the flag.
    if (inMainLoop) QCoreApplication::exit(0);
}

bool ProgramTerminating() { return terminating; }

int RunProgram()
{
    if (terminating) return 0;
    inMainLoop = true;
    const int code = QCoreApplication::exec();
    inMainLoop = false;
    return code;
}

void ClearProgramTermination() { terminating = false; }

}  // namespace kvinst
