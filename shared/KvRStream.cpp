/*
 * Reads and writes one KvFX container through TKvXResStream. Opening either creates a container,
 * reading nothing, or decodes the header at the base and follows the table chain into tables_; any
 * failure ends in Reset, the closed state. Writing is BeginWrite, which writes the header and
 * places writePos_; then entries, appended at writePos_ and recorded in a table; then EndWrite,
 * which writes every table behind the data and rewrites the header with their offsets and
 * TotalSize. Extraction checks kind and range, copies or inflates the stored block into a stream
 * or a temporary file, and compares the CRC.
 */
#include "shared/KvRStream.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "foundation/XBlocks.h"
#include "foundation/XBounds.h"
#include "foundation/XSafeSave.h"
#include "foundation/XStreams.h"
#include "foundation/XZStreams.h"
#include "platform/FileSystem.h"
#include "shared/KvCRC.h"
#include "shared/KvMessages.h"

QB_IMPLEMENT_CLASS(TKvXResStream, TPersistent)

namespace {

// The permission bits of an extracted file: those of the file it replaces, else rw-r--r--.
unsigned ExtractPermissions(const std::string& fileName)
{
    platform::TFileStatus st;
    // Only a regular file's mode is kept; a missing file or a folder gets 0644.
    if (platform::FileStatus(fileName, st) && st.Regular()) return st.Mode;
    return 0644;
}

// Kinds compare by absolute value, so -3 (compressed) and 3 (raw) match; widening to 64 bits first
// keeps the magnitude of INT32_MIN representable.
int64_t Magnitude(int32_t kind) { return std::llabs(static_cast<int64_t>(kind)); }

}  // namespace

TKvXResStream::TKvXResStream() { Reset(); }

TKvXResStream::~TKvXResStream() = default;

void TKvXResStream::Reset()
{
    // Dropping file_ closes an owned file. The public settings CompressionLevel, EntrySizeLimit
    // and TableLimit are not touched, so they survive Close.
    file_.reset();
    stream_ = nullptr;
    tables_.Clear();
    header_ = TKvXResHeader{};
    base_ = 0;
    state_ = 0;
    mode_ = 0;
    writePos_ = 0;
}

void TKvXResStream::Close() { Reset(); }

bool TKvXResStream::OpenStream(uint8_t mode, int64_t base, TStream* stream)
{
    // OpenFile passes its own just-opened file_, which a Reset here would destroy; any other
    // stream starts from a closed object.
    if (stream != file_.get()) Reset();
    if (stream == nullptr || base < 0 || (mode & (kvrCreate | kvrRead | kvrWrite)) == 0) {
        Reset();
        return false;
    }
    stream_ = stream;
    base_ = base;
    mode_ = mode;
    state_ = kOpen;
    // A container being created has nothing to read yet; BeginWrite writes its header.
    if ((mode & kvrCreate) != 0) return true;
    if (ReadContainer()) return true;
    Reset();
    return false;
}

bool TKvXResStream::OpenFile(uint8_t mode, int64_t base, const std::string& fileName)
{
    Reset();
    try {
        uint32_t fileMode = fmOpenRead;
        platform::TFileStatus st;
        if ((mode & kvrCreate) != 0) {
            // A container placed behind data already in the file keeps that data.
            fileMode = base > 0 && platform::FileStatus(fileName, st) ? fmOpenReadWrite : fmCreate;
        } else if ((mode & kvrWrite) != 0) {
            // The container is read before entries are added to it.
            fileMode = fmOpenReadWrite;
        }
        file_ = std::make_unique<TFileStream>(fileName, fileMode);
    } catch (const std::exception&) {
        Reset();
        return false;
    }
    return OpenStream(mode, base, file_.get());
}

void TKvXResStream::SetHeader(uint32_t type, uint32_t id2, uint32_t id3, uint32_t id4, uint32_t id5,
                              const std::string& name)
{
    header_.Type = type;
    header_.Version = kKvFXVersion;
    header_.Name = KvCutName(name);
    header_.Id2 = id2;
    header_.Id3 = id3;
    header_.Id4 = id4;
    header_.Id5 = id5;
}

