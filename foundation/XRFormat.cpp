/*
 * Encodes and decodes the container's fixed byte layouts as little-endian strings, writing through
 * TLEWriter and reading through TLEReader. Each encoder writes its fields in the same order its
 * decoder reads them, so the reserved bytes a decoder skips are the zeros its encoder wrote. A
 * chunk starts with a tag, made per tag base by TXRTags::Make, and a CRC-32 of its body. Next
 * pointers carry the CRC of their offset bytes, taken from a table that is built once, on first
 * use.
 */
#include "foundation/XRFormat.h"

#include <algorithm>

#include "foundation/XCrc.h"

TXRTags TXRTags::Make(std::string_view base)
{
    TXRTags t;
    if (base.size() != 2) return t;
    // The base goes in the low two bytes and the suffix in the high two, so the word's bytes in
    // file order are base[0], base[1], a, b.
    const auto tag = [&](char a, char b) {
        return static_cast<uint32_t>(static_cast<unsigned char>(base[0])) |
               static_cast<uint32_t>(static_cast<unsigned char>(base[1])) << 8 |
               static_cast<uint32_t>(static_cast<unsigned char>(a)) << 16 |
               static_cast<uint32_t>(static_cast<unsigned char>(b)) << 24;
    };
    t.FQ = tag('F', 'Q');
    t.NQ = tag('N', 'Q');
    t.GQ = tag('G', 'Q');
    t.HQ = tag('H', 'Q');
    t.EQ = tag('E', 'Q');
    return t;
}

std::string XRStoredName(std::string_view name) { return std::string(name.substr(0, kXRNameMax)); }

void XRWriteShortString(TLEWriter& w, std::string_view s)
{
    const std::string_view cut = s.substr(0, kXRNameMax);
    w.U8(static_cast<uint8_t>(cut.size()));
    w.Bytes(cut);
    // The zero padding keeps every short string at 51 bytes whatever its length, so the fields
    // after it stay at fixed offsets.
    w.Zeros(kXRNameMax - cut.size());
}

std::string XRReadShortString(TLEReader& r)
{
    // A length above 50 (possible only in a damaged or foreign file) reads as 50.
    const size_t len = std::min<size_t>(r.U8(), kXRNameMax);
    const std::string_view chars = r.Bytes(kXRNameMax);
    // The substring is also bounded by the bytes Bytes returned, so a short read never takes the
    // substring past its end.
    return std::string(chars.substr(0, std::min(len, chars.size())));
}

std::string XREncodeHeaderBody(const TXRFileHeader& h)
{
    TLEWriter w;
    w.U32(h.FormatVersion);
    w.U32(h.Kind);
    w.U32(h.AppID);
    w.U32(h.AppVersion);
    w.U64(h.Flags);
    XRWriteShortString(w, h.Name);
    return w.Data();
}

TXRFileHeader XRDecodeHeaderBody(TLEReader& r)
{
    TXRFileHeader h;
    h.FormatVersion = r.U32();
    h.Kind = r.U32();
    h.AppID = r.U32();
    h.AppVersion = r.U32();
    h.Flags = r.U64();
    h.Name = XRReadShortString(r);
    return h;
}

std::string XRChunkHead(uint32_t tag, std::string_view body)
{
    TLEWriter w;
    w.U32(tag);
    w.U32(Crc32Of(body.data(), static_cast<int64_t>(body.size())));
    w.Bytes(body);
    return w.Data();
}

std::string XREncodeFileHeader(uint32_t tagFQ, const TXRFileHeader& h)
{
    std::string out = XRChunkHead(tagFQ, XREncodeHeaderBody(h));
    // The chunk head is 8 bytes and the body 75, so 83 bytes are encoded and 24 zero bytes pad
    // them to 107.
    out.append(static_cast<size_t>(kXRFileHeaderSize) - out.size(), '\0');
    return out;
}

