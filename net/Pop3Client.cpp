/*
 * Drives a POP3 session over TMailSession. Each command is a line sent with SendLine, and
 * readStatus classifies its status line as broken (-1, connection closed), -ERR (0, connection
 * kept) or +OK (1, text kept in replyText_). Multi-line replies continue in ReadBody, which passes
 * lines through TPop3MultiLineReader to a receiver. Commands sent ahead queue a TAhead in ahead_,
 * and ReadAhead reads their replies oldest first. Command drains that queue before reading its own
 * reply, so replies stay paired with their commands. Any connection failure empties the queue.
 */
#include "net/Pop3Client.h"

#include "net/MailMessage.h"
#include "net/Md5.h"
#include "net/MailText.h"
#include "net/Pop3Reply.h"

namespace {

// A reply quoted in an error text, cut to a sensible length.
std::string Quote(const std::string& reply)
{
    // A 500-byte reply is quoted as its first 200 bytes followed by "...".
    constexpr size_t Max = 200;
    return reply.size() <= Max ? reply : reply.substr(0, Max) + "...";
}

}  // namespace

bool TPop3Client::Connect()
{
    // Reset before anything can fail, so a true value from an earlier session never carries over.
    greeted_ = false;
    // A closed connection has no replies coming, so leftover entries are dropped; with one open,
    // OpenConnection fails with mekAlreadyConnected and the queue is kept.
    if (!Connected()) ahead_.clear();
    if (!OpenConnection()) return false;
    greeting_.clear();
    std::string line;
    if (!ReceiveLine(line)) return false;
    const TPop3Status status = Pop3ParseStatus(line);
    if (!status.Valid) return Broken("greeting: unexpected reply: " + Quote(line));
    // A -ERR greeting is a refusal rather than a broken reply, but nothing more can be done on the
    // connection, so it is closed as well.
    if (!status.Ok) {
        Fail(TMailErrorKind::mekServerReply, 0, "greeting: -ERR " + Quote(status.Text));
        CloseQuietly();
        return false;
    }
    greeting_ = status.Text;
    greeted_ = true;
    // A failed login closes the connection while greeted_ stays true, so the caller can tell that
    // the refusal came from the login.
    if (Login()) return true;
    CloseQuietly();
    return false;
}

bool TPop3Client::Login()
{
    // Both are checked before anything is sent; otherwise USER could go out before PASS is
    // rejected.
    if (mailtext::HasLineBreak(Username) || mailtext::HasLineBreak(Password))
        return Fail(TMailErrorKind::mekProtocol, 0, "login: the user name or password holds a line break");
    if (UseAPOP) {
        const std::string stamp = Pop3ApopTimestamp(greeting_);
        // Without a timestamp there is nothing to hash, so no command is sent and Connect closes
        // the connection.
        if (stamp.empty()) return Fail(TMailErrorKind::mekProtocol, 0, "login: the server offers no APOP login");
        // The digest covers the timestamp with its angle brackets, followed directly by the
        // password.
        return Command("APOP " + Username + " " + Md5Hex(stamp + Password), "APOP");
    }
    // PASS is sent only after USER got +OK.
    return Command("USER " + Username, "USER") && Command("PASS " + Password, "PASS");
}

int TPop3Client::readStatus(const std::string& what)
{
    // Cleared first so a -ERR or a failure leaves no text from an earlier reply.
    replyText_.clear();
    std::string reply;
    if (!ReceiveLine(reply)) return -1;
    TPop3Status status = Pop3ParseStatus(reply);
    if (!status.Valid) {
        Broken(what + ": unexpected reply: " + Quote(reply));
        return -1;
    }
    if (!status.Ok) {
        Fail(TMailErrorKind::mekServerReply, 0, what + ": -ERR " + Quote(status.Text));
        return 0;
    }
    replyText_ = std::move(status.Text);
    return 1;
}

bool TPop3Client::Command(const std::string& line, const std::string& what)
{
    replyText_.clear();
    if (!SendLine(line, what)) return false;
    // The replies of the commands sent ahead come first.
    if (!ReadAllAhead()) return false;
    return readStatus(what) == 1;
}

bool TPop3Client::sendAhead(TAhead ahead)
{
    // Entries from a connection that has ended are dropped, so the new command's reply is not
    // paired with an old command.
    if (!Connected()) ahead_.clear();
    // What serves as both the command line and the error label; the entry is queued only after the
    // line is written, so a failed send leaves nothing waiting.
    if (!SendLine(ahead.What, ahead.What)) return false;
    ahead_.push_back(std::move(ahead));
    return true;
}

