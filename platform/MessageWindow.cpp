/*
 * Implements message windows over Unix stream sockets. Create binds a listening socket, writes the
 * description file and registers the window in LocalWindows. ProcessPending drains an epoll set
 * holding the listener and its connections, where each connection carries one wire record,
 * answered with a reply record unless it was posted. Senders find windows with FindWindows, which
 * scans description files. Deliver then connects, checks the peer's user, writes the record and,
 * for sends, reads the reply, waiting in 20 ms slices with the idle hook run between them.
 */
#include "platform/MessageWindow.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>

#include "platform/IdleHook.h"
#include "platform/PlatformFiles.h"
#include "platform/SpecialFolders.h"
#include "platform/WindowMessages.h"

namespace platform {

// One accepted connection with the bytes received on it so far. Destroying it closes the socket,
// so erasing it from connections_ is what closes a connection.
struct TMessageWindow::TConnection {
    int Fd = -1;
    std::string Buffer;
    ~TConnection()
    {
        if (Fd >= 0) ::close(Fd);
    }
};

namespace {

// Upper bound of each single wait, so the idle hook gets to run between slices of a sender's wait.
constexpr int SliceMs = 20;
// Create's length checks keep a valid description at most 4 + 4 + 255 + 4 + 255 = 522 bytes, well
// under this bound.
constexpr size_t MaxDescription = 4096;
constexpr char DescriptionMagic[4] = {'Q', 'B', 'W', 'I'};

int64_t NowMs()
{
    using namespace std::chrono;
    // A steady clock, so deadlines do not move when the wall clock is changed.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The windows of this process, for messages a process sends to itself.
std::map<std::string, TMessageWindow*>& LocalWindows()
{
    // Holds raw pointers. An entry exists only from a successful Create to the next Destroy, which
    // the destructor also runs.
    static std::map<std::string, TMessageWindow*> windows;
    return windows;
}

std::string SocketPath(const std::string& id) { return WindowFolder() + id + ".sock"; }
std::string DescriptionPath(const std::string& id) { return WindowFolder() + id + ".info"; }

void RemoveWindowFiles(const std::string& id)
{
    ::unlink(DescriptionPath(id).c_str());
    ::unlink(SocketPath(id).c_str());
}

// The address of a socket file. A path too long for the address goes through the folder's
// descriptor (/proc/self/fd/N/name), which dirFd then holds open until the caller closes it.
bool MakeAddress(const std::string& path, sockaddr_un& addr, socklen_t& length, int& dirFd)
{
    dirFd = -1;
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    std::string use = path;
    // sun_path must hold the path and its terminating NUL, hence >= rather than >.
    if (use.size() >= sizeof addr.sun_path) {
        const size_t slash = path.rfind('/');
        // O_PATH opens the folder only as a handle. The /proc path stays valid only while dirFd is
        // open, so callers close it after bind or connect.
        dirFd = ::open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (dirFd < 0) return false;
        use = "/proc/self/fd/" + std::to_string(dirFd) + path.substr(slash);
        if (use.size() >= sizeof addr.sun_path) {
            ::close(dirFd);
            dirFd = -1;
            return false;
        }
    }
    std::memcpy(addr.sun_path, use.c_str(), use.size() + 1);
    // The length counts the terminating NUL as well.
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + use.size() + 1);
    return true;
}

bool PeerIsThisUser(int fd)
{
    ucred cred{};
    socklen_t size = sizeof cred;
    // Only a peer with this process's effective user id passes.
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &size) == 0 && cred.uid == ::geteuid();
}

void PutU32(std::string& out, uint32_t v)
{
    // Lowest byte first: 300 becomes 0x2C 0x01 0x00 0x00.
    for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Description file: "QBWI", u32 class length, class, u32 title length, title.
bool ParseDescription(const std::string& text, std::string& className, std::string& title)
{
    size_t pos = 4;
    auto field = [&](std::string& out) {
        // field runs only after the size >= 4 check below and never moves pos past text.size(), so
        // these subtractions cannot wrap.
        if (text.size() - pos < 4) return false;
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n |= uint32_t(static_cast<unsigned char>(text[pos + i])) << (8 * i);
        pos += 4;
        if (text.size() - pos < n) return false;
        out = text.substr(pos, n);
        pos += n;
        return true;
    };
    // A length running past the end, or any bytes after the title, makes the file invalid.
    return text.size() >= 4 && text.compare(0, 4, DescriptionMagic, 4) == 0 && field(className) && field(title) &&
           pos == text.size();
}

// kill with signal 0 only probes. Any error other than ESRCH (such as EPERM) still means the
// process exists.
bool ProcessAlive(int pid) { return pid > 0 && (::kill(pid, 0) == 0 || errno != ESRCH); }

// Parses "<pid>.<serial>"; 0 when the name is not of that form.
int PidOfId(const std::string& id)
{
    const size_t dot = id.find('.');
    // Allowing at most nine digits before the dot keeps pid * 10 from overflowing int. For
    // example, "1234.7" gives 1234, while ".7", "12." and "12a.7" give 0.
    if (dot == 0 || dot == std::string::npos || dot > 9 || dot + 1 == id.size()) return 0;
    int pid = 0;
    for (size_t i = 0; i < id.size(); ++i) {
        if (i == dot) continue;
        if (id[i] < '0' || id[i] > '9') return 0;
        if (i < dot) pid = pid * 10 + (id[i] - '0');
    }
    return pid;
}

enum TWait { wtReady, wtTimedOut, wtFailed };

// Waits until fd is ready or the deadline passes. The idle hook runs after each slice that ends
// without readiness, so a nested event loop may run while a send waits.
TWait WaitFor(int fd, short events, int64_t deadline)
{
    for (;;) {
        const int64_t left = deadline - NowMs();
        if (left <= 0) return wtTimedOut;
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left, SliceMs)));
        if (rc > 0) return wtReady;
        if (rc < 0 && errno != EINTR) return wtFailed;
        CallIdleHook();
    }
}

