// Real mail servers for tests, started on 127.0.0.1 on free ports with their own
// configuration in a fresh temporary folder, and stopped by pid when the object goes away:
// - TDovecotServer: POP3 (USER/PASS and APOP) over Maildir mailboxes. Needs root (dovecot
//   drops to "nobody" for the mail, which is chowned to it).
// - TSmtpSink: aiosmtpd (Debian's /usr/bin/python3) with AUTH PLAIN/LOGIN against a user
//   list; it records every accepted message with its envelope and refuses the recipients it
//   is told to refuse.
// Start() returns false with a reason in Error() when the server cannot run; tests then
// GTEST_SKIP or fail as they see fit. Not thread-safe; one test at a time.
//
// Many test programs run at once, each starting servers and binding ports: a port picked
// free may be taken by another process before the server binds it. So a server counts as
// started only once a socket listening on its port belongs to it (or to a process it
// started); one asked for a picked port that it cannot have is started again on another.
// A port where nobody may listen is held by the test (THeldPort) as long as it is used.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace qbtest {

// A fresh folder under /tmp (mode 0755, so servers that drop privileges can enter it),
// removed with everything in it at destruction.
class TTempDir {
public:
    TTempDir();
    ~TTempDir();
    TTempDir(const TTempDir&) = delete;
    TTempDir& operator=(const TTempDir&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// A TCP port on 127.0.0.1 that was free a moment ago: any process may take it since. Only
// for a server that is then checked to listen there itself (the servers below do).
uint16_t FreeLocalPort();
// True when a socket listening on 127.0.0.1:port (or on every address) belongs to the
// process pid or to a process it started.
bool ListensOn(pid_t pid, uint16_t port);
std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

// A port of 127.0.0.1 that this process holds while the object lives, so that no other
// process can bind it or connect from it: a connection to it is refused (hpRefusing), or
// taken into the system's queue and never answered (hpSilent).
class THeldPort {
public:
    enum TKind { hpRefusing, hpSilent };
    explicit THeldPort(TKind kind = hpRefusing);
    ~THeldPort();
    THeldPort(const THeldPort&) = delete;
    THeldPort& operator=(const THeldPort&) = delete;
    uint16_t Port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// A child process started from an argument vector (never through a shell), its output
// going to logFile. Stop() ends it with SIGTERM (SIGKILL after a grace time) and reaps it.
class TChildProcess {
public:
    ~TChildProcess() { Stop(); }
    bool Start(const std::vector<std::string>& argv, const std::string& logFile);
    void Stop();
    // False once the process has ended (it is reaped then).
    bool Running();
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

class TDovecotServer {
public:
    ~TDovecotServer() { Stop(); }
    // Adds a user (before Start). Passwords are stored in the clear: APOP needs them so.
    void AddUser(const std::string& name, const std::string& password);
    // The ports the server is asked to listen on, one a try.
    std::function<uint16_t()> PickPort = FreeLocalPort;
    bool Start();
    void Stop();
    uint16_t Port() const { return port_; }
    const std::string& Error() const { return error_; }
    const std::string& Dir() const { return dir_.Path(); }

    // Delivers a message (LF line ends become CR LF) into the user's mailbox; messages are
    // numbered by the server in the order they were added.
    void AddMessage(const std::string& user, const std::string& text);
    // The messages in the user's mailbox (new/ and cur/), in the order they were added.
    std::vector<std::string> Messages(const std::string& user) const;
    // Empties every user's mailbox, for tests that share one server (no session may be open).
    void EmptyMailboxes();

private:
    std::string MailDir(const std::string& user) const;

    TTempDir dir_;
    std::map<std::string, std::string> users_;
    TChildProcess process_;
    uint16_t port_ = 0;
    int delivered_ = 0;
    std::string error_;
};

struct TReceivedMail {
    std::string MailFrom;
    std::vector<std::string> RcptTos;
    std::string AuthLogin;  // the user that logged in; empty without AUTH
    std::string Data;       // the message as the server received it (dot-stuffing undone)
};

class TSmtpSink {
public:
    ~TSmtpSink() { Stop(); }
    // Settings before Start: the users that may log in, whether AUTH is required, and the
    // recipients to refuse with 550.
    void AddUser(const std::string& name, const std::string& password);
    bool RequireAuth = true;
    std::vector<std::string> RefusedRecipients;

    bool Start();
    void Stop();
    uint16_t Port() const { return port_; }
    const std::string& Error() const { return error_; }
    // The messages accepted so far, in order.
    std::vector<TReceivedMail> Received() const;

private:
    TTempDir dir_;
    std::map<std::string, std::string> users_;
    TChildProcess process_;
    uint16_t port_ = 0;
    std::string error_;
};

// python's http.server with a handler script, on 127.0.0.1. Paths:
//   /<name>              a file of FilesDir() (GET and HEAD)
//   /cgi/<name>, /cgi-bin/<name>   the answer set by SetAnswer (404 when none); a POST
//                        with a field q=V or test=V gets the answer "<name>.V" when there is one
//   /headnolength/<name> the file, but HEAD announces no length
//   /nolength/<name>     the file without Content-Length (the end of the body closes)
//   /cut/<name>          announces the file's length, sends half of it and closes
//   /length/<values>/<name>  the file, with one Content-Length header per "|"-separated
//                        value (url-encoded) as it stands, then closes; /getlength/...
//                        the same, but HEAD announces the true length
//   /headshort/<name>    HEAD announces a quarter of the file's length, GET sends it all
//   /redirect/<path>     302 to /<path>
//   /goto/<address>      302 to the address (url-encoded in the path) as it stands
//   /status/<code>       that status with a short body
// Every request is recorded (method, path, headers, the form fields of a POST).
struct TRecordedRequest {
    std::string Method;
    std::string Path;
    std::map<std::string, std::string> Headers;  // names in lower case
    std::vector<std::string> Fields;             // "name=value", decoded, in order
};

class THttpTestServer {
public:
    ~THttpTestServer() { Stop(); }
    bool Start();
    void Stop();
    uint16_t Port() const { return port_; }
    const std::string& Error() const { return error_; }
    // "http://127.0.0.1:port"
    std::string Base() const;
    std::string FilesDir() const { return dir_.Path() + "/files"; }
    void AddFile(const std::string& name, const std::string& bytes);
    void SetAnswer(const std::string& name, const std::string& bytes);
    std::vector<TRecordedRequest> Requests() const;

private:
    TTempDir dir_;
    TChildProcess process_;
    uint16_t port_ = 0;
    std::string error_;
};

// tinyproxy on 127.0.0.1; with a user it asks for it (Basic). With Upstream ("127.0.0.1:port")
// it hands every request on to that address as to a proxy: a test server there answers for
// any host name, so named servers are reached through the proxy without a name lookup.
class TTinyProxy {
public:
    ~TTinyProxy() { Stop(); }
    std::string User;
    std::string Password;
    std::string Upstream;
    // The ports the proxy is asked to listen on, one a try.
    std::function<uint16_t()> PickPort = FreeLocalPort;
    bool Start();
    void Stop();
    uint16_t Port() const { return port_; }
    const std::string& Error() const { return error_; }

private:
    TTempDir dir_;
    TChildProcess process_;
    uint16_t port_ = 0;
    std::string error_;
};

}  // namespace qbtest
