/*
 * Handles the container's state, opening, header checks and public data operations, and relies on
 * a subclass for the format work. Each public operation runs inside PublicFrame, which turns
 * standard exceptions into false, runs a cleanup on failure, finishes the progress item and
 * records the result code. Opening first resets all state with Clear, then either writes a new
 * file header or reads the index; an open that fails closes again. Writes go through CanWrite and
 * the record being written, current_. Reads find groups by name and records by index.
 */
#include "foundation/XRStream.h"

#include <filesystem>

#include "foundation/XCrc.h"
#include "foundation/XErrors.h"
#include "foundation/XProgress.h"
#include "foundation/XStreamView.h"
#include "foundation/XZStreams.h"

QB_IMPLEMENT_CLASS(TXRStream, TPersistent)

namespace {

// The frame of the public operations: the body runs with the system's exceptions caught; on
// failure onFailure runs; the progress item is done; SetResultFirst keeps an earlier, more
// precise code and raises on request.
template <class Body, class OnFailure>
bool PublicFrame(int32_t code, bool raise, TXProgressItem* progress, Body&& body, OnFailure&& onFailure)
{
    bool ok = false;
    try {
        // Only exceptions derived from std::exception are caught; any other kind skips the
        // progress and result steps.
        ok = body();
    } catch (const std::exception&) {
        ok = false;
    }
    // onFailure runs before ProgressDone, so a failed open is already closed when the progress
    // item finishes.
    if (!ok) onFailure();
    ProgressDone(progress);
    // Comes last, so a raise here happens after cleanup and progress are done.
    XError.SetResultFirst(ok, code, 0, std::string(), raise);
    return ok;
}

template <class Body>
bool PublicFrame(int32_t code, bool raise, TXProgressItem* progress, Body&& body)
{
    // The empty cleanup is for operations that leave nothing to undo.
    return PublicFrame(code, raise, progress, std::forward<Body>(body), [] {});
}

}  // namespace

// The tags are built from the base "XX" until SetTagBase changes them.
TXRStream::TXRStream() : tagBase_("XX"), tags_(TXRTags::Make("XX")) {}

// Close trims an unfinished record and calls Clear, which also drops the owned file stream.
TXRStream::~TXRStream() { Close(); }

void TXRStream::Clear()
{
    // The view was built from *stream_, so it is dropped before file_ is reset.
    view_.reset();
    inflatedTotal_ = 0;
    budgetSpent_ = false;
    // The unfinished record is dropped here without trimming; Close trims before it calls Clear.
    current_.reset();
    currentEntry_ = 0;
    entryPos_ = 0;
    file_.reset();
    stream_ = nullptr;
    groups_.ClearGroups();
    // Only FormatVersion is reset; the other header fields keep their values, and inflater_ and
    // level_ carry over to the next open.
    header_.FormatVersion = 1;
    start_ = 0;
    appendPos_ = 0;
    open_ = false;
    appendMode_ = false;
    mode_ = 0;
    endSeen_ = false;
}

void TXRStream::Close()
{
    // A record that was begun and never closed: its bytes lie behind the end marker that
    // holds its place; cut them off so the container ends at its last finished unit.
    if (current_ && CanWrite() && stream_) {
        try {
            // Example: with start_ 0 and appendPos_ 500, the stream is cut to 500 plus
            // kXRMarkerSize; the bytes beyond are the unfinished record.
            const int64_t end = start_ + appendPos_ + kXRMarkerSize;
            if (stream_->Size() > end) stream_->SetSize(end);
        } catch (const std::exception&) {
            // Readers stop at the end marker either way.
        }
    }
    // Closing runs only while open, and before Clear empties the index.
    if (open_) Closing();
    open_ = false;
    appendMode_ = false;
    Clear();
}

const TStreamView& TXRStream::View()
{
    // After Close, stream_ is nullptr, so asking for a view throws instead of building one over
    // nothing.
    if (!stream_) throw EReadError("The container is not open");
    if (!view_) view_ = std::make_unique<TStreamView>(*stream_);
    return *view_;
}

void TXRStream::DropView() { view_.reset(); }

TXInflater& TXRStream::Inflater()
{
    if (!inflater_) inflater_ = std::make_unique<TXInflater>();
    return *inflater_;
}

