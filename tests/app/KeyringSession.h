// A private desktop session for the keyring tests: dbus-run-session with gnome-keyring-daemon
// (secrets only, its login keyring made and unlocked with a password fed on standard input),
// its home, keyring files and runtime folder in a fresh temporary folder. Start points this
// process's DBUS_SESSION_BUS_ADDRESS at the session's bus; Stop (also at destruction) ends
// the keyring daemon and the session, clears the variable and removes the folder.
//
// One session per test process: the bus connection a process makes is kept for its life, so
// every suite uses the one Shared gives. The connection is told not to end the process when
// the bus goes away. Kept apart from Qt's headers (GLib's own use the name "signals").
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace qbtest {

class TChildProcess;
class TTempDir;

class TKeyringSession {
public:
    TKeyringSession();
    ~TKeyringSession();
    TKeyringSession(const TKeyringSession&) = delete;
    TKeyringSession& operator=(const TKeyringSession&) = delete;

    // The session of this test process, started at the first call and ended at the exit;
    // Error() is not empty when it did not come up. A suite that uses it points the process's
    // DBUS_SESSION_BUS_ADDRESS at it (Enter) and clears that again when it ends (Leave), so
    // that the suites after it run without a session bus.
    static TKeyringSession& Shared();
    void Enter() const;
    static void Leave();

    // False with a reason in Error() when the session or the keyring does not come up.
    bool Start();
    void Stop();
    const std::string& Error() const { return error_; }
    // Stops (SIGSTOP) or continues the keyring daemon: stopped, it holds the secrets service
    // and answers nothing.
    void PauseKeyring(bool paused) const;
    // Locks the login keyring, as a user who shut it would; opening it again would take a
    // prompt, which has no display here and so is dismissed at once. True when it is locked.
    bool LockLoginKeyring() const;
    // Ends the keyring daemon (SIGTERM) and waits until it is gone: the next request starts
    // another one on demand, whose login keyring is locked. True when it ended.
    bool EndKeyring();
    // Starts the keyring daemon again in place of any other, its login keyring unlocked.
    bool RestartKeyring();
    // The output of "secret-tool search --all attribute value" in the session: every item
    // with its label, secret and attributes.
    std::string Search(const std::string& attribute, const std::string& value) const;

    // Watches the session bus (dbus-monitor) for every message to the secrets service and
    // every message of its prompts, from now until StopWatching. False when the watch did not
    // come up.
    bool WatchSecrets();
    // What the watch saw so far, as dbus-monitor prints it (one "method call ... member=X"
    // or "signal ... member=X" line per message, its arguments below), once everything this
    // process sent before the call has reached it; empty when that does not happen in time.
    std::string Watched();
    void StopWatching();

private:
    std::unique_ptr<TTempDir> dir_;
    std::unique_ptr<TChildProcess> session_;
    std::unique_ptr<TChildProcess> restarted_;
    std::unique_ptr<TChildProcess> watch_;
    int marks_ = 0;
    pid_t starter_ = -1;  // the keyring daemon the script started
    pid_t keyring_ = -1;  // the one that owns the secrets service
    pid_t busDaemon_ = -1;
    pid_t holder_ = -1;
    std::string error_;
    std::string address_;
};

}  // namespace qbtest