// Shared by the three send functions. A wkSend record waits for a wkReply and returns its LParam
// in result; a wkPost returns once it is fully written.
TSendStatus Deliver(const TWindowRef& window, const TWireRecord& record, int timeoutMs, int64_t& result)
{
    result = 0;
    // Only ids of digits and one dot pass, so nothing else goes into the socket path built from
    // the id.
    if (!window.Valid() || PidOfId(window.Id) == 0) return TSendStatus::ssNoWindow;
    const bool wait = record.Kind == TWireKind::wkSend;
    // Only waiting sends to this process take the direct path. A post to an own window still goes
    // through the socket and is handled on a later ProcessPending.
    if (wait && window.Pid == ::getpid()) {
        const auto it = LocalWindows().find(window.Id);
        if (it == LocalWindows().end()) return TSendStatus::ssNoWindow;
        TWindowMessage message{record.Msg, record.WParam, record.LParam, record.HasData, record.DataTag,
                               record.Data, false};
        result = it->second->Dispatch(message);
        return TSendStatus::ssOk;
    }
    // A negative time-out counts as 0. That gives a deadline of now, so any wait returns
    // ssTimedOut at once.
    const int64_t deadline = NowMs() + std::max(timeoutMs, 0);
    sockaddr_un addr{};
    socklen_t length = 0;
    int dirFd = -1;
    if (!MakeAddress(SocketPath(window.Id), addr, length, dirFd)) return TSendStatus::ssFailed;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        if (dirFd >= 0) ::close(dirFd);
        return TSendStatus::ssFailed;
    }
    // Closes the socket and dirFd on every return. dirFd stays open through connect because the
    // address may name the folder through /proc.
    struct Closer {
        int a, b;
        ~Closer()
        {
            ::close(a);
            if (b >= 0) ::close(b);
        }
    } closer{fd, dirFd};
    for (;;) {
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0) break;
        if (errno == EINTR) continue;
        // ENOENT means there is no socket file. ECONNREFUSED means the file exists but nothing
        // listens, so the window's files are removed.
        if (errno == ENOENT || errno == ECONNREFUSED) {
            if (errno == ECONNREFUSED) RemoveWindowFiles(window.Id);  // nobody listens: stale
            return TSendStatus::ssNoWindow;
        }
        if (errno != EAGAIN) return TSendStatus::ssFailed;
        // The peer's queue of connections is full: try again until the deadline.
        if (NowMs() >= deadline) return TSendStatus::ssTimedOut;
        ::poll(nullptr, 0, SliceMs);
        CallIdleHook();
    }
    // The peer's user is checked before anything is written, so a socket of another user never
    // receives the record.
    if (!PeerIsThisUser(fd)) return TSendStatus::ssRefused;
    const std::string bytes = WriteWireRecord(record);
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // EPIPE means the peer closed its end, which is reported as a dropped message.
        if (n < 0 && errno != EAGAIN) return errno == EPIPE ? TSendStatus::ssRefused : TSendStatus::ssFailed;
        const TWait w = WaitFor(fd, POLLOUT, deadline);
        if (w != wtReady) return w == wtTimedOut ? TSendStatus::ssTimedOut : TSendStatus::ssFailed;
    }
    if (!wait) return TSendStatus::ssOk;
    std::string reply;
    char chunk[256];
    for (;;) {
        TWireRecord answer;
        size_t used = 0;
        std::string error;
        // The buffered bytes are parsed before each recv, so a reply that is already complete
        // needs no further read.
        const TWireResult r = ReadWireRecord(reply, answer, used, error, 0);
        if (r == TWireResult::wrRecord) {
            // Only a reply record answers a send; any other kind counts as refused.
            if (answer.Kind != TWireKind::wkReply) return TSendStatus::ssRefused;
            result = answer.LParam;
            return TSendStatus::ssOk;
        }
        if (r == TWireResult::wrMalformed) return TSendStatus::ssRefused;
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n > 0) {
            reply.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n == 0) return TSendStatus::ssRefused;  // closed without an answer
        if (errno == EINTR) continue;
        if (errno != EAGAIN) return TSendStatus::ssFailed;
        const TWait w = WaitFor(fd, POLLIN, deadline);
        if (w != wtReady) return w == wtTimedOut ? TSendStatus::ssTimedOut : TSendStatus::ssFailed;
    }
}

}  // namespace

