// Test support for the real programs under a virtual X server of the test's own (Xvfb),
// driven by xdotool: a child process with its own environment, the display, xdotool calls,
// window look-ups by title, keys and clicks sent once the program reports the window active
// and the control they reach shown and enabled, and the files below the test's root. Every
// wait has a time-out. Tests that need neither Xvfb nor xdotool installed are skipped. A start that
// ends at once because the program could not connect to the display is tried again.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/MessageWindow.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "platform/WindowMessages.h"
#include "support/TempRoot.h"
#include "support/WidgetState.h"
#include "support/XvfbDisplay.h"

extern char** environ;

namespace qbtest {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline bool OnPath(const std::string& program)
{
    for (const char* dir : {"/usr/bin/", "/usr/local/bin/", "/bin/"})
        if (::access((std::string(dir) + program).c_str(), X_OK) == 0) return true;
    return false;
}

// A child process with its own environment; killed when still running at the end. With
// captureErrors its error output is kept (ErrorText) and copied to the test's own error
// output at the end.
class Process {
public:
    Process(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
            int outFd = -1, int keepFd = -1, bool captureErrors = false)
    {
        if (captureErrors) errFd_ = ::memfd_create("program-errors", MFD_CLOEXEC);
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> envCopy = env;
        std::vector<char*> envp;
        for (std::string& e : envCopy) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        const int devnull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        posix_spawn_file_actions_adddup2(&fa, devnull, 0);
        posix_spawn_file_actions_adddup2(&fa, outFd >= 0 ? outFd : devnull, 1);
        if (errFd_ >= 0) posix_spawn_file_actions_adddup2(&fa, errFd_, 2);
        if (keepFd >= 0) posix_spawn_file_actions_adddup2(&fa, keepFd, keepFd);
        if (::posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        ::close(devnull);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;
    ~Process()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            int st;
            ::waitpid(pid_, &st, 0);
        }
        if (errFd_ >= 0) {
            std::cerr << ErrorText();
            ::close(errFd_);
        }
    }
    bool Started() const { return pid_ > 0 || ended_; }
    pid_t Pid() const { return pid_; }
    // True once it has ended, with its exit status in code (-1: killed by a signal). Does not
    // wait.
    bool Ended(int& code)
    {
        int st = 0;
        if (pid_ > 0 && ::waitpid(pid_, &st, WNOHANG) == pid_) {
            pid_ = -1;
            ended_ = true;
            code_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        }
        if (ended_) code = code_;
        return ended_;
    }
    // The exit status once it ended within ms; false on time-out.
    bool WaitExit(int ms, int& code)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (pid_ > 0 || ended_) {
            if (Ended(code)) return true;
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }
    // What it wrote to its error output so far (with captureErrors).
    std::string ErrorText() const
    {
        std::string text;
        char buf[4096];
        ssize_t n;
        for (off_t at = 0; errFd_ >= 0 && (n = ::pread(errFd_, buf, sizeof buf, at)) > 0; at += n)
            text.append(buf, static_cast<size_t>(n));
        return text;
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
    int code_ = 0;
    int errFd_ = -1;
};

class ProgramUnderX : public testing::Test {
protected:
    void SetUp() override
    {
        if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb or xdotool is not installed";
        program_ = std::string(QB_BUILD_DIR) + "/quellbox";
        ASSERT_EQ(::access(program_.c_str(), X_OK), 0) << program_;
        StartDisplay();
        for (char** e = environ; *e; ++e) {
            const std::string var = *e;
            if (var.rfind("DISPLAY=", 0) == 0 || var.rfind("QT_QPA_PLATFORM=", 0) == 0 || var.rfind("LSAN_OPTIONS=", 0) == 0 ||
                var.rfind("WAYLAND_DISPLAY=", 0) == 0)
                continue;
            env_.push_back(var);
        }
        env_.push_back("DISPLAY=" + display_);
        env_.push_back("QT_QPA_PLATFORM=xcb");
        // What the desktop's system libraries keep until the end is theirs, not a leak of ours.
        env_.push_back(std::string("LSAN_OPTIONS=suppressions=") + QB_TEST_DATA_DIR + "/lsan-system-libraries.supp");
        env_.push_back(state_.Variable());
    }
    void TearDown() override { xvfb_.reset(); }

    void StartDisplay()
    {
        xvfb_ = std::make_unique<XvfbDisplay>();
        ASSERT_TRUE(xvfb_->Start("1280x1024x24")) << "Xvfb did not start";
        display_ = xvfb_->Display();
    }

