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
#include "foundation/XStreamView.h"
#include "foundation/XZStreams.h"
#include "platform/HeapGrowth.h"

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

// Little-endian numbers straight from the bytes (callers check the range).
uint32_t U32At(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
}
uint64_t U64At(const char* p) { return U32At(p) | uint64_t{U32At(p + 4)} << 32; }

// True when a next pointer whose CRC holds and that leads forward lies anywhere in bytes
// from `from` on (offsets from `start`): a unit that came after a damaged one.
bool ValidNextPointerFrom(std::string_view bytes, int64_t start, int64_t from, uint32_t tagNQ)
{
    char tag[4];
    for (int i = 0; i < 4; ++i) tag[i] = static_cast<char>((tagNQ >> (8 * i)) & 0xFF);
    const std::string_view t(tag, 4);
    for (size_t at = bytes.find(t, static_cast<size_t>(from)); at != std::string_view::npos; at = bytes.find(t, at + 1)) {
        if (bytes.size() - at < static_cast<size_t>(kXRMarkerSize)) return false;
        TLEReader r(bytes.data() + at + 4, 12);
        const uint32_t crc = r.U32();
        const uint64_t offset = r.U64();
        if (crc == XROffsetCrc(offset) && offset > static_cast<uint64_t>(static_cast<int64_t>(at) - start)) return true;
    }
    return false;
}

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
    lastUnit_ = 0;
    try {
        if (appendMode_ && RestoreChainEnd()) {
            if (!endSeen_) XError.SetFirstError(xeNoEndMarker, 0, std::string(), false);
            return true;
        }
        if (appendMode_) {
            ScanChainForAppend(*stream_, stream_->Size() - start_);
            chainWhole_ = true;
            if (!endSeen_) XError.SetFirstError(xeNoEndMarker, 0, std::string(), false);
            return true;
        }
        const TStreamView& view = View();
        const std::string_view bytes = view.Bytes();
        TViewStream in(bytes);
        const int64_t size = in.Size() - start_;
        int lastPercent = -1;
        platform::THeapGrowth heap;  // the index of a large file is many small objects
        while (appendPos_ < size) {
            const int64_t unit = appendPos_;
            if (size - unit < kXRMarkerSize) break;  // a marker cut short
            view.Advance(start_ + unit);
            heap.Check();
            TLEReader r(bytes.data() + start_ + unit, kXRMarkerSize, static_cast<uint64_t>(unit));
            const uint32_t tag = r.U32();
            const uint32_t crc = r.U32();
            const uint64_t offset = r.U64();
            if (tag == tags_.EQ) {
                endSeen_ = true;
                break;
            }
            if (tag != tags_.NQ || (offset != 0 && crc != XROffsetCrc(offset))) {
                TornOrBroken(in, bytes, unit, tag == tags_.NQ);
                break;
            }
            if (offset == 0) break;
            if (offset > static_cast<uint64_t>(size)) break;  // the unit was cut short
            if (offset < static_cast<uint64_t>(unit + kXRMarkerSize + kXRChunkPrefix))
                Fail(xeChain, At(unit) + "next offset " + std::to_string(offset) + " does not lie past its unit");
            ScanChunk(in, bytes, unit + kXRMarkerSize, static_cast<int64_t>(offset));
            appendPos_ = static_cast<int64_t>(offset);
            if (progress) {
                const int percent = static_cast<int>(std::lround(100.0 * static_cast<double>(start_ + appendPos_) /
                                                                 static_cast<double>(std::max<int64_t>(in.Size(), 1))));
                if (percent != lastPercent) ProgressSetPercent(progress, static_cast<uint8_t>(std::min(percent, 100)));
                lastPercent = percent;
            }
        }
    } catch (const std::exception& e) {
        // A chain found broken: an end stored with the file must not spare the next append
        // the walk that finds it too.
        ForgetStoredChainEnd();
        XError.SetFirstError(xeChain, 0, e.what(), false);
        return false;
    }
    if (!endSeen_) XError.SetFirstError(xeNoEndMarker, 0, std::string(), false);
    return true;
}

// A unit that is neither an end marker nor a next pointer whose CRC holds: when zero bytes or
// nothing valid follows it (a next pointer that the last write left half done), the chain
// ends before it, as at the end of a file cut short; else the chain is broken (11).
void TXQStream::TornOrBroken(TStream& in, std::string_view bytes, int64_t unit, bool nextTag)
{
    if (OnlyZerosFrom(in, start_ + unit)) return;
    if (!ValidNextPointerFrom(bytes, start_, start_ + unit + kXRMarkerSize, tags_.NQ)) return;
    Fail(xeCrcMismatch, At(unit) + (nextTag ? "next pointer CRC mismatch" : "neither a next pointer nor an end marker"));
}