std::string WindowFolder() { return RuntimeFolder() + "windows/"; }

TMessageWindow::TMessageWindow() = default;

TMessageWindow::~TMessageWindow() { Destroy(); }

bool TMessageWindow::Create(const std::string& className, const std::string& title, std::string& error)
{
    // Destroying first releases an earlier socket, its files and its LocalWindows entry.
    Destroy();
    if (!EnsureRuntimeFolder(error) || !MakeFolders(WindowFolder(), 0700, error)) return false;
    if (className.size() > 255 || title.size() > 255) {
        error = "a window class or title longer than 255 characters";
        return false;
    }
    // One counter for every window of the process: its first window gets the id "<pid>.1", the
    // next "<pid>.2".
    static std::atomic<uint64_t> serial{0};
    TWindowRef ref{std::to_string(::getpid()) + "." + std::to_string(++serial), ::getpid(), className, title};
    sockaddr_un addr{};
    socklen_t length = 0;
    int dirFd = -1;
    const std::string path = SocketPath(ref.Id);
    if (!MakeAddress(path, addr, length, dirFd)) {
        error = path + ": the path is too long for a socket";
        return false;
    }
    ::unlink(path.c_str());  // left by an earlier process with the same id
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    // bind creates the socket file, and chmod then limits it to the owner. The backlog of 16 is
    // how many connections can wait before a sender's connect fails with EAGAIN.
    const bool ok = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0 &&
                    ::chmod(path.c_str(), 0600) == 0 && ::listen(fd, 16) == 0;
    // Saved before close and unlink can overwrite errno.
    const int err = errno;
    if (dirFd >= 0) ::close(dirFd);
    if (!ok) {
        error = SystemErrorText(path, err);
        if (fd >= 0) ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    pollFd_ = ::epoll_create1(EPOLL_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    // Stored before the epoll step so a Destroy on failure closes the listener and removes its
    // files.
    listenFd_ = fd;
    ref_ = ref;
    if (pollFd_ < 0 || ::epoll_ctl(pollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
        error = SystemErrorText(path, errno);
        Destroy();
        return false;
    }
    if (!WriteDescription(error)) {
        Destroy();
        return false;
    }
    // Set only once everything succeeded, so the window is registered locally only with its
    // description in place.
    alive_ = std::make_shared<bool>(true);
    LocalWindows()[ref_.Id] = this;
    return true;
}

bool TMessageWindow::WriteDescription(std::string& error)
{
    // Layout: the four magic bytes, then each length lowest byte first. Class "A" with an empty
    // title gives 4 + 4 + 1 + 4 = 13 bytes.
    std::string text(DescriptionMagic, 4);
    PutU32(text, static_cast<uint32_t>(ref_.ClassName.size()));
    text += ref_.ClassName;
    PutU32(text, static_cast<uint32_t>(ref_.Title.size()));
    text += ref_.Title;
    return WriteFileAtomic(DescriptionPath(ref_.Id), text, 0600, error);
}

bool TMessageWindow::SetTitle(const std::string& title, std::string& error)
{
    if (!Created()) {
        error = "the window does not exist";
        return false;
    }
    if (title.size() > 255) {
        error = "a window title longer than 255 characters";
        return false;
    }
    // The old title is put back on failure, so ref_ keeps matching the file others read.
    const std::string old = ref_.Title;
    ref_.Title = title;
    if (WriteDescription(error)) return true;
    ref_.Title = old;
    return false;
}

void TMessageWindow::Destroy()
{
    // A ProcessPending further up the stack holds its own copy of this flag and stops when it
    // turns false.
    if (alive_) *alive_ = false;
    alive_.reset();
    // Destroys every TConnection, closing its socket without an answer.
    connections_.clear();
    if (listenFd_ >= 0) {
        LocalWindows().erase(ref_.Id);
        RemoveWindowFiles(ref_.Id);
        ::close(listenFd_);
        listenFd_ = -1;
    }
    if (pollFd_ >= 0) ::close(pollFd_);
    pollFd_ = -1;
    ref_ = TWindowRef{};
}

int64_t TMessageWindow::Dispatch(TWindowMessage& message) { return OnMessage ? OnMessage(message) : 0; }

void TMessageWindow::ProcessPending()
{
    if (!Created()) return;
    // The copy keeps the flag readable even after Destroy resets alive_ inside a handler.
    const std::shared_ptr<bool> alive = alive_;
    epoll_event events[16];
    for (;;) {
        // A time-out of 0 never blocks. The loop repeats until nothing is ready, at most 16 events
        // per call.
        const int n = ::epoll_wait(pollFd_, events, 16, 0);
        if (n <= 0) return;
        for (int i = 0; i < n; ++i) {
            if (events[i].data.fd == listenFd_)
                Accept();
            else
                ReadFrom(events[i].data.fd);
            if (!*alive) return;  // a handler destroyed the window
        }
    }
}

void TMessageWindow::Accept()
{
    for (;;) {
        // Accepts until accept4 fails, which on the nonblocking listener includes EAGAIN once the
        // queue is empty.
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        // A peer of another user is closed at once and never tracked.
        if (!PeerIsThisUser(fd)) {
            ::close(fd);
            continue;
        }
        // The max with 1 still allows one connection when MaxConnections is 0. With 32 waiting, a
        // 33rd drops front(), the oldest, because new connections are pushed to the back.
        if (connections_.size() >= std::max<size_t>(MaxConnections, 1)) Drop(connections_.front()->Fd);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        if (::epoll_ctl(pollFd_, EPOLL_CTL_ADD, fd, &ev) != 0) {
            ::close(fd);
            continue;
        }
        auto c = std::make_unique<TConnection>();
        c->Fd = fd;
        connections_.push_back(std::move(c));
    }
}

// Removed from epoll before the erase closes the descriptor.
void TMessageWindow::Drop(int fd)
{
    ::epoll_ctl(pollFd_, EPOLL_CTL_DEL, fd, nullptr);
    connections_.erase(std::remove_if(connections_.begin(), connections_.end(),
                                      [fd](const std::unique_ptr<TConnection>& c) { return c->Fd == fd; }),
                       connections_.end());
}

void TMessageWindow::ReadFrom(int fd)
{
    const auto it = std::find_if(connections_.begin(), connections_.end(),
                                 [fd](const std::unique_ptr<TConnection>& c) { return c->Fd == fd; });
    // The fd may already be gone, for instance when Accept dropped the oldest connection within
    // the same batch of events.
    if (it == connections_.end()) return;
    TConnection& c = **it;
    TWireRecord record;
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;  // the rest comes later
        if (n <= 0) return Drop(fd);           // closed before a whole record, or failed
        c.Buffer.append(chunk, static_cast<size_t>(n));
        size_t used = 0;
        std::string error;
        // Reading stops at the first complete record; a record whose data exceeds MaxData counts
        // as malformed.
        const TWireResult r = ReadWireRecord(c.Buffer, record, used, error, MaxData);
        if (r == TWireResult::wrMalformed) return Drop(fd);
        if (r == TWireResult::wrRecord) break;
    }
    // A reply record sent to a window is no request, so its connection just ends.
    if (record.Kind == TWireKind::wkReply) return Drop(fd);
    // One record per connection: take the connection out before the handler runs, so a
    // nested ProcessPending or a Destroy inside it cannot touch it.
    std::unique_ptr<TConnection> own = std::move(*it);
    connections_.erase(it);
    ::epoll_ctl(pollFd_, EPOLL_CTL_DEL, fd, nullptr);
    TWindowMessage message{record.Msg,     record.WParam,          record.LParam, record.HasData,
                           record.DataTag, std::move(record.Data), record.Kind == TWireKind::wkPost};
    // The handler may run a nested loop or destroy the window; own keeps this socket open for the
    // answer.
    const int64_t result = Dispatch(message);
    // Posted messages get no answer; own's destructor closes the connection.
    if (message.Posted) return;
    TWireRecord reply;
    reply.Kind = TWireKind::wkReply;
    reply.Msg = record.Msg;
    reply.LParam = result;
    const std::string bytes = WriteWireRecord(reply);
    // 40 bytes always fit the socket's buffer; a sender that went away just misses them.
    (void)!::send(own->Fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
}

std::vector<TWindowRef> FindWindows(const std::string& className, const std::string& title)
{
    // Sorted by the socket file's status-change time in nanoseconds, with ties broken by id.
    std::vector<std::pair<std::pair<int64_t, std::string>, TWindowRef>> found;
    const std::string folder = WindowFolder();
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return {};
    std::vector<std::string> ids;
    while (const dirent* e = ::readdir(dir)) {
        const std::string name = e->d_name;
        // Only names ending in ".info" with at least one character before it count.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".info") == 0) ids.push_back(name.substr(0, name.size() - 5));
    }
    ::closedir(dir);
    for (const std::string& id : ids) {
        const int pid = PidOfId(id);
        if (pid == 0) continue;
        // A window whose process has ended loses both its files here.
        if (!ProcessAlive(pid)) {
            RemoveWindowFiles(id);
            continue;
        }
        std::string text, error;
        TWindowRef ref{id, pid, {}, {}};
        if (!ReadFileBounded(DescriptionPath(id), MaxDescription, text, error) ||
            !ParseDescription(text, ref.ClassName, ref.Title))
            continue;
        if ((!className.empty() && ref.ClassName != className) || (!title.empty() && ref.Title != title)) continue;
        struct stat st {};
        if (::stat(SocketPath(id).c_str(), &st) != 0) continue;
        // For example, 2 s and 5 ns give 2000000005. Create's chmod right after bind sets this
        // time.
        const int64_t born = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
        found.push_back({{born, id}, std::move(ref)});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TWindowRef> result;
    for (auto& f : found) result.push_back(std::move(f.second));
    return result;
}

TWindowRef FindWindow(const std::string& className, const std::string& title, bool skipOwn)
{
    // With skipOwn, the first window belonging to another process is returned.
    for (TWindowRef& ref : FindWindows(className, title))
        if (!skipOwn || ref.Pid != ::getpid()) return ref;
    return {};
}

bool IsWindow(const TWindowRef& window)
{
    if (!window.Valid()) return false;
    // Own windows are checked in LocalWindows without touching the files.
    if (window.Pid == ::getpid()) return LocalWindows().count(window.Id) > 0;
    struct stat st {};
    // A window of another process needs a live process and an existing socket file.
    return ProcessAlive(window.Pid) && ::stat(SocketPath(window.Id).c_str(), &st) == 0;
}

TSendStatus SendWindowMessage(const TWindowRef& window, uint32_t msg, uint64_t wParam, int64_t lParam, int timeoutMs,
                              int64_t& result)
{
    TWireRecord record;
    record.Kind = TWireKind::wkSend;
    record.Msg = msg;
    record.WParam = wParam;
    record.LParam = lParam;
    return Deliver(window, record, timeoutMs, result);
}

TSendStatus SendCopyData(const TWindowRef& window, uint64_t wParam, uint64_t dataTag, const std::string* data,
                         int timeoutMs, int64_t& result)
{
    TWireRecord record;
    record.Kind = TWireKind::wkSend;
    record.Msg = WM_COPYDATA;
    record.WParam = wParam;
    record.DataTag = dataTag;
    record.HasData = data != nullptr;
    if (data) {
        // Oversized data is refused before any connection is made.
        if (data->size() > MaxWireData) return TSendStatus::ssRefused;
        record.Data = *data;
    }
    return Deliver(window, record, timeoutMs, result);
}

TSendStatus PostWindowMessage(const TWindowRef& window, uint32_t msg, uint64_t wParam, int64_t lParam, int timeoutMs)
{
    TWireRecord record;
    record.Kind = TWireKind::wkPost;
    record.Msg = msg;
    record.WParam = wParam;
    record.LParam = lParam;
    // Posts carry no result, so Deliver's result is discarded.
    int64_t ignored = 0;
    return Deliver(window, record, timeoutMs, ignored);
}

}  // namespace platform
