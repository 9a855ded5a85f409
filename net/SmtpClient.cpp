/*
 * Drives one SMTP session over the connection that TMailSession provides. Connect reads the
 * greeting, then runs Hello and Authenticate; SendData (or Send, which composes first) runs one
 * MAIL FROM, RCPT TO, DATA transaction; Quit ends the session. Every command goes through
 * Exchange, which sends one line and lets ReadReply gather the possibly multi-line reply into
 * reply_. Expect and ServerRefused turn an unexpected code into a mekServerReply failure.
 * extensions_ is refilled on each Connect and read by Authenticate.
 */
#include "net/SmtpClient.h"

#include <openssl/evp.h>

#include "net/MailHeaders.h"
#include "net/MailText.h"

namespace {

std::string Base64(std::string_view bytes)
{
    // Four characters per started group of three bytes, plus one for the NUL that EVP_EncodeBlock
    // writes; e.g. 5 bytes give 4*((5+2)/3)+1 = 9.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    // EVP_EncodeBlock returns the length without the NUL, so this drops it; a negative result
    // leaves the string empty.
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

// The message text as DATA lines: every line end made CR LF, every line that starts with
// "." given a second one, and the closing ".".
std::string DotStuffed(std::string_view message)
{
    std::string out;
    out.reserve(message.size() + message.size() / 32 + 8);
    for (const std::string& line : SplitMailLines(message)) {
        // The server would read a lone "." as the end of the data, so a leading dot is doubled;
        // e.g. "..x" goes out as "...x".
        if (!line.empty() && line.front() == '.') out += '.';
        out += line;
        out += "\r\n";
    }
    // The terminator follows the last line's CR LF, giving the CR LF "." CR LF sequence that ends
    // DATA.
    out += ".\r\n";
    return out;
}

}  // namespace

// Feeds received lines to a fresh reader until it reports a whole reply, which then replaces
// reply_. A failed receive returns false at once. A malformed line, or more lines than the
// reader's default of 100, fails through Broken; at most 200 characters of the bad line go into
// the error text.
bool TSmtpClient::ReadReply(const std::string& what)
{
    TSmtpReplyReader reader;
    std::string line;
    for (;;) {
        if (!ReceiveLine(line)) return false;
        switch (reader.Push(line)) {
        case TSmtpReplyReader::TStep::More:
            continue;
        case TSmtpReplyReader::TStep::Done:
            reply_ = reader.Reply();
            return true;
        case TSmtpReplyReader::TStep::Malformed:
            return Broken(what + ": unexpected reply: " + line.substr(0, 200));
        case TSmtpReplyReader::TStep::TooManyLines:
            return Broken(what + ": the reply has too many lines");
        }
    }
}

bool TSmtpClient::Exchange(const std::string& line, const std::string& what)
{
    // The reply is read only when the line was sent.
    return SendLine(line, what) && ReadReply(what);
}

bool TSmtpClient::ServerRefused(const std::string& what)
{
    return Fail(TMailErrorKind::mekServerReply, reply_.Code, what + ": " + reply_.Text());
}

bool TSmtpClient::Expect(const std::string& line, const std::string& what, int expected)
{
    if (!Exchange(line, what)) return false;
    return reply_.Code == expected || ServerRefused(what);
}

bool TSmtpClient::Connect()
{
    if (!OpenConnection()) return false;
    // Clears the extensions of any earlier session, so Authenticate never sees stale ones.
    extensions_ = TSmtpExtensions();
    // The chain stops at the first failing step: greeting code 220, then EHLO or HELO, then the
    // optional log-in.
    const bool ok = ReadReply("greeting") && (reply_.Code == 220 || ServerRefused("greeting")) && Hello() &&
                    Authenticate();
    // Any failure after the connection opened closes it, so a failed Connect leaves no half-open
    // session.
    if (!ok) CloseQuietly();
    return ok;
}

bool TSmtpClient::Hello()
{
    // An empty name, or one holding a line break, blank or tab, would break the command line, so
    // it fails before anything is sent.
    if (HeloName.empty() || mailtext::HasLineBreak(HeloName) || HeloName.find_first_of(" \t") != std::string::npos)
        return Fail(TMailErrorKind::mekProtocol, 0, "EHLO: the client name must be one word");
    if (!Exchange("EHLO " + HeloName, "EHLO")) return false;
    if (reply_.Code == 250) {
        extensions_ = SmtpParseExtensions(reply_);
        return true;
    }
    // A server that does not know EHLO answers with a permanent error; greet it the old way.
    if (reply_.Code < 500) return ServerRefused("EHLO");
    return Expect("HELO " + HeloName, "HELO", 250);
}

bool TSmtpClient::Authenticate()
{
    // With no user name, log-in is skipped even when a password is set.
    if (AuthType == TSmtpAuthType::satNone || Username.empty()) return true;
    // PLAIN separates its fields with NUL bytes, so a NUL inside either field would shift them; it
    // is refused for LOGIN as well.
    if (Username.find('\0') != std::string::npos || Password.find('\0') != std::string::npos)
        return Fail(TMailErrorKind::mekProtocol, 0, "AUTH: the user name or password holds a NUL byte");
    bool plain = AuthType == TSmtpAuthType::satPlain;
    if (AuthType == TSmtpAuthType::satAuto) {
        // Under satAuto, PLAIN wins when it is offered. After a HELO fallback the list is empty,
        // so satAuto fails here.
        plain = extensions_.HasAuth("PLAIN");
        if (!plain && !extensions_.HasAuth("LOGIN"))
            return Fail(TMailErrorKind::mekProtocol, 0, "AUTH: the server offers neither PLAIN nor LOGIN");
    }
    if (plain) {
        // The initial response is NUL, user name, NUL, password in Base64, sent on the command
        // line itself, so one reply decides; 235 means logged in.
        if (!Exchange("AUTH PLAIN " + Base64(std::string(1, '\0') + Username + '\0' + Password), "AUTH PLAIN"))
            return false;
        return reply_.Code == 235 || ServerRefused("AUTH PLAIN");
    }
    // The prompts of AUTH LOGIN differ between servers; only their code counts.
    return Expect("AUTH LOGIN", "AUTH LOGIN", 334) && Expect(Base64(Username), "AUTH LOGIN", 334) &&
           Expect(Base64(Password), "AUTH LOGIN", 235);
}

bool TSmtpClient::Reset()
{
    // Abandons the transaction; the session is usable afterwards only when the server agrees.
    TSmtpReply refusal = reply_;
    // The RSET reply is dropped and the refusal that led here is put back, so LastReply still
    // shows why the transaction failed. ok reports only whether the exchange went through, not its
    // code.
    const bool ok = Exchange("RSET", "RSET");
    reply_ = std::move(refusal);
    return ok;
}

bool TSmtpClient::SendData(const std::string& from, const std::vector<std::string>& recipients,
                           std::string_view message, std::vector<TSmtpRecipientResult>* results)
{
    // Cleared first, so results never keep entries from an earlier call, even when validation
    // fails.
    if (results != nullptr) results->clear();
    if (!RequireConnection()) return false;
    // Every address is checked before the first command is sent. An empty from is allowed and goes
    // out as "MAIL FROM:<>".
    if (!from.empty() && !IsMailboxAddress(from))
        return Fail(TMailErrorKind::mekProtocol, 0, "MAIL FROM: not a plain mail address");
    if (recipients.empty()) return Fail(TMailErrorKind::mekProtocol, 0, "RCPT TO: no recipient");
    for (const std::string& r : recipients)
        if (!IsMailboxAddress(r)) return Fail(TMailErrorKind::mekProtocol, 0, "RCPT TO: not a plain mail address");

    if (!Expect("MAIL FROM:<" + from + ">", "MAIL FROM", 250)) return false;
    size_t accepted = 0;
    TSmtpReply lastRefusal;
    for (const std::string& r : recipients) {
        // A broken connection aborts mid-list; results then hold only the recipients asked so far.
        if (!Exchange("RCPT TO:<" + r + ">", "RCPT TO")) return false;
        const bool ok = reply_.Code == 250 || reply_.Code == 251;
        accepted += ok ? 1 : 0;
        // Only the most recent refusal is kept; e.g. with three refused recipients, the third's
        // reply is reported.
        if (!ok) lastRefusal = reply_;
        if (results != nullptr) results->push_back({r, ok, reply_});
    }
    // With no recipient accepted, the last refusal becomes the error and the transaction is reset.
    // If RSET goes through, the refusal is recorded again as the last error; if RSET fails, its
    // own error stays.
    if (accepted == 0) {
        reply_ = lastRefusal;
        ServerRefused("RCPT TO");
        const TMailError refusal = LastError();
        if (Reset()) Fail(refusal.Kind, refusal.Number, refusal.Text);
        return false;
    }
    if (!Exchange("DATA", "DATA")) return false;
    // 354 is the only code that lets the text follow; anything else gets the same reset as a
    // refused recipient list.
    if (reply_.Code != 354) {
        ServerRefused("DATA");
        const TMailError refusal = LastError();
        if (Reset()) Fail(refusal.Kind, refusal.Number, refusal.Text);
        return false;
    }
    // The whole dot-stuffed text goes in one send, and the reply read after it is the server's
    // verdict on the message.
    if (!SendBytes(DotStuffed(message)) || !ReadReply("DATA")) return false;
    return reply_.Code == 250 || ServerRefused("DATA");
}

bool TSmtpClient::Send(const TOutgoingMail& mail, std::vector<TSmtpRecipientResult>* results)
{
    // Cleared here too, so a compose failure leaves no old entries.
    if (results != nullptr) results->clear();
    std::string message;
    std::string error;
    if (!ComposeMail(mail, message, error)) return Fail(TMailErrorKind::mekProtocol, 0, "compose: " + error);
    std::vector<std::string> recipients;
    // Only the Address of each To entry is used as a recipient.
    for (const TMailAddress& a : mail.To) recipients.push_back(a.Address);
    return SendData(mail.From.Address, recipients, message, results);
}

bool TSmtpClient::Quit()
{
    if (!RequireConnection()) return false;
    Report(TMailStatus::msDisconnecting);
    // The connection is closed whatever happens; the result reflects only the exchange and the 221
    // code.
    const bool ok = Exchange("QUIT", "QUIT") && (reply_.Code == 221 || ServerRefused("QUIT"));
    CloseQuietly();
    return ok;
}
