/*
 * Starts real servers as child processes for tests: dovecot for POP3, an aiosmtpd sink for SMTP,
 * Python's http.server, and tinyproxy, each in a temporary folder with its config and logs.
 * TChildProcess forks and execs a program with its output appended to a log file, and stops it
 * with SIGTERM, then SIGKILL. A server counts as started only when /proc shows a listening socket
 * on its port held by the child or one of its descendants. Servers that take a port picked here go
 * through StartOnPickedPort, which retries when another process wins the race. The Python servers
 * instead bind port 0 and name the port in a file. What the servers receive is written to numbered
 * files, each renamed into place when whole, and read back in number order.
 */
#include "TestServers.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace qbtest {

namespace {

// The steady clock never goes backwards, so deadlines built from it are unaffected by changes to
// the wall clock.
int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waits for a condition, checking it every few milliseconds, up to timeoutMs.
template <class Predicate>
bool WaitUntil(Predicate done, int timeoutMs)
{
    const int64_t deadline = NowMs() + timeoutMs;
    // done is checked before any sleep, so a condition already true returns at once, and a timeout
    // of 0 still gives one check; the last check may come up to about 10 ms past the deadline.
    while (!done()) {
        if (NowMs() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Gives path to the user "nobody" and the group "nogroup", under which dovecot reads mail.
void GiveToNobody(const std::string& path)
{
    const passwd* user = ::getpwnam("nobody");
    const group* grp = ::getgrnam("nogroup");
    // When either name is unknown nothing changes. lchown changes a symlink itself rather than its
    // target, and its result is ignored.
    if (user != nullptr && grp != nullptr) ::lchown(path.c_str(), user->pw_uid, grp->gr_gid);
}

std::string WithCrLf(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a bare LF gains a CR: "a\nb\r\nc" becomes "a\r\nb\r\nc", and a leading "\n" becomes
        // "\r\n".
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out += '\r';
        out += text[i];
    }
    return out;
}

}  // namespace

TTempDir::TTempDir()
{
    std::string pattern = (fs::temp_directory_path() / "qbtest.XXXXXX").string();
    // mkdtemp fills in the XXXXXX and creates the folder with mode 0700; the chmod below lets
    // other users enter and read it.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    ::chmod(path_.c_str(), 0755);
}

TTempDir::~TTempDir()
{
    std::error_code ec;
    // Errors are dropped, so a folder already gone or partly unremovable does not throw from the
    // destructor.
    fs::remove_all(path_, ec);
}

// Binding to port 0 makes the system pick a free port, which getsockname reads back. The socket is
// closed before returning, so the port is only free at that moment, and another process may take
// it before the caller binds. Returns 0 when the bind or the lookup fails.
uint16_t FreeLocalPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t length = sizeof addr;
    uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

namespace {

// The inodes of the sockets that listen on port at 127.0.0.1 or at every address, from the
// system's tables of IPv4 and IPv6 sockets: "sl local_address rem_address st ... inode",
// the address in hex as the kernel keeps it, the state 0A for listening.
std::set<std::string> ListeningSockets(uint16_t port)
{
    char portHex[8];
    // Four uppercase hex digits, as the tables show the port; for example, 8080 gives "1F90".
    std::snprintf(portHex, sizeof portHex, "%04X", unsigned{port});
    const std::set<std::string> addresses = {"0100007F", "00000000", std::string(32, '0'),
                                             "0000000000000000FFFF00000100007F"};
    std::set<std::string> inodes;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        // A table that cannot be read comes back empty and adds nothing.
        std::istringstream lines(ReadFile(table));
        std::string line;
        std::getline(lines, line);  // the column names
        while (std::getline(lines, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            // A line without all ten fields up to the inode is skipped.
            if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
                continue;
            const size_t colon = local.find(':');
            // local is "address:port", for example "0100007F:1F90"; only state 0A with the same
            // port and one of the listed addresses counts.
            if (state == "0A" && colon != std::string::npos && local.substr(colon + 1) == portHex &&
                addresses.count(local.substr(0, colon)))
                inodes.insert(inode);
        }
    }
    return inodes;
}

// The entries of a folder of /proc; those read so far when it goes away (its process ended).
std::vector<fs::path> ProcEntries(const std::string& folder)
{
    std::vector<fs::path> entries;
    std::error_code ec;
    // Iterating with an error code means a folder that vanishes mid-listing ends the loop instead
    // of throwing, keeping what was read.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(it->path());
    return entries;
}

// pid and the processes it started, and theirs.
std::vector<pid_t> WithDescendants(pid_t pid)
{
    std::multimap<pid_t, pid_t> children;
    for (const fs::path& entry : ProcEntries("/proc")) {
        const std::string name = entry.filename().string();
        // Only the numeric entries of /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const std::string stat = ReadFile("/proc/" + name + "/stat");
        // The last ")" ends the name, so even a name like "a) b" leaves "state ppid" right after
        // it; a process gone before the read gives an empty stat and is skipped.
        const size_t end = stat.rfind(')');
        if (end == std::string::npos) continue;
        std::istringstream rest(stat.substr(end + 1));
        std::string state;
        pid_t parent = 0;
        // Keyed by parent, so equal_range below finds all children of one pid.
        if (rest >> state >> parent) children.emplace(parent, pid_t(std::atoi(name.c_str())));
    }
    std::vector<pid_t> all = {pid};
    // Breadth first over a growing vector, indexing rather than iterating, since push_back may
    // move the elements. For example, with 10 → 11, 12 and 11 → 13, pid 10 gives {10, 11, 12, 13}.
    for (size_t i = 0; i < all.size(); ++i) {
        const auto [first, last] = children.equal_range(all[i]);
        for (auto it = first; it != last; ++it) all.push_back(it->second);
    }
    return all;
}

// Whether one of the processes holds one of the sockets (by inode).
bool HoldsOneOf(const std::vector<pid_t>& pids, const std::set<std::string>& inodes)
{
    for (const pid_t pid : pids) {
        for (const fs::path& fd : ProcEntries("/proc/" + std::to_string(pid) + "/fd")) {
            std::error_code ec;
            const std::string target = fs::read_symlink(fd, ec).string();
            // A socket's fd link reads "socket:[inode]": the inode starts after the 8 characters
            // of "socket:[" and ends before "]". An unreadable link gives an empty string, which
            // the prefix test rejects before back() is reached.
            if (target.rfind("socket:[", 0) == 0 && target.back() == ']' &&
                inodes.count(target.substr(8, target.size() - 9)))
                return true;
        }
    }
    return false;
}

}  // namespace

bool ListensOn(pid_t pid, uint16_t port)
{
    const std::set<std::string> inodes = ListeningSockets(port);
    // With no listening socket on the port the answer is false, without scanning the process tree.
    return !inodes.empty() && HoldsOneOf(WithDescendants(pid), inodes);
}

namespace {

// The port a server named in a file of its own (written aside and renamed); 0 before.
uint16_t NamedPort(const std::string& file)
{
    // atoi gives 0 for a missing or empty file, and numbers out of range are also turned to 0;
    // callers read 0 as "not named yet". The servers write the file aside and rename it, so it is
    // not read half written.
    const int port = std::atoi(ReadFile(file).c_str());
    return port > 0 && port <= 65535 ? uint16_t(port) : 0;
}

// How the wait for a server to listen on its port ended.
enum class TListenWait {
    Listening,  // a socket of its own listens there
    Taken,      // another process listens there
    Ended,      // the server ended first
    TimedOut,
};

// The longest a server may take to start: only a bound on a hang, since a machine busy with
// many tests at once may be very slow.
constexpr int ServerStartMs = 120'000;

// Waits until the server in process listens on port() (0 while it has not named its port)
// with a socket of its own.
TListenWait WaitUntilListening(TChildProcess& process, const std::function<uint16_t()>& port)
{
    // Stays TimedOut when WaitUntil gives up after ServerStartMs.
    TListenWait result = TListenWait::TimedOut;
    WaitUntil(
        [&] {
            // port() is asked again on each check, so a server that names its port late is still
            // found.
            const uint16_t p = port();
            const std::set<std::string> inodes = p == 0 ? std::set<std::string>() : ListeningSockets(p);
            // A listening socket on the port decides at once: Listening when the server's process
            // tree holds it, Taken when only other processes do. With no listener yet, the wait
            // goes on while the server runs.
            if (!inodes.empty() && process.Running()) {
                result = HoldsOneOf(WithDescendants(process.Pid()), inodes) ? TListenWait::Listening : TListenWait::Taken;
                return true;
            }
            // Running reaps an ended child, so after Ended the process holds no pid.
            if (process.Running()) return false;
            result = TListenWait::Ended;
            return true;
        },
        ServerStartMs);
    return result;
}

// Starts a server on a port of pick: start(port) starts it in process (false: it cannot run
// at all). A port taken by another process between the pick and the server's bind makes the
// server end, or shows another process listening there: the server is then stopped and
// started again on the next port, a few times. False with the reason in error (with log(),
// the server's own account) when it never listened.
bool StartOnPickedPort(TChildProcess& process, const std::function<uint16_t()>& pick,
                       const std::function<bool(uint16_t)>& start, const std::function<std::string()>& log,
                       uint16_t& port, std::string& error)
{
    constexpr int Tries = 5;
    // At most Tries attempts. Ended and Taken lead to another pick, while TimedOut fails at once
    // after a full ServerStartMs wait.
    for (int tries = 1;; ++tries) {
        port = pick();
        if (port == 0) {
            error = "no free port";
            return false;
        }
        if (!start(port)) {
            error = "cannot start the server";
            return false;
        }
        const TListenWait wait = WaitUntilListening(process, [port] { return port; });
        if (wait == TListenWait::Listening) return true;
        // Stopped whatever the outcome, so a server still starting or bound elsewhere does not
        // stay behind before the next try; for a server that already ended, Stop does nothing.
        process.Stop();
        if (wait == TListenWait::TimedOut || tries == Tries) {
            // For example, after five Taken results, the fifth on port 40123, error reads "it did
            // not get a port of its own, last 40123: " followed by the server's log.
            error = (wait == TListenWait::TimedOut ? "it did not listen on port " : "it did not get a port of its own, last ") +
                    std::to_string(port) + ": " + log();
            return false;
        }
    }
}

}  // namespace

THeldPort::THeldPort(TKind kind)
{
    // No SO_REUSEADDR: so nobody else binds the port, not even with that option.
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    // Port 0 in addr lets the system choose. hpSilent also listens with a backlog of 16, so the
    // system queues connections though nothing here accepts them; other kinds only bind, holding
    // the port without a listener.
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        (kind == hpSilent && ::listen(fd_, 16) != 0) ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        // The destructor does not run when the constructor throws, so the socket is closed here.
        if (fd_ >= 0) ::close(fd_);
        throw std::runtime_error("cannot hold a port on 127.0.0.1");
    }
    // fd_ stays open for the object's lifetime, keeping the port from other binds until
    // destruction.
    port_ = ntohs(addr.sin_port);
}

THeldPort::~THeldPort()
{
    if (fd_ >= 0) ::close(fd_);
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    // Streaming the whole buffer reads /proc files, whose reported size is 0, to their end; a file
    // that cannot be opened gives an empty string.
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // Failures to open or write are not reported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

bool TChildProcess::Start(const std::vector<std::string>& argv, const std::string& logFile)
{
    // One object tracks one child, so a running one is stopped first.
    Stop();
    std::vector<char*> args;
    // The pointers point into argv's strings and are built before fork, so the child only opens,
    // dups and execs. argv[0] must be a path, since execv does not search PATH.
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return false;
    if (pid == 0) {
        // O_APPEND keeps the output of earlier tries in the same log file. When the log cannot be
        // opened, the child keeps the parent's stdout and stderr.
        const int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (log >= 0) {
            ::dup2(log, STDOUT_FILENO);
            ::dup2(log, STDERR_FILENO);
        }
        // With standard input on /dev/null, reads from stdin end at once.
        const int null = ::open("/dev/null", O_RDONLY);
        if (null >= 0) ::dup2(null, STDIN_FILENO);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    // true only means the fork worked. A failed execv shows later as the child ending with status
    // 127, and Running then returns false.
    pid_ = pid;
    return true;
}

bool TChildProcess::Running()
{
    if (pid_ <= 0) return false;
    int status = 0;
    // WNOHANG gives 0 while the child still runs. Its pid (the child ended and is now reaped) or
    // -1 on error both count as ended and clear pid_, so later calls and Stop do nothing.
    if (::waitpid(pid_, &status, WNOHANG) == 0) return true;
    pid_ = -1;
    return false;
}

void TChildProcess::Stop()
{
    // Only the direct child gets the signals; its own children are left to it.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    const pid_t pid = pid_;
    // The child has 10 s to end on SIGTERM; after that, SIGKILL and a blocking wait reap it.
    const bool ended = WaitUntil([pid, &status] { return ::waitpid(pid, &status, WNOHANG) != 0; }, 10'000);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    pid_ = -1;
}

// ---------------------------------------------------------------------------------------

void TDovecotServer::AddUser(const std::string& name, const std::string& password) { users_[name] = password; }

// For example, Dir()/mail/ann; Start makes its cur, new and tmp folders.
std::string TDovecotServer::MailDir(const std::string& user) const { return Dir() + "/mail/" + user; }

bool TDovecotServer::Start()
{
    // Checked before any file is written, so a refused start leaves the folder as it was.
    if (::geteuid() != 0) {
        error_ = "dovecot tests need root";
        return false;
    }
    if (!fs::exists("/usr/sbin/dovecot")) {
        error_ = "dovecot is not installed (scripts/install-deps.sh)";
        return false;
    }
    const std::string d = Dir();
    std::string users;
    for (const auto& [name, password] : users_) {
        // One passwd-file line per user; for example, ann with password x gives "ann:{PLAIN}x".
        users += name + ":{PLAIN}" + password + "\n";
        for (const char* sub : {"cur", "new", "tmp"}) fs::create_directories(MailDir(name) + "/" + sub);
    }
    WriteFile(d + "/users", users);
    // For a server without users, the mail folder is created only here.
    fs::create_directories(d + "/mail");
    // dovecot reads the mail as "nobody" (uid 0 may not read mail).
    GiveToNobody(d + "/mail");
    // Every file and folder under mail, not only the folder itself, is given to nobody.
    for (const auto& entry : fs::recursive_directory_iterator(d + "/mail")) GiveToNobody(entry.path().string());
    const auto start = [&](uint16_t port) {
        // The config is written again for each try, since the port is part of it.
        WriteFile(d + "/dovecot.conf",
                  "base_dir = " + d + "/run\n"
                  "state_dir = " + d + "/state\n"
                  "log_path = " + d + "/dovecot.log\n"
                  "protocols = pop3\n"
                  "listen = 127.0.0.1\n"
                  "ssl = no\n"
                  "disable_plaintext_auth = no\n"
                  "auth_mechanisms = plain login apop\n"
                  "default_login_user = dovenull\n"
                  "default_internal_user = dovecot\n"
                  "mail_location = maildir:" + d + "/mail/%u\n"
                  "pop3_uidl_format = %08Xu%08Xv\n"
                  "service pop3-login {\n  inet_listener pop3 {\n    address = 127.0.0.1\n    port = " +
                      std::to_string(port) + "\n  }\n}\n"
                  "passdb {\n  driver = passwd-file\n  args = scheme=PLAIN username_format=%u " + d + "/users\n}\n"
                  "userdb {\n  driver = static\n  args = uid=nobody gid=nogroup home=" + d + "/mail/%u\n}\n"
                  "auth_failure_delay = 0\n"
                  "service anvil {\n  unix_listener anvil-auth-penalty {\n    mode = 0\n  }\n}\n");
        // A try that ended leaves its run folder (its pid file among it) to dovecot's next.
        std::error_code ec;
        fs::remove_all(d + "/run", ec);
        // -F keeps dovecot in the foreground, so process_ is dovecot itself and Stop's signals
        // reach it.
        return process_.Start({"/usr/sbin/dovecot", "-F", "-c", d + "/dovecot.conf"}, d + "/dovecot.out");
    };
    // The log callback joins dovecot's standard output with its own log file, so the error shows
    // both.
    if (!StartOnPickedPort(process_, PickPort, start,
                           [&] { return ReadFile(d + "/dovecot.out") + ReadFile(d + "/dovecot.log"); }, port_, error_)) {
        error_ = "dovecot did not start: " + error_;
        return false;
    }
    return true;
}

void TDovecotServer::Stop() { process_.Stop(); }

void TDovecotServer::AddMessage(const std::string& user, const std::string& text)
{
    // Numbers start at 1 for each server object and keep every name distinct within it.
    ++delivered_;
    char name[32];
    // For example, the first message is "1000000001.M1.qbtest"; the ten-digit first part makes
    // names sort in delivery order.
    std::snprintf(name, sizeof name, "%010d.M%d.qbtest", 1000000000 + delivered_, delivered_);
    const std::string tmp = MailDir(user) + "/tmp/" + name;
    // Written under tmp/ and then renamed into new/, as maildir delivery does, so dovecot does not
    // see a half-written file; line ends become CRLF.
    WriteFile(tmp, WithCrLf(text));
    GiveToNobody(tmp);
    // fs::rename without an error code throws when the move fails.
    fs::rename(tmp, MailDir(user) + "/new/" + name);
}

void TDovecotServer::EmptyMailboxes()
{
    for (const auto& [user, password] : users_)
        for (const char* sub : {"/new", "/cur", "/tmp"}) {
            std::error_code ec;
            // A missing folder, or a file that cannot be removed, is passed over silently.
            for (const auto& entry : fs::directory_iterator(MailDir(user) + sub, ec)) fs::remove(entry.path(), ec);
        }
}

std::vector<std::string> TDovecotServer::Messages(const std::string& user) const
{
    // Dovecot moves messages from new/ to cur/ (adding flags to the name) while it runs, so
    // one listing can see a message twice or lose it between list and read: messages are
    // told apart by the name before ":", and the listing is taken again until every file
    // read is still there.
    for (int attempt = 0;; ++attempt) {
        std::map<std::string, fs::path> files;
        for (const char* sub : {"/new", "/cur"}) {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(MailDir(user) + sub, ec)) {
                const std::string name = entry.path().filename().string();
                // Keying by the part before ':' keeps one path per message even when it shows in
                // both new/ and cur/, and the map yields messages in base-name order.
                files[name.substr(0, name.find(':'))] = entry.path();
            }
        }
        std::vector<std::string> messages;
        bool complete = true;
        for (const auto& [base, path] : files) {
            std::ifstream in(path, std::ios::binary);
            // A file gone between listing and opening makes the whole listing be taken again.
            if (!in) {
                complete = false;
                break;
            }
            std::ostringstream s;
            s << in.rdbuf();
            messages.push_back(s.str());
        }
        // After 51 listings 10 ms apart, the last result is returned, even if incomplete.
        if (complete || attempt == 50) return messages;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// ---------------------------------------------------------------------------------------

namespace {

// Run as sink.py with: the port (0 for one the system chooses), the folder for received mail, "1"
// to require login, then "user=name:password" and "refuse=address" arguments. Each mail becomes
// NNNNNN.eml with the raw data and NNNNNN.env with FROM, RCPT and AUTH lines; the .env is renamed
// in after the .eml. Refused recipients get 550 at RCPT. Once the server runs, the port goes to a
// file "port" next to the mail folder.
const char SinkScript[] = R"PY(
import os, signal, socket, sys, threading
from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

port = int(sys.argv[1])
outdir = sys.argv[2]
require_auth = sys.argv[3] == "1"
users = {}
refused = set()
for arg in sys.argv[4:]:
    kind, _, value = arg.partition("=")
    if kind == "user":
        name, _, password = value.partition(":")
        users[name] = password
    elif kind == "refuse":
        refused.add(value.lower())

def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword)
          and users.get(auth_data.login.decode("utf-8", "replace")) == auth_data.password.decode("utf-8", "replace"))
    return AuthResult(success=ok, handled=False, auth_data=auth_data)

class Handler:
    count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() in refused:
            return "550 5.1.1 Mailbox unavailable"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        Handler.count += 1
        base = os.path.join(outdir, "%06d" % Handler.count)
        with open(base + ".tmp", "wb") as f:
            f.write(envelope.original_content)
        os.rename(base + ".tmp", base + ".eml")
        login = ""
        if isinstance(session.auth_data, LoginPassword):
            login = session.auth_data.login.decode("utf-8", "replace")
        with open(base + ".tmp", "w") as f:
            f.write("FROM " + (envelope.mail_from or "") + "\n")
            for r in envelope.rcpt_tos:
                f.write("RCPT " + r + "\n")
            f.write("AUTH " + login + "\n")
        os.rename(base + ".tmp", base + ".env")
        return "250 OK"

# The server listens on a socket bound here: on the port asked for, or with 0 on one of the
# system's choice, which no other process can take before the server has it.
listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
listener.bind(("127.0.0.1", port))
port = listener.getsockname()[1]

class SinkController(Controller):
    def _create_server(self):
        return self.loop.create_server(self._factory_invoker, sock=listener)

# A name of its own for the greeting: else the server looks the machine's name up (which may
# ask the network) for every connection. The wait for the start is only a bound on a hang.
controller = SinkController(Handler(), hostname="127.0.0.1", port=port, server_hostname="localhost",
                            ready_timeout=100, authenticator=authenticator, auth_required=require_auth,
                            auth_require_tls=False)
controller.start()
# The port, once the server answers on it, for the test to read.
base = os.path.dirname(outdir)
with open(os.path.join(base, "port.tmp"), "w") as f:
    f.write(str(port))
os.rename(os.path.join(base, "port.tmp"), os.path.join(base, "port"))
stop = threading.Event()
signal.signal(signal.SIGTERM, lambda *a: stop.set())
stop.wait()
controller.stop()
)PY";

}  // namespace

void TSmtpSink::AddUser(const std::string& name, const std::string& password) { users_[name] = password; }

// Both the port file and the listening check must succeed; on failure the process is stopped and
// the error carries the sink's log.
bool TSmtpSink::Start()
{
    // Debian's own Python: the one first on PATH may lack Debian's python3-aiosmtpd.
    const std::string python = "/usr/bin/python3";
    if (!fs::exists(python)) {
        error_ = "python3 is not installed (scripts/install-deps.sh)";
        return false;
    }
    const std::string d = dir_.Path();
    fs::create_directories(d + "/received");
    WriteFile(d + "/sink.py", SinkScript);
    // Port 0: the sink binds a port of the system's choice and names it once it answers.
    std::vector<std::string> argv = {python, d + "/sink.py", "0", d + "/received", RequireAuth ? "1" : "0"};
    // The script splits these arguments at the first '=' and then at the first ':', so a password
    // may hold ':' but a name may not.
    for (const auto& [name, password] : users_) argv.push_back("user=" + name + ":" + password);
    // The script compares recipients in lowercase, so their case here does not matter.
    for (const std::string& r : RefusedRecipients) argv.push_back("refuse=" + r);
    if (!process_.Start(argv, d + "/sink.log")) {
        error_ = "cannot start aiosmtpd";
        return false;
    }
    // The lambda stores each reading in port_, so once the sink listens, port_ holds the named
    // port. A port file that is never written keeps the wait going until the process ends or
    // ServerStartMs passes.
    if (WaitUntilListening(process_, [&] { return port_ = NamedPort(d + "/port"); }) != TListenWait::Listening) {
        error_ = "aiosmtpd did not start: " + ReadFile(d + "/sink.log");
        Stop();
        return false;
    }
    return true;
}

void TSmtpSink::Stop() { process_.Stop(); }

std::vector<TReceivedMail> TSmtpSink::Received() const
{
    std::vector<TReceivedMail> mails;
    // Mails are read in number order, and the first missing .env ends the list, so a mail still
    // being written is left out. Each .env is renamed in after its .eml, so the .eml is there too.
    for (int n = 1;; ++n) {
        char base[16];
        // n = 1 gives "/000001", matching the script's "%06d".
        std::snprintf(base, sizeof base, "/%06d", n);
        const std::string prefix = dir_.Path() + "/received" + base;
        if (!fs::exists(prefix + ".env")) break;
        TReceivedMail mail;
        std::istringstream env(ReadFile(prefix + ".env"));
        std::string line;
        while (std::getline(env, line)) {
            if (line.rfind("FROM ", 0) == 0) mail.MailFrom = line.substr(5);
            if (line.rfind("RCPT ", 0) == 0) mail.RcptTos.push_back(line.substr(5));
            // An AUTH line with no login leaves AuthLogin empty, as for a session without login.
            if (line.rfind("AUTH ", 0) == 0) mail.AuthLogin = line.substr(5);
        }
        mail.Data = ReadFile(prefix + ".eml");
        mails.push_back(std::move(mail));
    }
    return mails;
}

}  // namespace qbtest

// ---------------------------------------------------------------------------------------

namespace qbtest {

namespace {

// Run as server.py with the port (0 for any) and the base folder. files/ is served as is, and cgi/
// holds answers for /cgi/ and /cgi-bin/; a POST field q or test with value v picks name.v when it
// exists. Paths such as /redirect/, /goto/, /status/<code>, /cut/, /nolength/, /length/ and
// /headshort/ shape faulty replies. Every request is written to requests/NNNNNN.req with METHOD,
// PATH, lowercased "H" header lines and, for a body, "F" form fields; POSTs to other paths get
// 404.
const char HttpScript[] = R"PY(
import os, sys, threading, signal, urllib.parse
from http.server import ThreadingHTTPServer, SimpleHTTPRequestHandler

port = int(sys.argv[1])
base = sys.argv[2]
files = os.path.join(base, "files")
answers = os.path.join(base, "cgi")
log = os.path.join(base, "requests")
lock = threading.Lock()
counter = [0]

class Handler(SimpleHTTPRequestHandler):
    def __init__(self, *a, **k):
        super().__init__(*a, directory=files, **k)

