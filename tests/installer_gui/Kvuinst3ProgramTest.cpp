// The built kvuinst3 under Xvfb: started by the setup launcher script on a package it shows
// the start window with the package's languages; started under its own name on a log that
// does not exist it says so and ends. Windows are found by title and driven with xdotool; a
// key is pressed only once the program reports the window active and the button the key
// reaches shown and enabled. A start that ends at once because the program could not connect
// to the display is tried again.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/XStreams.h"
#include "installer/KvData.h"
#include "installer/KvXInstProgramObjects.h"
#include "installer/KvXUndo.h"
#include "installer/KvXInstFileObjects.h"
#include "installer/KvlgStream.h"
#include "installer/MachineState.h"
#include "installer/SetupPackageUtil.h"
#include "installer/gui/KvInstApp.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "shared/KvRStream.h"
#include "platform/MessageWindow.h"
#include "platform/WindowMessages.h"
#include "support/TempRoot.h"
#include "support/WidgetState.h"
#include "support/XvfbDisplay.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace kvinst;

namespace {

const std::string kProgram = std::string(QB_BUILD_DIR) + "/installer/gui/kvuinst3";
const std::string kLauncher = std::string(QB_SOURCE_DIR) + "/scripts/setup-launcher.sh";
const std::string kSetupCommand = std::string(QB_SOURCE_DIR) + "/scripts/setup.sh";

bool OnPath(const char* tool)
{
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// A process started with the test's environment plus the given variables, and SIGPIPE, SIGHUP
// and SIGINT at their default actions (as a shell in the foreground starts it), whatever the
// test's own.
class Process {
public:
    // errorFile: where its standard error goes (empty: the test's own). outputFd, when not -1:
    // where its standard output and standard error go.
    Process(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            const std::string& errorFile = {}, int outputFd = -1)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        for (const std::string& x : extraEnv) {
            const std::string name = x.substr(0, x.find('=') + 1);
            std::erase_if(env, [&](const std::string& v) { return v.rfind(name, 0) == 0; });
            env.push_back(x);
        }
        std::vector<char*> argv, envp;
        std::vector<std::string> a = args;
        for (std::string& s : a) argv.push_back(s.data());
        argv.push_back(nullptr);
        for (std::string& s : env) envp.push_back(s.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        if (!errorFile.empty())
            posix_spawn_file_actions_addopen(&fa, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (outputFd >= 0) {
            posix_spawn_file_actions_adddup2(&fa, outputFd, 1);
            posix_spawn_file_actions_adddup2(&fa, outputFd, 2);
        }
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults;
        sigemptyset(&defaults);
        for (int number : {SIGPIPE, SIGHUP, SIGINT}) sigaddset(&defaults, number);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
        if (::posix_spawnp(&pid_, argv[0], &fa, &attr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&fa);
    }
    ~Process()
    {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            Wait();
        }
    }
    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // True once it has ended (its exit code in code, as Wait gives it).
    bool Ended(int& code)
    {
        if (pid_ <= 0) return true;
        int st = 0;
        const pid_t r = ::waitpid(pid_, &st, WNOHANG);
        if (r == 0 || (r < 0 && errno == EINTR)) return false;
        pid_ = -1;
        ended_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        code = ended_;
        return true;
    }
    // The exit code, or -1 when it did not exit normally.
    int Wait()
    {
        if (pid_ <= 0) return ended_;
        int st = 0;
        while (::waitpid(pid_, &st, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        ended_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        return ended_;
    }

private:
    pid_t pid_ = -1;
    int ended_ = 0;
};

// The output of a command line (its status in status).
std::string Shell(const std::string& command, int* status = nullptr)
{
    std::string out;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return out;
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    const int st = ::pclose(p);
    if (status) *status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// A display number of the test's own: a display that takes each connection and answers
// nothing until the test closes it (every try of a program to open the display is one
// connection here, failing when the test says), or, not listening, one where nothing answers
// at all. The number is claimed as an X server claims one, with the lock file
// "/tmp/.X<n>-lock" naming this process, and lies beyond the numbers of the tests' own Xvfb
// servers: a server started meanwhile (by a test running at the same time) would otherwise
// take the number, put its socket in the place of this one and remove it when it ends, so
// that the program's tries fail without ever reaching here, or answer where none should.
class SilentDisplay {
public:
    explicit SilentDisplay(bool listening = true)
    {
        ::mkdir("/tmp/.X11-unix", 01777);
        const int first = qbtest::XvfbDisplay::kFirstNumber + qbtest::XvfbDisplay::kNumbers;
        for (int n = first; n < first + 100 && display_.empty(); ++n) {
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            const int lockFd = ::open(lock.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
            if (lockFd < 0) continue;
            char pid[16];
            const int size = std::snprintf(pid, sizeof pid, "%10d\n", static_cast<int>(::getpid()));
            const bool locked = ::write(lockFd, pid, static_cast<size_t>(size)) == size;
            ::close(lockFd);
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(n);
            if (locked && !fs::exists(path) && (!listening || Listen(path))) {
                lock_ = lock;
                display_ = ":" + std::to_string(n);
                continue;
            }
            ::unlink(lock.c_str());
        }
    }
    ~SilentDisplay()
    {
        if (fd_ >= 0) {
            ::close(fd_);
            ::unlink(path_.c_str());
        }
        if (!lock_.empty()) ::unlink(lock_.c_str());
    }
    const std::string& Display() const { return display_; }
    // The next connection, or -1 once the process of pidfd has ended (or after a minute).
    int NextTry(int pidfd)
    {
        pollfd p[2] = {{fd_, POLLIN, 0}, {pidfd, POLLIN, 0}};
        if (::poll(p, 2, 60000) <= 0 || !(p[0].revents & POLLIN)) return -1;
        return ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }

private:
    bool Listen(const std::string& path)
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un a{};
        a.sun_family = AF_UNIX;
        std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 8) == 0) {
            fd_ = fd;
            path_ = path;
            return true;
        }
        if (fd >= 0) ::close(fd);
        return false;
    }

    int fd_ = -1;
    std::string path_;
    std::string lock_;
    std::string display_;
};

class Kvuinst3ProgramTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!OnPath("Xvfb") || !OnPath("xdotool")) GTEST_SKIP() << "Xvfb and xdotool are needed (scripts/install-deps.sh)";
        ASSERT_TRUE(fs::exists(kProgram)) << kProgram;
        xvfb_ = std::make_unique<qbtest::XvfbDisplay>();
        ASSERT_TRUE(xvfb_->Start("1024x768x24")) << "Xvfb did not start";
        display_ = xvfb_->Display();
        // Qt's own libraries (D-Bus, fonts) keep memory to the end on purpose.
        const std::string supp = root_.Path() + "lsan.supp";
        std::ofstream(supp) << "leak:libdbus-1.so\nleak:libfontconfig.so\nleak:libQt6\nleak:libxcb\n";
        env_ = {"DISPLAY=" + display_, "QT_QPA_PLATFORM=xcb", "LSAN_OPTIONS=suppressions=" + supp,
                "QUELLBOX_ROOT=" + root_.Path(), state_.Variable()};
    }

    // The id of the first window with exactly that title, waiting up to 30 seconds for it.
    std::string FindWindow(const std::string& title) { return SearchWindow(title, "timeout 30 ", "--sync "); }
    // The same, at once.
    std::string WindowNow(const std::string& title) { return SearchWindow(title, "", ""); }
    std::string SearchWindow(const std::string& title, const std::string& timeout, const std::string& sync)
    {
        return Shell("DISPLAY=" + display_ + " " + timeout + "xdotool search " + sync + "--onlyvisible --name '^" +
                     title + "$' 2>/dev/null | head -1");
    }
    // Starts a program and waits up to seconds for its first window, titled title (its id in
    // window, empty when none came). Now and then a program cannot connect to a display that
    // was claimed just before and ends at once saying so; such a start is tried again, three
    // times in all.
    std::unique_ptr<Process> Start(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                   const std::string& title, std::string& window, int seconds = 60)
    {
        std::unique_ptr<Process> program;
        for (int attempt = 1;; ++attempt) {
            const std::string errors = root_.Path() + "stderr" + std::to_string(attempt) + ".txt";
            program = std::make_unique<Process>(args, env, errors);
            window.clear();
            if (!program->Started()) return program;
            int code = 0;
            bool ended = false;
            for (int tenth = 0; tenth < seconds * 10 && window.empty() && !ended; ++tenth) {
                window = WindowNow(title);
                if (window.empty()) ended = program->Ended(code);
                if (window.empty() && !ended) ::usleep(100000);
            }
            std::ifstream in(errors);
            const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!said.empty()) std::fputs(said.c_str(), stderr);
            if (!window.empty() || !ended || said.find(qbtest::kNoDisplayText) == std::string::npos ||
                attempt == 3)
                return program;
        }
    }
    // Gives the window titled title (its id) the focus, waits until the program reports it
    // active with the button control (object name or text) shown and enabled, then presses
    // key. False, with what the program last reported, when that state did not come.
    testing::AssertionResult Press(const std::string& id, const std::string& title, const std::string& control,
                                   const std::string& key)
    {
        Shell("DISPLAY=" + display_ + " xdotool windowfocus --sync " + id);
        if (!state_.WaitFor("^" + title + "$", control, true))
            return testing::AssertionFailure() << "\"" << title << "\" never showed " << control << " ready; last report:\n"
                                               << state_.Last();
        Shell("DISPLAY=" + display_ + " xdotool key --clearmodifiers " + key);
        return testing::AssertionSuccess();
    }

