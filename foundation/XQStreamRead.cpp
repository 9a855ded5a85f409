// Reading side of TXQStream: the index scan, the entries, and opening for appending.
#include <algorithm>
#include <cmath>
#include <memory>

#include "foundation/XBlocks.h"
#include "foundation/XBounds.h"
#include "foundation/XCrc.h"
#include "foundation/XErrors.h"
#include "foundation/XProgress.h"
#include "foundation/XQStream.h"
#include "foundation/XReadAhead.h"

QB_IMPLEMENT_CLASS(TXQStream, TXRStream)

namespace {

// True when nothing but zero bytes follow pos: space the file system gave the file but no
// write ever filled.
bool OnlyZerosFrom(TStream& in, int64_t pos)
{
    char buf[4096];
    in.SetPosition(pos);
    for (;;) {
        const int64_t n = in.Read(buf, sizeof buf);
        if (n <= 0) return true;
        for (int64_t i = 0; i < n; ++i)
            if (buf[i] != 0) return false;
    }
}

std::string At(int64_t offset) { return "offset " + std::to_string(offset) + ": "; }

}  // namespace

void TXQStream::SetTagBase(std::string_view base)
{
    if (base.size() != 2) throw EConvertError("A tag base has two characters");
    tagBase_ = std::string(base);
    tags_ = TXRTags::Make(base);
}

void TXQStream::Fail(int32_t code, const std::string& what) const
{
    XError.SetError(code, 0, what, InnerRaise);
    throw EXError(code);  // not reached: SetError raises
}

TXRGroupObject& TXQStream::GroupOfRecord(uint32_t groupId)
{
    if (TXRGroupObject* g = groups_.FindById(groupId)) return *g;
    std::unique_ptr<TXRGroupObject> g(groups_.NewGroup());
    g->Body.Id = groupId;
    TXRGroupObject& ref = *g;
    groups_.AddGroup(g.release());
    return ref;
}

// The chain after the file header: units of [next pointer][chunk] up to an end marker.
//   next pointer (16): 0 tag NQ | 4 u32 CRC-32 of the 8 offset bytes | 8 u64 offset just past
//   the unit, from the container's start (0: the chain ends here)
//   end marker (16): tag EQ and 12 zero bytes
// A unit whose offset does not lie past its own next pointer and chunk prefix is damage (15);
// one whose offset lies beyond the stream was cut off and ends the chain.
bool TXQStream::ReadIndex(TXProgressItem* progress)
{
    groups_.ClearGroups();
    endSeen_ = false;
    if (!ReadFileHeader()) {
        XError.SetFirstError(xeWrongKind, 0, "file header", false);
        return false;
    }
    appendPos_ = kXRFileHeaderSize;
    try {
        TReadAheadStream in(*stream_);
        const int64_t size = in.Size() - start_;
        int lastPercent = -1;
        while (appendPos_ < size) {
            const int64_t unit = appendPos_;
            if (size - unit < kXRMarkerSize) break;  // a marker cut short
            char marker[kXRMarkerSize];
            in.SetPosition(start_ + unit);
            in.ReadBuffer(marker, kXRMarkerSize);
            TLEReader r(marker, sizeof marker, static_cast<uint64_t>(unit));
            const uint32_t tag = r.U32();
            const uint32_t crc = r.U32();
            const uint64_t offset = r.U64();
            if (tag == tags_.EQ) {
                endSeen_ = true;
                break;
            }
            if (tag != tags_.NQ) {
                if (OnlyZerosFrom(in, start_ + unit)) break;
                Fail(xeCrcMismatch, At(unit) + "neither a next pointer nor an end marker");
            }
            if (offset == 0) break;
            if (crc != XROffsetCrc(offset)) Fail(xeCrcMismatch, At(unit) + "next pointer CRC mismatch");
            if (offset > static_cast<uint64_t>(size)) break;  // the unit was cut short
            if (offset < static_cast<uint64_t>(unit + kXRMarkerSize + kXRChunkPrefix))
                Fail(xeChain, At(unit) + "next offset " + std::to_string(offset) + " does not lie past its unit");
            ScanChunk(in, unit + kXRMarkerSize, static_cast<int64_t>(offset));
            appendPos_ = static_cast<int64_t>(offset);
            const int percent = static_cast<int>(std::lround(100.0 * static_cast<double>(in.Position()) /
                                                             static_cast<double>(std::max<int64_t>(in.Size(), 1))));
            if (percent != lastPercent) ProgressSetPercent(progress, static_cast<uint8_t>(std::min(percent, 100)));
            lastPercent = percent;
        }
    } catch (const std::exception& e) {
        XError.SetFirstError(xeChain, 0, e.what(), false);
        return false;
    }
    if (!endSeen_) XError.SetFirstError(xeNoEndMarker, 0, std::string(), false);
    return true;
}

// A chunk: 0 tag | 4 u32 CRC-32 of the body | 8 body... Unknown tags are skipped.
void TXQStream::ScanChunk(TStream& in, int64_t chunkPos, int64_t unitEnd)
{
    char prefix[kXRChunkPrefix];
    in.SetPosition(start_ + chunkPos);
    in.ReadBuffer(prefix, kXRChunkPrefix);
    TLEReader r(prefix, sizeof prefix, static_cast<uint64_t>(chunkPos));
    const uint32_t tag = r.U32();
    const uint32_t crc = r.U32();
    const int64_t room = unitEnd - chunkPos;
    if (tag == tags_.GQ) {
        ScanGroup(in, chunkPos, room, crc);
    } else if (tag == tags_.HQ) {
        ScanRecord(in, chunkPos, room, crc);
    }
}

