// A stand-in for a program of the package until the program itself is built: it carries the
// program's name and version as its what-string (so the installer's version tests see it) and,
// started, writes that string and its arguments to standard output.
#include <cstdio>

#include "platform/FileVersion.h"

#ifndef QB_STANDIN_NAME
#define QB_STANDIN_NAME "quellbox"
#endif
#ifndef QB_STANDIN_VERSION
#define QB_STANDIN_VERSION "0.0.0.0"
#endif

QB_WHAT_VERSION(QB_STANDIN_NAME, QB_STANDIN_VERSION)

int main(int argc, char** argv)
{
    std::printf("%s\n", qbWhatVersionString + 4);
    for (int i = 1; i < argc; ++i) std::printf("%s\n", argv[i]);
    return 0;
}