    // A package made by the packer: English and German as its languages, then the setup data
    // of Quellbox with stand-in programs, proposing the language defaultLanguage.
    std::string MakePackage(int32_t defaultLanguage = 9)
    {
        const std::string english = root_.Path() + "english.lg";
        insttest::WriteFile(english, BuiltinEnglishLanguageFile());
        TKvXLanguage german;
        german.Header.LangID = 7;
        german.Header.Kind = 1;
        german.Header.Version = 3;
        german.Header.Strings[0] = "Deutsch";
        TMemoryStream words("LangID=$0007\r\nLangName=Deutsch\r\nCapInitializingSetup=Setup wird vorbereitet\r\n");
        german.LoadWords(words, true);
        const std::string germanFile = root_.Path() + "german.lg";
        EXPECT_TRUE(SaveLanguageFile(german, germanFile));
        return insttest::MakeTestPackage(
                   root_.Path(), "Quellbox Setup.pkg", [=](TKvXPackDescription& d) { d.DefaultLanguage = defaultLanguage; },
                   {}, {english, germanFile})
            .Path;
    }

    // A package of Quellbox with a stand-in program and only the pages welcome, summary,
    // installing and finish (English only, nothing started at the end).
    insttest::TestPackage MakeSmallPackage()
    {
        return insttest::MakeTestPackage(root_.Path(), "Small Setup.pkg", insttest::MinimalPackage,
                                         [](TKvXInstall& s) {
                                             insttest::NoDefaultFolder(s);
                                             s.LaunchFile.clear();
                                         });
    }
    // Flips a byte in the middle of the stored data of payload index of the package.
    static void DamagePayload(const insttest::TestPackage& package, uint32_t index)
    {
        std::string bytes = insttest::ReadFile(package.Path);
        TKvXResEntry e;
        {
            TMemoryStream stream(bytes);
            TKvXResStream c;
            ASSERT_TRUE(c.OpenStream(kvrRead, package.SetupOffset, &stream));
            const TKvXResCustomRDObject* files = c.Tables().FindTable("files");
            ASSERT_NE(files, nullptr);
            ASSERT_LT(index, files->GetCount());
            files->GetEntry(index, e);
        }
        bytes[static_cast<size_t>(package.SetupOffset + e.Offset + e.StoredSize / 2)] ^= 0x55;
        insttest::WriteFile(package.Path, bytes);
    }
    // The machine below the root: every file and folder (apart from what the test and the
    // program's report keep there) and every registry key and value.
    std::set<std::string> Machine()
    {
        std::set<std::string> lines;
        for (const std::string& f : insttest::Files(root_.Path())) {
            const std::string name = f.substr(root_.Path().size());
            if (name.rfind("stderr", 0) != 0 && name.rfind("widgets", 0) != 0) lines.insert(f);
        }
        for (const std::string& r : insttest::Registry()) lines.insert(r);
        return lines;
    }
    // The process that shows the window, as the window names it; 0 when it names none.
    pid_t WindowPid(const std::string& window)
    {
        const std::string pid = Shell("DISPLAY=" + display_ + " xdotool getwindowpid " + window + " 2>/dev/null");
        if (pid.empty() || pid.size() > 9 || pid.find_first_not_of("0123456789") != std::string::npos) return 0;
        return std::stol(pid) > 1 ? static_cast<pid_t>(std::stol(pid)) : 0;
    }
    // Ends the program that shows the window (its process, as the window names it) with SIGTERM.
    testing::AssertionResult SendStopSignal(const std::string& window)
    {
        const pid_t pid = WindowPid(window);
        if (pid == 0) return testing::AssertionFailure() << "no process for window " << window;
        if (::kill(pid, SIGTERM) != 0) return testing::AssertionFailure() << "SIGTERM to " << pid << " failed";
        return testing::AssertionSuccess();
    }
    // How a run of the program is ended: Finish (or the error's OK) as a user presses it, Cancel
    // on its first page, or SIGTERM once its Finish page is current.
    enum class Ending { Finish, Cancel, StopSignal };
    // The setup on package with the keys a user presses: Next on the welcome page, Install on
    // the summary, then (when the install stops) OK on its error and otherwise Finish (or,
    // with Ending::StopSignal, SIGTERM on the Finish page). The exit status, -1 when a window
    // did not come.
    int RunSmallSetup(const std::string& package, bool stops, Ending end = Ending::Finish)
    {
        const std::string title = "Installing: Quellbox";
        std::string wizard;
        const auto setup = Start({"timeout", "120", kLauncher, kProgram, package}, env_, title, wizard);
        if (!setup->Started() || wizard.empty()) return -1;
        EXPECT_TRUE(Press(wizard, title, "Next >", "Return"));
        EXPECT_TRUE(Press(wizard, title, "Install", "Return"));
        if (stops) {
            const std::string box = FindWindow("Error");
            if (box.empty()) return -1;
            EXPECT_TRUE(Press(box, "Error", "OK", "Return"));
        } else if (end == Ending::StopSignal) {
            EXPECT_TRUE(state_.WaitFor("^" + title + "$", "Finish", false)) << state_.Last();
            EXPECT_TRUE(SendStopSignal(wizard));
        } else {
            EXPECT_TRUE(Press(wizard, title, "Finish", "Escape"));
        }
        return setup->Wait();
    }
    // The uninstaller started on log (the program's path in program): Next on its first page,
    // then Finish on the last or SIGTERM once it is current; or Cancel on the first. The exit
    // status, -1 when its window did not come.
    int RunUninstall(const std::string& program, const std::string& log, Ending end = Ending::Finish)
    {
        const std::string title = "Removing Program From Your Computer";
        std::string window;
        const auto uninstall = Start({"timeout", "120", program, log}, env_, title, window);
        if (!uninstall->Started() || window.empty()) return -1;
        if (end == Ending::Cancel) {
            EXPECT_TRUE(Press(window, title, "CancelButton", "Escape"));
        } else {
            EXPECT_TRUE(Press(window, title, "NextButton", "Return"));
            if (end == Ending::StopSignal) {
                EXPECT_TRUE(state_.WaitFor("^" + title + "$", "Finish", false)) << state_.Last();
                EXPECT_TRUE(SendStopSignal(window));
            } else {
                EXPECT_TRUE(Press(window, title, "Finish", "Escape"));
            }
        }
        return uninstall->Wait();
    }

