#include "tests/app/KeyringSession.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gio/gio.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "TestServers.h"

namespace qbtest {

namespace {

// Waits for done() (true) or until timeoutMs passed (false).
template <class Done>
bool Await(Done done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// The state letter of a process ('R', 'S', 'T', 'Z' ...), 0 when there is none; its parent
// in parent.
char ProcessState(pid_t pid, pid_t* parent = nullptr)
{
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 4 > stat.size()) return 0;
    if (parent) *parent = static_cast<pid_t>(std::atol(stat.c_str() + close + 4));
    return stat[close + 2];
}

pid_t ReadPid(const std::string& file)
{
    const std::string text = ReadFile(file);
    return text.empty() ? -1 : static_cast<pid_t>(std::atol(text.c_str()));
}

// The process id of the owner of a bus name (0 when the bus does not say).
pid_t OwnerPid(GDBusConnection* bus, const char* name)
{
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
        g_variant_new("(s)", name), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply == nullptr) return 0;
    guint32 pid = 0;
    g_variant_get(reply, "(u)", &pid);
    g_variant_unref(reply);
    return static_cast<pid_t>(pid);
}

// The start of the command line of a keyring's process: env with the session's private home
// and no display.
std::vector<std::string> KeyringEnvironment(const std::string& dir)
{
    return {"/usr/bin/env",
            "HOME=" + dir + "/home",
            "XDG_DATA_HOME=" + dir + "/home/data",
            "XDG_CONFIG_HOME=" + dir + "/home/config",
            "XDG_CACHE_HOME=" + dir + "/home/cache",
            "XDG_RUNTIME_DIR=" + dir + "/run",
            "DISPLAY="};
}

bool SecretsServiceRuns(GDBusConnection* bus)
{
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
        g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(b)"), G_DBUS_CALL_FLAGS_NONE, 5000,
        nullptr, nullptr);
    if (reply == nullptr) return false;
    gboolean owned = FALSE;
    g_variant_get(reply, "(b)", &owned);
    g_variant_unref(reply);
    return owned != FALSE;
}

}  // namespace

TKeyringSession::TKeyringSession()
    : dir_(std::make_unique<TTempDir>()),
      session_(std::make_unique<TChildProcess>()),
      restarted_(std::make_unique<TChildProcess>()),
      watch_(std::make_unique<TChildProcess>())
{
}

TKeyringSession::~TKeyringSession() { Stop(); }

TKeyringSession& TKeyringSession::Shared()
{
    static TKeyringSession session;
    static const bool started = session.Start();
    (void)started;
    return session;
}