std::string TXQStream::ReadChunkBody(TStream& in, int64_t chunkPos, int64_t room, int64_t headSize, int64_t bodySize,
                                     uint32_t crc, const char* what) const
{
    if (room < headSize) Fail(xeChain, At(chunkPos) + what + " chunk larger than its unit");
    std::string body(static_cast<size_t>(bodySize), '\0');
    in.ReadBuffer(body.data(), bodySize);
    if (Crc32Of(body.data(), bodySize) != crc) Fail(xeCrcMismatch, At(chunkPos) + what + " body CRC mismatch");
    return body;
}

// Group chunk: 8 bytes prefix, 85-byte body (XRFormat.h), then the stored data.
void TXQStream::ScanGroup(TStream& in, int64_t chunkPos, int64_t room, uint32_t crc)
{
    const std::string body = ReadChunkBody(in, chunkPos, room, kXRGroupHeadSize, kXRGroupBodySize, crc, "group");
    TLEReader r(body, static_cast<uint64_t>(chunkPos + kXRChunkPrefix));
    TXRGroupBody b = XRDecodeGroupBody(r);
    if (!RangeFits(static_cast<uint64_t>(kXRGroupHeadSize), b.DataSize, static_cast<uint64_t>(room)))
        Fail(xeChain, At(chunkPos) + "group data of " + std::to_string(b.DataSize) + " bytes exceeds its unit");

    TXRGroupObject* g = groups_.FindById(b.Id);
    if (g && g->HasChunk()) return;  // a later chunk of the same id: the first one holds
    std::unique_ptr<TXRGroupObject> made;
    if (!g) {
        made.reset(groups_.NewGroup());
        g = made.get();
    }
    g->Position = static_cast<uint64_t>(chunkPos);
    g->Body = std::move(b);
    g->Data.Clear();
    g->ReadData(in, start_, MaxInflatedSize);
    g->Loaded = true;
    if (made) groups_.AddGroup(made.release());
}

// Record chunk: 8 bytes prefix, 28-byte body (XRFormat.h), the entry table of 16 x count
// bytes, then the entries' stored bytes back to back.
void TXQStream::ScanRecord(TStream& in, int64_t chunkPos, int64_t room, uint32_t crc)
{
    const std::string body =
        ReadChunkBody(in, chunkPos, room, kXRRecordHeadSize, kXRRecordBodySize, crc, "record");
    TLEReader r(body, static_cast<uint64_t>(chunkPos + kXRChunkPrefix));
    const TXRRecordBody b = XRDecodeRecordBody(r);
    const int64_t tableSize = kXREntrySize * b.Count;
    if (!RangeFits(kXRRecordHeadSize, tableSize, room))
        Fail(xeChain, At(chunkPos) + "entry table of " + std::to_string(b.Count) + " entries exceeds its unit");

    std::unique_ptr<TXRHeaderObject> rec(groups_.NewRecord());
    rec->Position = static_cast<uint64_t>(chunkPos);
    rec->Body = b;
    rec->ReadTable(in, start_);
    uint64_t left = static_cast<uint64_t>(room - kXRRecordHeadSize - tableSize);
    for (size_t i = 0; i < rec->Entries.size(); ++i) {
        const uint64_t size = rec->Entries[i].Size;
        if (size > left)
            Fail(xeChain, At(chunkPos) + "entry " + std::to_string(i) + " of " + std::to_string(size) +
                              " bytes exceeds the " + std::to_string(left) + " bytes left in its unit");
        left -= size;
    }
    rec->Loaded = true;
    GroupOfRecord(b.GroupId).Records.Add(rec.release());
}

void TXQStream::GetEntryStream(const TXRHeaderObject& record, int entryIndex, TStream& stream,
                               TXProgressItem* progress)
{
    if (!CanRead()) Fail(xeRead, "the container is not open for reading");
    if (entryIndex < 0 || entryIndex >= record.Count())
        Fail(xeRead, At(static_cast<int64_t>(record.Position)) + "record has no entry " + std::to_string(entryIndex));
    const TXREntry& e = record.Entries[static_cast<size_t>(entryIndex)];
    const int64_t at = start_ + static_cast<int64_t>(record.EntryOffset(static_cast<size_t>(entryIndex)));
    if (!ReadBlockStreamCheck(*stream_, stream, e.Type < 0, InnerRaise, progress, static_cast<int64_t>(e.Size), at,
                              e.Crc, MaxInflatedSize))
        XError.RaiseError();
}

void TXQStream::GetEntryBuffer(const TXRHeaderObject& record, int entryIndex, std::string& buffer,
                               TXProgressItem* progress)
{
    TMemoryStream s;
    GetEntryStream(record, entryIndex, s, progress);
    buffer = s.DataString();
}

bool TXQStream::OpenStreamAppend(uint8_t mode, TStream* stream, int64_t start, TXProgressItem* progress, bool raise)
{
    return OpenStreamAs(mode, stream, start, progress, raise, true);
}

bool TXQStream::OpenFileAppend(uint8_t mode, const std::string& fileName, int64_t start, TXProgressItem* progress,
                               bool raise)
{
    return OpenFileAs(mode, fileName, start, progress, raise, true);
}
