// The bytes that carry one window message between processes (see MessageWindow.h): a fixed
// header and, for copied data, the data. Writing and reading are pure functions of bytes, so
// a test or a fuzzer feeds them without any socket.
//
// Layout of a record (little-endian):
//    0   4  magic "QBWM"
//    4   1  kind: 1 sent (the sender waits for the reply), 2 posted, 3 reply
//    5   1  flags: bit 0 set when the record carries copied data (a data pointer)
//    6   2  reserved, 0
//    8   4  message number
//   12   8  WParam
//   20   8  LParam; in a reply, the result
//   28   8  the tag of copied data (dwData)
//   36   4  length n of the copied data, at most the reader's limit; 0 without data
//   40   n  the copied data
// Anything else (another magic or kind, flags or reserved bits set, a length without the data
// flag, a length over the limit) is malformed: the connection that sent it is dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr size_t WireHeaderSize = 40;
// The most copied data one record may carry.
inline constexpr uint32_t MaxWireData = 1024 * 1024;

enum class TWireKind : uint8_t { wkSend = 1, wkPost = 2, wkReply = 3 };

struct TWireRecord {
    TWireKind Kind = TWireKind::wkSend;
    uint32_t Msg = 0;
    uint64_t WParam = 0;
    int64_t LParam = 0;   // the result in a reply
    bool HasData = false;
    uint64_t DataTag = 0;
    std::string Data;
};

enum class TWireResult {
    wrIncomplete,  // more bytes are needed
    wrRecord,      // one record was read; used says how many bytes it took
    wrMalformed,   // the bytes are no record; error says why
};

// Reads one record from the start of bytes. The bytes read are never more than the header
// and maxData, whatever a length field claims. maxData above MaxWireData counts as MaxWireData.
[[nodiscard]] TWireResult ReadWireRecord(std::string_view bytes, TWireRecord& record, size_t& used,
                                         std::string& error, uint32_t maxData = MaxWireData);
// The bytes of a record (its data is written only when HasData is set).
std::string WriteWireRecord(const TWireRecord& record);

}  // namespace platform