// Bytes of a stream read forward through one buffer. The append walk needs a few bytes of
// each unit; reading them through a buffer it reuses costs far less than mapping in every
// page of a large file, each of which the process would touch for the first time.
class TForwardBytes {
public:
    TForwardBytes(TStream& stream, int64_t size) : stream_(stream), size_(size) {}

    // The n bytes at pos (n at most 64, and lying in the stream), valid until the next call.
    const char* At(int64_t pos, int64_t n)
    {
        if (pos < from_ || pos + n > from_ + static_cast<int64_t>(buffer_.size())) {
            buffer_.resize(static_cast<size_t>(std::min(kBuffer, size_ - pos)));
            stream_.SetPosition(pos);
            stream_.ReadBuffer(buffer_.data(), static_cast<int64_t>(buffer_.size()));
            from_ = pos;
        }
        return buffer_.data() + (pos - from_);
    }

private:
    static constexpr int64_t kBuffer = int64_t{1} << 20;
    TStream& stream_;
    int64_t size_;
    std::string buffer_;
    int64_t from_ = 0;
};

// The walk of an append: the end of the chain, the groups as a reader sees them, and the ids
// of groups that records name. Records are not read: one whose body or entries fail their
// checks is the readers' business, not a reason to stop logging. A broken chain fails as
// for a reader.
void TXQStream::ScanChainForAppend(TStream& in, int64_t size)
{
    TForwardBytes bytes(in, in.Size());
    uint32_t lastGroupId = 0;
    bool anyGroupId = false;
    while (appendPos_ < size) {
        const int64_t unit = appendPos_;
        if (size - unit < kXRMarkerSize) break;
        const char* p = bytes.At(start_ + unit, kXRMarkerSize);
        const uint32_t tag = U32At(p);
        if (tag == tags_.EQ) {
            endSeen_ = true;
            break;
        }
        const uint64_t offset = U64At(p + 8);
        if (tag != tags_.NQ || (offset != 0 && U32At(p + 4) != XROffsetCrc(offset))) {
            const std::string_view whole = View().Bytes();
            TViewStream viewed(whole);
            TornOrBroken(viewed, whole, unit, tag == tags_.NQ);
            break;
        }
        if (offset == 0 || offset > static_cast<uint64_t>(size)) break;
        const int64_t chunkPos = unit + kXRMarkerSize;
        if (offset < static_cast<uint64_t>(chunkPos + kXRChunkPrefix))
            Fail(xeChain, At(unit) + "next offset " + std::to_string(offset) + " does not lie past its unit");
        lastUnit_ = unit;
        const int64_t room = static_cast<int64_t>(offset) - chunkPos;
        const char* chunk = bytes.At(start_ + chunkPos, std::min(room, kXRRecordHeadSize));
        const uint32_t chunkTag = U32At(chunk);
        if (chunkTag == tags_.HQ && room >= kXRRecordHeadSize) {
            const uint32_t groupId = U32At(chunk + 12);
            if (!anyGroupId || groupId != lastGroupId) {
                // A record whose group has no chunk (yet) names an id that new groups must not take.
                if (!groups_.FindById(groupId) &&
                    U32At(chunk + 4) == Crc32Of(chunk + kXRChunkPrefix, kXRRecordBodySize))
                    GroupOfRecord(groupId);
                if (groups_.FindById(groupId)) {
                    lastGroupId = groupId;
                    anyGroupId = true;
                }
            }
        } else if (chunkTag == tags_.GQ) {
            const uint32_t crc = U32At(chunk + 4);
            in.SetPosition(start_ + chunkPos + kXRChunkPrefix);
            ScanGroup(in, chunkPos, room, crc);
        }
        appendPos_ = static_cast<int64_t>(offset);
    }
}

