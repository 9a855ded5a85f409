#include "ScriptedServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace qbtest {

TScriptedServer::TScriptedServer()
{
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    // Port 0 in addr lets the system choose, and getsockname reads the chosen port back into addr;
    // any failure throws, so a constructed object has a bound, listening socket.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        throw std::runtime_error("scripted server: cannot listen");
    port_ = ntohs(addr.sin_port);
}

TScriptedServer::~TScriptedServer()
{
    // Set before the join: every wait in Run and ReadLine checks stop_ within 20 ms, so the thread
    // ends even mid-script or with no client connected.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
}

TScriptedServer& TScriptedServer::Send(std::string bytes)
{
    script_.push_back({TKind::Send, std::move(bytes)});
    return *this;
}

TScriptedServer& TScriptedServer::Expect(int count)
{
    for (int i = 0; i < count; ++i) script_.push_back({TKind::Expect, std::string()});
    return *this;
}

TScriptedServer& TScriptedServer::Close()
{
    script_.push_back({TKind::Close, std::string()});
    return *this;
}

TScriptedServer& TScriptedServer::Stall()
{
    script_.push_back({TKind::Stall, std::string()});
    return *this;
}

TScriptedServer& TScriptedServer::Gate()
{
    script_.push_back({TKind::Gate, std::string()});
    return *this;
}

void TScriptedServer::OpenGate()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        gateOpen_ = true;
    }
    // ended_ also wakes a Gate step waiting in Run, which rechecks gateOpen_ under the lock.
    ended_.notify_all();
}

TScriptedServer& TScriptedServer::Flood(std::string chunk)
{
    script_.push_back({TKind::Flood, std::move(chunk)});
    return *this;
}

// Call only after the script is built: Run reads script_ without the lock.
void TScriptedServer::Start() { thread_ = std::thread([this] { Run(); }); }

std::vector<std::string> TScriptedServer::Received() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
}

bool TScriptedServer::WaitForEnd(int timeoutMs)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return ended_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return done_; });
}

void TScriptedServer::Finish()
{
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
    ended_.notify_all();
}

// Reads one line (without CR LF) from the client; false when it closed or the server stops.
bool TScriptedServer::ReadLine(int fd, std::string& pending, std::string& line)
{
    for (;;) {
        const size_t lf = pending.find('\n');
        if (lf != std::string::npos) {
            line = pending.substr(0, lf);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Example: pending "USER a\r\nPASS b\r\n" yields "USER a" and leaves "PASS b\r\n",
            // whose LF marks a line sent ahead; a partial next line with no LF yet does not.
            pending.erase(0, lf + 1);
            // A client that waits for each reply cannot have sent its next line yet.
            if (pending.find('\n') != std::string::npos) sentAhead_ = true;
            std::lock_guard<std::mutex> lock(mutex_);
            received_.push_back(line);
            return true;
        }
        pollfd p{fd, POLLIN, 0};
        if (stop_) return false;
        if (::poll(&p, 1, 20) <= 0) continue;
        char buffer[4096];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // 0 is the client's orderly close and a negative count an error; both end the read.
        if (n <= 0) return false;
        pending.append(buffer, static_cast<size_t>(n));
    }
}

void TScriptedServer::Run()
{
    int fd = -1;
    while (!stop_ && fd < 0) {
        pollfd p{listener_, POLLIN, 0};
        if (::poll(&p, 1, 20) > 0) fd = ::accept(listener_, nullptr, nullptr);
    }
    // Stopped before any client came: the end is still marked, so WaitForEnd returns true.
    if (fd < 0) return Finish();
    std::string pending;
    std::string line;
    bool open = true;
    for (const TStep& step : script_) {
        if (!open || stop_) break;
        switch (step.Kind) {
        case TKind::Send:
            // A short or failed send ends the script; MSG_NOSIGNAL turns a closed peer into an
            // error instead of a SIGPIPE.
            open = ::send(fd, step.Bytes.data(), step.Bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(step.Bytes.size());
            break;
        case TKind::Expect:
            open = ReadLine(fd, pending, line);
            break;
        case TKind::Close:
            open = false;
            break;
        case TKind::Stall:
            while (ReadLine(fd, pending, line)) {
            }
            open = false;
            break;
        case TKind::Gate: {
            std::unique_lock<std::mutex> lock(mutex_);
            while (!gateOpen_ && !stop_) ended_.wait_for(lock, std::chrono::milliseconds(20));
            break;
        }
        case TKind::Flood:
            while (!stop_) {
                pollfd p{fd, POLLOUT, 0};
                if (::poll(&p, 1, 20) <= 0) continue;
                // Any error but EAGAIN (the client went away) ends the flood; the connection then
                // closes without the reading that follows the script.
                if (::send(fd, step.Bytes.data(), step.Bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                    errno != EAGAIN)
                    break;
            }
            open = false;
            break;
        }
    }
    // After the script: record what the client still sends until it closes.
    while (open && ReadLine(fd, pending, line)) {
    }
    ::close(fd);
    Finish();
}

}  // namespace qbtest
