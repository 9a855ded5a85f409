// The part that the POP3 and SMTP clients share: the connection settings, the socket, the
// bounded reading of reply lines, sending of command lines (never with CR, LF or NUL inside),
// the status notifications and the last error.
//
// Calls block on the GUI thread; the anti-freeze hook (platform/IdleHook.h) runs while they wait.
// Disconnect() may be called from the hook or from a line callback to abort the call in
// progress, which then fails with mekAborted. Failure: a false result and LastError().
// A failure of the connection itself (socket error, time-out, peer closed, over-long line,
// broken reply) closes the connection, since the session is no longer in step with the server.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "net/MailError.h"
#include "platform/Socket.h"

enum class TMailStatus { msResolving, msConnecting, msConnected, msDisconnecting, msDisconnected };

// Bounds on what a server may send. Going over one is a mekProtocol error.
struct TMailLimits {
    size_t MaxLineLength = 1 << 20;        // bytes per line, without the line end
    int64_t MaxReplyBytes = int64_t{64} << 20;  // bytes of one multi-line reply (lines + CRLF)
    int64_t MaxReplyLines = 2'000'000;     // lines of one multi-line reply
};

class TMailSession {
public:
    static constexpr int DefaultConnectTimeoutMs = 30'000;
    static constexpr int DefaultReadTimeoutMs = 60'000;

    virtual ~TMailSession() = default;
    TMailSession(const TMailSession&) = delete;
    TMailSession& operator=(const TMailSession&) = delete;

    std::string Host;
    uint16_t Port;
    // Time-outs in milliseconds; 0 or less means the default. The read time-out covers each
    // reply line (and each send), not a whole transfer.
    int ConnectTimeoutMs = DefaultConnectTimeoutMs;
    int ReadTimeoutMs = DefaultReadTimeoutMs;
    TMailLimits Limits;
    // msResolving and msConnecting during the connect, msConnected once the TCP connection is
    // up (before any greeting or login), msDisconnecting before a close the program starts,
    // msDisconnected whenever an open connection ends.
    std::function<void(TMailStatus)> OnStatus;

    bool Connected() const { return socket_.IsOpen(); }
    // Closes the connection at once, without any goodbye command (so a POP3 server deletes
    // nothing). Safe when nothing is open and from the anti-freeze hook.
    void Disconnect();
    const TMailError& LastError() const { return error_; }

protected:
    explicit TMailSession(uint16_t defaultPort) : Port(defaultPort) {}

    // False (mekProtocol, "not connected") when no connection is open.
    [[nodiscard]] bool RequireConnection();
    // Opens the TCP connection. Fails with mekAlreadyConnected when one is open.
    [[nodiscard]] bool OpenConnection();
    // Sends line + CRLF. what names the command in error texts (the line itself is not
    // quoted there: it may hold a password).
    [[nodiscard]] bool SendLine(std::string_view line, std::string_view what);
    // Sends bytes as they are (message data that the caller has already made safe).
    [[nodiscard]] bool SendBytes(std::string_view bytes);
    [[nodiscard]] bool ReceiveLine(std::string& line);
    // Records the error and returns false.
    bool Fail(TMailErrorKind kind, int32_t number, std::string text);
    // Records a mekProtocol error, closes the connection and returns false.
    bool Broken(std::string text);
    // Closes without reporting msDisconnecting (the server ended, or the session broke).
    void CloseQuietly();
    void ClearError() { error_ = TMailError(); }
    void Report(TMailStatus status);

private:
    bool SocketFailure(platform::TSocket::TStatus status);

    platform::TSocket socket_;
    TMailError error_;
};