bool TPop3Client::ReadAhead()
{
    if (ahead_.empty()) return Fail(TMailErrorKind::mekProtocol, 0, "no command is waiting for its reply");
    // With the connection gone no queued reply can arrive, so the whole queue is dropped.
    if (!RequireConnection()) {
        ahead_.clear();
        return false;
    }
    // Taken off first: a handler may send further commands ahead.
    TAhead ahead = std::move(ahead_.front());
    ahead_.pop_front();
    const int status = readStatus(ahead.What);
    // A -ERR (status 0) reads no body, since a refusal has none, and its handler still runs with
    // ok false; a broken reply or a body failure drops the queue.
    if (status < 0 || (status > 0 && ahead.MultiLine && !ReadBody(ahead.Receiver, ahead.What))) {
        ahead_.clear();
        return false;
    }
    int64_t octets = 0;
    // Only LIST sent ahead sets ListOf; a reply naming another message means the session is out of
    // step, so it is closed.
    if (status > 0 && ahead.ListOf > 0) {
        int32_t listed = 0;
        if (!Pop3ParseListing(replyText_, listed, octets) || listed != ahead.ListOf) {
            ahead_.clear();
            return Broken(ahead.What + ": malformed reply: " + Quote(replyText_));
        }
    }
    // octets stays 0 for refusals and for every command other than LIST.
    if (ahead.Done) ahead.Done(status > 0, octets);
    return true;
}

bool TPop3Client::ReadAllAhead()
{
    // Each round removes the front entry; entries that a handler adds are read in the same loop.
    while (!ahead_.empty())
        if (!ReadAhead()) return false;
    return true;
}

bool TPop3Client::SendTopAhead(int32_t msgNum, int32_t lines, TPop3Receiver receiver, TAheadDone done)
{
    // The number is checked before anything is sent, so a rejected number queues nothing.
    if (!CheckNumber(msgNum)) return false;
    if (lines < 0) return Fail(TMailErrorKind::mekProtocol, 0, "TOP: a negative line count");
    TAhead ahead;
    ahead.What = "TOP " + std::to_string(msgNum) + " " + std::to_string(lines);
    ahead.MultiLine = true;
    ahead.Receiver = std::move(receiver);
    // The caller's one-argument handler is wrapped into the two-argument Done, which drops the
    // octets.
    if (done) ahead.Done = [done = std::move(done)](bool ok, int64_t) { done(ok); };
    return sendAhead(std::move(ahead));
}

bool TPop3Client::SendListAhead(int32_t msgNum, std::function<void(bool ok, int64_t octets)> done)
{
    if (!CheckNumber(msgNum)) return false;
    TAhead ahead;
    ahead.What = "LIST " + std::to_string(msgNum);
    ahead.ListOf = msgNum;
    ahead.Done = std::move(done);
    return sendAhead(std::move(ahead));
}

bool TPop3Client::SendDeleteAhead(int32_t msgNum, TAheadDone done)
{
    if (!CheckNumber(msgNum)) return false;
    TAhead ahead;
    ahead.What = "DELE " + std::to_string(msgNum);
    if (done) ahead.Done = [done = std::move(done)](bool ok, int64_t) { done(ok); };
    return sendAhead(std::move(ahead));
}

bool TPop3Client::Capa(std::vector<std::string>& capabilities)
{
    capabilities.clear();
    if (!RequireConnection()) return false;
    TPop3Receiver receiver;
    // The lambda keeps a reference to capabilities, which outlives it because MultiLine reads the
    // whole reply before returning.
    receiver.OnLine = [&capabilities](const std::string& line, int64_t) { capabilities.push_back(line); };
    return MultiLine("CAPA", "CAPA", receiver);
}

bool TPop3Client::CheckNumber(int32_t msgNum)
{
    if (!RequireConnection()) return false;
    // RequireConnection runs first, so an unconnected call reports "not connected" rather than a
    // bad number.
    return msgNum >= 1 || Fail(TMailErrorKind::mekProtocol, 0, "message number " + std::to_string(msgNum) + " is below 1");
}

bool TPop3Client::Stat(int32_t& count, int64_t& octets)
{
    if (!RequireConnection() || !Command("STAT", "STAT")) return false;
    // A +OK that cannot be parsed means the session no longer matches the server, so the
    // connection closes.
    if (!Pop3ParseStat(replyText_, count, octets)) return Broken("STAT: malformed reply: " + Quote(replyText_));
    return true;
}