// ---- opening ----

bool TXRStream::NeedsNewHeader()
{
    if (mode_ & xrmCreate) return true;
    // Create always writes a new header; open-or-create writes one only when the stream has no
    // bytes past start_, e.g. start_ 0 and a stream of size 0.
    return (mode_ & xrmOpenOrCreate) && stream_->Size() <= start_;
}

bool TXRStream::BeginOpen(uint8_t mode, TStream* stream, int64_t start)
{
    // A nil stream or a negative start fails before any state changes.
    if (stream == nullptr || start < 0) return false;
    open_ = true;
    stream_ = stream;
    mode_ = mode;
    start_ = start;
    return true;
}

void TXRStream::OpenOwnedFile(uint8_t mode, const std::string& fileName, int64_t start)
{
    std::error_code ec;
    const bool exists = std::filesystem::exists(fileName, ec);
    // Read-only by default; the bits are tested in order, so create wins over open-or-create,
    // which wins over write.
    uint32_t fm = fmOpenRead | fmShareDenyWrite;
    if (mode & xrmCreate) {
        // fmCreate is used only when start is 0 or the file does not exist; otherwise the existing
        // file is opened for writing so the bytes before start stay.
        fm = (start > 0 && exists) ? fmOpenReadWrite : fmCreate;
    } else if (mode & xrmOpenOrCreate) {
        fm = exists ? fmOpenReadWrite : fmCreate;
    } else if (mode & xrmWrite) {
        fm = fmOpenReadWrite;
    }
    file_ = std::make_unique<TFileStream>(fileName, fm, FilePermissions);
}

bool TXRStream::OpenOn(uint8_t mode, TStream* stream, int64_t start, TXProgressItem* progress, bool append)
{
    if (!BeginOpen(mode, stream, start)) return false;
    if (NeedsNewHeader()) {
        WriteFileHeader();
        return true;
    }
    // Append mode is set only on the path that reads an existing container; a newly written header
    // leaves it false, so WriteFileHeader trims the stream.
    appendMode_ = append;
    return ReadIndex(progress);
}

bool TXRStream::OpenStreamAs(uint8_t mode, TStream* stream, int64_t start, TXProgressItem* progress, bool raise,
                             bool append)
{
    // Clearing both the state and XError first means SetResultFirst reports this open's code, or a
    // more precise one recorded inside it.
    Clear();
    XError.Clear();
    return PublicFrame(
        xeRead, raise, progress, [&] { return OpenOn(mode, stream, start, progress, append); }, [&] { Close(); });
}

bool TXRStream::OpenFileAs(uint8_t mode, const std::string& fileName, int64_t start, TXProgressItem* progress,
                           bool raise, bool append)
{
    Clear();
    XError.Clear();
    return PublicFrame(
        xeRead, raise, progress,
        [&] {
            OpenOwnedFile(mode, fileName, start);
            // file_ owns the stream; OpenOn gets it as a plain pointer, like any caller's stream.
            return OpenOn(mode, file_.get(), start, progress, append);
        },
        [&] { Close(); });
}

bool TXRStream::OpenStream(uint8_t mode, TStream* stream, int64_t start, TXProgressItem* progress, bool raise)
{
    return OpenStreamAs(mode, stream, start, progress, raise, false);
}

bool TXRStream::OpenFile(uint8_t mode, const std::string& fileName, int64_t start, TXProgressItem* progress,
                         bool raise)
{
    return OpenFileAs(mode, fileName, start, progress, raise, false);
}

bool TXRStream::OpenStreamAppend(uint8_t mode, TStream* stream, int64_t start, TXProgressItem* progress, bool raise)
{
    return OpenStream(mode, stream, start, progress, raise);
}

bool TXRStream::OpenFileAppend(uint8_t mode, const std::string& fileName, int64_t start, TXProgressItem* progress,
                               bool raise)
{
    return OpenFile(mode, fileName, start, progress, raise);
}

// ---- the file header ----

