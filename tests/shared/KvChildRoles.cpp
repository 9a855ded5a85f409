/*
 * Runs one role of the helper process the shared tests start. "hold-mutex" takes the named mutex,
 * prints "held" and holds it until the parent closes its input. The window roles go to
 * ServeWindows and SilentWindow, and an unknown role or missing argument gives 99.
 */
#include "KvChildRoles.h"

#include <cstdio>

#include "platform/NamedMutex.h"

namespace qbtest {

namespace {

// Blocks until the parent closes the child's input.
void WaitForEndOfInput()
{
    char c;
    while (std::fread(&c, 1, 1, stdin) == 1) {
    }
}

}  // namespace

int RunSharedChild(const std::string& role, int argc, char** argv)
{
    if (role == "hold-mutex" && argc >= 1) {
        platform::TNamedMutex m;
        bool held = false;
        std::string error;
        if (!m.TryAcquire(argv[0], held, error)) return 2;
        std::printf("held\n");
        std::fflush(stdout);
        WaitForEndOfInput();
        return 0;
    }
    if (role == "serve-windows") return ServeWindows();
    if (role == "silent-window" && argc >= 1) return SilentWindow(argv[0]);
    return 99;
}

}  // namespace qbtest