    // The uninstaller on a log whose one record starts a program that runs until the file
    // "stop" appears in the folder marks (or two minutes have passed), started by Next: null
    // (with the failure reported) unless that program has started. The window's id in window.
    std::unique_ptr<Process> StartSleepingUninstall(const std::string& marks, std::string& window)
    {
        fs::create_directories(marks);
        const std::string sleeper = root_.Path() + "sleeper.sh";
        std::ofstream(sleeper) << "#!/bin/sh\n"
                                  ": > \"$1/started\"\n"
                                  "i=0\n"
                                  "while [ ! -e \"$1/stop\" ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done\n";
        fs::permissions(sleeper, fs::perms::owner_all);
        auto* run = new TKvXInstExecuteObject;
        run->FileName = sleeper;
        run->Parameters = "\"" + marks + "\"";
        const std::string logFile = SaveLog(run);
        EXPECT_FALSE(logFile.empty());
        if (logFile.empty()) return nullptr;
        auto uninstall = Start({"timeout", "120", kProgram, logFile}, env_, "Removing Program From Your Computer", window);
        EXPECT_TRUE(uninstall->Started());
        EXPECT_FALSE(window.empty()) << "no uninstall window";
        if (window.empty()) return nullptr;
        const bool pressed = Press(window, "Removing Program From Your Computer", "NextButton", "Return");
        EXPECT_TRUE(pressed);  // the run starts
        if (!pressed) return nullptr;
        for (int tenth = 0; tenth < 300 && !fs::exists(marks + "/started"); ++tenth) ::usleep(100000);
        EXPECT_TRUE(fs::exists(marks + "/started")) << "the record's program did not start";
        return fs::exists(marks + "/started") ? std::move(uninstall) : nullptr;
    }