namespace {

// CRC-32 is affine in the bits of a message of fixed length: crc(a ^ b) = crc(a) ^ crc(b) ^
// crc(0). So the CRC of 8 offset bytes is crc(0) and, per byte, the difference that byte
// makes at its place; the 8 x 256 differences are taken from zlib's crc32 once.
struct TOffsetCrcTable {
    uint32_t Zero = 0;
    uint32_t Byte[8][256] = {};
};

const TOffsetCrcTable& offsetCrcTable()
{
    // The static local is built on the first call only, and C++ makes that first build
    // thread-safe.
    static const TOffsetCrcTable table = [] {
        TOffsetCrcTable t;
        unsigned char bytes[8] = {};
        t.Zero = Crc32Of(bytes, 8);
        for (int at = 0; at < 8; ++at) {
            for (int b = 0; b < 256; ++b) {
                bytes[at] = static_cast<unsigned char>(b);
                // Stored as a difference from the all-zero CRC, so a zero byte adds nothing:
                // Byte[at][0] is 0 for every at.
                t.Byte[at][b] = Crc32Of(bytes, 8) ^ t.Zero;
            }
            bytes[at] = 0;
        }
        return t;
    }();
    return table;
}

}  // namespace

uint32_t XROffsetCrc(uint64_t offset)
{
    const TOffsetCrcTable& t = offsetCrcTable();
    uint32_t crc = t.Zero;
    // Worked case: offset 0 XORs in only Byte[at][0], which is 0, so the result is Zero, the CRC
    // of 8 zero bytes.
    for (int at = 0; at < 8; ++at) crc ^= t.Byte[at][(offset >> (8 * at)) & 0xFF];
    return crc;
}

std::string XREncodeNext(uint32_t tagNQ, uint64_t offset)
{
    TLEWriter w;
    w.U32(tagNQ);
    w.U32(XROffsetCrc(offset));
    w.U64(offset);
    return w.Data();
}

std::string XREncodeEnd(uint32_t tagEQ)
{
    TLEWriter w;
    w.U32(tagEQ);
    // 4 tag bytes and 12 zeros make kXRMarkerSize (16), the same size as a next pointer (4 + 4 +
    // 8), so one can overwrite the other in place.
    w.Zeros(12);
    return w.Data();
}

std::string XREncodeGroupBody(const TXRGroupBody& g)
{
    TLEWriter w;
    w.U32(g.DataCrc);
    w.U32(g.Id);
    XRWriteShortString(w, g.Name);
    w.U8(0);
    w.U8(g.Deleted);
    w.Zeros(16);
    w.U64(g.DataSize);
    return w.Data();
}

TXRGroupBody XRDecodeGroupBody(TLEReader& r)
{
    TXRGroupBody g;
    g.DataCrc = r.U32();
    g.Id = r.U32();
    g.Name = XRReadShortString(r);
    r.Skip(1);
    g.Deleted = r.U8();
    r.Skip(16);
    g.DataSize = r.U64();
    return g;
}

std::string XREncodeRecordBody(const TXRRecordBody& b)
{
    TLEWriter w;
    w.U32(b.TableCrc);
    w.U32(b.GroupId);
    w.U32(b.Kind);
    w.U8(0);
    w.U8(b.Deleted);
    w.Zeros(4);
    w.U16(b.Count);
    w.Zeros(8);
    return w.Data();
}

TXRRecordBody XRDecodeRecordBody(TLEReader& r)
{
    TXRRecordBody b;
    b.TableCrc = r.U32();
    b.GroupId = r.U32();
    b.Kind = r.U32();
    r.Skip(1);
    b.Deleted = r.U8();
    r.Skip(4);
    b.Count = r.U16();
    r.Skip(8);
    return b;
}

void TXREntryList::assign(size_t n, const TXREntry& value)
{
    if (n <= kInPlace) {
        // Clearing more_ makes data() read inPlace_ once count_ is at most kInPlace.
        more_.clear();
        std::fill_n(inPlace_.begin(), n, value);
    } else {
        more_.assign(n, value);
    }
    count_ = n;
}

std::string XREncodeTable(std::span<const TXREntry> entries)
{
    TLEWriter w;
    for (const TXREntry& e : entries) {
        w.U32(e.Crc);
        w.I32(e.Type);
        w.U64(e.Size);
    }
    return w.Data();
}

void XRDecodeTable(TLEReader& r, uint16_t count, TXREntryList& entries)
{
    // The division avoids overflow in count * 16. For example, with 40 bytes left and a count of
    // 3, 40 / 16 = 2 < 3, so the call fails and leaves the list empty.
    if (r.Left() / kXREntrySize < count) {
        r.Fail("entry table of " + std::to_string(count) + " entries exceeds the " + std::to_string(r.Left()) +
               " bytes left");
        entries.assign(0, TXREntry{});
        return;
    }
    entries.assign(count, TXREntry{});
    for (TXREntry& e : entries) {
        e.Crc = r.U32();
        e.Type = r.I32();
        e.Size = r.U64();
    }
}