// File header (107 bytes at the container's start):
//   0 tag FQ | 4 u32 CRC-32 of the body | 8 75-byte body (XRFormat.h) | 83 24 reserved
// A failure of the stream is a failed write (code 14, raised), whatever the operation that
// wrote the header (an open for creating reports 13 for its own failures).
void TXRStream::WriteFileHeader()
{
    // Dropped first because the header bytes are about to change.
    DropView();
    header_.FormatVersion = 1;
    try {
        stream_->SetPosition(start_);
        stream_->WriteString(XREncodeFileHeader(tags_.FQ, header_));
        // Only a new container, with no groups read and not appending, sets appendPos_ to just
        // after the header and trims the stream.
        if (groups_.Count() == 0 && !appendMode_) {
            appendPos_ = kXRFileHeaderSize;
            // A new container: whatever the stream held after it is no part of it.
            if (stream_->Size() > start_ + kXRFileHeaderSize) stream_->SetSize(start_ + kXRFileHeaderSize);
        }
    } catch (const EStreamError&) {
        // Only EStreamError becomes the write code here; other exceptions pass through unchanged.
        XError.SetFirstError(xeWrite, 0, "file header", InnerRaise);
    }
}

bool TXRStream::ReadFileHeader()
{
    // Reads just the prefix (tag and CRC) and the body; the reserved tail is not read.
    std::string bytes(static_cast<size_t>(kXRChunkPrefix + kXRHeaderBodySize), '\0');
    try {
        stream_->SetPosition(start_);
        stream_->ReadBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    } catch (const std::exception&) {
        return false;
    }
    TLEReader r(bytes);
    const uint32_t tag = r.U32();
    const uint32_t crc = r.U32();
    const std::string_view body = r.Bytes(static_cast<size_t>(kXRHeaderBodySize));
    TLEReader b(body, kXRChunkPrefix);
    // header_ is overwritten even when the checks below reject it.
    header_ = XRDecodeHeaderBody(b);
    // A short read, a wrong tag, a CRC that differs from the body's, or a version other than 1
    // each rejects the header.
    bool accept = r.Ok() && b.Ok() && tag == tags_.FQ &&
                  crc == Crc32Of(body.data(), static_cast<int64_t>(body.size())) && header_.FormatVersion == 1;
    // The hook is asked only after these checks pass, and a throw from it counts as a rejection.
    if (accept && OnCheckHeader) {
        try {
            OnCheckHeader(this, accept);
        } catch (const std::exception&) {
            accept = false;
        }
    }
    // Recorded without raising; the caller sees false and decides.
    if (!accept) XError.SetFirstError(xeCrcMismatch, 0, "file header", false);
    return accept;
}

void TXRStream::SetHeader(const TXRFileHeader& header)
{
    header_.Kind = header.Kind;
    header_.AppID = header.AppID;
    header_.AppVersion = header.AppVersion;
    header_.Flags = header.Flags;
    header_.Name = XRStoredName(header.Name);
    header_.FormatVersion = 1;
}

bool TXRStream::CheckHeader(const TXRFileHeader& header, bool raise)
{
    // The given name is compared as passed, without going through XRStoredName.
    const bool ok = open_ && header_.Kind == header.Kind && header_.AppID == header.AppID &&
                    header_.AppVersion == header.AppVersion && header_.Flags == header.Flags &&
                    header_.Name == header.Name;
    // Only a mismatch touches XError here, while MatchHeader and MatchKind pass both outcomes to
    // SetResult.
    if (!ok) XError.SetError(xeWrongKind, 0, std::string(), raise);
    return ok;
}

bool TXRStream::MatchHeader(uint32_t kind, uint32_t appId, uint32_t appVersion, uint64_t flags, bool raise)
{
    const bool ok = open_ && header_.Kind == kind && header_.AppID == appId && header_.AppVersion == appVersion &&
                    header_.Flags == flags;
    XError.SetResult(ok, xeWrongKind, 0, std::string(), raise);
    return ok;
}

bool TXRStream::MatchKind(uint32_t kind, uint32_t appId, uint32_t appVersion, bool raise)
{
    const bool ok = open_ && header_.Kind == kind && header_.AppID == appId && header_.AppVersion == appVersion;
    XError.SetResult(ok, xeWrongKind, 0, std::string(), raise);
    return ok;
}

// ---- public data operations ----

