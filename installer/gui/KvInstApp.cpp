#include "installer/gui/KvInstApp.h"

#include <QCoreApplication>

namespace kvinst {

namespace {
bool terminating = false;
bool inMainLoop = false;
TKvExitCode exitCode = kvExitCancelled;
}  // namespace

void TerminateProgram(TKvExitCode code)
{
    if (!terminating) exitCode = code;
    terminating = true;
    // Every running loop returns once control is back in it; nothing is cut off mid-handler.
    // Before the main loop runs there is nothing to tell (and telling Qt then would make every
    // later loop return at once): RunProgram sees the flag.
    if (inMainLoop) QCoreApplication::exit(0);
}

bool ProgramTerminating() { return terminating; }

TKvExitCode ProgramExitCode() { return terminating ? exitCode : kvExitCancelled; }

int RunProgram()
{
    if (!terminating) {
        inMainLoop = true;
        (void)QCoreApplication::exec();
        inMainLoop = false;
    }
    return ProgramExitCode();
}

void ClearProgramTermination()
{
    terminating = false;
    exitCode = kvExitCancelled;
}

}  // namespace kvinst
