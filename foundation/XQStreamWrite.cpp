// Writing side of TXQStream: groups, records and entries appended unit by unit, and Pack.
// Order of writes for a unit, so that the container on disk is complete between any two:
//   1. the end marker at AppendPos (it holds the place of the unit's next pointer);
//   2. the chunk after it (for a record: head and zero table, the entries, then head and
//      table again with their CRCs);
//   3. the next pointer over the place holder, then a new end marker after the chunk.
#include <memory>

#include "foundation/XBlocks.h"
#include "foundation/XErrors.h"
#include "foundation/XProgress.h"
#include "foundation/XQStream.h"

QB_IMPLEMENT_CLASS(TKvQStream, TXQStream)

TKvQStream::TKvQStream() { SetTagBase("Kv"); }

void TXQStream::RequireWrite()
{
    if (!CanWrite()) Fail(xeWrite, "the container is not open for writing");
    DropView();  // what is written next may move or outgrow the bytes it shows
}

void TXQStream::WriteEnd(int64_t at)
{
    stream_->SetPosition(start_ + at);
    stream_->WriteString(XREncodeEnd(tags_.EQ));
}

void TXQStream::WriteNext(int64_t offset)
{
    stream_->SetPosition(start_ + appendPos_);
    stream_->WriteString(XREncodeNext(tags_.NQ, static_cast<uint64_t>(offset)));
    lastUnit_ = appendPos_;
    appendPos_ = offset;
    WriteEnd(appendPos_);
    chainWhole_ = true;
    unitWritten_ = true;
}

void TXQStream::BeginUnit()
{
    RequireWrite();
    chainWhole_ = false;
    current_.reset();
    WriteEnd(appendPos_);
    // Bytes after the place holder belong to no unit: a record left open, or the torn tail of
    // an interrupted write that the index scan stopped before. New units go here, so cut them.
    const int64_t end = start_ + appendPos_ + kXRMarkerSize;
    if (stream_->Size() > end) stream_->SetSize(end);
}

void TXQStream::AppendGroup(uint32_t id, const std::string& name, TStream* data, TXProgressItem*)
{
    BeginUnit();
    std::unique_ptr<TXRGroupObject> g(groups_.NewGroup());
    g->Position = static_cast<uint64_t>(appendPos_ + kXRMarkerSize);
    g->Body.Id = id;
    g->Body.Name = XRStoredName(name);
    if (data && data->Size() > 0) g->Data.CopyFrom(*data, 0);
    g->Data.SetPosition(0);
    g->WriteChunk(*stream_, tags_.GQ, start_);
    WriteNext(stream_->Position() - start_);
    g->Loaded = true;
    groups_.AddGroup(g.release());
}

void TXQStream::BeginRecord(uint32_t groupId, uint32_t kind, uint16_t entryCount, TXProgressItem*)
{
    BeginUnit();
    std::unique_ptr<TXRHeaderObject> rec(groups_.NewRecord());
    rec->Position = static_cast<uint64_t>(appendPos_ + kXRMarkerSize);
    rec->Body.GroupId = groupId;
    rec->Body.Kind = kind;
    rec->Entries.assign(entryCount, TXREntry{});
    rec->WriteTable(*stream_, start_, tags_.HQ);
    entryPos_ = static_cast<int64_t>(rec->DataOffset());
    currentEntry_ = 0;
    current_ = std::move(rec);
}

void TXQStream::BeginEntry()
{
    RequireWrite();
    if (!current_ || currentEntry_ >= current_->Count()) Fail(xeWrite, "no entry left in the open record");
    stream_->SetPosition(start_ + entryPos_);
}

void TXQStream::EndEntry(int32_t type, uint32_t crc, int64_t stored)
{
    current_->Entries[currentEntry_] = TXREntry{crc, type, static_cast<uint64_t>(stored)};
    entryPos_ += stored;
    ++currentEntry_;
}

void TXQStream::PutEntryBuffer(int32_t type, const void* buffer, int64_t count, TXProgressItem* progress)
{
    BeginEntry();
    int64_t at = 0, stored = 0;
    uint32_t crc = 0;
    WriteBlockCRC(*stream_, at, stored, crc, InnerRaise, progress, type < 0 ? level_ : 0, count, buffer);
    EndEntry(type, crc, stored);
}

void TXQStream::PutEntryStream(int32_t type, TStream& source, int64_t size, int64_t position,
                               TXProgressItem* progress)
{
    BeginEntry();
    int64_t at = 0, stored = 0;
    uint32_t crc = 0;
    CopyBlockCRC(*stream_, at, stored, crc, InnerRaise, progress, type < 0 ? level_ : 0, size, position, source);
    EndEntry(type, crc, stored);
}

void TXQStream::CloseRecord(TXProgressItem*)
{
    RequireWrite();
    if (!current_) Fail(xeWrite, "no record is open");
    current_->WriteTable(*stream_, start_, tags_.HQ);
    WriteNext(entryPos_);
    current_->Loaded = true;
    GroupOfRecord(current_->Body.GroupId).Records.Add(current_.release());
}

// The copy: the 107 header bytes, then per group that has a chunk of its own and is not
// deleted a next pointer and its chunk, each of its records that is not deleted with a next
// pointer, and an end marker; chunks are copied byte for byte.
bool TXQStream::Pack(TStream& destination, TXProgressItem* progress, bool raise)
{
    XError.Clear();
    bool ok = false;
    try {
        if (!CanRead()) Fail(xeRead, "the container is not open for reading");
        int records = 0;
        for (int i = 0; i < groups_.Count(); ++i) {
            const TXRHeaderList& list = groups_.Group(i)->Records;
            // A copy without the records let go would lose them.
            if (list.AnyReleased())
                Fail(xeRead, "group \"" + groups_.Group(i)->Name() + "\": records were let go after they were read");
            records += list.Count();
        }
        ProgressSetTotal(progress, static_cast<uint32_t>(records));

        destination.SetPosition(0);
        int64_t out = 0;
        const auto copy = [&](int64_t from, int64_t size) {
            stream_->SetPosition(start_ + from);
            destination.CopyFrom(*stream_, size);
            out += size;
        };
        const auto unit = [&](int64_t from, int64_t size) {
            destination.WriteString(XREncodeNext(tags_.NQ, static_cast<uint64_t>(out + kXRMarkerSize + size)));
            out += kXRMarkerSize;
            copy(from, size);
        };
        copy(0, kXRFileHeaderSize);
        for (int i = 0; i < groups_.Count(); ++i) {
            const TXRGroupObject& g = *groups_.Group(i);
            if (!g.HasChunk() || g.Body.Deleted != 0) continue;
            unit(static_cast<int64_t>(g.Position), g.ChunkSize() + static_cast<int64_t>(g.Body.DataSize));
            for (int j = 0; j < g.Records.Count(); ++j) {
                const TXRHeaderObject& rec = *g.Records.Record(j);
                if (rec.Body.Deleted == 0)
                    unit(static_cast<int64_t>(rec.Position), static_cast<int64_t>(rec.ChunkSize()));
                ProgressStepIt(progress);
            }
        }
        destination.WriteString(XREncodeEnd(tags_.EQ));
        out += kXRMarkerSize;
        if (destination.Size() > out) destination.SetSize(out);
        ok = true;
    } catch (const std::exception&) {
        ok = false;
    }
    ProgressDone(progress);
    XError.SetResultFirst(ok, xeWrite, 0, std::string(), raise);
    return ok;
}
