// Auto-replies: the predefined message a checking run sends to the sender of each message it
// deleted, so that a legitimate sender who was caught learns what happened. This file holds
// the composition of one reply and the sending of a queue of them over one SMTP session; the
// queue itself lives in the accounts object, which fills it while a run finishes.
//
// Text from a message that is probably spam (its subject, its From or Reply-To address) never
// shapes the outgoing mail beyond its place: the subject is unfolded and loses its control
// characters, so it stays one line in the Subject field and in the body; the recipient must be
// exactly one plain mailbox, else that reply is not sent; and the SMTP client refuses any
// command argument that could carry a line break.
//
// Pure apart from the clock (the date of a reply) and the SMTP session. GUI thread. Failure:
// a reply that cannot be composed or sent is reported by a false result with an error text
// (never holding a password); it does not stop the others.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/XTypes.h"
#include "net/MailComposer.h"

class TSmtpClient;

// The mail agent name sent with every reply (the "X-Mailer" field).
inline constexpr const char* AutoReplyMailAgent = "Quellbox 5.0";
// The placeholders of the header template, replaced without regard to case.
inline constexpr const char* AutoReplyEmailTag = "<!--EMAIL-->";
inline constexpr const char* AutoReplySubjectTag = "<!--SUBJECT-->";

// One header value as a single line: CR and LF are removed (so a folded value is unfolded and
// a line break cannot start a field of its own) and every other control character becomes a
// blank.
std::string UnfoldedHeaderText(std::string_view text);
// The subject of the reply to a message whose subject is subject: "RE: " followed by the
// subject as UnfoldedHeaderText gives it ("RE: " alone for an empty subject).
std::string AutoReplySubject(std::string_view subject);
// The recipient named by a queued address text: "name <mailbox>" or a bare mailbox (the forms
// of ParseAddressList). False, with recipient emptied, unless the text holds no control
// character (line breaks included), names exactly one address, and that address is a plain
// mailbox (IsMailboxAddress).
bool AutoReplyRecipient(std::string_view text, TMailAddress& recipient);
// The header template with every "<!--EMAIL-->" replaced by email and then every
// "<!--SUBJECT-->" replaced by subject, both without regard to case.
std::string FillAutoReplyHeader(std::string_view headerTemplate, std::string_view email, std::string_view subject);

// Who sends the replies and what they say: the account's address and name, whether the
// replies carry a Reply-To of the account's own, the account's message, and the templates.
struct TqbAutoReplySender {
    std::string EMail;
    std::string RealName;
    bool ReplyTo = false;
    std::string CustomMessage;
    std::string HeaderTemplate;
    std::string Footer;
};

// Composes the reply to one queued entry: sender as From (and as Reply-To when asked), the
// queued recipient as To, the reply subject (unfolded once more, whatever the queue holds, and
// written as header text: the encoded words of the subject answered go back as they came),
// the date (now when 0), the mail agent, and three body entries: the filled header template,
// the account's message and the footer. False with error set when the recipient is not one
// plain mailbox.
bool ComposeAutoReply(const TqbAutoReplySender& sender, std::string_view recipient, std::string_view subject,
                      TDateTime date, TOutgoingMail& mail, std::string& error);

// What SendAutoReplyQueue reports per reply, by queue index.
struct TqbAutoReplyEvents {
    std::function<void(int index)> Sent;                             // the server took the reply
    std::function<void(int index, const std::string& error)> Failed;  // it was skipped
    std::function<void()> StepIt;                                    // after every entry
};

// Sends the reply to every queued entry (recipients[i] with subjects[i]) over the connected
// client, one message per entry, each carrying AutoReplyMailAgent. A reply that cannot be
// composed or that the server refuses is skipped; once the connection is lost, every reply
// left fails in turn. An entry without a subject line fails. Returns how many were sent.
int SendAutoReplyQueue(TSmtpClient& client, const TqbAutoReplySender& sender,
                       const std::vector<std::string>& recipients, const std::vector<std::string>& subjects,
                       const TqbAutoReplyEvents& events);