    // The uninstaller's application window answers a message within a second.
    static bool UninstallerAnswers()
    {
        const platform::TWindowRef app = platform::FindWindow("TApplication", "Uninstall");
        int64_t result = 0;
        return app.Valid() && platform::SendWindowMessage(app, platform::RegisterWindowMessage("QuellboxTestPing"), 0, 0,
                                                          1000, result) == platform::TSendStatus::ssOk;
    }

    // An uninstall log of Quellbox holding the one record (taken over) in the root; its path,
    // empty when it could not be saved.
    std::string SaveLog(TKvXInstCustomObject* record)
    {
        TKvXUndo log;
        log.Version = TKvXUndo::kLogVersion;
        log.DisplayName = "Quellbox";
        record->UninstallOnly = true;
        log.Objects.Add(record);
        const std::string file = root_.Path() + "Quellbox.ui3";
        return log.SaveToFile(file) ? file : std::string();
    }

    qbtest::TempRoot root_;
    qbtest::WidgetState state_{root_.Path() + "widgets.txt"};
    std::unique_ptr<qbtest::XvfbDisplay> xvfb_;
    std::string display_;
    std::vector<std::string> env_;
};

}  // namespace

TEST_F(Kvuinst3ProgramTest, TheLauncherStartsSetupAndCancelEndsIt)
{
    const std::string package = MakePackage();
    std::string window;
    const auto setup = Start({"timeout", "120", kLauncher, kProgram, package}, env_, "Initializing Setup", window);
    ASSERT_TRUE(setup->Started());
    ASSERT_FALSE(window.empty()) << "no start window";
    ASSERT_TRUE(Press(window, "Initializing Setup", "CancelButton", "Escape"));
    EXPECT_EQ(setup->Wait(), kvExitCancelled);
}

TEST_F(Kvuinst3ProgramTest, TheWizardEndsThroughExitSetup)
{
    const std::string package = MakePackage();
    std::string start;
    const auto setup = Start({"timeout", "120", kLauncher, kProgram, package}, env_, "Initializing Setup", start);
    ASSERT_TRUE(setup->Started());
    ASSERT_FALSE(start.empty()) << "no start window";
    // Next, on English, the package's proposal: shown once the package has been read.
    ASSERT_TRUE(Press(start, "Initializing Setup", "NextButton", "Return"));
    const std::string wizard = FindWindow("Installing: Quellbox");
    ASSERT_FALSE(wizard.empty()) << "no wizard";
    ASSERT_TRUE(Press(wizard, "Installing: Quellbox", "CancelButton", "Escape"));  // Cancel asks first
    const std::string question = FindWindow("Exit Setup");
    ASSERT_FALSE(question.empty()) << "no question";
    ASSERT_TRUE(Press(question, "Exit Setup", "Exit Setup", "Escape"));  // the Exit Setup button is the cancel button
    EXPECT_EQ(setup->Wait(), kvExitCancelled);
    EXPECT_FALSE(fs::exists(root_.Path() + "ProgramFiles/Korvane/Quellbox"));
}

