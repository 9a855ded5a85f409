// The records of the KvFX archive as bytes: the container header, the descriptor of a KvDX
// table and the 24-byte entry record, with the layout of each in KvRStreamFormat.cpp above
// its reader. Pure functions over bytes (no stream, no error object); any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TLEReader;
class TLEWriter;

inline constexpr std::string_view kKvFXMagic = "KvFX";
inline constexpr std::string_view kKvDXMagic = "KvDX";
// The container header: magic, HeaderCrc and the 148 bytes the CRC covers.
inline constexpr int64_t kKvFXHeaderSize = 156;
inline constexpr int64_t kKvFXHeaderCrcStart = 8;
// The head of a table: magic, DescriptorCrc and the 120 descriptor bytes.
inline constexpr int64_t kKvDXHeadSize = 128;
inline constexpr int64_t kKvDXDescriptorSize = 120;
inline constexpr int64_t kKvXResEntrySize = 24;
// Names of the header and of tables keep at most this many characters.
inline constexpr size_t kKvNameMax = 99;
inline constexpr uint32_t kKvFXVersion = 1;

// One entry of a table. Kind: negative = one zlib stream, positive = raw, 0 = no entry.
// Crc covers the content as a reader gets it back; Offset counts from the container's base.
struct TKvXResEntry {
    int32_t Kind = 0;
    uint32_t Crc = 0;
    int64_t Offset = 0;
    int64_t StoredSize = 0;
    bool operator==(const TKvXResEntry&) const = default;
};

// The fields of the container header.
struct TKvXResHeader {
    uint32_t Type = 0;
    uint32_t Version = kKvFXVersion;
    std::string Name;
    uint32_t Id2 = 0;
    uint32_t Id3 = 0;
    uint32_t Id4 = 0;
    uint32_t Id5 = 0;
    int64_t EntryCount = 0;
    int64_t TotalSize = 0;
    int64_t FirstTableOffset = 0;
};

// The descriptor of a table (what DescriptorCrc covers).
struct TKvDXDescriptor {
    std::string Name;
    uint32_t Count = 0;
    uint32_t Capacity = 0;
    uint32_t EntriesCrc = 0;
    int64_t NextTableOffset = 0;
};

// The first 99 characters of name.
[[nodiscard]] std::string KvCutName(std::string_view name);

// The 156 header bytes with magic and HeaderCrc.
[[nodiscard]] std::string KvFXEncodeHeader(const TKvXResHeader& header);
// Reads 156 header bytes; false for fewer bytes, a wrong magic, HeaderCrc or Version.
[[nodiscard]] bool KvFXDecodeHeader(std::string_view bytes, TKvXResHeader& header);

// The 120 descriptor bytes.
[[nodiscard]] std::string KvDXEncodeDescriptor(const TKvDXDescriptor& descriptor);
// Reads the 120 descriptor bytes (sticky failure on the reader when fewer are left).
void KvDXDecodeDescriptor(TLEReader& r, TKvDXDescriptor& descriptor);

void KvWriteEntry(TLEWriter& w, const TKvXResEntry& entry);
[[nodiscard]] TKvXResEntry KvReadEntry(TLEReader& r);
