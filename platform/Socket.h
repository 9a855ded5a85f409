// A TCP client connection on POSIX sockets for the mail protocols: connect with a time-out,
// write, and read bounded lines with a time-out. Every wait is cut into short slices; the
// anti-freeze hook (IdleHook.h) runs between them, and also every slice while data keeps
// flowing, so the GUI stays responsive during a transfer.
//
// Abort: Close() may be called from inside the hook (or from a line callback) while a call of
// the same socket is in progress; that call then returns psAborted. The hook must not destroy
// the socket (or its owner) while a call is in progress.
//
// Failure: each call returns a TStatus; ErrorNumber() holds the errno of a system failure
// (ETIMEDOUT for a time-out) and ErrorText() says what failed. Owned by one session object;
// GUI thread only. No exception is thrown by this class (the hook's own exceptions pass).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/LineBuffer.h"

namespace platform {

class TSocket {
public:
    enum TStatus {
        psOk,
        psSystemError,   // a socket call failed: ErrorNumber() is its errno
        psResolveFailed, // the host name could not be resolved
        psTimedOut,      // no progress within the time-out (ErrorNumber() is ETIMEDOUT)
        psClosed,        // the peer closed the connection (a partial last line is dropped)
        psLineTooLong,   // a line exceeds the limit; the connection is out of step
        psAborted,       // Close() was called while the call was waiting, or it is not open
    };
    // The steps of Connect, reported to OnPhase.
    enum TPhase { phResolving, phConnecting };

    TSocket() = default;
    ~TSocket();
    TSocket(const TSocket&) = delete;
    TSocket& operator=(const TSocket&) = delete;

    // How long one wait lasts before the hook runs (milliseconds, at least 1).
    int SliceMs = 50;
    // Called before resolving and before each connection attempt.
    std::function<void(TPhase)> OnPhase;

    // Resolves host and connects to the first address that accepts within timeoutMs.
    // Closes a connection that is still open first.
    TStatus Connect(const std::string& host, uint16_t port, int timeoutMs);
    // Sends all of bytes; fails when the peer takes none of them for timeoutMs.
    TStatus Write(std::string_view bytes, int timeoutMs);
    // Reads the next line (without its line end; see TLineBuffer) of at most maxLength bytes.
    // The time-out covers the whole line: a peer that trickles bytes cannot stretch it.
    TStatus ReadLine(std::string& line, size_t maxLength, int timeoutMs);
    // Shuts the connection down and releases it; safe from the hook (see above) and when
    // nothing is open.
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    int ErrorNumber() const { return errorNumber_; }
    const std::string& ErrorText() const { return errorText_; }

private:
    enum TWait { wtReady, wtTimedOut, wtAborted, wtFailed };
    // Waits until the socket is ready for events, running the hook between slices.
    TWait WaitFor(short events, int64_t deadlineMs);
    TStatus WaitFailure(TWait wait, const char* what);
    // Runs the hook when a slice has passed since it last ran (data flowing without waits).
    void IdleIfDue();
    TStatus Fail(TStatus status, int errorNumber, std::string text);
    // Releases the descriptor without telling a waiting call (used between connect attempts).
    void CloseFd();
    TStatus ConnectAddress(const void* addr, unsigned addrLen, int family, int64_t deadlineMs);

    int fd_ = -1;
    uint64_t generation_ = 0;  // changes at every Close, so a waiting call sees the abort
    int64_t lastIdleMs_ = 0;
    int errorNumber_ = 0;
    std::string errorText_;
    TLineBuffer buffer_;
};

}  // namespace platform
