// Composes an outgoing text message (RFC 5322 with MIME, RFC 2045/2047) from Windows-1252
// values, for the auto-replies. Whatever the values hold, the result has exactly the header
// fields below and no value can start a field of its own:
// - Subject and display names: control characters (line breaks included) become blanks.
//   Text that is not plain printable ASCII (or holds "=?") is written as encoded words
//   "=?windows-1252?Q?...?=", each at most 75 characters, one per folded line; an address
//   "<...>" goes on a folded line of its own when its name's last line would pass 76.
//   A subject marked as header text keeps its encoded words (see SubjectIsHeaderText).
// - Addresses must pass IsMailboxAddress, else composing fails with an error text.
// - Date: the RFC 5322 form with the local zone offset (now when Date is 0).
// - Message-ID: "<seconds.random@domain of the sender>".
// - Body: each entry may span several lines (CR LF, LF or CR); an empty entry is an empty
//   line. Sent as 7bit when every line is printable ASCII of at most 998 bytes, else as
//   quoted-printable (lines of at most 76 characters). Always charset=windows-1252.
// Pure apart from the clock, the time zone and the random source.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/XTypes.h"
#include "net/MailAddress.h"

struct TOutgoingMail {
    TMailAddress From;
    std::vector<TMailAddress> ReplyTo;
    std::vector<TMailAddress> To;
    std::string Subject;
    // Subject is a header value as a received message had it (encoded words not decoded):
    // printable ASCII is written as it is, so its encoded words reach the reader as their
    // writer wrote them; anything else is decoded (DecodeHeaderText) and written as text.
    bool SubjectIsHeaderText = false;
    TDateTime Date = 0;              // local time; 0 means now
    std::vector<std::string> Body;
    std::string MailAgent;           // the "X-Mailer" field; none when empty
};

// message: the whole message with CR LF line ends (not dot-stuffed). False with error set
// when an address is not a plain mailbox or the date cannot be written.
[[nodiscard]] bool ComposeMail(const TOutgoingMail& mail, std::string& message, std::string& error);
// A plain mailbox "local@domain": printable ASCII without blanks and without any of
// <>()[]\,;:" (no quoted forms), exactly one "@" with text on both sides, at most 254 bytes.
bool IsMailboxAddress(std::string_view address);
// text with every control character (below 32, and 127) replaced by a blank.
std::string CleanHeaderText(std::string_view text);