bool TKeyringSession::Start()
{
    const std::string dir = dir_->Path();
    // The script holds the session open until it is ended (the sleep takes its pid).
    WriteFile(dir + "/session.sh",
              "printf 'keyring-test' | gnome-keyring-daemon --unlock --components=secrets --foreground "
              ">\"$KR_DIR/keyring.log\" 2>&1 &\n"
              "echo $! >\"$KR_DIR/keyring.pid\"\n"
              "echo $$ >\"$KR_DIR/holder.pid\"\n"
              "printf '%s' \"$DBUS_SESSION_BUS_ADDRESS\" >\"$KR_DIR/address.tmp\"\n"
              "mv \"$KR_DIR/address.tmp\" \"$KR_DIR/address\"\n"
              "exec sleep 100000\n");
    for (const char* sub : {"/home/data", "/home/config", "/home/cache", "/run"})
        std::filesystem::create_directories(dir + sub);
    ::chmod((dir + "/run").c_str(), 0700);
    std::vector<std::string> argv = KeyringEnvironment(dir);
    argv.insert(argv.end(), {"KR_DIR=" + dir, "dbus-run-session", "--", "/bin/sh", dir + "/session.sh"});
    if (!session_->Start(argv, dir + "/session.log")) {
        error_ = "dbus-run-session could not be started";
        return false;
    }
    if (!Await([&] { return !ReadFile(dir + "/address").empty(); }, 30'000)) {
        error_ = "the session bus did not come up: " + ReadFile(dir + "/session.log");
        return false;
    }
    starter_ = ReadPid(dir + "/keyring.pid");
    holder_ = ReadPid(dir + "/holder.pid");
    address_ = ReadFile(dir + "/address");
    Enter();
    // The process's own connection to the session bus, which the keyring library shares.
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) {
        error_ = "no connection to the session bus";
        return false;
    }
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    busDaemon_ = OwnerPid(bus, "org.freedesktop.DBus");
    const bool running = Await([bus] { return SecretsServiceRuns(bus); }, 30'000);
    // The daemon that took the name (this one, or one the bus started on demand).
    if (running) keyring_ = OwnerPid(bus, "org.freedesktop.secrets");
    g_object_unref(bus);
    if (!running) {
        error_ = "gnome-keyring-daemon did not take the secrets service: " + ReadFile(dir + "/keyring.log");
        return false;
    }
    return true;
}

void TKeyringSession::Stop()
{
    Leave();
    // Each by its id: the keyring daemon, the bus (dbus-run-session would end it only once it
    // saw its child end), the script holding the session, then dbus-run-session itself.
    if (keyring_ > 0) ::kill(keyring_, SIGCONT);
    for (pid_t pid : {keyring_, starter_, busDaemon_, holder_})
        if (pid > 0) ::kill(pid, SIGTERM);
    keyring_ = starter_ = busDaemon_ = holder_ = -1;
    watch_->Stop();
    restarted_->Stop();
    session_->Stop();
}

void TKeyringSession::PauseKeyring(bool paused) const
{
    if (keyring_ > 0) ::kill(keyring_, paused ? SIGSTOP : SIGCONT);
}

void TKeyringSession::Enter() const
{
    if (!address_.empty()) ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

void TKeyringSession::Leave() { ::unsetenv("DBUS_SESSION_BUS_ADDRESS"); }

bool TKeyringSession::EndKeyring()
{
    if (keyring_ <= 0) return false;
    const pid_t ended = keyring_;
    ::kill(ended, SIGCONT);
    ::kill(ended, SIGTERM);
    keyring_ = -1;
    // Not a child of this process, nor reaped by its parent (the session's script, which
    // became a sleep): gone once it is no more or a zombie.
    return Await(
        [ended] {
            const char state = ProcessState(ended);
            return state == 0 || state == 'Z';
        },
        30'000);
}

bool TKeyringSession::RestartKeyring()
{
    const std::string dir = dir_->Path();
    restarted_->Stop();
    std::vector<std::string> argv = KeyringEnvironment(dir);
    argv.insert(argv.end(), {"DBUS_SESSION_BUS_ADDRESS=" + address_, "/bin/sh", "-c",
                             "printf 'keyring-test' | gnome-keyring-daemon --replace --unlock --components=secrets "
                             "--foreground"});
    if (!restarted_->Start(argv, dir + "/restarted.log")) return false;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return false;
    // The new daemon is a child of the shell this process started.
    const pid_t shell = restarted_->Pid();
    const bool running = Await(
        [&] {
            const pid_t owner = OwnerPid(bus, "org.freedesktop.secrets");
            pid_t parent = -1;
            if (owner <= 0 || ProcessState(owner, &parent) == 0 || parent != shell) return false;
            keyring_ = owner;
            return true;
        },
        30'000);
    g_object_unref(bus);
    // The keyring library of this process keeps its connection to the daemon that ended (its
    // session there), through which nothing can be stored any more: it is dropped, and the
    // next request makes a new one, as a new run of the program would.
    if (void* library = ::dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_NOLOAD)) {
        if (auto disconnect = reinterpret_cast<void (*)()>(::dlsym(library, "secret_service_disconnect")))
            disconnect();
        ::dlclose(library);
    }
    return running;
}

bool TKeyringSession::LockLoginKeyring() const
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return false;
    const char* collections[] = {"/org/freedesktop/secrets/collection/login", nullptr};
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.secrets", "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
        g_variant_new("(^ao)", collections), G_VARIANT_TYPE("(aoo)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
        nullptr);
    g_object_unref(bus);
    if (reply == nullptr) return false;
    GVariant* locked = g_variant_get_child_value(reply, 0);
    const bool done = g_variant_n_children(locked) == 1;
    g_variant_unref(locked);
    g_variant_unref(reply);
    return done;
}

std::string TKeyringSession::Search(const std::string& attribute, const std::string& value) const
{
    const std::string out = dir_->Path() + "/search.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);  // the attributes
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> argv = {"/usr/bin/secret-tool", "search", "--all", attribute, value};
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    pid_t pid = -1;
    const int started = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return std::string();
    if (!Await([pid] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, 30'000)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    return ReadFile(out);
}

namespace {

constexpr const char* WatchInterface = "org.quellbox.test.Watch";

// A signal of this process that the watch sees after everything the process sent before it.
bool SendMark(const std::string& mark)
{
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return false;
    const bool sent = g_dbus_connection_emit_signal(bus, nullptr, "/org/quellbox/test/Watch", WatchInterface, "Mark",
                                                    g_variant_new("(s)", mark.c_str()), nullptr) != FALSE;
    g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    g_object_unref(bus);
    return sent;
}

}  // namespace

bool TKeyringSession::WatchSecrets()
{
    const std::string log = dir_->Path() + "/watch.log";
    WriteFile(log, "");
    if (!watch_->Start({"/usr/bin/dbus-monitor", "--address", address_, "destination='org.freedesktop.secrets'",
                        "interface='org.freedesktop.Secret.Prompt'",
                        std::string("interface='") + WatchInterface + "'"},
                       log))
        return false;
    // Up once a mark gets through; marks sent before the monitor listened are lost, so one
    // is sent at each look.
    const bool up = Await(
        [&] {
            const std::string mark = "watch-ready-" + std::to_string(++marks_);
            return SendMark(mark) && ReadFile(log).find("\"watch-ready-") != std::string::npos;
        },
        30'000);
    return up;
}

std::string TKeyringSession::Watched()
{
    const std::string log = dir_->Path() + "/watch.log";
    const std::string mark = "watch-mark-" + std::to_string(++marks_);
    if (!SendMark(mark)) return std::string();
    if (!Await([&] { return ReadFile(log).find("\"" + mark + "\"") != std::string::npos; }, 30'000))
        return std::string();
    return ReadFile(log);
}

void TKeyringSession::StopWatching() { watch_->Stop(); }

}  // namespace qbtest