bool TPop3Client::List(int32_t msgNum, int64_t& octets)
{
    if (!CheckNumber(msgNum)) return false;
    const std::string what = "LIST " + std::to_string(msgNum);
    if (!Command(what, what)) return false;
    int32_t listed = 0;
    // A listing of another message means the session is out of step: never act on it.
    if (!Pop3ParseListing(replyText_, listed, octets) || listed != msgNum)
        return Broken(what + ": malformed reply: " + Quote(replyText_));
    return true;
}

bool TPop3Client::ReadBody(const TPop3Receiver& receiver, const std::string& what)
{
    // Pop3ReplyOctets gives 0 when the +OK text does not start with a number, as with an empty
    // text.
    if (receiver.OnBegin) receiver.OnBegin(Pop3ReplyOctets(replyText_));
    // A fresh reader for each reply, so the byte and line bounds apply to each reply separately.
    TPop3MultiLineReader reader(Limits.MaxReplyBytes, Limits.MaxReplyLines);
    std::string line;
    for (;;) {
        // Each line gets its own read time-out; a failure here has already closed the connection.
        if (!ReceiveLine(line)) return false;
        switch (reader.Push(line)) {
        case TPop3MultiLineReader::TStep::End:
            return true;
        case TPop3MultiLineReader::TStep::TooManyBytes:
            return Broken(what + ": the reply is larger than " + std::to_string(Limits.MaxReplyBytes) + " bytes");
        case TPop3MultiLineReader::TStep::TooManyLines:
            return Broken(what + ": the reply has more than " + std::to_string(Limits.MaxReplyLines) + " lines");
        case TPop3MultiLineReader::TStep::Data:
            // bytesSoFar counts each line with its CRLF, measured before the leading dot is
            // removed.
            if (receiver.OnLine) receiver.OnLine(line, reader.Bytes());
            break;
        }
    }
}

bool TPop3Client::MultiLine(const std::string& line, const std::string& what, const TPop3Receiver& receiver)
{
    // ReadBody runs only after +OK, since a -ERR reply has no body.
    return Command(line, what) && ReadBody(receiver, what);
}

bool TPop3Client::Top(int32_t msgNum, int32_t lines, const TPop3Receiver& receiver)
{
    if (!CheckNumber(msgNum)) return false;
    if (lines < 0) return Fail(TMailErrorKind::mekProtocol, 0, "TOP: a negative line count");
    const std::string command = "TOP " + std::to_string(msgNum) + " " + std::to_string(lines);
    return MultiLine(command, command, receiver);
}

namespace {

TPop3Receiver Collect(std::vector<std::string>& dest)
{
    dest.clear();
    TPop3Receiver receiver;
    receiver.OnLine = [&dest](const std::string& line, int64_t) { dest.push_back(line); };
    return receiver;
}

}  // namespace

bool TPop3Client::Top(int32_t msgNum, int32_t lines, std::vector<std::string>& dest)
{
    return Top(msgNum, lines, Collect(dest));
}

bool TPop3Client::RetrieveHeader(int32_t msgNum, TMailMessage& message)
{
    std::vector<std::string> lines;
    // Zero body lines: the server sends only the header and its ending empty line.
    if (!Top(msgNum, 0, lines)) return false;
    message.Parse(lines);
    return true;
}

bool TPop3Client::Retrieve(int32_t msgNum, const TPop3Receiver& receiver)
{
    if (!CheckNumber(msgNum)) return false;
    const std::string command = "RETR " + std::to_string(msgNum);
    return MultiLine(command, command, receiver);
}

bool TPop3Client::Retrieve(int32_t msgNum, std::vector<std::string>& dest)
{
    return Retrieve(msgNum, Collect(dest));
}

bool TPop3Client::Delete(int32_t msgNum)
{
    if (!CheckNumber(msgNum)) return false;
    const std::string command = "DELE " + std::to_string(msgNum);
    return Command(command, command);
}

bool TPop3Client::Quit()
{
    if (!RequireConnection()) return false;
    // msDisconnecting is reported before QUIT is sent; the connection is closed whatever the
    // reply, so msDisconnected follows.
    Report(TMailStatus::msDisconnecting);
    // QUIT goes through Command, so replies of commands sent ahead are read before its own.
    const bool ok = Command("QUIT", "QUIT");
    CloseQuietly();
    return ok;
}