// The package proposes German (the second of its languages): the start window comes up with
// German chosen and speaks it at once; Cancel ends the setup.
TEST_F(Kvuinst3ProgramTest, TheStartWindowProposesThePackagesLanguage)
{
    const std::string package = MakePackage(7);
    std::string start;
    const auto setup =
        Start({"timeout", "120", kLauncher, kProgram, package}, env_, "Setup wird vorbereitet", start);
    ASSERT_TRUE(setup->Started());
    ASSERT_FALSE(start.empty()) << "no start window in German";
    ASSERT_TRUE(Press(start, "Setup wird vorbereitet", "CancelButton", "Escape"));
    EXPECT_EQ(setup->Wait(), kvExitCancelled);
}

TEST_F(Kvuinst3ProgramTest, SetupOnAMissingPackageSaysSo)
{
    std::string box;
    const auto setup =
        Start({"timeout", "120", kLauncher, kProgram, root_.Path() + "missing.pkg"}, env_, "Error Starting Setup", box);
    ASSERT_TRUE(setup->Started());
    ASSERT_FALSE(box.empty());
    ASSERT_TRUE(Press(box, "Error Starting Setup", "OK", "Return"));
    EXPECT_EQ(setup->Wait(), kvExitCannotStart);
}

TEST_F(Kvuinst3ProgramTest, TheUninstallerWithAMissingLogSaysSoAndEnds)
{
    // The built program carries the uninstaller's own name.
    std::string box;
    const auto uninstall = Start({"timeout", "120", kProgram, "\"" + root_.Path() + "missing.ui3\""}, env_,
                                 "Error Starting Uninstall", box);
    ASSERT_TRUE(uninstall->Started());
    ASSERT_FALSE(box.empty());
    ASSERT_TRUE(Press(box, "Error Starting Uninstall", "OK", "Return"));
    EXPECT_EQ(uninstall->Wait(), kvExitCannotStart);
}

// A start that could not connect to the display is tried again, and the next start's window
// is the one the test gets.
TEST_F(Kvuinst3ProgramTest, AStartThatCouldNotConnectToTheDisplayIsTriedAgain)
{
    const std::string flag = root_.Path() + "tried";
    const std::string script = root_.Path() + "start.sh";
    std::ofstream(script) << "#!/bin/sh\n"
                             "if [ ! -e '" << flag << "' ]; then : > '" << flag << "'\n"
                             "  echo 'qt.qpa.xcb: could not connect to display' >&2; exit 1; fi\n"
                             "exec '" << kProgram << "' '\"" << root_.Path() << "missing.ui3\"'\n";
    fs::permissions(script, fs::perms::owner_all);
    std::string box;
    const auto uninstall = Start({"timeout", "120", script}, env_, "Error Starting Uninstall", box);
    EXPECT_TRUE(fs::exists(flag));
    EXPECT_TRUE(fs::exists(root_.Path() + "stderr2.txt"));
    ASSERT_FALSE(box.empty());
    ASSERT_TRUE(Press(box, "Error Starting Uninstall", "OK", "Return"));
    EXPECT_EQ(uninstall->Wait(), kvExitCannotStart);
}

// The README's setup command on this build folder: it brings the package up to date and the
// setup program reads it (a package it cannot read would stop at "Error Starting Setup") and
// shows the wizard (the package has one language), which Exit Setup ends.
TEST_F(Kvuinst3ProgramTest, TheSetupCommandOpensTheBuiltPackage)
{
    std::vector<std::string> env = env_;
    env.push_back("BUILD_DIR=" + std::string(QB_BUILD_DIR));
    std::string wizard;
    const auto setup = Start({"timeout", "240", kSetupCommand}, env, "Installing: Quellbox", wizard, 180);
    ASSERT_TRUE(setup->Started());
    ASSERT_FALSE(wizard.empty()) << "no wizard";
    ASSERT_TRUE(Press(wizard, "Installing: Quellbox", "CancelButton", "Escape"));
    const std::string question = FindWindow("Exit Setup");
    ASSERT_FALSE(question.empty()) << "no question";
    ASSERT_TRUE(Press(question, "Exit Setup", "Exit Setup", "Escape"));
    EXPECT_EQ(setup->Wait(), kvExitCancelled);
    EXPECT_TRUE(fs::exists(std::string(QB_BUILD_DIR) + "/package/quellbox-setup.pkg"));
    // The command names the status.
    std::string said;
    for (int attempt = 1; attempt <= 3; ++attempt)
        said += insttest::ReadFile(root_.Path() + "stderr" + std::to_string(attempt) + ".txt");
    EXPECT_NE(said.find("setup: cancelled; Quellbox was not installed (status 1)"), std::string::npos) << said;
}

