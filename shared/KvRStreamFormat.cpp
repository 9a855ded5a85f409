#include "shared/KvRStreamFormat.h"

#include <algorithm>

#include "foundation/XCrc.h"
#include "foundation/XLECursor.h"

namespace {

// A name field of 100 bytes: one length byte, then 99 character bytes, zero behind the name.
void WriteName(TLEWriter& w, std::string_view name)
{
    const std::string cut = KvCutName(name);
    w.U8(static_cast<uint8_t>(cut.size()));
    w.Bytes(cut);
    w.Zeros(kKvNameMax - cut.size());
}

// A length byte above 99 reads as 99; the bytes behind the name are not looked at.
std::string ReadName(TLEReader& r)
{
    const size_t length = std::min<size_t>(r.U8(), kKvNameMax);
    const std::string_view chars = r.Bytes(kKvNameMax);
    return std::string(chars.substr(0, std::min(length, chars.size())));
}

void WriteHeaderFields(TLEWriter& w, const TKvXResHeader& h)
{
    w.U32(h.Type);
    w.U32(h.Version);
    WriteName(w, h.Name);
    w.U32(h.Id2);
    w.U32(h.Id3);
    w.U32(h.Id4);
    w.U32(h.Id5);
    w.U64(static_cast<uint64_t>(h.EntryCount));
    w.U64(static_cast<uint64_t>(h.TotalSize));
    w.U64(static_cast<uint64_t>(h.FirstTableOffset));
}

}  // namespace

std::string KvCutName(std::string_view name) { return std::string(name.substr(0, kKvNameMax)); }

std::string KvFXEncodeHeader(const TKvXResHeader& header)
{
    TLEWriter fields;
    WriteHeaderFields(fields, header);
    TLEWriter w;
    w.Bytes(kKvFXMagic);
    w.U32(Crc32Of(fields.Data().data(), static_cast<int64_t>(fields.Size())));
    w.Bytes(fields.Data());
    return w.Data();
}

// Container header, at the container's base (all integers little-endian):
//   0   4  magic "KvFX"
//   4   4  HeaderCrc         u32, CRC-32 of bytes 8..155
//   8   4  Type              u32, 1 language file, 101 setup data and uninstall log
//  12   4  Version           u32, always 1
//  16 100  Name              length byte (0..99) + 99 character bytes
// 116   4  Id2               u32
// 120   4  Id3               u32
// 124   4  Id4               u32
// 128   4  Id5               u32
// 132   8  EntryCount        i64, entries written
// 140   8  TotalSize         i64, base to the end of the last table
// 148   8  FirstTableOffset  i64, 0 without tables
// 156      entry data, then the tables
bool KvFXDecodeHeader(std::string_view bytes, TKvXResHeader& h)
{
    if (bytes.size() < static_cast<size_t>(kKvFXHeaderSize)) return false;
    TLEReader r(bytes.substr(0, kKvFXHeaderSize));
    if (r.Bytes(4) != kKvFXMagic) return false;
    const uint32_t crc = r.U32();
    if (Crc32Of(bytes.data() + kKvFXHeaderCrcStart, kKvFXHeaderSize - kKvFXHeaderCrcStart) != crc) return false;
    h.Type = r.U32();
    h.Version = r.U32();
    h.Name = ReadName(r);
    h.Id2 = r.U32();
    h.Id3 = r.U32();
    h.Id4 = r.U32();
    h.Id5 = r.U32();
    h.EntryCount = static_cast<int64_t>(r.U64());
    h.TotalSize = static_cast<int64_t>(r.U64());
    h.FirstTableOffset = static_cast<int64_t>(r.U64());
    return r.Ok() && h.Version == kKvFXVersion;
}

std::string KvDXEncodeDescriptor(const TKvDXDescriptor& d)
{
    TLEWriter w;
    WriteName(w, d.Name);
    w.U32(d.Count);
    w.U32(d.Capacity);
    w.U32(d.EntriesCrc);
    w.U64(static_cast<uint64_t>(d.NextTableOffset));
    return w.Data();
}

// KvDX table at offset T from the base:
//   T+0    4  magic "KvDX"
//   T+4    4  DescriptorCrc    u32, CRC-32 of T+8..T+127
//   T+8  100  Name             length byte (0..99) + 99 character bytes
//   T+108  4  Count            u32, entries in use (never above Capacity)
//   T+112  4  Capacity         u32, entry records stored below
//   T+116  4  EntriesCrc       u32, CRC-32 of the Capacity x 24 entry bytes
//   T+120  8  NextTableOffset  i64, 0 for the last table
//   T+128     Capacity x 24 bytes of entry records
void KvDXDecodeDescriptor(TLEReader& r, TKvDXDescriptor& d)
{
    d.Name = ReadName(r);
    d.Count = r.U32();
    d.Capacity = r.U32();
    d.EntriesCrc = r.U32();
    d.NextTableOffset = static_cast<int64_t>(r.U64());
}

void KvWriteEntry(TLEWriter& w, const TKvXResEntry& e)
{
    w.I32(e.Kind);
    w.U32(e.Crc);
    w.U64(static_cast<uint64_t>(e.Offset));
    w.U64(static_cast<uint64_t>(e.StoredSize));
}

// Entry record (24 bytes):
//   0  4  Kind        i32, < 0 one zlib stream, > 0 raw, 0 no entry
//   4  4  Crc         u32, CRC-32 of the content as extracted
//   8  8  Offset      i64, from the base
//  16  8  StoredSize  i64, bytes stored (compressed size for negative kinds)
TKvXResEntry KvReadEntry(TLEReader& r)
{
    TKvXResEntry e;
    e.Kind = r.I32();
    e.Crc = r.U32();
    e.Offset = static_cast<int64_t>(r.U64());
    e.StoredSize = static_cast<int64_t>(r.U64());
    return e;
}
