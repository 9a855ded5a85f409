// The byte layout of the chunked container: sizes, chunk tags, and pure encoders and decoders
// of the file header, next pointer, end marker, group and record chunk headers and entry
// descriptors. All numbers little-endian; a "short string" is 1 length byte (0..50) and 50
// character bytes, zero after the text. Decoders read through a TLEReader (sticky error) and
// never check CRCs or meaning; the container does that. Pure functions; any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/XLECursor.h"

// Sizes of the fixed parts.
inline constexpr int64_t kXRFileHeaderSize = 107;  // tag, CRC, 75-byte body, 24 reserved
inline constexpr int64_t kXRHeaderBodySize = 75;
inline constexpr int64_t kXRMarkerSize = 16;       // a next pointer or an end marker
inline constexpr int64_t kXRChunkPrefix = 8;       // tag and body CRC of a chunk
inline constexpr int64_t kXRGroupHeadSize = 93;    // group chunk before its data
inline constexpr int64_t kXRGroupBodySize = 85;
inline constexpr int64_t kXRRecordHeadSize = 36;   // record chunk before its entry table
inline constexpr int64_t kXRRecordBodySize = 28;
inline constexpr int64_t kXREntrySize = 16;
inline constexpr size_t kXRNameMax = 50;

// The five chunk tags of a tag base ("XX" or "Kv"), each the four bytes base + suffix read as a
// little-endian word.
struct TXRTags {
    uint32_t FQ = 0;  // file header
    uint32_t NQ = 0;  // next pointer
    uint32_t GQ = 0;  // group
    uint32_t HQ = 0;  // record
    uint32_t EQ = 0;  // end marker
    // base must be two characters; others give all-zero tags.
    static TXRTags Make(std::string_view base);
};

// The 75-byte header body (file offsets 8..82):
//   8 u32 format version (1) | 12 u32 container kind | 16 u32 application id
//   20 u32 application version | 24 u64 flags | 32 short string name (51 bytes)
struct TXRFileHeader {
    uint32_t FormatVersion = 1;
    uint32_t Kind = 0;
    uint32_t AppID = 0;
    uint32_t AppVersion = 0;
    uint64_t Flags = 0;
    std::string Name;  // at most 50 characters when stored
    bool operator==(const TXRFileHeader&) const = default;
};

// The 85-byte group body (chunk offsets 8..92):
//   8 u32 data CRC | 12 u32 group id | 16 short string name | 67 u8 reserved
//   68 u8 deleted flag | 69 16 reserved | 85 u64 stored size of the data
struct TXRGroupBody {
    uint32_t DataCrc = 0;
    uint32_t Id = 0;
    std::string Name;
    uint8_t Deleted = 0;
    uint64_t DataSize = 0;
};

// The 28-byte record body (chunk offsets 8..35):
//   8 u32 entry table CRC | 12 u32 group id | 16 u32 record kind | 20 u8 reserved
//   21 u8 deleted flag | 22 4 reserved | 26 u16 entry count | 28 8 reserved
struct TXRRecordBody {
    uint32_t TableCrc = 0;
    uint32_t GroupId = 0;
    uint32_t Kind = 0;
    uint8_t Deleted = 0;
    uint16_t Count = 0;
};

// One 16-byte entry descriptor: u32 CRC of the uncompressed bytes | i32 type (negative: the
// stored bytes are one zlib stream) | u64 stored size.
struct TXREntry {
    uint32_t Crc = 0;
    int32_t Type = 0;
    uint64_t Size = 0;
    bool operator==(const TXREntry&) const = default;
};

// The entry descriptors of one record. Up to kInPlace of them are held in the list itself,
// so the index of a container of small records (the program's have three entries at most)
// makes no allocation per record for them; more are held on the heap.
class TXREntryList {
public:
    static constexpr size_t kInPlace = 3;

    size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    TXREntry* data() { return count_ <= kInPlace ? inPlace_.data() : more_.data(); }
    const TXREntry* data() const { return count_ <= kInPlace ? inPlace_.data() : more_.data(); }
    TXREntry& operator[](size_t i) { return data()[i]; }
    const TXREntry& operator[](size_t i) const { return data()[i]; }
    TXREntry* begin() { return data(); }
    TXREntry* end() { return data() + count_; }
    const TXREntry* begin() const { return data(); }
    const TXREntry* end() const { return data() + count_; }
    // n copies of value.
    void assign(size_t n, const TXREntry& value);
    operator std::span<const TXREntry>() const { return {data(), count_}; }

private:
    std::array<TXREntry, kInPlace> inPlace_{};
    std::vector<TXREntry> more_;  // all of them, when there are more than kInPlace
    size_t count_ = 0;
};

// The name as stored: cut to 50 characters.
std::string XRStoredName(std::string_view name);

void XRWriteShortString(TLEWriter& w, std::string_view s);
std::string XRReadShortString(TLEReader& r);

std::string XREncodeHeaderBody(const TXRFileHeader& h);
TXRFileHeader XRDecodeHeaderBody(TLEReader& r);
// The whole 107-byte file header: tag, CRC of the body, body, 24 zero bytes.
std::string XREncodeFileHeader(uint32_t tagFQ, const TXRFileHeader& h);

// A next pointer (tag NQ, CRC of the 8 offset bytes, offset) or an end marker (tag EQ, zeros).
std::string XREncodeNext(uint32_t tagNQ, uint64_t offset);
std::string XREncodeEnd(uint32_t tagEQ);
// The CRC-32 of the offset's 8 little-endian bytes, by table (no call into zlib per offset).
[[nodiscard]] uint32_t XROffsetCrc(uint64_t offset);

std::string XREncodeGroupBody(const TXRGroupBody& g);
TXRGroupBody XRDecodeGroupBody(TLEReader& r);
std::string XREncodeRecordBody(const TXRRecordBody& b);
TXRRecordBody XRDecodeRecordBody(TLEReader& r);
std::string XREncodeTable(std::span<const TXREntry> entries);
// entries := count descriptors read from r (none when r fails).
void XRDecodeTable(TLEReader& r, uint16_t count, TXREntryList& entries);

// A chunk's first 8 bytes: its tag and the CRC of the body that follows, then the body.
std::string XRChunkHead(uint32_t tag, std::string_view body);
