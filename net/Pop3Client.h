// The POP3 client (RFC 1939) that the checking run and the header viewer drive: connect and
// log in (APOP or USER/PASS), STAT, LIST n, TOP n m, RETR n (line by line, for progress),
// DELE n and QUIT. Message numbers are 1-based positions in the STAT listing.
//
// Pipelining (RFC 2449): when the server's CAPA lists PIPELINING, commands may be sent ahead
// with the Send...Ahead calls, which return once the command is written. Their replies are
// read strictly in the order sent: by ReadAhead() (the oldest one), ReadAllAhead(), or by any
// command that waits for its own reply, which first reads those of the commands sent ahead
// of it. Each reply goes to the handler given with its command. The caller bounds how many
// commands are out at once (MaxAhead), so neither side's buffers can fill and stall.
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
#include <deque>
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
    // CAPA (RFC 2449): the capability lines. A server that does not know CAPA refuses it
    // (false, mekServerReply, the connection stays open).
    bool Capa(std::vector<std::string>& capabilities);

    // How many commands a caller keeps out at once when pipelining: their bytes stay far
    // below what any socket buffer holds.
    static constexpr size_t MaxAhead = 64;
    // Called with the reply of a command sent ahead: ok true for "+OK" (after the whole body
    // of a multi-line reply), false for "-ERR" (LastError() holds the refusal; the connection
    // stays open). A failure of the connection calls no handler: ReadAhead() returns false.
    using TAheadDone = std::function<void(bool ok)>;
    // TOP msgNum lines; the body goes to receiver.
    bool SendTopAhead(int32_t msgNum, int32_t lines, TPop3Receiver receiver, TAheadDone done);
    // LIST msgNum; done receives the size (a listing of another message breaks the session).
    bool SendListAhead(int32_t msgNum, std::function<void(bool ok, int64_t octets)> done);
    bool SendDeleteAhead(int32_t msgNum, TAheadDone done);
    // Commands sent ahead whose replies were not read yet.
    size_t Unanswered() const { return ahead_.size(); }
    // Reads the reply of the oldest command sent ahead and hands it to its handler. False
    // (with the connection closed) when the connection failed or the reply was broken, and
    // when nothing was sent ahead.
    bool ReadAhead();
    bool ReadAllAhead();

    // The text after the status word of the last positive reply.
    const std::string& LastReplyText() const { return replyText_; }

private:
    struct TAhead {
        std::string What;
        bool MultiLine = false;
        TPop3Receiver Receiver;
        int32_t ListOf = 0;  // LIST msgNum: the number the reply must name
        std::function<void(bool ok, int64_t octets)> Done;
    };

    bool sendAhead(TAhead ahead);
    // Reads the status line of the next reply into replyText_: -1 broken or failed (the
    // connection is closed), 0 "-ERR", 1 "+OK".
    int readStatus(const std::string& what);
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
    std::deque<TAhead> ahead_;
};
