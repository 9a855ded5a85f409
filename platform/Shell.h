// Starting other programs: an executable with an argument vector, a web address or document
// through the desktop's opener (xdg-open), a mail address through the desktop's mail helper
// (xdg-email). Nothing is ever handed to a shell: every argument reaches the program exactly
// as given.
//
// Waiting: a wait runs in short slices and calls the idle hook (IdleHook.h) between them, so
// the windows stay alive. A child that is not waited for to its end is reaped by a small
// background waiter, so no finished child is left behind as a zombie.
//
// GUI thread (the idle hook runs on the caller's thread). Failures: false with a text in
// error; nothing throws.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Splits a parameters text into arguments: blanks and tabs separate, double quotes group
// (and are removed; a quoted run may sit inside an argument), "\"" inside quotes is a
// literal quote, "" gives an empty argument. A quote left open runs to the end.
std::vector<std::string> SplitArgumentText(std::string_view text);
// The inverse for display and storage: an argument that is empty or holds a blank, a tab or
// a quote is written in quotes, its quotes as "\"".
std::string JoinArgumentText(const std::vector<std::string>& args);

struct TProcessStart {
    // A path (relative paths are taken from the caller's current folder), or a name without
    // "/" that is looked up in PATH.
    std::string Program;
    // The arguments after the program's own name.
    std::vector<std::string> Arguments;
    // The working folder of the child; empty: the caller's.
    std::string Folder;
};

// How a wait ended.
enum class TWaitResult {
    wrEnded,     // the child ended; exitCode holds its status (-1 when a signal ended it)
    wrTimedOut,  // still running when the time was up; it is reaped in the background
};

// A started child.
class TProcess {
public:
    TProcess() = default;
    TProcess(const TProcess&) = delete;
    TProcess& operator=(const TProcess&) = delete;
    TProcess(TProcess&& other) noexcept;
    TProcess& operator=(TProcess&& other) noexcept;
    // A child still owned here is handed to the background waiter.
    ~TProcess();

    // Starts the child (standard input from /dev/null, output and error inherited, the
    // environment inherited, signal dispositions and mask reset). False when it could not be
    // started (missing program, no execute right, missing working folder, ...).
    [[nodiscard]] bool Start(const TProcessStart& start, std::string& error);
    bool Running() const { return pid_ > 0; }
    int Pid() const { return pid_; }

    // Waits for the end for at most timeoutMs (negative: without limit), calling the idle
    // hook every slice. On wrTimedOut the child keeps running and stays owned here.
    TWaitResult Wait(int timeoutMs, int& exitCode);
    // Gives up the child without waiting: the background waiter reaps it.
    void Detach();

private:
    int pid_ = -1;
    int pidfd_ = -1;  // -1 when the system has no process descriptors: waits poll instead
};

// Starts the program and returns at once (the child is reaped in the background).
[[nodiscard]] bool StartProgram(const TProcessStart& start, std::string& error);
// Starts the program and waits for its end without a time limit, calling the idle hook
// meanwhile. True when it was started; exitCode is its status (-1 after a signal).
[[nodiscard]] bool RunProgram(const TProcessStart& start, int& exitCode, std::string& error);

// How long the desktop helpers get to report success or failure.
inline constexpr int kDesktopHelperWaitMs = 5000;

// Opens a web address, a document or a folder with the desktop's default program through
// xdg-open. True when the helper ended with status 0, or was still running after waitMs
// (it then shows the document itself and has not failed); false when it could not be
// started or ended with another status.
[[nodiscard]] bool OpenWithDesktop(const std::string& target, std::string& error,
                                   int waitMs = kDesktopHelperWaitMs);
// Writes a mail with the desktop's mail program through xdg-email; mailto is a "mailto:"
// address. Success as for OpenWithDesktop.
[[nodiscard]] bool ComposeMailWithDesktop(const std::string& mailto, std::string& error,
                                          int waitMs = kDesktopHelperWaitMs);

}  // namespace platform
