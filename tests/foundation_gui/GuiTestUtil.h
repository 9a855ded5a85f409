// Helpers of the window tests: waiting on a condition while the event loop runs.
#pragma once

#include <QCoreApplication>
#include <QThread>

#include <chrono>

#include "support/ChildProcess.h"

namespace qbtest {

// Runs the event loop until done() holds; false after timeoutMs without it.
template <class F>
bool ProcessEventsUntil(F done, int timeoutMs = 60000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(1);  // a slice of the wait, not a fixed delay
    }
    return true;
}

// Serves this process's windows until the child ends; its exit code, or -2 after timeoutMs.
inline int ServeUntilChildEnds(ChildProcess& child, int timeoutMs = 120000)
{
    int code = -2;
    if (!ProcessEventsUntil([&] { return child.TryWait(code); }, timeoutMs)) return -2;
    return code;
}

}  // namespace qbtest
