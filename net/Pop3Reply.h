// Readers of POP3 replies (RFC 1939), pure functions from reply lines to values: the status
// line, the body of a multi-line reply (dot-unstuffing and the end line, with bounds), the
// numbers of STAT and LIST, the size announced by RETR, the APOP timestamp of the greeting and
// the capabilities of a CAPA reply (RFC 2449).
// Lines come without their line end (see platform/LineBuffer.h). No I/O, no exceptions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TPop3Status {
    bool Valid = false;  // the line starts with "+OK" or "-ERR" (ignoring case) and a blank or
                         // its end; anything else is a broken reply
    bool Ok = false;     // "+OK"
    std::string Text;    // what follows the status word and its blanks
};

TPop3Status Pop3ParseStatus(std::string_view line);

// The body of a multi-line reply, one line at a time. A line that is exactly "." ends it; any
// other line that starts with "." loses that first dot (so ".." becomes "."). Counts each
// line with its CRLF against maxBytes and each line against maxLines.
class TPop3MultiLineReader {
public:
    enum class TStep { Data, End, TooManyBytes, TooManyLines };

    TPop3MultiLineReader(int64_t maxBytes, int64_t maxLines) : maxBytes_(maxBytes), maxLines_(maxLines) {}
    // Data: line now holds the unstuffed data line. End: the reply is complete. TooMany...:
    // a bound is exceeded; the reader stays in that state.
    TStep Push(std::string& line);
    int64_t Bytes() const { return bytes_; }
    int64_t Lines() const { return lines_; }
    bool Finished() const { return finished_; }

private:
    int64_t maxBytes_;
    int64_t maxLines_;
    int64_t bytes_ = 0;
    int64_t lines_ = 0;
    bool finished_ = false;
};

// "+OK count octets" of STAT: two decimal numbers, then anything. False when malformed.
[[nodiscard]] bool Pop3ParseStat(std::string_view text, int32_t& count, int64_t& octets);
// "+OK msg octets" of LIST msg. False when malformed.
[[nodiscard]] bool Pop3ParseListing(std::string_view text, int32_t& msgNum, int64_t& octets);
// The expected size of a RETR: the text up to the first blank as a decimal number, 0 when it
// is not one ("1234 octets" gives 1234, "" gives 0).
int64_t Pop3ReplyOctets(std::string_view text);
// The APOP timestamp of a greeting: from the first "<" to the next ">", both included, when
// it holds an "@" and no blank; empty when there is none.
std::string Pop3ApopTimestamp(std::string_view greetingText);
// Whether a CAPA reply's lines name the capability (the first word of a line, ignoring case):
// Pop3HasCapability(lines, "PIPELINING").
bool Pop3HasCapability(const std::vector<std::string>& capaLines, std::string_view name);
