/*
 * Encodes and decodes the fixed 40-byte header and its optional data with little-endian helpers.
 * ReadWireRecord checks the magic, kind, flags, reserved bits and length limit before deciding it
 * needs more bytes. A caller buffering a stream can therefore stop on bad input without waiting
 * for data.
 */
#include "platform/WindowWire.h"

#include <algorithm>

namespace platform {

namespace {

constexpr char Magic[4] = {'Q', 'B', 'W', 'M'};

uint64_t GetLE(std::string_view b, size_t at, size_t width)
{
    uint64_t v = 0;
    // Byte at + i carries bits 8i and up, so bytes 01 02 at width 2 give 0x0201.
    for (size_t i = 0; i < width; ++i) v |= uint64_t(static_cast<unsigned char>(b[at + i])) << (8 * i);
    return v;
}

void PutLE(std::string& out, uint64_t v, size_t width)
{
    for (size_t i = 0; i < width; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

TWireResult ReadWireRecord(std::string_view bytes, TWireRecord& record, size_t& used, std::string& error,
                           uint32_t maxData)
{
    used = 0;
    maxData = std::min(maxData, MaxWireData);
    // The magic is checked as soon as its bytes are there, so garbage fails early.
    const size_t have = std::min(bytes.size(), sizeof Magic);
    // With fewer than four bytes only those present are compared. A prefix such as "QB" waits for
    // more bytes, while "XY" fails at once.
    if (!std::equal(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(have), Magic)) {
        error = "not a window message record";
        return TWireResult::wrMalformed;
    }
    if (bytes.size() < WireHeaderSize) return TWireResult::wrIncomplete;
    const auto kind = static_cast<uint8_t>(bytes[4]);
    const auto flags = static_cast<uint8_t>(bytes[5]);
    if (kind < 1 || kind > 3) {
        error = "unknown record kind " + std::to_string(kind);
        return TWireResult::wrMalformed;
    }
    // Only bit 0 of flags is defined; any other bit, or a nonzero reserved field at offsets 6 and
    // 7, is rejected.
    if ((flags & ~1u) != 0 || GetLE(bytes, 6, 2) != 0) {
        error = "reserved bits set";
        return TWireResult::wrMalformed;
    }
    const auto length = static_cast<uint32_t>(GetLE(bytes, 36, 4));
    const bool hasData = (flags & 1) != 0;
    // The length is judged from the header alone, so an oversize claim fails before any of its
    // data has to be buffered.
    if (length > maxData) {
        error = "copied data of " + std::to_string(length) + " bytes exceeds the limit of " + std::to_string(maxData);
        return TWireResult::wrMalformed;
    }
    if (!hasData && length != 0) {
        error = "a data length without data";
        return TWireResult::wrMalformed;
    }
    // bytes.size() is at least WireHeaderSize here, so the subtraction cannot wrap.
    if (bytes.size() - WireHeaderSize < length) return TWireResult::wrIncomplete;
    record.Kind = static_cast<TWireKind>(kind);
    record.Msg = static_cast<uint32_t>(GetLE(bytes, 8, 4));
    record.WParam = GetLE(bytes, 12, 8);
    record.LParam = static_cast<int64_t>(GetLE(bytes, 20, 8));
    record.DataTag = GetLE(bytes, 28, 8);
    record.HasData = hasData;
    record.Data.assign(bytes.substr(WireHeaderSize, length));
    used = WireHeaderSize + length;
    return TWireResult::wrRecord;
}

std::string WriteWireRecord(const TWireRecord& record)
{
    std::string out(Magic, sizeof Magic);
    out.reserve(WireHeaderSize + record.Data.size());
    out += static_cast<char>(record.Kind);
    out += static_cast<char>(record.HasData ? 1 : 0);
    PutLE(out, 0, 2);
    PutLE(out, record.Msg, 4);
    PutLE(out, record.WParam, 8);
    PutLE(out, static_cast<uint64_t>(record.LParam), 8);
    PutLE(out, record.DataTag, 8);
    // The length field follows HasData rather than Data, matching the data written on the next
    // line.
    PutLE(out, record.HasData ? record.Data.size() : 0, 4);
    if (record.HasData) out += record.Data;
    return out;
}

}  // namespace platform