bool TXRStream::AddGroupData(const std::string& name, TStream* data, TXProgressItem* progress, bool raise)
{
    XError.Clear();
    return PublicFrame(xeWrite, raise, progress, [&] {
        // An existing group with that name counts as success and writes nothing, so adding the
        // same name twice is harmless.
        if (groups_.FindByName(name)) return true;
        if (!CanWrite()) return false;
        // New ids are HighestId() + 1, so at UINT32_MAX no id is left and the add fails instead of
        // wrapping to 0.
        if (groups_.HighestId() == UINT32_MAX) return false;
        AppendGroup(groups_.HighestId() + 1, name, data, progress);
        return true;
    });
}

bool TXRStream::AddGroup(const std::string& name, const std::string& text, TXProgressItem* progress, bool raise)
{
    // The text is wrapped in a memory stream so that both forms go through AddGroupData.
    TMemoryStream data(text);
    return AddGroupData(name, &data, progress, raise);
}

bool TXRStream::AddRecord(const std::string& groupName, uint32_t kind, uint16_t entryCount, TXProgressItem* progress,
                          bool raise)
{
    XError.Clear();
    return PublicFrame(xeWrite, raise, progress, [&] {
        TXRGroupObject* g = groups_.FindByName(groupName);
        if (!g) return false;
        // The group found becomes Selected before the record is begun.
        groups_.Selected = g;
        BeginRecord(g->Id(), kind, entryCount, progress);
        return true;
    });
}

bool TXRStream::EndRecord(TXProgressItem* progress, bool raise)
{
    XError.Clear();
    return PublicFrame(xeWrite, raise, progress, [&] {
        CloseRecord(progress);
        return true;
    });
}

bool TXRStream::WriteEntry(int32_t type, TStream& stream, TXProgressItem* progress, bool raise)
{
    XError.Clear();
    return PublicFrame(xeWrite, raise, progress, [&] {
        // Passes the source's full size and position 0, so the whole stream is written, whatever
        // its current position.
        PutEntryStream(type, stream, stream.Size(), 0, progress);
        return true;
    });
}

bool TXRStream::WriteEntryString(int32_t type, const std::string& text, TXProgressItem* progress, bool raise)
{
    XError.Clear();
    return PublicFrame(xeWrite, raise, progress, [&] {
        PutEntryBuffer(type, text.data(), static_cast<int64_t>(text.size()), progress);
        return true;
    });
}

const TXRHeaderObject& TXRStream::ReadRecord(const TXRGroupObject& group, int recordIndex) const
{
    // Record returns nullptr for a slot emptied by Release.
    const TXRHeaderObject* record = group.Records.Record(recordIndex);
    if (!record) {
        XError.SetError(xeRead, 0,
                        "group \"" + group.Name() + "\": record " + std::to_string(recordIndex) +
                            " was let go after it was read",
                        InnerRaise);
        // Keeps the compiler from seeing a path that ends without returning a value.
        throw EXError(xeRead);  // not reached: SetError raises
    }
    return *record;
}

bool TXRStream::ReadEntry(const std::string& groupName, int recordIndex, int entryIndex, TStream& stream,
                          TXProgressItem* progress, bool raise)
{
    XError.Clear();
    return PublicFrame(xeRead, raise, progress, [&] {
        TXRGroupObject* g = groups_.FindByName(groupName);
        if (!g) return false;
        groups_.Selected = g;
        // Checked here, so ReadRecord only has to deal with released slots.
        if (recordIndex < 0 || recordIndex >= g->Records.Count()) return false;
        GetEntryStream(ReadRecord(*g, recordIndex), entryIndex, stream, progress);
        return true;
    });
}

bool TXRStream::ReadEntryString(const std::string& groupName, int recordIndex, int entryIndex, std::string& text,
                                TXProgressItem* progress, bool raise)
{
    // Emptied first, so a failed read leaves nothing from before in text.
    text.clear();
    XError.Clear();
    return PublicFrame(xeRead, raise, progress, [&] {
        TXRGroupObject* g = groups_.FindByName(groupName);
        if (!g) return false;
        groups_.Selected = g;
        if (recordIndex < 0 || recordIndex >= g->Records.Count()) return false;
        GetEntryBuffer(ReadRecord(*g, recordIndex), entryIndex, text, progress);
        return true;
    });
}