    // Runs xdotool; its output, and its exit status in code.
    std::string Xdo(const std::vector<std::string>& args, int& code)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return {};
        Process p("/usr/bin/xdotool", args, env_, fds[1]);
        ::close(fds[1]);
        std::string out;
        char buf[256];
        const auto end = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < end) {
            pollfd pf{fds[0], POLLIN, 0};
            if (::poll(&pf, 1, 200) <= 0) continue;
            const ssize_t n = ::read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
        ::close(fds[0]);
        code = -1;
        (void)p.WaitExit(10000, code);
        return out;
    }
    void Xdo(const std::vector<std::string>& args)
    {
        int code;
        (void)Xdo(args, code);
    }
    // The id of the first visible window whose title matches, or empty.
    std::string WindowId(const std::string& title)
    {
        int code;
        const std::string out = Xdo({"search", "--onlyvisible", "--name", title}, code);
        if (code != 0) return {};
        return out.substr(0, out.find('\n'));
    }
    static constexpr const char* MainWindowTitle = "^Quellbox 5";
    std::string MainWindowId() { return WindowId(MainWindowTitle); }
    bool WaitFor(const std::function<bool()>& done, int ms = 60000)
    {
        const auto end = Clock::now() + std::chrono::milliseconds(ms);
        while (!done()) {
            if (Clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return true;
    }
    // Starts the program and waits until it is up: it has a message window (so it is past its
    // connection to the display) or it has ended. Now and then a program cannot connect to a
    // display that was claimed just before and ends at once saying so; such a start is tried
    // again, StartTries times in all.
    std::unique_ptr<Process> Start()
    {
        std::unique_ptr<Process> program;
        for (int attempt = 1;; ++attempt) {
            program = std::make_unique<Process>(program_, args_, env_, -1, -1, true);
            if (!program->Started()) break;
            int code = 0;
            const pid_t pid = program->Pid();
            const bool up = WaitFor([&] { return program->Ended(code) || HasMessageWindow(pid); });
            if (!up || !program->Ended(code) || program->ErrorText().find(kNoDisplayText) == std::string::npos ||
                attempt == StartTries)
                break;
            ++restarts_;
        }
        return program;
    }
    static constexpr int StartTries = 3;
    static bool HasMessageWindow(pid_t pid)
    {
        for (const platform::TWindowRef& w : platform::FindWindows("", ""))
            if (w.Pid == pid) return true;
        return false;
    }
    // Gives the window (its id) the focus and waits until the program reports the window
    // whose title matches title active and, when control is not empty, that control (object
    // name or button text) shown and enabled; its place in the window in place. On failure the
    // result holds what the program reported last.
    testing::AssertionResult Ready(const std::string& window, const std::string& title, const std::string& control = {},
                                   ControlPlace* place = nullptr)
    {
        Xdo({"windowfocus", "--sync", window});
        if (state_.WaitFor(title, control, true, 60000, place)) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "no active window \"" << title << "\" with " << (control.empty() ? "-" : control)
                                           << " ready; last report:\n" << state_.Last();
    }
    // Keys to the window once it is ready (see Ready).
    testing::AssertionResult KeysWhenReady(const std::string& window, const std::string& title,
                                           const std::vector<std::string>& keys, const std::string& control = {})
    {
        testing::AssertionResult ready = Ready(window, title, control);
        if (!ready) return ready;
        for (const std::string& k : keys) Xdo({"key", "--clearmodifiers", k});
        return ready;
    }
    // A click in the middle of a control of the window once it is ready (see Ready).
    testing::AssertionResult ClickWhenReady(const std::string& window, const std::string& title, const std::string& control)
    {
        ControlPlace place;
        testing::AssertionResult ready = Ready(window, title, control, &place);
        if (!ready) return ready;
        Xdo({"mousemove", "--window", window, std::to_string(place.X + place.Width / 2),
             std::to_string(place.Y + place.Height / 2)});
        Xdo({"click", "1"});
        return ready;
    }

    // Every file below the root but the runtime folder (sockets, locks), with its bytes and
    // change time.
    std::map<std::string, std::string> Files() const
    {
        std::map<std::string, std::string> files;
        const std::string runtime = platform::RuntimeFolder();
        std::error_code ec;
        for (auto it = fs::recursive_directory_iterator(root_.Path(), ec); it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            const std::string path = it->path().string();
            if (path.rfind(runtime.substr(0, runtime.size() - 1), 0) == 0 || !it->is_regular_file()) continue;
            struct stat st {};
            ::stat(path.c_str(), &st);
            std::ifstream in(path, std::ios::binary);
            files[path] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) + "@" +
                          std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
        }
        return files;
    }
    std::string DataFolder() const { return platform::AppDataFolder() + "Korvane/Quellbox/"; }

    // File > Exit by keys in the main window once it is ready; true when the program then
    // ended, with its exit status in code.
    testing::AssertionResult ExitByKeys(Process& program, const std::string& window, int& code)
    {
        testing::AssertionResult sent = KeysWhenReady(window, MainWindowTitle, {"alt+f", "Up", "Return"});
        if (!sent) return sent;
        if (program.WaitExit(60000, code)) return testing::AssertionSuccess();
        return testing::AssertionFailure() << "the program did not end; last report:\n" << state_.Last();
    }

    qbtest::TempRoot root_;
    // What the program reports of its windows.
    WidgetState state_{root_.Path() + "widgets.txt"};
    std::unique_ptr<XvfbDisplay> xvfb_;
    std::string display_;
    std::string program_;
    std::vector<std::string> args_;  // its arguments
    std::vector<std::string> env_;
    // How many starts were tried again.
    int restarts_ = 0;
};

}  // namespace qbtest
