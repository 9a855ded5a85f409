/*
 * Runs as the second process of the installer tests. The window role creates a message window and
 * prints each message it receives on standard output until standard input signals.
 */
#include "InstallerChildRoles.h"

#include <poll.h>

#include <cstdio>
#include <string>

#include "platform/MessageWindow.h"

namespace qbtest {

namespace {

int ServeWindow(const std::string& className, const std::string& title)
{
    platform::TMessageWindow w;
    std::string error;
    if (!w.Create(className, title, error)) return 2;
    w.OnMessage = [](platform::TWindowMessage& m) -> int64_t {
        std::printf("%u %llu %lld\n", m.Msg, static_cast<unsigned long long>(m.WParam), static_cast<long long>(m.LParam));
        std::fflush(stdout);
        return 1;
    };
    std::printf("ready\n");
    std::fflush(stdout);
    for (;;) {
        // Waits on standard input and on the window's descriptor. Any event on input, whether data
        // or end, stops the role with 0, and a poll failure returns 3. Each message is answered
        // with 1.
        pollfd p[2] = {{0, POLLIN, 0}, {w.Descriptor(), POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) return 3;
        if (p[0].revents != 0) return 0;
        if (p[1].revents != 0) w.ProcessPending();
    }
}

}  // namespace

int RunInstallerChild(const char* role, int argc, char** argv)
{
    const std::string r = role;
    // The window role needs a class and a title; anything else returns 2.
    if (r == "window" && argc >= 2) return ServeWindow(argv[0], argv[1]);
    return 2;
}

}  // namespace qbtest
