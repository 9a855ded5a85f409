// The quellbox program.
#include "app/qbEntry.h"
#include "platform/FileVersion.h"
#include "platform/PlatformFiles.h"

// The program's version as the installer and the about box read it from the file.
QB_WHAT_VERSION("quellbox", QB_QUELLBOX_VERSION)

int main(int argc, char** argv)
{
    platform::LetWritesFailBeyondTheFileSizeLimit();
    return EntryPoint(argc, argv);
}
