// TKvPOP3: the POP3 client of the checking run and the header viewer. It adds to the
// protocol client (Pop3Client.h) a TOP into a string list and a RETR that reports its
// progress and shows the line it is reading (InRetrieve, LastLine), which the header viewer
// reads while it downloads a message.
//
// Disconnect() (of the session) closes the connection without QUIT, so a session that ends
// that way deletes nothing on the server; only Quit() commits the deletions.
//
// Failure: false and LastError() as for the protocol client. GUI thread; the work events
// may abort the transfer with Disconnect() but must not destroy the client.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "net/Pop3Client.h"

class TStrings;
class TStream;

class TKvPOP3 : public TPop3Client {
public:
    TKvPOP3() = default;

    // True while RetrieveWithProgress reads a message; the line it read last.
    bool InRetrieve = false;
    std::string LastLine;

    // The read-work progress of RetrieveWithProgress: the size the server announced (0 when
    // it named none), the bytes received so far after each line, and the end (also after a
    // failure).
    std::function<void(int64_t expected)> OnWorkBegin;
    std::function<void(int64_t received)> OnWork;
    std::function<void()> OnWorkEnd;

    // TOP msgNum lines into dest (emptied first), dot-unstuffed. A refusal reads nothing.
    bool RetrieveTop(int32_t msgNum, int32_t lines, TStrings& dest);
    // RETR msgNum with progress: each line into dest (emptied first), or into a stream at its
    // position followed by CR LF, or nowhere. A destination that raises ends the transfer and
    // closes the connection (mekProtocol).
    bool RetrieveWithProgress(int32_t msgNum, TStrings& dest);
    bool RetrieveWithProgress(int32_t msgNum, TStream& dest);
    bool RetrieveWithProgress(int32_t msgNum);

private:
    bool retrieve(int32_t msgNum, const std::function<void(const std::string&)>& store);
};
