/*
 * Turns each blocking step of a TCP client into non-blocking socket calls and poll waits of at
 * most SliceMs, with the idle hook running between slices. Connect resolves the host and tries
 * each address in turn through ConnectAddress under one shared deadline. Write and ReadLine loop
 * over send and recv, and go through WaitFor when the socket is not ready. A generation counter,
 * bumped by every Close, lets a call notice that the hook closed the socket under it. Fail stores
 * errno and text for ErrorNumber and ErrorText.
 */
#include "platform/Socket.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/IdleHook.h"

namespace platform {

namespace {

int64_t NowMs()
{
    using namespace std::chrono;
    // The steady clock keeps deadlines from moving when the wall clock is set; only differences of
    // these values are used.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::string SystemText(int errorNumber) { return std::strerror(errorNumber); }

}  // namespace

TSocket::~TSocket() { Close(); }

void TSocket::Close()
{
    CloseFd();
    // The generation changes even when nothing was open, so a call saved with the old value
    // returns wtAborted at its next check.
    ++generation_;
    buffer_.Clear();
}

void TSocket::CloseFd()
{
    // Unlike Close, this leaves the generation alone, so Connect can drop a failed attempt's
    // descriptor without aborting itself.
    if (fd_ < 0) return;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    fd_ = -1;
}

TSocket::TStatus TSocket::Fail(TStatus status, int errorNumber, std::string text)
{
    errorNumber_ = errorNumber;
    errorText_ = std::move(text);
    return status;
}

void TSocket::IdleIfDue()
{
    const int64_t now = NowMs();
    // A SliceMs below 1 counts as 1. With SliceMs 50 and the hook last run at 1000, a call at 1030
    // returns, and one at 1050 runs the hook.
    if (now - lastIdleMs_ < std::max(SliceMs, 1)) return;
    lastIdleMs_ = now;
    CallIdleHook();
}

TSocket::TWait TSocket::WaitFor(short events, int64_t deadlineMs)
{
    const uint64_t generation = generation_;
    for (;;) {
        // Checked before every poll, because the hook run at the end of the previous slice may
        // have closed the socket.
        if (generation != generation_ || fd_ < 0) return wtAborted;
        const int64_t left = deadlineMs - NowMs();
        // The remaining time, clamped to one slice: 120 ms left with SliceMs 50 gives 50, 20 left
        // gives 20, and a passed deadline gives 0, a single readiness check.
        const int wait = static_cast<int>(std::clamp<int64_t>(left, 0, std::max(SliceMs, 1)));
        pollfd p{fd_, events, 0};
        const int r = ::poll(&p, 1, wait);
        if (r < 0) {
            // The loop recomputes the remaining time, so a retry after a signal does not stretch
            // the deadline.
            if (errno == EINTR) continue;
            errorNumber_ = errno;
            return wtFailed;
        }
        if (r > 0) return wtReady;
        // Time-out is decided only after a poll found nothing, so a socket that becomes ready at
        // the last moment still counts as ready.
        if (NowMs() >= deadlineMs) return wtTimedOut;
        // Recording the hook time keeps IdleIfDue from running the hook again straight after.
        lastIdleMs_ = NowMs();
        CallIdleHook();
    }
}

TSocket::TStatus TSocket::WaitFailure(TWait wait, const char* what)
{
    switch (wait) {
    case wtAborted:
        return Fail(psAborted, 0, std::string(what) + ": the connection was closed by the program");
    case wtTimedOut:
        return Fail(psTimedOut, ETIMEDOUT, std::string(what) + ": no answer within the time-out");
    case wtFailed:
        // WaitFor stored the poll errno in errorNumber_ before returning wtFailed.
        return Fail(psSystemError, errorNumber_, std::string(what) + ": " + SystemText(errorNumber_));
    case wtReady:
        break;
    }
    return psOk;
}

TSocket::TStatus TSocket::Connect(const std::string& host, uint16_t port, int timeoutMs)
{
    Close();
    errorNumber_ = 0;
    errorText_.clear();
    const uint64_t generation = generation_;
    // A negative time-out counts as 0; resolving and every address attempt share this one
    // deadline.
    const int64_t deadline = NowMs() + std::max(timeoutMs, 0);
    const std::string where = host + ":" + std::to_string(port);
    // OnPhase may call Close, so the generation is checked right after it.
    if (OnPhase) OnPhase(phResolving);
    if (generation != generation_) return Fail(psAborted, 0, "connect to " + where + ": aborted");

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV because the port is passed as decimal text, so no service lookup is needed;
    // an empty host gets EAI_NONAME without calling getaddrinfo.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const int rc = host.empty() ? EAI_NONAME : ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list);
    if (rc != 0) {
        // Only EAI_SYSTEM reports its cause through errno; other resolver codes leave ErrorNumber
        // at 0.
        const int number = rc == EAI_SYSTEM ? errno : 0;
        return Fail(psResolveFailed, number, "cannot resolve host " + host + ": " + ::gai_strerror(rc));
    }
    TStatus status = Fail(psResolveFailed, 0, "cannot resolve host " + host + ": no address");
    for (addrinfo* a = list; a != nullptr; a = a->ai_next) {
        if (OnPhase) OnPhase(phConnecting);
        if (generation != generation_) {
            status = Fail(psAborted, 0, "connect to " + where + ": aborted");
            break;
        }
        status = ConnectAddress(a->ai_addr, a->ai_addrlen, a->ai_family, deadline);
        // A failed address, such as a refused one, moves on to the next with whatever time is
        // left; success, an abort or a used-up deadline ends the loop.
        if (status == psOk || status == psAborted || NowMs() >= deadline) break;
    }
    ::freeaddrinfo(list);
    if (status != psOk) {
        CloseFd();
        // The attempt's text gets the target prefixed, giving for example "connect to host:110:
        // connect: no answer within the time-out".
        errorText_ = "connect to " + where + ": " + errorText_;
    }
    return status;
}

TSocket::TStatus TSocket::ConnectAddress(const void* addr, unsigned addrLen, int family, int64_t deadlineMs)
{
    CloseFd();
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return Fail(psSystemError, errno, SystemText(errno));
    fd_ = fd;
    // A non-blocking connect can still succeed at once, for example to a local address.
    if (::connect(fd, static_cast<const sockaddr*>(addr), addrLen) == 0) return psOk;
    if (errno != EINPROGRESS) return Fail(psSystemError, errno, SystemText(errno));
    const TWait wait = WaitFor(POLLOUT, deadlineMs);
    if (wait != wtReady) return WaitFailure(wait, "connect");
    int error = 0;
    socklen_t length = sizeof error;
    // After POLLOUT, SO_ERROR holds the outcome of the pending connect; 0 means connected.
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) return Fail(psSystemError, error, SystemText(error));
    return psOk;
}

TSocket::TStatus TSocket::Write(std::string_view bytes, int timeoutMs)
{
    if (fd_ < 0) return Fail(psAborted, 0, "send: not connected");
    const uint64_t generation = generation_;
    // The deadline is renewed after every send that moves bytes, so the time-out limits a stall,
    // not the whole transfer.
    int64_t deadline = NowMs() + std::max(timeoutMs, 0);
    size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            deadline = NowMs() + std::max(timeoutMs, 0);
            // While bytes keep flowing without waits, the hook still runs once a slice. It may
            // close the socket, hence the generation check.
            IdleIfDue();
            if (generation != generation_) return WaitFailure(wtAborted, "send");
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return Fail(psSystemError, errno, "send: " + SystemText(errno));
        const TWait wait = WaitFor(POLLOUT, deadline);
        if (wait != wtReady) return WaitFailure(wait, "send");
    }
    return psOk;
}

