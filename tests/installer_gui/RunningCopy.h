// Test support: a stand-in of a running Quellbox in a second process. It holds the named
// mutex and a message window of class "TPUtilWindow" with the title, prints "ready", and on
// the close request (KvMActivateApplication with WParam 2) prints "asked" and, when it obeys,
// answers 1 and ends (its mutex ends with it); otherwise it answers 0 and runs on until its
// input ends.
#pragma once

#include <poll.h>

#include <cstdio>
#include <string>

#include "platform/MessageWindow.h"
#include "platform/NamedMutex.h"
#include "shared/KvMessages.h"

namespace qbtest {

inline int RunRunningCopy(const std::string& mutex, const std::string& title, bool obey)
{
    platform::TNamedMutex held;
    bool elsewhere = false;
    std::string error;
    if (!held.TryAcquire(mutex, elsewhere, error)) return 2;
    platform::TMessageWindow window;
    if (!window.Create("TPUtilWindow", title, error)) return 2;
    bool closing = false;
    window.OnMessage = [&](platform::TWindowMessage& m) -> int64_t {
        if (m.Msg != KvMActivateApplication() || m.WParam != 2) return 0;
        std::printf("asked\n");
        std::fflush(stdout);
        closing = obey;
        return obey ? 1 : 0;
    };
    std::printf("ready\n");
    std::fflush(stdout);
    while (!closing) {
        pollfd p[2] = {{0, POLLIN, 0}, {window.Descriptor(), POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) return 3;
        if (p[0].revents != 0) return 0;
        if (p[1].revents != 0) window.ProcessPending();
    }
    return 0;
}

}  // namespace qbtest
