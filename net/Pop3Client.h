// The POP3 client (RFC 1939) that the checking run and the header viewer drive: connect and
// log in (APOP or USER/PASS), STAT, LIST n, TOP n m, RETR n (line by line, for progress),
// DELE n and QUIT. Message numbers are 1-based positions in the STAT listing.
//
// Every call returns false on failure with the detail in LastError() (see MailError.h):
// mekSocket for socket errors and time-outs, mekServerReply for a "-ERR" (the connection stays
// open), mekAlreadyConnected, mekConnectionClosed, mekAborted after Disconnect() from the
// anti-freeze hook, mekProtocol for a broken or oversized reply (the connection is closed), an
// argument that may not be sent, or APOP requested of a server that offers none.
// Only Quit() sends QUIT: a session that ends any other way deletes nothing on the server.
// GUI thread; the client owns its connection; callbacks must not destroy the client.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/MailSession.h"

class TMailMessage;

// Receives a multi-line reply as it arrives.
struct TPop3Receiver {
    // After the positive reply: the size the server announced (RETR "+OK 1234 octets" gives
    // 1234; 0 when the reply names none).
    std::function<void(int64_t expectedOctets)> OnBegin;
    // Each data line, dot-unstuffed and without line end, and the bytes received so far
    // (lines with their CRLF). Disconnect() here aborts the transfer.
    std::function<void(const std::string& line, int64_t bytesSoFar)> OnLine;
};

class TPop3Client : public TMailSession {
public:
    static constexpr uint16_t DefaultPort = 110;

    TPop3Client() : TMailSession(DefaultPort) {}

    std::string Username;
    std::string Password;
    // Log in with APOP (the MD5 of the greeting's timestamp and the password) instead of
    // USER/PASS; the password then never crosses the network.
    bool UseAPOP = false;

    // Opens the connection, reads the greeting and logs in. On failure the connection is
    // closed again (except mekAlreadyConnected, which keeps the open one).
    bool Connect();
    // The text of the server's greeting after "+OK".
    const std::string& Greeting() const { return greeting_; }
    // True once the last Connect() received a positive greeting (so a refusal after it came
    // from the login), even when the greeting had no text.
    bool Greeted() const { return greeted_; }

    bool Stat(int32_t& count, int64_t& octets);
    // The size of one message (LIST msgNum).
    bool List(int32_t msgNum, int64_t& octets);
    // TOP msgNum lines: the header lines, the empty line and the first lines of the body.
    bool Top(int32_t msgNum, int32_t lines, const TPop3Receiver& receiver);
    // dest is cleared first; after a failure it holds the lines that arrived.
    bool Top(int32_t msgNum, int32_t lines, std::vector<std::string>& dest);
    // TOP msgNum 0, parsed into message (see MailMessage.h).
    bool RetrieveHeader(int32_t msgNum, TMailMessage& message);
    // RETR msgNum: the whole message.
    bool Retrieve(int32_t msgNum, const TPop3Receiver& receiver);
    bool Retrieve(int32_t msgNum, std::vector<std::string>& dest);
    // DELE msgNum: marks the message; the server removes it only after a confirmed QUIT.
    bool Delete(int32_t msgNum);
    // Sends QUIT, reads the reply and closes. True only when the server confirmed: only then
    // are the deleted messages gone.
    bool Quit();

    // The text after the status word of the last positive reply.
    const std::string& LastReplyText() const { return replyText_; }

private:
    bool Login();
    // Sends the command and reads its status line: false for "-ERR" (mekServerReply) and for
    // any failure of the connection.
    bool Command(const std::string& line, const std::string& what);
    bool ReadBody(const TPop3Receiver& receiver, const std::string& what);
    bool MultiLine(const std::string& line, const std::string& what, const TPop3Receiver& receiver);
    bool CheckNumber(int32_t msgNum);

    std::string greeting_;
    bool greeted_ = false;
    std::string replyText_;
};
