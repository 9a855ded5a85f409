// How a mail protocol call failed. The POP3 and SMTP clients report failure by a false result
// and keep the detail in a TMailError; callers map the kind to their own error codes (the
// checking run: socket 1002, server reply 1020, already connected 1022, anything else 1021 or
// 1001). Error texts never contain a password.
#pragma once

#include <cstdint>
#include <string>

enum class TMailErrorKind {
    mekNone,
    mekSocket,            // a socket failure or time-out: Number is the errno (ETIMEDOUT for a
                          // time-out, EHOSTUNREACH when the host name cannot be resolved)
    mekServerReply,       // the server refused: Number is the SMTP reply code (0 for POP3,
                          // whose replies carry none); Text holds the server's reply
    mekAlreadyConnected,  // Connect while a connection is open (the connection is kept)
    mekConnectionClosed,  // the server closed the connection
    mekAborted,           // the program closed the connection during the call (Stop, Skip)
    mekProtocol,          // a reply that breaks the protocol or a limit, a command argument
                          // that may not be sent, or a login method the server lacks
};

struct TMailError {
    TMailErrorKind Kind = TMailErrorKind::mekNone;
    int32_t Number = 0;
    std::string Text;
};

// The kind's name for messages and test output ("socket", "server reply", ...).
const char* MailErrorKindName(TMailErrorKind kind);
