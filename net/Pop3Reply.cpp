/*
 * Turns POP3 reply lines into values without I/O: status words, multi-line bodies with their
 * bounds, the two numbers of STAT and LIST, the RETR size, the APOP timestamp and CAPA names.
 * Every number passes through ParseDecimal with a cap, so the later casts to int32_t and int64_t
 * stay in range.
 */
#include "net/Pop3Reply.h"

#include <limits>

#include "foundation/Win1252.h"
#include "net/MailText.h"

using mailtext::FirstWord;
using mailtext::ParseDecimal;

TPop3Status Pop3ParseStatus(std::string_view line)
{
    TPop3Status status;
    std::string_view rest;
    const std::string_view word = FirstWord(line, &rest);
    // The status word must open the line.
    if (line.empty() || mailtext::IsBlank(line.front())) return status;
    // The whole first word must match, so "+OKAY" is not valid.
    if (mailtext::SameKeyword(word, "+OK")) {
        status.Ok = true;
    } else if (!mailtext::SameKeyword(word, "-ERR")) {
        return status;
    }
    status.Valid = true;
    status.Text = std::string(rest);
    return status;
}

TPop3MultiLineReader::TStep TPop3MultiLineReader::Push(std::string& line)
{
    // The bounds are checked before the end line, so a reply that went over a bound never ends
    // with End.
    if (bytes_ > maxBytes_) return TStep::TooManyBytes;
    if (lines_ > maxLines_) return TStep::TooManyLines;
    // The end line is counted in neither bytes nor lines.
    if (line == ".") {
        finished_ = true;
        return TStep::End;
    }
    // Counted with its CRLF and before the leading dot is removed: "..x" counts 5.
    const int64_t size = static_cast<int64_t>(line.size()) + 2;
    // Comparing against the remaining budget keeps bytes_ + size from overflowing; bytes_ is then
    // set past the maximum so that later pushes keep failing.
    if (size > maxBytes_ - bytes_) {
        bytes_ = maxBytes_ + 1;
        return TStep::TooManyBytes;
    }
    bytes_ += size;
    // With maxLines 2 the third data line fails here, and the check at the top keeps failing after
    // that.
    if (++lines_ > maxLines_) return TStep::TooManyLines;
    if (!line.empty() && line.front() == '.') line.erase(0, 1);
    return TStep::Data;
}

namespace {

bool TwoNumbers(std::string_view text, uint64_t firstMax, uint64_t& first, uint64_t& second)
{
    std::string_view rest;
    const std::string_view a = FirstWord(text, &rest);
    const std::string_view b = FirstWord(rest);
    // Words after the second are ignored, so "3 1200 extra" parses.
    return ParseDecimal(a, firstMax, first) &&
           ParseDecimal(b, static_cast<uint64_t>(std::numeric_limits<int64_t>::max()), second);
}

constexpr uint64_t MaxInt32 = static_cast<uint64_t>(std::numeric_limits<int32_t>::max());

}  // namespace

bool Pop3ParseStat(std::string_view text, int32_t& count, int64_t& octets)
{
    uint64_t a = 0;
    uint64_t b = 0;
    if (!TwoNumbers(text, MaxInt32, a, b)) return false;
    // In range: ParseDecimal capped a at the int32_t maximum.
    count = static_cast<int32_t>(a);
    octets = static_cast<int64_t>(b);
    return true;
}

bool Pop3ParseListing(std::string_view text, int32_t& msgNum, int64_t& octets)
{
    // A scan listing has the same shape as the STAT reply.
    return Pop3ParseStat(text, msgNum, octets);
}

int64_t Pop3ReplyOctets(std::string_view text)
{
    uint64_t value = 0;
    const bool ok = ParseDecimal(FirstWord(text), static_cast<uint64_t>(std::numeric_limits<int64_t>::max()), value);
    return ok ? static_cast<int64_t>(value) : 0;
}

std::string Pop3ApopTimestamp(std::string_view greetingText)
{
    const size_t open = greetingText.find('<');
    if (open == std::string_view::npos) return std::string();
    const size_t close = greetingText.find('>', open);
    if (close == std::string_view::npos) return std::string();
    // Both brackets stay in the stamp: "ready <1.2@host>" gives "<1.2@host>".
    const std::string_view stamp = greetingText.substr(open, close - open + 1);
    if (stamp.find('@') == std::string_view::npos) return std::string();
    for (char c : stamp)
        if (mailtext::IsBlank(c) || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::string();
    return std::string(stamp);
}

bool Pop3HasCapability(const std::vector<std::string>& capaLines, std::string_view name)
{
    for (const std::string& line : capaLines) {
        const std::string_view text = mailtext::Trim(line);
        // Only the first word of each line is compared, ignoring case, so the line "SASL PLAIN"
        // matches the name "sasl".
        if (AnsiSameText(text.substr(0, text.find_first_of(" \t")), name)) return true;
    }
    return false;
}
