// Helpers of the container tests: an independent little-endian byte builder (so expected
// bytes are not made by the code under test), CRC patching, and a small container writer.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/XQStream.h"
#include "foundation/XStreams.h"

namespace ctest {

// zlib crc32 seeded with 0 over the whole view; the size is narrowed to uInt.
inline uint32_t Crc(std::string_view b)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(b.size())));
}

// A little-endian builder: each wider writer emits its low half first, so u32(0x01020304) appends
// 04 03 02 01.
struct Bytes {
    std::string s;
    Bytes& u8(uint8_t v)
    {
        s.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& u16(uint16_t v) { return u8(v & 0xFF).u8(v >> 8); }
    Bytes& u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
    Bytes& u64(uint64_t v) { return u32(static_cast<uint32_t>(v)).u32(static_cast<uint32_t>(v >> 32)); }
    Bytes& raw(std::string_view b)
    {
        s.append(b);
        return *this;
    }
    Bytes& zeros(size_t n)
    {
        s.append(n, '\0');
        return *this;
    }
    Bytes& shortString(std::string_view t)
    {
        // One length byte, then the text, then zeros up to 51 bytes; the text must be at most 50
        // bytes.
        u8(static_cast<uint8_t>(t.size()));
        raw(t);
        return zeros(50 - t.size());
    }
};

inline uint32_t U32At(const std::string& b, size_t at)
{
    uint32_t v = 0;
    // Walks from the highest byte down so that each shift moves it lower; the bytes 04 03 02 01
    // give 0x01020304.
    for (size_t i = 4; i > 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + i - 1]);
    return v;
}
inline uint64_t U64At(const std::string& b, size_t at)
{
    return U32At(b, at) | static_cast<uint64_t>(U32At(b, at + 4)) << 32;
}
inline void PutU32(std::string& b, size_t at, uint32_t v)
{
    // Overwrites in place, so b must already hold at + 4 bytes.
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
inline void PutU64(std::string& b, size_t at, uint64_t v)
{
    PutU32(b, at, static_cast<uint32_t>(v));
    PutU32(b, at + 4, static_cast<uint32_t>(v >> 32));
}
// Recomputes the CRC at crcAt over size bytes at bodyAt.
inline void FixCrc(std::string& b, size_t crcAt, size_t bodyAt, size_t size)
{
    PutU32(b, crcAt, Crc(std::string_view(b).substr(bodyAt, size)));
}

// The 107-byte file header of the tables.
inline std::string FileHeader(std::string_view base, uint32_t kind, uint32_t app, uint32_t ver, uint64_t flags,
                              std::string_view name)
{
    Bytes body;
    // The body is 4 × 4 + 8 + 51 = 75 bytes; with a two-byte base the header is 2 + 2 + 4 + 75 +
    // 24 = 107 bytes.
    body.u32(1).u32(kind).u32(app).u32(ver).u64(flags).shortString(name);
    Bytes h;
    // The CRC covers only the body, not the tag or the trailing zeros.
    h.raw(base).raw("FQ").u32(Crc(body.s)).raw(body.s).zeros(24);
    return h.s;
}

inline std::string Next(std::string_view base, uint64_t offset)
{
    Bytes o;
    o.u64(offset);
    Bytes n;
    // With a two-byte base this gives a 16-byte unit: tag, CRC of the offset, then the 8-byte
    // offset.
    n.raw(base).raw("NQ").u32(Crc(o.s)).raw(o.s);
    return n.s;
}

inline std::string End(std::string_view base)
{
    Bytes e;
    // The end unit carries no CRC, only twelve zero bytes after its tag.
    e.raw(base).raw("EQ").zeros(12);
    return e.s;
}

inline std::string GroupChunk(std::string_view base, uint32_t id, std::string_view name)
{
    Bytes body;
    // An 85-byte body: 4 + 4 + 51 + 1 + 1 + 16 + 8.
    body.u32(0).u32(id).shortString(name).u8(0).u8(0).zeros(16).u64(0);
    Bytes g;
    g.raw(base).raw("GQ").u32(Crc(body.s)).raw(body.s);
    return g.s;
}

struct Entry {
    int32_t type;
    std::string bytes;
};

// Writes records (each a list of entries) into group "G" of a new container in s.
inline void WriteContainer(TXQStream& c, TStream& s, const std::vector<std::vector<Entry>>& records,
                           const std::string& group = "G")
{
    c.OpenStream(xrmCreate | xrmWrite | xrmRead, &s, 0, nullptr, false);
    c.AddGroup(group, "", nullptr, false);
    for (const auto& rec : records) {
        // Each record declares its entry count up front, narrowed to 16 bits, before its entries
        // are written.
        c.AddRecord(group, 4, static_cast<uint16_t>(rec.size()), nullptr, false);
        for (const Entry& e : rec) c.WriteEntryString(e.type, e.bytes, nullptr, false);
        c.EndRecord(nullptr, false);
    }
    // Close is called after the last EndRecord, so every record is finished before the container
    // is closed.
    c.Close();
}

// Text that compresses, of about n bytes.
inline std::string Text(size_t n, int seed)
{
    std::string t;
    while (t.size() < n) t += "word" + std::to_string((t.size() * 7 + static_cast<size_t>(seed)) % 97) + " ";
    t.resize(n);
    return t;
}

}  // namespace ctest
