// Fuzz target: the POP3 reply reader as the client drives it: bytes split into bounded
// lines, a status line, then a multi-line body with dot-unstuffing and bounds; also the
// numbers of STAT and LIST, the RETR size and the APOP timestamp.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/Pop3Reply.h"
#include "platform/LineBuffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    // The first byte chooses the piece size, so the input also arrives trickled.
    const size_t piece = 1 + data[0] % 64;
    const std::string_view wire(reinterpret_cast<const char*>(data) + 1, size - 1);
    platform::TLineBuffer buffer;
    TPop3MultiLineReader reader(4096, 64);
    bool haveStatus = false;
    std::string line;
    for (size_t pos = 0; pos < wire.size(); pos += piece) {
        buffer.Append(wire.substr(pos, piece));
        for (;;) {
            const platform::TLineBuffer::TTake take = buffer.Take(line, 512);
            if (take == platform::TLineBuffer::TTake::TooLong) return 0;
            if (take == platform::TLineBuffer::TTake::NeedMore) break;
            if (!haveStatus) {
                const TPop3Status status = Pop3ParseStatus(line);
                int32_t count = 0;
                int64_t octets = 0;
                (void)Pop3ParseStat(status.Text, count, octets);
                (void)Pop3ParseListing(status.Text, count, octets);
                (void)Pop3ReplyOctets(status.Text);
                (void)Pop3ApopTimestamp(status.Text);
                haveStatus = true;
                continue;
            }
            const TPop3MultiLineReader::TStep step = reader.Push(line);
            if (step != TPop3MultiLineReader::TStep::Data) return 0;
        }
    }
    return 0;
}
