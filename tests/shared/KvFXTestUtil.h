// Test support for the KvFX archive: containers built byte by byte from the format's layout
// (independent of the container's own writer and reader), patches of single fields that
// keep or renew the checksums, and a small writer helper.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/XStreams.h"
#include "shared/KvRStream.h"

namespace kvfxtest {

inline uint32_t Crc(std::string_view b)
{
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(b.data()), static_cast<uInt>(b.size())));
}

inline void PutLE(std::string& out, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

inline uint64_t GetLE(const std::string& b, size_t at, int n)
{
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b.at(at + i));
    return v;
}

inline void SetLE(std::string& b, size_t at, uint64_t v, int n)
{
    for (int i = 0; i < n; ++i) b.at(at + i) = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 100-byte name field: length byte, the characters, zeros up to 99 characters.
inline void PutName(std::string& out, std::string_view name)
{
    out.push_back(static_cast<char>(name.size()));
    out.append(name);
    out.append(99 - name.size(), '\0');
}

struct GoldenHeader {
    uint32_t Type = 0;
    std::string Name;
    uint32_t Id2 = 0, Id3 = 0, Id4 = 0, Id5 = 0;
    int64_t EntryCount = 0, TotalSize = 0, FirstTableOffset = 0;
};

// "KvFX", HeaderCrc over bytes 8..155, then the fields at 8..155.
inline std::string Header(const GoldenHeader& h, uint32_t version = 1)
{
    std::string f;
    PutLE(f, h.Type, 4);
    PutLE(f, version, 4);
    PutName(f, h.Name);
    PutLE(f, h.Id2, 4);
    PutLE(f, h.Id3, 4);
    PutLE(f, h.Id4, 4);
    PutLE(f, h.Id5, 4);
    PutLE(f, static_cast<uint64_t>(h.EntryCount), 8);
    PutLE(f, static_cast<uint64_t>(h.TotalSize), 8);
    PutLE(f, static_cast<uint64_t>(h.FirstTableOffset), 8);
    std::string out = "KvFX";
    PutLE(out, Crc(f), 4);
    return out + f;
}

struct GoldenEntry {
    int32_t Kind = 0;
    uint32_t Crc = 0;
    int64_t Offset = 0, StoredSize = 0;
};

// "KvDX", DescriptorCrc over T+8..T+127, the descriptor, then Capacity x 24 entry bytes.
inline std::string Table(std::string_view name, uint32_t count, int64_t next, const std::vector<GoldenEntry>& entries)
{
    std::string recs;
    for (const GoldenEntry& e : entries) {
        PutLE(recs, static_cast<uint32_t>(e.Kind), 4);
        PutLE(recs, e.Crc, 4);
        PutLE(recs, static_cast<uint64_t>(e.Offset), 8);
        PutLE(recs, static_cast<uint64_t>(e.StoredSize), 8);
    }
    std::string d;
    PutName(d, name);
    PutLE(d, count, 4);
    PutLE(d, static_cast<uint32_t>(entries.size()), 4);
    PutLE(d, Crc(recs), 4);
    PutLE(d, static_cast<uint64_t>(next), 8);
    std::string out = "KvDX";
    PutLE(out, Crc(d), 4);
    return out + d + recs;
}

// Renews HeaderCrc of the container at base.
inline void FixHeaderCrc(std::string& b, size_t base = 0)
{
    SetLE(b, base + 4, Crc(std::string_view(b).substr(base + 8, 148)), 4);
}

// Renews EntriesCrc (over capacity records) and DescriptorCrc of the table at absolute t.
inline void FixTableCrcs(std::string& b, size_t t, uint32_t capacity)
{
    SetLE(b, t + 116, Crc(std::string_view(b).substr(t + 128, size_t{capacity} * 24)), 4);
    SetLE(b, t + 4, Crc(std::string_view(b).substr(t + 8, 120)), 4);
}

struct Source {
    int32_t Kind;
    std::string Bytes;
};

// A container written by TKvXResStream into a memory stream: one nameless table with the
// given entries, at base behind prefix.
inline std::string Write(const std::vector<Source>& entries, uint8_t level = kvcDefault, const std::string& prefix = "",
                         const std::string& name = "Test")
{
    TMemoryStream s(prefix);
    TKvXResStream c;
    c.CompressionLevel = level;
    if (!c.OpenStream(kvrCreate | kvrWrite, static_cast<int64_t>(prefix.size()), &s)) return {};
    c.SetHeader(101, 5, 2, 0, 0, name);
    if (!c.BeginWrite()) return {};
    for (const Source& e : entries) {
        TMemoryStream src(e.Bytes);
        if (!c.AddStreamEntry(e.Kind, src)) return {};
    }
    if (!c.EndWrite()) return {};
    c.Close();
    return s.DataString();
}

// The bytes of entry index of an open container, or "<failed>".
inline std::string Extract(TKvXResStream& c, int64_t index, int32_t expectedKind = 0)
{
    TMemoryStream out;
    if (!c.ExtractByIndexKind(expectedKind, index, out)) return "<failed>";
    return out.DataString();
}

}  // namespace kvfxtest
