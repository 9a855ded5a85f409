/*
 * Finds other programs' windows through the platform layer and sends, posts or close-requests
 * them. Every public sender goes through FindWindows, which drops this process's own TApplication
 * window, so a program never addresses itself that way. Sends go one window at a time, each
 * followed by Pause. The boolean results report only that windows were found, not how they
 * answered.
 */
#include "shared/KvWindows.h"

#include <chrono>
#include <limits>
#include <thread>

#include "foundation/XStrUtils.h"
#include "foundation/XStringList.h"
#include "platform/IdleHook.h"
#include "platform/ProcessInfo.h"

namespace {

constexpr const char* kApplicationClass = "TApplication";
constexpr const char* kUtilityClass = "TPUtilWindow";
constexpr int kPauseMs = 100;

// Gives the window time to act on a message; the program's own events go on meanwhile.
void Pause()
{
    // Sleeps in 10 ms steps until the 100 ms deadline, so the hook runs about ten times per pause.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPauseMs);
    while (std::chrono::steady_clock::now() < end) {
        platform::CallIdleHook();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

bool SendToAll(const std::string& className, const std::string& title, uint32_t msg, uint64_t wParam,
               int64_t lParam, int timeoutMs)
{
    const THWndArray windows = FindWindows(className, title);
    for (const THWnd& w : windows) {
        int64_t result = 0;
        (void)platform::SendWindowMessage(w, msg, wParam, lParam, timeoutMs, result);
        Pause();
    }
    return !windows.empty();
}

}  // namespace

THWndArray FindWindows(const std::string& className, const std::string& title)
{
    THWndArray found = platform::FindWindows(className, title);
    const int self = platform::ProcessId();
    std::erase_if(found, [&](const THWnd& w) { return w.Pid == self && w.ClassName == kApplicationClass; });
    return found;
}

bool SendToWindows(const std::string& className, const std::string& title, uint32_t msg, uint64_t wParam,
                   int64_t lParam)
{
    // Passing int max as the time-out makes the wait effectively unbounded.
    return SendToAll(className, title, msg, wParam, lParam, std::numeric_limits<int>::max());
}

bool SendToWindowsTimeout(const std::string& className, const std::string& title, uint32_t msg, uint64_t wParam,
                          int64_t lParam, uint32_t /*flags*/, int timeoutMs)
{
    return SendToAll(className, title, msg, wParam, lParam, timeoutMs);
}

bool PostToWindows(const std::string& className, const std::string& title, uint32_t msg, uint64_t wParam,
                   int64_t lParam)
{
    const THWndArray windows = FindWindows(className, title);
    for (const THWnd& w : windows) (void)platform::PostWindowMessage(w, msg, wParam, lParam);
    return !windows.empty();
}

bool CloseRunningPrograms(const std::string& titles, int timeoutMs)
{
    const uint32_t msg = KvMActivateApplication();
    // A zero message number stops the request before any window is searched.
    if (msg == 0) return false;
    TStringList lines;
    lines.SetText(titles);
    bool any = false;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string& title = lines[i];
        // An empty title would match every window of the class: such a line names nobody.
        if (Trim(title).empty()) continue;
        bool sent = SendToWindowsTimeout(kUtilityClass, title, msg, 2, 0, SMTO_NORMAL, timeoutMs);
        // Application windows are tried only when no utility window of that title was found.
        // SendToWindowsTimeout ignores the flags argument.
        if (!sent) sent = SendToWindowsTimeout(kApplicationClass, title, msg, 2, 0, SMTO_NORMAL, timeoutMs);
        any = any || sent;
    }
    return any;
}