TSocket::TStatus TSocket::ReadLine(std::string& line, size_t maxLength, int timeoutMs)
{
    if (fd_ < 0) return Fail(psAborted, 0, "receive: not connected");
    const uint64_t generation = generation_;
    // Set once, unlike in Write, so bytes that trickle in cannot extend the wait for one line.
    const int64_t deadline = NowMs() + std::max(timeoutMs, 0);
    char chunk[16384];
    for (;;) {
        // Bytes left from an earlier recv are used first, so a line already received comes back
        // without a system call.
        switch (buffer_.Take(line, maxLength)) {
        case TLineBuffer::TTake::Line:
            return psOk;
        case TLineBuffer::TTake::TooLong:
            return Fail(psLineTooLong, 0, "receive: a line is longer than " + std::to_string(maxLength) + " bytes");
        case TLineBuffer::TTake::NeedMore:
            break;
        }
        const TWait wait = WaitFor(POLLIN, deadline);
        if (wait != wtReady) return WaitFailure(wait, "receive");
        // Bytes after the returned line stay in buffer_ for the next ReadLine.
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0) {
            buffer_.Append(std::string_view(chunk, static_cast<size_t>(n)));
            IdleIfDue();
            if (generation != generation_) return WaitFailure(wtAborted, "receive");
            continue;
        }
        if (n == 0) return Fail(psClosed, 0, "receive: the server closed the connection");
        // Readiness that turns out to be spurious, or an interrupted recv, goes back to waiting
        // under the same deadline.
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return Fail(psSystemError, errno, "receive: " + SystemText(errno));
    }
}

}  // namespace platform
