// The SMTP client (RFC 5321) that sends the auto-replies: greeting, EHLO (HELO when the server
// does not know EHLO), optional AUTH PLAIN or LOGIN (RFC 4954), then per message MAIL FROM,
// RCPT TO for each recipient, DATA with the lines dot-stuffed, and QUIT.
//
// No argument can carry a line break into a command: addresses must be plain mailboxes
// (IsMailboxAddress), the EHLO name one word, and message data is split into lines that are
// sent with CR LF and dot-stuffed. Failure: a false result and LastError() (MailError.h;
// mekServerReply carries the SMTP reply code). A refused recipient fails only itself: the
// message still goes to the others, and SendData's results say which were refused.
// GUI thread; the anti-freeze hook runs while it waits (TMailSession).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/MailComposer.h"
#include "net/MailSession.h"
#include "net/SmtpReply.h"

enum class TSmtpAuthType {
    satNone,   // never log in
    satAuto,   // PLAIN when the server offers it, else LOGIN
    satLogin,
    satPlain,
};

struct TSmtpRecipientResult {
    std::string Address;
    bool Accepted = false;
    TSmtpReply Reply;  // the server's answer to RCPT TO
};

class TSmtpClient : public TMailSession {
public:
    static constexpr uint16_t DefaultPort = 25;

    TSmtpClient() : TMailSession(DefaultPort) {}

    std::string Username;
    std::string Password;
    // Logging in needs a user name and a type other than satNone.
    TSmtpAuthType AuthType = TSmtpAuthType::satNone;
    // The name this client gives in EHLO/HELO.
    std::string HeloName = "localhost";

    // Opens the connection, reads the greeting, says EHLO or HELO and logs in when asked.
    // On failure the connection is closed again (except mekAlreadyConnected).
    bool Connect();
    // What the server announced in its EHLO reply (empty after HELO).
    const TSmtpExtensions& Extensions() const { return extensions_; }

    // Sends one message: from (empty for the null sender "<>"), the recipients, and the
    // message text (any line ends; not dot-stuffed). True when the server accepted the
    // message for at least one recipient; results (when given) get one entry per recipient.
    bool SendData(const std::string& from, const std::vector<std::string>& recipients, std::string_view message,
                  std::vector<TSmtpRecipientResult>* results = nullptr);
    // Composes mail (MailComposer.h) and sends it from mail.From to every address of mail.To.
    bool Send(const TOutgoingMail& mail, std::vector<TSmtpRecipientResult>* results = nullptr);
    // Sends QUIT, reads the reply and closes; true when the server answered 221.
    bool Quit();

    // The last reply read.
    const TSmtpReply& LastReply() const { return reply_; }

private:
    bool ReadReply(const std::string& what);
    // Sends line and reads the reply; false when the connection fails. what names the
    // command in error texts.
    bool Exchange(const std::string& line, const std::string& what);
    // Exchange, then false with mekServerReply unless the reply code is expected.
    bool Expect(const std::string& line, const std::string& what, int expected);
    bool ServerRefused(const std::string& what);
    bool Hello();
    bool Authenticate();
    bool Reset();

    TSmtpExtensions extensions_;
    TSmtpReply reply_;
};