// A chunk: 0 tag | 4 u32 CRC-32 of the body | 8 body... Unknown tags are skipped. The unit
// lies inside bytes (the chain walk checked its offset against the stream's size).
void TXQStream::ScanChunk(TStream& in, std::string_view bytes, int64_t chunkPos, int64_t unitEnd)
{
    const char* chunk = bytes.data() + start_ + chunkPos;
    const uint32_t tag = U32At(chunk);
    const uint32_t crc = U32At(chunk + 4);
    const int64_t room = unitEnd - chunkPos;
    if (tag == tags_.GQ) {
        in.SetPosition(start_ + chunkPos + kXRChunkPrefix);
        ScanGroup(in, chunkPos, room, crc);
    } else if (tag == tags_.HQ) {
        ScanRecord(std::string_view(chunk, static_cast<size_t>(room)), chunkPos, crc);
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
// bytes, then the entries' stored bytes back to back. unit: the chunk up to the end of its
// unit, read in place.
void TXQStream::ScanRecord(std::string_view unit, int64_t chunkPos, uint32_t crc)
{
    const int64_t room = static_cast<int64_t>(unit.size());
    if (room < kXRRecordHeadSize) Fail(xeChain, At(chunkPos) + "record chunk larger than its unit");
    const char* body = unit.data() + kXRChunkPrefix;
    if (Crc32Of(body, kXRRecordBodySize) != crc) Fail(xeCrcMismatch, At(chunkPos) + "record body CRC mismatch");
    TLEReader r(body, kXRRecordBodySize, static_cast<uint64_t>(chunkPos + kXRChunkPrefix));
    const TXRRecordBody b = XRDecodeRecordBody(r);
    const int64_t tableSize = kXREntrySize * b.Count;
    if (!RangeFits(kXRRecordHeadSize, tableSize, room))
        Fail(xeChain, At(chunkPos) + "entry table of " + std::to_string(b.Count) + " entries exceeds its unit");
    const char* table = unit.data() + kXRRecordHeadSize;
    if (Crc32Of(table, tableSize) != b.TableCrc)
        Fail(xeCrcMismatch, "entry table CRC of the record at " + std::to_string(chunkPos));

    std::unique_ptr<TXRHeaderObject> rec(groups_.NewRecord());
    rec->Position = static_cast<uint64_t>(chunkPos);
    rec->Body = b;
    TLEReader t(table, static_cast<size_t>(tableSize), static_cast<uint64_t>(chunkPos + kXRRecordHeadSize));
    XRDecodeTable(t, b.Count, rec->Entries);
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

void TXQStream::GetEntryBuffer(const TXRHeaderObject& record, int entryIndex, std::string& buffer,
                               TXProgressItem* progress)
{
    buffer.clear();
    if (!CanRead()) Fail(xeRead, "the container is not open for reading");
    if (entryIndex < 0 || entryIndex >= record.Count())
        Fail(xeRead, At(static_cast<int64_t>(record.Position)) + "record has no entry " + std::to_string(entryIndex));
    const TXREntry& e = record.Entries[static_cast<size_t>(entryIndex)];
    const uint64_t offset = record.EntryOffset(static_cast<size_t>(entryIndex));
    if (e.Size > 0) {
        const TStreamView& view = View();
        const std::string_view bytes = view.Bytes();
        const uint64_t at = static_cast<uint64_t>(start_) + offset;
        if (at < bytes.size()) view.Advance(static_cast<int64_t>(at));
        if (!RangeFits(at, e.Size, static_cast<uint64_t>(bytes.size())))
            Fail(xeRead, At(static_cast<int64_t>(offset)) + "entry of " + std::to_string(e.Size) +
                             " bytes lies outside the stream");
        const std::string_view stored = bytes.substr(static_cast<size_t>(at), static_cast<size_t>(e.Size));
        if (e.Type < 0) {
            int64_t limit = MaxInflatedSize;
            const bool bounded = MaxInflatedTotal >= 0 && MaxInflatedTotal - inflatedTotal_ < limit;
            if (bounded) limit = std::max<int64_t>(0, MaxInflatedTotal - inflatedTotal_);
            if (budgetSpent_)
                Fail(xeRead, "the entries read inflate to more than " + std::to_string(MaxInflatedTotal) + " bytes in all");
            try {
                Inflater().InflateAll(stored, buffer, limit);
            } catch (const EInflateLimitError& err) {
                buffer.clear();
                if (!bounded) Fail(xeRead, At(static_cast<int64_t>(offset)) + err.what());
                budgetSpent_ = true;
                Fail(xeRead, "the entries read inflate to more than " + std::to_string(MaxInflatedTotal) + " bytes in all");
            } catch (const EStreamError& err) {
                buffer.clear();
                Fail(xeRead, At(static_cast<int64_t>(offset)) + err.what());
            }
            inflatedTotal_ += static_cast<int64_t>(buffer.size());
        } else {
            buffer.assign(stored);
        }
    }
    if (Crc32Of(buffer.data(), static_cast<int64_t>(buffer.size())) != e.Crc) {
        buffer.clear();
        Fail(xeCrcMismatch, At(static_cast<int64_t>(offset)) + "entry CRC mismatch");
    }
    ProgressDone(progress);
}

void TXQStream::GetEntryStream(const TXRHeaderObject& record, int entryIndex, TStream& stream,
                               TXProgressItem* progress)
{
    std::string bytes;
    GetEntryBuffer(record, entryIndex, bytes, progress);
    stream.SetSize(0);
    stream.SetPosition(0);
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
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
