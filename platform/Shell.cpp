/*
 * Starts child programs with posix_spawn and waits for them in short slices, so the caller's
 * windows keep running meanwhile. It also splits and joins argument text and opens targets or mail
 * addresses through the desktop helpers. A TProcess holds one child: Start fills its pid and,
 * where the kernel offers one, a process descriptor. Wait polls the child and calls the idle hook
 * between slices. Detach, the destructor or a move hands a child that nobody waited for to a
 * background thread, which reaps it.
 */
#include "platform/Shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/IdleHook.h"
#include "platform/PlatformFiles.h"

extern char** environ;

namespace platform {

namespace {

// The length of one slice of a wait: short enough for the windows to stay responsive.
constexpr int kSliceMs = 50;
// Without process descriptors a wait looks at the child this often within a slice.
constexpr int kPollMs = 5;

// Returns -1 when the kernel or headers lack pidfd_open; Wait then checks the child by sleeping
// instead. Close-on-exec keeps later children from inheriting the descriptor.
int OpenPidFd(int pid)
{
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    if (fd >= 0) {
        ::fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<int>(fd);
    }
#else
    (void)pid;
#endif
    return -1;
}

// Collects the child if it has ended; true then, with its status in exitCode.
bool Reaped(int pid, int& exitCode)
{
    int st = 0;
    pid_t r;
    do {
        // WNOHANG returns 0 while the child runs. A child killed by a signal, or one that somebody
        // else collected, reports -1 as its exit code.
        r = ::waitpid(pid, &st, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == 0) return false;
    // r < 0: somebody else collected it (ECHILD); nothing more to wait for.
    exitCode = r > 0 && WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return true;
}

// Reaps a child that nobody waits for any more, on a thread of its own.
void ReapInBackground(int pid, int pidfd)
{
    // The thread blocks in waitpid so the ended child does not stay a zombie. It owns pidfd from
    // here on and closes it.
    std::thread([pid, pidfd] {
        int st = 0;
        while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
        }
        if (pidfd >= 0) ::close(pidfd);
    }).detach();
}

// Start changes into Folder before the exec, so a relative program path is first made absolute
// against the caller's current folder. On a getcwd failure the path is returned unchanged.
std::string Absolute(const std::string& path)
{
    if (path.empty() || path[0] == '/') return path;
    std::string cwd(4096, '\0');
    if (::getcwd(cwd.data(), cwd.size()) == nullptr) return path;
    cwd.resize(std::strlen(cwd.c_str()));
    if (cwd.empty() || cwd.back() != '/') cwd += '/';
    return cwd + path;
}

// A helper still running after waitMs counts as success and is detached. A status of -1 (killed by
// a signal) is an error.
bool RunDesktopHelper(const char* helper, const std::string& target, int waitMs, std::string& error)
{
    TProcess p;
    if (!p.Start({helper, {target}, {}}, error)) return false;
    int status = -1;
    if (p.Wait(waitMs, status) == TWaitResult::wrTimedOut) {
        p.Detach();
        return true;
    }
    if (status == 0) return true;
    error = std::string(helper) + " " + target + ": ended with status " + std::to_string(status);
    return false;
}

}  // namespace

// Blanks split arguments outside quotes, and quotes toggle quoting. Inside quotes, \" gives a
// quote. For example, say "a \"b\" c" gives [say, a "b" c]. "" gives one empty argument.
std::vector<std::string> SplitArgumentText(std::string_view text)
{
    std::vector<std::string> args;
    std::string cur;
    bool inArg = false;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArg) args.push_back(cur);
            cur.clear();
            inArg = false;
            continue;
        }
        inArg = true;
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '\\' && quoted && i + 1 < text.size() && text[i + 1] == '"') {
            cur += '"';
            ++i;
        } else {
            cur += c;
        }
    }
    if (inArg) args.push_back(cur);
    return args;
}

std::string JoinArgumentText(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args) {
        if (!text.empty()) text += ' ';
        if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) {
            text += a;
            continue;
        }
        // A backslash right before the closing quote would escape it: trailing backslashes
        // go after the quoted part.
        size_t body = a.size();
        while (body > 0 && a[body - 1] == '\\') --body;
        text += '"';
        for (size_t i = 0; i < body; ++i) {
            if (a[i] == '"') text += '\\';
            text += a[i];
        }
        text += '"';
        text.append(a, body, std::string::npos);
    }
    return text;
}

// The other object keeps -1, so its destructor detaches nothing.
TProcess::TProcess(TProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), pidfd_(std::exchange(other.pidfd_, -1))
{
}