// While the uninstall waits for a program that a log record starts (here one that sleeps
// until the test lets it go), the uninstaller's windows keep answering: its application
// window answers a message within a second.
TEST_F(Kvuinst3ProgramTest, TheWindowsAnswerWhileAStartedProgramRuns)
{
    const std::string marks = root_.Path() + "marks";
    std::string window;
    const auto uninstall = StartSleepingUninstall(marks, window);
    ASSERT_TRUE(uninstall);

    EXPECT_TRUE(UninstallerAnswers());
    EXPECT_FALSE(fs::exists(marks + "/stop")) << "the program was still running";
    insttest::WriteFile(marks + "/stop", "");
    // The run ends with the program; Finish (the cancel button, enabled again) ends the uninstaller.
    ASSERT_TRUE(Press(window, "Removing Program From Your Computer", "CancelButton", "Escape"));
    EXPECT_EQ(uninstall->Wait(), kvExitDone);
}

// Without a display both roles say so and end with their status for it, never by a signal.
TEST_F(Kvuinst3ProgramTest, WithoutADisplayItSaysSoAndEnds)
{
    const std::string package = MakePackage();
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases = {
        {"setup", {kLauncher, kProgram, package}},
        {"uninstall", {kProgram, root_.Path() + "missing.ui3"}},
    };
    const SilentDisplay none(false);  // no server there
    ASSERT_FALSE(none.Display().empty()) << "no display number free";
    for (const auto& [name, args] : cases) {
        std::vector<std::string> env = env_;
        env.push_back("DISPLAY=" + none.Display());
        env.push_back("WAYLAND_DISPLAY=");
        const std::string errors = root_.Path() + "stderr-" + name + ".txt";
        Process program(args, env, errors);
        ASSERT_TRUE(program.Started()) << name;
        EXPECT_EQ(program.Wait(), kvExitNoDisplay) << name;
        const std::string said = insttest::ReadFile(errors);
        EXPECT_NE(said.find("kvuinst3 cannot start: the display \"" + none.Display() + "\" could not be opened."),
                  std::string::npos)
            << name << ": " << said;
        // A display that does not answer is tried again before the program gives up.
        size_t tries = 0;
        for (size_t at = said.find("could not connect to display"); at != std::string::npos;
             at = said.find("could not connect to display", at + 1))
            ++tries;
        EXPECT_EQ(tries, 5u) << name << ": " << said;
    }
}

// Its standard output and error a pipe nobody reads any more: without a display it still
// writes why and ends with the status for it, not by SIGPIPE.
TEST_F(Kvuinst3ProgramTest, AClosedOutputDoesNotEndItBySignal)
{
    int fds[2] = {-1, -1};
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    ::close(fds[0]);
    std::vector<std::string> env = env_;
    env.push_back("DISPLAY=");
    env.push_back("WAYLAND_DISPLAY=");
    Process program({kProgram, root_.Path() + "missing.ui3"}, env, {}, fds[1]);
    ::close(fds[1]);
    ASSERT_TRUE(program.Started());
    EXPECT_EQ(program.Wait(), kvExitNoDisplay) << "-1: ended by a signal";
}

