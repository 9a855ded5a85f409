// How the installer program ends: TerminateProgram asks for the end (the class library's
// Application.Terminate), which takes effect once the handlers running now have returned to
// the event loop; RunProgram runs that loop unless the end was asked for already (a setup
// that failed before the loop started). Both roles and every installer window end the program
// this way; a window that processes events during a long step checks ProgramTerminating
// afterwards and does nothing further.
// GUI thread only; nothing here fails.
#pragma once

namespace kvinst {

// Sets the flag and, inside RunProgram's loop, tells the running event loops to quit (modal
// loops included).
void TerminateProgram();
bool ProgramTerminating();
// The event loop's exit code (0), or 0 at once when the program is ending already.
int RunProgram();
// Clears the flag: a new run in the same process (tests).
void ClearProgramTermination();

}  // namespace kvinst
