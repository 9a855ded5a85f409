// The program entry of Quellbox: one copy per user, the forms in their order, the
// languages, the working folder and the event loop; and the unit start and end of the main
// window's unit. GUI thread (the program's only thread).
#pragma once

#include <string>

// The External Programs window's test address and test mail address (XInternetTestURL,
// XInternetTestMail) belong to that window's unit.
#include "ui/XInternetDialog.h"

// Sets the External Programs window's test addresses.
void InitializeMainUnit();
// Clears the main window's unit values (file names of the settings and the ads cache).
void FinalizeMainUnit();

// Runs the program; the process's exit status. A second copy brings the first forward and
// ends at once with 0, touching no file.
int EntryPoint(int argc, char** argv);
