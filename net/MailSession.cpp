/*
 * Shared session plumbing: every send and read goes to the socket with the configured or default
 * time-out. Any socket status other than Ok is turned by SocketFailure into a recorded error and a
 * quiet close. Fail only fills error_ and returns false, so callers can write `return Fail(...)`;
 * Broken adds the close for replies that leave the session out of step with the server.
 * OpenConnection forwards the socket's connect phases to OnStatus only while Connect runs, then
 * reports msConnected.
 */
#include "net/MailSession.h"

#include <cerrno>

#include "net/MailText.h"

namespace {

// Maps a non-positive time-out to the default: Effective(0, 30000) gives 30000, Effective(5000,
// 30000) gives 5000.
int Effective(int ms, int fallback) { return ms > 0 ? ms : fallback; }

}  // namespace

void TMailSession::Report(TMailStatus status)
{
    if (OnStatus) OnStatus(status);
}

void TMailSession::Disconnect()
{
    if (!socket_.IsOpen()) {
        socket_.Close();  // still stops a connect that is resolving or between attempts
        return;
    }
    // msDisconnecting is reported only on this path, which the program starts; CloseQuietly skips
    // it.
    Report(TMailStatus::msDisconnecting);
    socket_.Close();
    Report(TMailStatus::msDisconnected);
}

void TMailSession::CloseQuietly()
{
    // The IsOpen guard means repeated closes report msDisconnected at most once for each open
    // connection.
    if (!socket_.IsOpen()) return;
    socket_.Close();
    Report(TMailStatus::msDisconnected);
}

bool TMailSession::Fail(TMailErrorKind kind, int32_t number, std::string text)
{
    error_.Kind = kind;
    error_.Number = number;
    error_.Text = std::move(text);
    return false;
}

bool TMailSession::Broken(std::string text)
{
    // Unlike a plain Fail, a broken reply means the server is out of step, so the connection is
    // closed as well.
    Fail(TMailErrorKind::mekProtocol, 0, std::move(text));
    CloseQuietly();
    return false;
}

bool TMailSession::SocketFailure(platform::TSocket::TStatus status)
{
    const std::string text = socket_.ErrorText();
    // psOk returns true without recording anything, so callers may pass any status here; every
    // other status records an error and closes.
    switch (status) {
    case platform::TSocket::psOk:
        return true;
    case platform::TSocket::psSystemError:
    case platform::TSocket::psTimedOut:
        Fail(TMailErrorKind::mekSocket, socket_.ErrorNumber(), text);
        break;
    case platform::TSocket::psResolveFailed:
        // A failed name lookup is recorded with EHOSTUNREACH as its error number.
        Fail(TMailErrorKind::mekSocket, EHOSTUNREACH, text);
        break;
    case platform::TSocket::psClosed:
        Fail(TMailErrorKind::mekConnectionClosed, 0, text);
        break;
    case platform::TSocket::psLineTooLong:
        Fail(TMailErrorKind::mekProtocol, 0, text);
        break;
    case platform::TSocket::psAborted:
        Fail(TMailErrorKind::mekAborted, 0, text);
        break;
    }
    CloseQuietly();
    return false;
}

bool TMailSession::RequireConnection()
{
    ClearError();
    // The previous error is cleared first, so after a true result LastError() holds nothing from
    // an earlier call.
    return socket_.IsOpen() || Fail(TMailErrorKind::mekProtocol, 0, "not connected");
}

bool TMailSession::OpenConnection()
{
    // The open connection is kept; only the error is recorded.
    if (socket_.IsOpen()) return Fail(TMailErrorKind::mekAlreadyConnected, 0, "already connected to " + Host);
    ClearError();
    // The handler captures this and is cleared right after Connect, so the socket keeps no
    // callback into the session outside the connect.
    socket_.OnPhase = [this](platform::TSocket::TPhase phase) {
        Report(phase == platform::TSocket::phResolving ? TMailStatus::msResolving : TMailStatus::msConnecting);
    };
    const platform::TSocket::TStatus status = socket_.Connect(Host, Port, Effective(ConnectTimeoutMs, DefaultConnectTimeoutMs));
    socket_.OnPhase = nullptr;
    if (status != platform::TSocket::psOk) return SocketFailure(status);
    Report(TMailStatus::msConnected);
    // The status handler may have closed the connection again.
    if (!socket_.IsOpen()) return Fail(TMailErrorKind::mekAborted, 0, "the connection was closed by the program");
    return true;
}

bool TMailSession::SendLine(std::string_view line, std::string_view what)
{
    // This check runs before any byte is written, so a rejected line sends nothing at all.
    if (mailtext::HasLineBreak(line))
        return Fail(TMailErrorKind::mekProtocol, 0, std::string(what) + ": an argument holds a line break");
    std::string bytes(line);
    bytes += "\r\n";
    return SendBytes(bytes);
}

bool TMailSession::SendBytes(std::string_view bytes)
{
    // Sends use the read time-out too, and each call gets a full time-out of its own.
    const platform::TSocket::TStatus status = socket_.Write(bytes, Effective(ReadTimeoutMs, DefaultReadTimeoutMs));
    return status == platform::TSocket::psOk || SocketFailure(status);
}

bool TMailSession::ReceiveLine(std::string& line)
{
    const platform::TSocket::TStatus status =
        socket_.ReadLine(line, Limits.MaxLineLength, Effective(ReadTimeoutMs, DefaultReadTimeoutMs));
    return status == platform::TSocket::psOk || SocketFailure(status);
}
