// How the installer program ends: TerminateProgram asks for the end (the class library's
// Application.Terminate) with the program's exit status, which takes effect once the handlers
// running now have returned to the event loop; RunProgram runs that loop unless the end was
// asked for already (a setup that failed before the loop started). Both roles and every
// installer window end the program this way; a window that processes events during a long step
// checks ProgramTerminating afterwards and does nothing further.
// GUI thread only; nothing here fails.
#pragma once

namespace kvinst {

// The exit status of kvuinst3 (README, section on the installer). Only a finished install or
// uninstall ends with 0.
enum TKvExitCode : int {
    kvExitDone = 0,         // the install or the uninstall finished
    kvExitCancelled = 1,    // the user cancelled (or a stop signal came) before the end
    kvExitCannotStart = 2,  // wrong command line, or a setup package or uninstall log that cannot be read
    kvExitFailed = 3,       // the install stopped on an error, or the uninstall could not remove everything
    kvExitNeedsAdmin = 4,   // the setup or uninstall needs administrator rights
    kvExitNoDisplay = 5,    // the display could not be opened
};

// Sets the flag and, inside RunProgram's loop, tells the running event loops to quit (modal
// loops included). The first call's code is the program's exit status.
void TerminateProgram(TKvExitCode code);
bool ProgramTerminating();
// The exit status given to TerminateProgram once the loop has returned (at once when the
// program is ending already); kvExitCancelled when the loop ended otherwise.
int RunProgram();
// The exit status TerminateProgram was given (kvExitCancelled before any call).
TKvExitCode ProgramExitCode();
// Clears the flag and the status: a new run in the same process (tests).
void ClearProgramTermination();

}  // namespace kvinst