    def log_message(self, *a):
        pass

    def record(self, body):
        with lock:
            counter[0] += 1
            name = os.path.join(log, "%06d" % counter[0])
        lines = ["METHOD " + self.command, "PATH " + self.path]
        for k, v in self.headers.items():
            lines.append("H " + k.lower() + ": " + v)
        if body:
            for k, v in urllib.parse.parse_qsl(body.decode("latin-1"), keep_blank_values=True, encoding="latin-1"):
                lines.append("F " + k + "=" + v)
        with open(name + ".tmp", "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
        os.rename(name + ".tmp", name + ".req")

    def reply(self, code, body, length=True, headers=()):
        self.send_response(code)
        for k, v in headers:
            self.send_header(k, v)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def file_bytes(self, name):
        path = os.path.join(files, name)
        if not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def special(self, fields=()):
        path = urllib.parse.urlsplit(self.path).path
        if path.startswith("/cgi/") or path.startswith("/cgi-bin/"):
            name = os.path.join(answers, path.split("/", 2)[2])
            for k, v in fields:
                if k in ("q", "test") and os.path.isfile(name + "." + v):
                    name = name + "." + v
            if not os.path.isfile(name):
                self.reply(404, b"no answer")
                return True
            with open(name, "rb") as f:
                self.reply(200, f.read(), headers=[("Content-Type", "text/plain")])
            return True
        if path.startswith("/redirect/"):
            self.reply(302, b"moved", headers=[("Location", "/" + path[10:])])
            return True
        if path.startswith("/goto/"):
            self.reply(302, b"moved", headers=[("Location", urllib.parse.unquote(path[6:]))])
            return True
        if path.startswith("/headnolength/"):
            data = self.file_bytes(path.split("/", 2)[2])
            if self.command == "HEAD":
                self.send_response(200)
                self.send_header("Connection", "close")
                self.end_headers()
            else:
                self.reply(200, data)
            return True
        if path.startswith("/length/") or path.startswith("/getlength/"):
            # /length/<values>/<name>: the file with the Content-Length headers given, "|"
            # between two headers (url-encoded), then the connection closes; /getlength/
            # answers HEAD with the true length.
            parts = path.split("/", 3)
            data = self.file_bytes(parts[3]) or b""
            self.send_response(200)
            values = urllib.parse.unquote(parts[2]).split("|")
            if self.command == "HEAD" and parts[1] == "getlength":
                values = [str(len(data))]
            for value in values:
                self.send_header("Content-Length", value)
            self.send_header("Connection", "close")
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(data)
                self.wfile.flush()
            self.close_connection = True
            return True
        if path.startswith("/headshort/"):
            # HEAD announces a quarter of the file's length; GET sends it all.
            data = self.file_bytes(path.split("/", 2)[2]) or b""
            if self.command == "HEAD":
                self.send_response(200)
                self.send_header("Content-Length", str(len(data) // 4))
                self.send_header("Connection", "close")
                self.end_headers()
            else:
                self.reply(200, data)
            return True
        if path.startswith("/status/"):
            self.reply(int(path[8:]), b"status body")
            return True
        if path.startswith("/nolength/") or path.startswith("/cut/"):
            cut = path.startswith("/cut/")
            data = self.file_bytes(path.split("/", 2)[2])
            if data is None:
                self.reply(404, b"missing")
                return True
            self.send_response(200)
            if cut:
                self.send_header("Content-Length", str(len(data)))
            self.send_header("Connection", "close")
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(data[: len(data) // 2] if cut else data)
                self.wfile.flush()
            self.close_connection = True
            return True
        return False

    def do_GET(self):
        self.record(b"")
        if not self.special():
            super().do_GET()

    def do_HEAD(self):
        self.record(b"")
        if not self.special():
            super().do_HEAD()

    def do_POST(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length > 0 else b""
        self.record(body)
        fields = urllib.parse.parse_qsl(body.decode("latin-1"), keep_blank_values=True, encoding="latin-1")
        if not self.special(fields):
            self.reply(404, b"no such path")

server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
# The port the system gave (port 0 asks for any free one), for the test to read.
with open(os.path.join(base, "port.tmp"), "w") as f:
    f.write(str(server.server_address[1]))
os.rename(os.path.join(base, "port.tmp"), os.path.join(base, "port"))
signal.signal(signal.SIGTERM, lambda *a: threading.Thread(target=server.shutdown).start())
server.serve_forever()
)PY";

}  // namespace

bool THttpTestServer::Start()
{
    const std::string python = "/usr/bin/python3";
    if (!fs::exists(python)) {
        error_ = "python3 is not installed (scripts/install-deps.sh)";
        return false;
    }
    const std::string d = dir_.Path();
    // files holds what AddFile writes, cgi what SetAnswer writes, and requests what the script
    // records.
    for (const char* sub : {"/files", "/cgi", "/requests"}) fs::create_directories(d + sub);
    WriteFile(d + "/server.py", HttpScript);
    // The server binds a port of the system's choice and names it in a file: a port picked
    // here could be taken by another test before the server binds it.
    if (!process_.Start({python, d + "/server.py", "0", d}, d + "/server.log")) {
        error_ = "cannot start python's http.server";
        return false;
    }
    // Same wait as for the SMTP sink: each check fills port_ from the port file.
    if (WaitUntilListening(process_, [&] { return port_ = NamedPort(d + "/port"); }) != TListenWait::Listening) {
        error_ = "http.server did not start: " + ReadFile(d + "/server.log");
        // Stopped even when it already ended, so no server outlives a failed start.
        Stop();
        return false;
    }
    return true;
}

void THttpTestServer::Stop() { process_.Stop(); }

std::string THttpTestServer::Base() const { return "http://127.0.0.1:" + std::to_string(port_); }

void THttpTestServer::AddFile(const std::string& name, const std::string& bytes)
{
    // name may hold subfolders, which are made here; the file is written in place, with no rename.
    const fs::path path = fs::path(FilesDir()) / name;
    fs::create_directories(path.parent_path());
    WriteFile(path.string(), bytes);
}

void THttpTestServer::SetAnswer(const std::string& name, const std::string& bytes)
{
    const fs::path path = fs::path(dir_.Path()) / "cgi" / name;
    fs::create_directories(path.parent_path());
    WriteFile(path.string() + ".tmp", bytes);
    // Written aside and then renamed, so a request served meanwhile reads either the old answer or
    // the new one whole.
    fs::rename(path.string() + ".tmp", path);
}

std::vector<TRecordedRequest> THttpTestServer::Requests() const
{
    std::vector<TRecordedRequest> requests;
    for (int n = 1;; ++n) {
        char base[16];
        std::snprintf(base, sizeof base, "/%06d", n);
        const std::string name = dir_.Path() + "/requests" + base + ".req";
        // The first missing number ends the list; each .req is renamed in only when whole.
        if (!fs::exists(name)) break;
        TRecordedRequest r;
        std::istringstream in(ReadFile(name));
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("METHOD ", 0) == 0) r.Method = line.substr(7);
            if (line.rfind("PATH ", 0) == 0) r.Path = line.substr(5);
            if (line.rfind("F ", 0) == 0) r.Fields.push_back(line.substr(2));
            // Header names arrive lowercased; a repeated header keeps its last value.
            if (line.rfind("H ", 0) == 0) {
                const size_t colon = line.find(": ");
                // Split at the first ": "; for example, "H content-type: text/plain" gives key
                // "content-type" and value "text/plain".
                if (colon != std::string::npos) r.Headers[line.substr(2, colon - 2)] = line.substr(colon + 2);
            }
        }
        requests.push_back(std::move(r));
    }
    return requests;
}

bool TTinyProxy::Start()
{
    const std::string program = "/usr/bin/tinyproxy";
    if (!fs::exists(program)) {
        error_ = "tinyproxy is not installed (scripts/install-deps.sh)";
        return false;
    }
    const std::string d = dir_.Path();
    // Written again for each port tried; Allow limits clients to 127.0.0.1.
    const auto start = [&](uint16_t port) {
        std::string conf = "Port " + std::to_string(port) + "\nListen 127.0.0.1\nTimeout 30\nMaxClients 20\n"
                           "Allow 127.0.0.1\nLogFile \"" + d + "/tinyproxy.log\"\nPidFile \"" + d + "/tinyproxy.pid\"\n";
        // BasicAuth is written only when User is set; Password is then written even when empty.
        if (!User.empty()) conf += "BasicAuth " + User + " " + Password + "\n";
        // Upstream is passed as given, after "http ".
        if (!Upstream.empty()) conf += "Upstream http " + Upstream + "\n";
        WriteFile(d + "/tinyproxy.conf", conf);
        // -d keeps tinyproxy in the foreground, so process_ holds tinyproxy itself.
        return process_.Start({program, "-d", "-c", d + "/tinyproxy.conf"}, d + "/tinyproxy.out");
    };
    // As for dovecot, a port lost to another process restarts tinyproxy on a new pick.
    if (!StartOnPickedPort(process_, PickPort, start,
                           [&] { return ReadFile(d + "/tinyproxy.out") + ReadFile(d + "/tinyproxy.log"); }, port_,
                           error_)) {
        error_ = "tinyproxy did not start: " + error_;
        return false;
    }
    return true;
}

void TTinyProxy::Stop() { process_.Stop(); }

}  // namespace qbtest