bool TKvXResStream::CheckHeader(uint32_t type, uint32_t id2, uint32_t id3) const
{
    return IsOpen() && header_.Type == type && header_.Id2 == id2 && header_.Id3 == id3;
}

int64_t TKvXResStream::GetTotalSize() const { return IsOpen() ? header_.TotalSize : 0; }

int32_t TKvXResStream::GetEntryKind(int64_t index) const
{
    // The bound is the header's EntryCount, not the tables' counts; an index beyond all tables
    // gets zeros and so kind 0.
    if (index < 0 || index >= header_.EntryCount) return 0;
    TKvXResEntry e;
    tables_.GetEntryByIndex(index, e);
    return e.Kind;
}

// ---- reading ----

// The header (layout above KvFXDecodeHeader) must be whole and sound; then the chain of
// tables is followed from FirstTableOffset. EntryCount is taken as it stands.
bool TKvXResStream::ReadContainer()
{
    try {
        const int64_t size = stream_->Size();
        if (!RangeFits(base_, kKvFXHeaderSize, size)) return false;
        std::string bytes(static_cast<size_t>(kKvFXHeaderSize), '\0');
        stream_->SetPosition(base_);
        stream_->ReadBuffer(bytes.data(), kKvFXHeaderSize);
        TKvXResHeader h;
        if (!KvFXDecodeHeader(bytes, h)) return false;
        // header_ is replaced only once the bytes decode, so a bad header leaves the empty header
        // Reset made.
        header_ = std::move(h);
    } catch (const std::exception&) {
        return false;
    }
    return ReadTables();
}

// Each table must lie behind the header and behind the end of the table before it (the
// writer always places them so), which also ends a chain that points back or at itself.
bool TKvXResStream::ReadTables()
{
    // end starts at the header size so no table can overlap the header. A table at 156 with
    // RecordSize 128 + 10 x 24 = 368 moves end to 524; a next offset of 400 is then refused.
    int64_t end = kKvFXHeaderSize;
    int64_t next = header_.FirstTableOffset;
    while (next != 0) {
        if (next < end) {
            ErrorObject.SetError(keEntryNotRead, 0,
                                 "KvDX table at " + std::to_string(next) + " lies before offset " +
                                     std::to_string(end),
                                 false);
            return false;
        }
        if (tables_.Count() >= TableLimit) {
            ErrorObject.SetError(keEntryNotRead, 0, "more than " + std::to_string(TableLimit) + " KvDX tables", false);
            return false;
        }
        auto& table = tables_.Add(std::make_unique<TKvXResRDObject>());
        // Read sets codes 3 and 4 itself.
        if (!table.Read(*stream_, base_, next)) return false;
        end = next + table.RecordSize();
        next = table.NextTableOffset;
    }
    return true;
}

bool TKvXResStream::KindAccepted(int32_t expectedKind, const TKvXResEntry& entry) const
{
    // Kind 0 marks an unwritten slot, or the zeros given for an index out of range.
    if (!IsOpen() || entry.Kind == 0) return false;
    return expectedKind == 0 || Magnitude(expectedKind) == Magnitude(entry.Kind);
}