// On a fresh machine a setup that ends on Finish and the uninstall of what it installed both
// end with status 0, and afterwards the machine holds what it held before: the installed
// uninstaller, its language file and every folder and registry key the install made are gone
// too.
TEST_F(Kvuinst3ProgramTest, AFinishedInstallAndUninstallLeaveNothing)
{
    const insttest::TestPackage package = MakeSmallPackage();
    const std::set<std::string> before = Machine();
    ASSERT_EQ(RunSmallSetup(package.Path, false), kvExitDone);
    EXPECT_TRUE(fs::is_regular_file(root_.Path() + "ProgramFiles/Korvane/Quellbox/quellbox"));
    std::string command;
    {
        platform::TRegistry reg(platform::HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellbox"));
        ASSERT_TRUE(reg.ReadString("UninstallString", command));
    }
    const std::vector<std::string> args = platform::SplitArgumentText(command);
    ASSERT_EQ(args.size(), 2u) << command;
    ASSERT_TRUE(fs::is_regular_file(args[0]));
    EXPECT_EQ(RunUninstall(args[0], args[1]), kvExitDone);
    EXPECT_EQ(insttest::Minus(Machine(), before), std::vector<std::string>{});
    EXPECT_EQ(insttest::Minus(before, Machine()), std::vector<std::string>{});
}

// A package whose payload is damaged: the setup says so, takes away what it had made and
// ends with status 3; the machine is as before.
TEST_F(Kvuinst3ProgramTest, ADamagedPayloadEndsTheSetupAndLeavesTheMachineAsBefore)
{
    const insttest::TestPackage package = MakeSmallPackage();
    DamagePayload(package, 0);
    const std::set<std::string> before = Machine();
    EXPECT_EQ(RunSmallSetup(package.Path, true), kvExitFailed) << state_.Last();
    EXPECT_EQ(insttest::Minus(Machine(), before), std::vector<std::string>{});
    EXPECT_EQ(insttest::Minus(before, Machine()), std::vector<std::string>{});
}

// Under a file-size limit (as "ulimit -f" sets it, SIGXFSZ at its default action) the install
// cannot copy the uninstaller (the setup program, far larger than the limit): the setup says
// why in its error box ("File too large"), goes on as it does after any failed copy and ends
// on Finish with the status of an incomplete setup (3), not by the signal, and leaves no
// temporary file.
TEST_F(Kvuinst3ProgramTest, UnderAFileSizeLimitTheSetupSaysWhyACopyFailed)
{
    const insttest::TestPackage package = MakeSmallPackage();
    // The setup program under a name of the setup role, as the launcher copies it.
    const std::string setup = root_.Path() + "setup";
    fs::copy_file(kProgram, setup);
    const std::string title = "Installing: Quellbox";
    std::string wizard;
    // 2048 blocks of 512 bytes: room for the windows' report, the registry and the logs.
    const auto run = Start({"timeout", "120", "/bin/sh", "-c", "ulimit -f 2048 && exec \"$0\" \"$@\"", setup, "-setup",
                            "-s:0", "-f:" + package.Path},
                           env_, title, wizard);
    ASSERT_TRUE(run->Started());
    ASSERT_FALSE(wizard.empty()) << "no wizard";
    EXPECT_TRUE(Press(wizard, title, "Next >", "Return"));
    EXPECT_TRUE(Press(wizard, title, "Install", "Return"));
    const std::string box = FindWindow("Error");
    ASSERT_FALSE(box.empty()) << "no error box; last report:\n" << state_.Last();
    EXPECT_TRUE(Press(box, "Error", "OK", "Return"));
    const std::string uninstaller = root_.Path() + "ProgramFiles/Uninstall Information/Korvane/kvuinst3";
    EXPECT_NE(state_.Last().find("Unable to create file " + uninstaller + " The system says: File too large."),
              std::string::npos)
        << state_.Last();
    EXPECT_TRUE(Press(wizard, title, "Finish", "Escape"));
    EXPECT_EQ(run->Wait(), kvExitFailed);
    EXPECT_FALSE(fs::exists(uninstaller));
    for (const std::string& f : insttest::Files(root_.Path())) EXPECT_EQ(f.find(".~save-"), std::string::npos) << f;
}

// The uninstaller's status: Cancel on its first page 1; a run that could not remove
// everything (a folder that holds a file of the user's) 3.
TEST_F(Kvuinst3ProgramTest, TheUninstallersStatusSaysHowItEnded)
{
    const std::string full = root_.Path() + "full/";
    insttest::WriteFile(full + "mine.txt", "the user's");
    auto* record = new TKvXInstDelFolderObject;
    record->Folder = full;
    const std::string logFile = SaveLog(record);
    ASSERT_FALSE(logFile.empty());
    EXPECT_EQ(RunUninstall(kProgram, logFile, Ending::Cancel), kvExitCancelled);
    EXPECT_TRUE(fs::exists(logFile));
    EXPECT_EQ(RunUninstall(kProgram, logFile), kvExitFailed);
    EXPECT_EQ(insttest::ReadFile(full + "mine.txt"), "the user's");
}

// A stop signal (SIGTERM, as a logout or a script sends it) once the work is done ends the
// program with the status Finish gives: the finished install 0, the finished uninstall 0, or
// 3 when it could not remove everything; never "cancelled". Before the run it ends as Cancel
// does, changing nothing.
TEST_F(Kvuinst3ProgramTest, AStopSignalEndsWithTheStatusOfTheWorkDone)
{
    const insttest::TestPackage package = MakeSmallPackage();
    ASSERT_EQ(RunSmallSetup(package.Path, false, Ending::StopSignal), kvExitDone) << state_.Last();
    EXPECT_TRUE(fs::is_regular_file(root_.Path() + "ProgramFiles/Korvane/Quellbox/quellbox"));

    const std::string empty = root_.Path() + "empty/";
    fs::create_directories(empty);
    auto* record = new TKvXInstDelFolderObject;
    record->Folder = empty;
    std::string logFile = SaveLog(record);
    ASSERT_FALSE(logFile.empty());
    EXPECT_EQ(RunUninstall(kProgram, logFile, Ending::StopSignal), kvExitDone) << state_.Last();
    EXPECT_FALSE(fs::exists(empty));

    const std::string full = root_.Path() + "full/";
    insttest::WriteFile(full + "mine.txt", "the user's");
    record = new TKvXInstDelFolderObject;
    record->Folder = full;
    logFile = SaveLog(record);
    ASSERT_FALSE(logFile.empty());
    EXPECT_EQ(RunUninstall(kProgram, logFile, Ending::StopSignal), kvExitFailed) << state_.Last();
    EXPECT_EQ(insttest::ReadFile(full + "mine.txt"), "the user's");

    const std::string title = "Removing Program From Your Computer";
    std::string window;
    // During the run: it goes on to its end, and the program ends as finished.
    const std::string marks = root_.Path() + "marks";
    const auto running = StartSleepingUninstall(marks, window);
    ASSERT_TRUE(running);
    ASSERT_TRUE(SendStopSignal(window));
    EXPECT_TRUE(UninstallerAnswers());  // it has taken the signal, and goes on
    int code = 0;
    EXPECT_FALSE(running->Ended(code)) << code;
    insttest::WriteFile(marks + "/stop", "");
    EXPECT_EQ(running->Wait(), kvExitDone);

    // On the first page, before anything is removed.
    const auto uninstall = Start({"timeout", "120", kProgram, logFile}, env_, title, window);
    ASSERT_TRUE(uninstall->Started());
    ASSERT_FALSE(window.empty()) << "no uninstall window";
    ASSERT_TRUE(state_.WaitFor("^" + title + "$", "NextButton", false)) << state_.Last();
    ASSERT_TRUE(SendStopSignal(window));
    EXPECT_EQ(uninstall->Wait(), kvExitCancelled);
    EXPECT_TRUE(fs::exists(logFile));
}

// A stop signal while the program tries to open a display that does not answer: whether it
// comes while a try waits for the display or right after one has failed (in the pause, or as
// the program starts again), the tries end and the program ends with the status of a stop
// before the end of the work, never by the signal and never with that of a missing display.
TEST_F(Kvuinst3ProgramTest, AStopSignalDuringTheDisplayTriesEndsThemAsAStop)
{
    SilentDisplay display;
    ASSERT_FALSE(display.Display().empty()) << "no display number free";
    struct Case {
        int signal;
        int atTry;
        bool whileWaiting;  // else right after the try failed
    };
    const std::vector<Case> cases = {
        {SIGTERM, 1, true}, {SIGTERM, 1, false}, {SIGHUP, 2, true}, {SIGHUP, 2, false},
        {SIGINT, 3, false}, {SIGTERM, 4, false}, {SIGTERM, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(::sigabbrev_np(c.signal)) + " at try " + std::to_string(c.atTry) +
                     (c.whileWaiting ? " while it waits" : " after it failed"));
        std::vector<std::string> env = env_;
        env.push_back("DISPLAY=" + display.Display());
        env.push_back("WAYLAND_DISPLAY=");
        const std::string errors = root_.Path() + "stderr-tries.txt";
        Process program({kProgram, root_.Path() + "missing.ui3"}, env, errors);
        ASSERT_TRUE(program.Started());
        const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, program.Pid(), 0));
        ASSERT_GE(pidfd, 0);
        int tries = 0;
        for (int conn; (conn = display.NextTry(pidfd)) >= 0;) {
            const bool now = ++tries == c.atTry;
            if (now && c.whileWaiting) { EXPECT_EQ(::kill(program.Pid(), c.signal), 0); }
            ::close(conn);  // the try fails
            if (now && !c.whileWaiting) { EXPECT_EQ(::kill(program.Pid(), c.signal), 0); }
        }
        ::close(pidfd);
        EXPECT_EQ(program.Wait(), kvExitCancelled) << "-1: ended by the signal";
        if (c.whileWaiting) { EXPECT_EQ(tries, c.atTry); }
        EXPECT_GE(tries, c.atTry);
        const std::string said = insttest::ReadFile(errors);
        EXPECT_EQ(said.find("cannot start"), std::string::npos) << said;
    }
}

