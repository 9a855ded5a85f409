// Windows of other programs: finding
// top-level windows by class and title, sending and posting messages to them, and the close
// request to running copies of Quellbox. Windows are the platform's message windows (a
// socket per window, platform/MessageWindow.h); only windows of this user are found.
//
// GUI thread. Sending blocks the caller while the target answers (up to the time-out) and
// pauses 100 ms after every window so it can act on the message; the anti-freeze hook runs
// meanwhile. Failures answer false; nothing throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/MessageWindow.h"
#include "shared/KvMessages.h"

using THWnd = platform::TWindowRef;
using THWndArray = std::vector<THWnd>;

// SendMessageTimeout flags (accepted for the callers' sake; a send always returns at the
// time-out).
enum : uint32_t { SMTO_NORMAL = 0x0000, SMTO_BLOCK = 0x0001, SMTO_ABORTIFHUNG = 0x0002 };

// The time a running copy gets to answer the close request.
inline constexpr int CloseRequestTimeoutMs = 5000;

// Every window whose class and title equal className and title exactly (an empty one matches
// any), except this program's own application window ("TApplication").
THWndArray FindWindows(const std::string& className, const std::string& title);
// Sends the message to every found window, pausing 100 ms after each; true when at least one
// window was found. SendToWindows waits for each answer as long as it takes.
bool SendToWindows(const std::string& className, const std::string& title, uint32_t msg, uint64_t wParam,
                   int64_t lParam);
bool SendToWindowsTimeout(const std::string& className, const std::string& title, uint32_t msg, uint64_t wParam,
                          int64_t lParam, uint32_t flags, int timeoutMs);
// Posts the message to every found window, without pausing.
bool PostToWindows(const std::string& className, const std::string& title, uint32_t msg, uint64_t wParam,
                   int64_t lParam);

// The close request: for every line of titles (CR LF separated) that is neither empty nor
// blank, KvMActivateApplication with WParam 2 and LParam 0 to the "TPUtilWindow" windows of
// that title, or, when there is none, to the "TApplication" windows of that title; each send
// waits up to timeoutMs. True when any window was addressed. The receiving programs end
// themselves; the caller waits and tests again.
bool CloseRunningPrograms(const std::string& titles, int timeoutMs = CloseRequestTimeoutMs);
