// A received message (or just its header, from TOP n 0) with the header fields the filters
// judge, derived from the header section (MailHeaders.h says how the section and its fields
// are read). Exactly how each field is derived:
//
// - Headers: the header section, raw; Headers().Lines() are the header lines as received,
//   Headers().Text() the same joined with CR LF, Headers().Value(name) the raw unfolded value.
// - Body: the lines after the first empty line, as received (nothing decoded).
// - From: the first address of the first "From" field (ParseAddressList, MailAddress.h:
//   Name decoded to Windows-1252 and trimmed, Address as written and trimmed); empty when the
//   field is missing or holds no address. From.Text() renders it back.
// - Recipients, CCList, ReplyTo: every address of the first "To", "Cc" and "Reply-To" field.
// - Charset: the "charset" parameter of the first "Content-Type" field (quotes removed);
//   empty when there is none. Raw 8-bit text of Subject and of the names that is not UTF-8
//   is read in it (DecodeHeaderText), as spam in KOI8-R or GB2312 commonly writes them.
// - Subject: the first "Subject" field, unfolded, trimmed and decoded (DecodeHeaderText,
//   EncodedWords.h: encoded words, raw UTF-8, "?" for what Windows-1252 lacks, control
//   characters as blanks). The raw value is Headers().Value("Subject").
// - MsgId: the first "Message-ID" field, unfolded and trimmed, angle brackets kept; nothing
//   else is changed, so it compares equal between two downloads of the same message. Empty
//   when the field is missing.
// - Date: the first "Date" field read by ParseMailDate (MailDate.h) and turned into local
//   time; 0 when the field is missing or unreadable.
//
// Owned by its user; no exceptions; bounded by TMailHeaderLimits and the address count.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/XTypes.h"
#include "net/MailAddress.h"
#include "net/MailHeaders.h"

class TMailMessage {
public:
    TMailHeaderLimits Limits;

    // Reads a message (or a header section) from its lines, without line ends.
    void Parse(const std::vector<std::string>& lines);
    // The same from text with CR LF, LF or CR line ends.
    void ParseText(std::string_view text);
    void Clear();

    const TMailHeaders& Headers() const { return headers_; }
    const std::vector<std::string>& Body() const { return body_; }

    TMailAddress From;
    std::vector<TMailAddress> Recipients;
    std::vector<TMailAddress> CCList;
    std::vector<TMailAddress> ReplyTo;
    std::string Subject;
    std::string Charset;
    std::string MsgId;
    TDateTime Date = 0;

private:
    TMailHeaders headers_;
    std::vector<std::string> body_;
};
