/*
 * Turns received reply lines into TSmtpReply values and reads the extension list out of an EHLO
 * reply. TSmtpReplyReader::Push takes one line at a time and keeps the reply being built plus a
 * done_ flag, so one reader can read reply after reply. SmtpParseExtensions works on a finished
 * reply, and Has and HasAuth search its result without regard to case.
 */
#include "net/SmtpReply.h"

#include "foundation/Win1252.h"
#include "net/MailText.h"

std::string TSmtpReply::Text() const
{
    // Once the joined text passes 300 characters, it is cut to 300, marked with "...", and later
    // lines are dropped.
    constexpr size_t Max = 300;
    std::string text = std::to_string(Code);
    for (const std::string& line : Lines) {
        text += ' ';
        text += line;
        if (text.size() > Max) return text.substr(0, Max) + "...";
    }
    return text;
}

TSmtpReplyReader::TStep TSmtpReplyReader::Push(std::string_view line)
{
    // done_ starts true, so the first Push, and each Push after Done, clears the previous reply
    // before reading.
    if (done_) {
        reply_ = TSmtpReply();
        done_ = false;
    }
    uint64_t code = 0;
    // The first three characters must be a decimal number from 200 to 599; "199 x", "25" and "abc"
    // are all malformed.
    if (line.size() < 3 || !mailtext::ParseDecimal(line.substr(0, 3), 599, code) || code < 200)
        return TStep::Malformed;
    // Only "-", a blank or the end of the line may follow the code; "250x" is malformed.
    if (line.size() > 3 && line[3] != '-' && line[3] != ' ') return TStep::Malformed;
    // A continuation line with a different code, e.g. "250-a" then "251 b", is malformed.
    if (!reply_.Lines.empty() && static_cast<int>(code) != reply_.Code) return TStep::Malformed;
    // Checked before appending, so with a limit of 100 the 101st line gives TooManyLines and the
    // reply keeps 100 lines.
    if (reply_.Lines.size() >= maxLines_) return TStep::TooManyLines;
    reply_.Code = static_cast<int>(code);
    // "250" and "250 " both store an empty text line.
    reply_.Lines.emplace_back(line.size() > 4 ? line.substr(4) : std::string_view());
    if (line.size() > 3 && line[3] == '-') return TStep::More;
    done_ = true;
    return TStep::Done;
}

bool TSmtpExtensions::Has(std::string_view keyword) const
{
    for (const std::string& k : Keywords)
        if (AnsiSameText(k, keyword)) return true;
    return false;
}

bool TSmtpExtensions::HasAuth(std::string_view mechanism) const
{
    for (const std::string& m : AuthMechanisms)
        if (AnsiSameText(m, mechanism)) return true;
    return false;
}

TSmtpExtensions SmtpParseExtensions(const TSmtpReply& ehloReply)
{
    TSmtpExtensions ext;
    // The first line answers the greeting and names no extension, so it is skipped.
    for (size_t i = 1; i < ehloReply.Lines.size(); ++i) {
        std::string_view rest;
        std::string keyword(mailtext::FirstWord(ehloReply.Lines[i], &rest));
        if (keyword.empty()) continue;
        std::string_view mechanisms = rest;
        // For "AUTH=PLAIN LOGIN", the mechanisms are read from the trimmed line after "AUTH=", so
        // both PLAIN and LOGIN count, and the line adds no keyword. "AUTH PLAIN" adds PLAIN to
        // AuthMechanisms and also adds the keyword AUTH.
        const bool obsoleteAuth = keyword.size() > 5 && AnsiSameText(std::string_view(keyword).substr(0, 5), "AUTH=");
        if (obsoleteAuth) mechanisms = mailtext::Trim(ehloReply.Lines[i]).substr(5);
        if (obsoleteAuth || AnsiSameText(keyword, "AUTH")) {
            for (;;) {
                const std::string_view m = mailtext::FirstWord(mechanisms, &mechanisms);
                if (m.empty()) break;
                ext.AuthMechanisms.push_back(AnsiUpperCase(m));
            }
            if (obsoleteAuth) continue;
        }
        ext.Keywords.push_back(AnsiUpperCase(keyword));
    }
    return ext;
}