// A stop signal sent to the setup launcher (as the end of a session or a `kill` of the
// launcher sends it), not to the setup program: the launcher passes it on and waits, the setup
// ends as it does on that signal before its work, with 1, and the launcher removes its
// temporary folder and ends with that status. SIGINT reaches the setup too, although a
// program a script starts in the background begins with SIGINT ignored.
TEST_F(Kvuinst3ProgramTest, AStopSignalToTheLauncherEndsTheSetupAndItsFolder)
{
    const insttest::TestPackage package = MakeSmallPackage();
    const std::string temp = root_.Path() + "launcher-temp/";
    fs::create_directories(temp);
    std::vector<std::string> env = env_;
    env.push_back("TMPDIR=" + temp);
    // The launcher's temporary folders in temp.
    const auto folders = [&] {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(temp))
            if (e.path().filename().string().rfind("kvsetup.", 0) == 0) names.push_back(e.path().string());
        return names;
    };
    const std::string title = "Installing: Quellbox";
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(::sigabbrev_np(signal));
        fs::remove(state_.File());  // what the last run's windows showed
        std::string wizard;
        const auto launcher = Start({kLauncher, kProgram, package.Path}, env, title, wizard);
        ASSERT_TRUE(launcher->Started());
        ASSERT_FALSE(wizard.empty()) << "no wizard";
        ASSERT_TRUE(state_.WaitFor("^" + title + "$", "Next >", false)) << state_.Last();
        const pid_t setup = WindowPid(wizard);
        ASSERT_NE(setup, 0);
        ASSERT_NE(setup, launcher->Pid());
        ASSERT_EQ(folders().size(), 1u);

        ASSERT_EQ(::kill(launcher->Pid(), signal), 0);
        int code = -2;  // -2: still running after a minute; -1: ended by a signal
        for (int tenth = 0; tenth < 600 && !launcher->Ended(code); ++tenth) ::usleep(100000);
        const bool setupGone = ::kill(setup, 0) != 0 && errno == ESRCH;
        if (!setupGone) ::kill(setup, SIGKILL);  // left running without its launcher
        EXPECT_EQ(code, kvExitCancelled);
        EXPECT_TRUE(setupGone) << "the setup program still ran";
        EXPECT_EQ(folders(), std::vector<std::string>{});
    }
}
