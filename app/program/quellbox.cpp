// The quellbox program.
#include "app/qbEntry.h"
#include "platform/FileVersion.h"

// The program's version as the installer and the about box read it from the file.
QB_WHAT_VERSION("quellbox", QB_QUELLBOX_VERSION)

int main(int argc, char** argv) { return EntryPoint(argc, argv); }