bool TKvXResStream::ExtractEntry(int32_t expectedKind, const TKvXResEntry& entry, TStream& dest)
{
    if (!KindAccepted(expectedKind, entry)) return false;
    try {
        // Offsets count from the base, so the room is what lies between the base and the end of
        // the stream.
        const int64_t room = stream_->Size() - base_;
        if (!RangeFits(entry.Offset, entry.StoredSize, room)) return false;
        const bool compressed = entry.Kind < 0;
        // A raw entry's stored size is its content size, so its limit is checked here; a
        // compressed entry's limit is passed to the reader.
        if (!compressed && entry.StoredSize > EntrySizeLimit) return false;
        // The CRC of a compressed entry is taken while it is inflated.
        uint32_t crc = 0;
        if (!ReadBlockStreamCrc(*stream_, dest, compressed, false, nullptr, entry.StoredSize, base_ + entry.Offset,
                                EntrySizeLimit, crc))
            return false;
        if (entry.Kind == 1) {
            // Bitmaps are stored with their first two bytes changed; they get "BM" back, and
            // the CRC is of the bitmap.
            const int64_t n = std::min<int64_t>(dest.Size(), 2);
            dest.SetPosition(0);
            dest.WriteBuffer("BM", n);
            // The CRC is taken again over the whole of dest once its first bytes are restored.
            if (!WholeStreamCrc32(dest, crc, false)) return false;
        }
        dest.SetPosition(0);
        return crc == entry.Crc;
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvXResStream::ExtractByIndex(int64_t index, TStream& dest) { return ExtractByIndexKind(0, index, dest); }

bool TKvXResStream::ExtractByIndexKind(int32_t expectedKind, int64_t index, TStream& dest)
{
    TKvXResEntry e;
    tables_.GetEntryByIndex(index, e);
    return ExtractEntry(expectedKind, e, dest);
}

bool TKvXResStream::ExtractFromTable(const std::string& tableName, int64_t index, const std::string& fileName)
{
    return ExtractFromTableKind(tableName, 0, index, fileName);
}

bool TKvXResStream::ExtractFromTableKind(const std::string& tableName, int32_t expectedKind, int64_t index,
                                         const std::string& fileName)
{
    const TKvXResCustomRDObject* table = tables_.FindTable(tableName);
    // index is checked to fit uint32_t before the cast, so 2^32 does not wrap to entry 0.
    if (table == nullptr || index < 0 || index > UINT32_MAX) return false;
    TKvXResEntry e;
    table->GetEntry(static_cast<uint32_t>(index), e);
    return ExtractEntryToFile(expectedKind, e, fileName);
}

bool TKvXResStream::ExtractEntryToFile(int32_t expectedKind, const TKvXResEntry& entry, const std::string& fileName)
{
    if (!KindAccepted(expectedKind, entry)) return false;
    // The kind is checked first, so a wrong kind creates no temporary file.
    return SaveFileThroughTemp(fileName, ExtractPermissions(fileName),
                               [&](TStream& temp) { return ExtractEntry(expectedKind, entry, temp); });
}

// ---- writing ----

bool TKvXResStream::AddTable(const std::string& name)
{
    if (!IsOpen()) return false;
    // An existing name counts as success and adds no duplicate.
    if (tables_.FindTable(name) != nullptr) return true;
    tables_.Add(std::make_unique<TKvXResRDObject>(name)).Modified = true;
    return true;
}

bool TKvXResStream::BeginWrite()
{
    if (!IsOpen() || (mode_ & (kvrCreate | kvrWrite)) == 0) return false;
    // Writing the header now reserves its bytes; WriteTables writes it again with the final
    // offsets.
    if (!WriteHeader()) return false;
    state_ |= kWriting;
    // New entries go behind the entry data already written or read; the tables are written
    // again behind them at EndWrite.
    if (header_.FirstTableOffset != 0) {
        // New entries overwrite the old tables' place; EndWrite writes all tables again behind the
        // new data.
        writePos_ = base_ + header_.FirstTableOffset;
    } else if (writePos_ == 0) {
        writePos_ = base_ + kKvFXHeaderSize;
    }
    return true;
}

bool TKvXResStream::CanWriteEntry(int32_t kind) const
{
    return IsOpen() && (mode_ & kvrWrite) != 0 && (state_ & kWriting) != 0 && kind != 0;
}

bool TKvXResStream::AddStreamEntry(int32_t kind, TStream& source)
{
    if (!CanWriteEntry(kind)) return false;
    // Without any table a nameless one is made so the entry has a record to live in.
    if (tables_.Count() == 0) AddTable(std::string());
    return WriteEntry(tables_.Items(tables_.Count() - 1), kind, source);
}

bool TKvXResStream::AddTableStreamEntry(const std::string& tableName, int32_t kind, TStream& source)
{
    TKvXResCustomRDObject* table = tables_.FindTable(tableName);
    return table != nullptr && WriteEntry(*table, kind, source);
}

bool TKvXResStream::AddTableFileEntry(const std::string& tableName, int32_t kind, const std::string& fileName)
{
    if (!IsOpen() || (mode_ & kvrWrite) == 0) return false;
    try {
        TFileStream source(fileName, fmOpenRead | fmShareDenyWrite);
        return AddTableStreamEntry(tableName, kind, source);
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvXResStream::WriteEntry(TKvXResCustomRDObject& table, int32_t kind, TStream& source)
{
    if (!CanWriteEntry(kind)) return false;
    uint32_t index = 0;
    // The slot is reserved before anything is written; if a later step fails, it keeps its zero
    // record and kind 0, which extraction refuses.
    if (!table.AddEntry(index)) return false;
    TKvXResEntry e;
    // The CRC is of the content as given, so a compressed entry is checked against its inflated
    // bytes.
    if (!WholeStreamCrc32(source, e.Crc, false)) return false;
    try {
        const int64_t size = source.Size();
        stream_->SetPosition(writePos_);
        // Offset counts from the base, as every reader of the entry expects.
        e.Offset = writePos_ - base_;
        if (size > 0) {
            source.SetPosition(0);
            if (kind > 0) {
                stream_->CopyFrom(source, size);
            } else {
                // Negative kinds are deflated at CompressionLevel straight into the container;
                // Finish flushes the remaining output before Position is read.
                TXCompressionStream z(CompressionLevel, *stream_);
                z.CopyFrom(source, nullptr, size);
                z.Finish();
            }
            // Measured from the stream position, the stored size counts the compressed bytes for
            // negative kinds.
            e.StoredSize = stream_->Position() - writePos_;
        }
    } catch (const std::exception&) {
        return false;
    }
    e.Kind = kind;
    table.SetEntry(index, e);
    // EntryCount stops at INT64_MAX rather than wrapping.
    if (header_.EntryCount < INT64_MAX) ++header_.EntryCount;
    writePos_ += e.StoredSize;
    return true;
}

bool TKvXResStream::EndWrite()
{
    // Without BeginWrite there is no place for the tables: they would land on the header.
    if (!IsOpen() || (state_ & kWriting) == 0) return false;
    // The flag is cleared before the tables are written, so after a failed WriteTables a new
    // BeginWrite is needed to write again.
    state_ &= static_cast<uint8_t>(~kWriting);
    return WriteTables();
}

bool TKvXResStream::WriteTables()
{
    try {
        int64_t pos = writePos_ - base_;
        header_.FirstTableOffset = tables_.Count() > 0 ? pos : 0;
        for (int i = 0; i < tables_.Count(); ++i) {
            TKvXResCustomRDObject& t = tables_.Items(i);
            const bool last = i == tables_.Count() - 1;
            // With tables of RecordSize 368 and 152 starting at 1000, the first gets
            // NextTableOffset 1368 and the second 0, and TotalSize becomes 1520.
            t.NextTableOffset = last ? 0 : pos + t.RecordSize();
            t.Write(*stream_, base_, pos);
            t.Modified = false;
            pos += t.RecordSize();
        }
        // TotalSize is the container's length from its base through the last table, or to the end
        // of the entry data when there are no tables.
        header_.TotalSize = pos;
        return WriteHeader();
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvXResStream::WriteHeader()
{
    try {
        const std::string bytes = KvFXEncodeHeader(header_);
        // The header always sits at the base, whether the write reserves its place or fills it in.
        stream_->SetPosition(base_);
        stream_->WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}
