// Reader of SMTP replies (RFC 5321 section 4.2), a pure function of reply lines: lines
// "250-text" continue a reply, "250 text" or "250" end it; every line of one reply must carry
// the same code, a number from 200 to 599. Also reads the extensions of an EHLO reply.
// No I/O, no exceptions; bounded by the line count the caller gives.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TSmtpReply {
    int Code = 0;
    std::vector<std::string> Lines;  // the text of each line after the code and separator

    bool Positive() const { return Code >= 200 && Code < 400; }
    // The lines joined with blanks, cut to a length fit for an error text.
    std::string Text() const;
};

class TSmtpReplyReader {
public:
    enum class TStep { More, Done, Malformed, TooManyLines };

    explicit TSmtpReplyReader(size_t maxLines = 100) : maxLines_(maxLines) {}
    // Feeds the next line. Done: Reply() is complete; the next Push starts a new reply.
    TStep Push(std::string_view line);
    const TSmtpReply& Reply() const { return reply_; }

private:
    size_t maxLines_;
    TSmtpReply reply_;
    bool done_ = true;
};

// The extensions of an EHLO reply: the first word of every line but the first, upper-cased;
// AuthMechanisms are the words after "AUTH" (or the obsolete "AUTH=").
struct TSmtpExtensions {
    std::vector<std::string> Keywords;
    std::vector<std::string> AuthMechanisms;

    bool Has(std::string_view keyword) const;
    bool HasAuth(std::string_view mechanism) const;
};

TSmtpExtensions SmtpParseExtensions(const TSmtpReply& ehloReply);