TProcess& TProcess::operator=(TProcess&& other) noexcept
{
    if (this != &other) {
        // The current child is detached first so that it is reaped, not lost.
        Detach();
        pid_ = std::exchange(other.pid_, -1);
        pidfd_ = std::exchange(other.pidfd_, -1);
    }
    return *this;
}

TProcess::~TProcess() { Detach(); }

bool TProcess::Start(const TProcessStart& start, std::string& error)
{
    Detach();
    if (start.Program.empty()) {
        error = "no program to start";
        return false;
    }
    // A name without a slash is searched along PATH by posix_spawnp. argv[0] keeps the program as
    // given.
    const bool search = start.Program.find('/') == std::string::npos;
    const std::string program = search ? start.Program : Absolute(start.Program);

    std::vector<std::string> all{start.Program};
    all.insert(all.end(), start.Arguments.begin(), start.Arguments.end());
    std::vector<char*> argv;
    argv.reserve(all.size() + 1);
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    // The child reads from /dev/null and shares this process's stdout and stderr.
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (!start.Folder.empty()) posix_spawn_file_actions_addchdir_np(&fa, start.Folder.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    // Ignored dispositions survive exec, so the listed signals are reset to default and the mask
    // is emptied.
    posix_spawnattr_setsigmask(&attr, &none);
    sigset_t reset;
    sigemptyset(&reset);
    for (int sig : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGALRM, SIGUSR1, SIGUSR2})
        sigaddset(&reset, sig);
    posix_spawnattr_setsigdefault(&attr, &reset);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = -1;
    const int rc = search ? ::posix_spawnp(&pid, program.c_str(), &fa, &attr, argv.data(), environ)
                          : ::posix_spawn(&pid, program.c_str(), &fa, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) {
        const std::string what = start.Folder.empty() ? start.Program : start.Program + " (in " + start.Folder + ")";
        // posix_spawn returns the error number rather than setting errno.
        error = SystemErrorText(what, rc);
        return false;
    }
    pid_ = pid;
    // pidfd_ may be -1; Wait handles both cases.
    pidfd_ = OpenPidFd(pid);
    return true;
}

TWaitResult TProcess::Wait(int timeoutMs, int& exitCode)
{
    exitCode = -1;
    // With no child (never started, already ended or detached), Wait reports ended with -1.
    if (pid_ <= 0) return TWaitResult::wrEnded;
    using Clock = std::chrono::steady_clock;
    // A negative timeout waits without a deadline. A timeout of 0 checks the child once and then
    // reports a timeout.
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (Reaped(pid_, exitCode)) {
            if (pidfd_ >= 0) ::close(pidfd_);
            pid_ = pidfd_ = -1;
            return TWaitResult::wrEnded;
        }
        int slice = kSliceMs;
        if (timeoutMs >= 0) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) return TWaitResult::wrTimedOut;
            if (left < slice) slice = static_cast<int>(left);
        }
        if (pidfd_ >= 0) {
            pollfd p{pidfd_, POLLIN, 0};
            ::poll(&p, 1, slice);
        } else {
            // With the 50 ms slice and 5 ms steps, the child is checked up to 10 times per slice.
            for (int waited = 0; waited < slice; waited += kPollMs) {
                std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
                if (Reaped(pid_, exitCode)) {
                    pid_ = -1;
                    return TWaitResult::wrEnded;
                }
            }
        }
        // Runs once per slice while the child lives.
        CallIdleHook();
    }
}

void TProcess::Detach()
{
    // The background thread takes over pidfd_ and closes it.
    if (pid_ > 0) ReapInBackground(pid_, pidfd_);
    pid_ = pidfd_ = -1;
}

bool StartProgram(const TProcessStart& start, std::string& error)
{
    TProcess p;
    if (!p.Start(start, error)) return false;
    p.Detach();
    return true;
}

bool RunProgram(const TProcessStart& start, int& exitCode, std::string& error)
{
    exitCode = -1;
    TProcess p;
    if (!p.Start(start, error)) return false;
    // With no limit, Wait can only return once the child has ended.
    p.Wait(-1, exitCode);
    return true;
}

bool OpenWithDesktop(const std::string& target, std::string& error, int waitMs)
{
    if (target.empty()) {
        error = "nothing to open";
        return false;
    }
    // A relative path that starts with "-" must not be read as an option of the helper.
    return RunDesktopHelper("xdg-open", target[0] == '-' ? "./" + target : target, waitMs, error);
}

bool ComposeMailWithDesktop(const std::string& mailto, std::string& error, int waitMs)
{
    // An address starting with "-" is refused, because the helper could read it as an option.
    if (mailto.empty() || mailto[0] == '-') {
        error = "no mail address";
        return false;
    }
    return RunDesktopHelper("xdg-email", mailto, waitMs, error);
}

}  // namespace platform
