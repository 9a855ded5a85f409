// The chunked container: a file header, then a chain of units (a next pointer followed by a
// group or record chunk), then an end marker, in a file or a stretch of any stream. Units are
// only ever appended; a finished unit is never rewritten, so the container on disk is complete
// between any two writes.
//
// TXRStream holds the state, opening and closing, the header checks and the public data
// operations; TXQStream (XQStream.h) implements the format's reading and writing.
//
// Reporting: public data operations clear XError, return a Boolean and record their code with
// SetResultFirst (13 reading, 14 writing) so that a more precise earlier code (11 CRC or tag,
// 12 header, 15 chain, 16 no end marker) survives; with raise true a failure raises EXError.
// The inner operations (ReadIndex, AppendGroup, BeginRecord, PutEntry*, CloseRecord,
// GetEntry*) raise on failure after recording their code. A given progress item is done at
// the end of each public operation.
// Ownership: the stream passed to OpenStream is not owned; the file stream made by OpenFile
// is. Index objects belong to the container. GUI thread (XError).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/XPersistent.h"
#include "foundation/XRFormat.h"
#include "foundation/XRIndex.h"
#include "foundation/XStreams.h"

class TXProgressItem;
class TStreamView;
class TXInflater;

// Open modes (a set).
enum : uint8_t {
    xrmCreate = 1,        // write a new container
    xrmOpenOrCreate = 2,  // open an existing one, or write a new one in an empty stream
    xrmRead = 4,
    xrmWrite = 8,
};

// Asked to accept a file header after the container's own checks passed.
using TXCheckHeaderEvent = std::function<void(TObject* sender, bool& accept)>;

class TXRStream : public TPersistent {
    QB_DECLARE_CLASS(TXRStream)
public:
    TXRStream();
    ~TXRStream() override;

    // ---- format operations, implemented by TXQStream ----
    virtual void SetTagBase(std::string_view base) = 0;
    virtual void Clear();
    // Reads the file header and the chain of units into the index.
    virtual bool ReadIndex(TXProgressItem* progress) = 0;
    virtual void AppendGroup(uint32_t id, const std::string& name, TStream* data, TXProgressItem* progress) = 0;
    virtual void BeginRecord(uint32_t groupId, uint32_t kind, uint16_t entryCount, TXProgressItem* progress) = 0;
    virtual void PutEntryBuffer(int32_t type, const void* buffer, int64_t count, TXProgressItem* progress) = 0;
    virtual void PutEntryStream(int32_t type, TStream& source, int64_t size, int64_t position,
                                TXProgressItem* progress) = 0;
    virtual void CloseRecord(TXProgressItem* progress) = 0;
    // Read entry entryIndex of record into buffer / into stream from its position 0 (the stream
    // is emptied first), checking the entry's CRC.
    virtual void GetEntryBuffer(const TXRHeaderObject& record, int entryIndex, std::string& buffer,
                                TXProgressItem* progress) = 0;
    virtual void GetEntryStream(const TXRHeaderObject& record, int entryIndex, TStream& stream,
                                TXProgressItem* progress) = 0;

    // ---- opening (code 13) ----
    virtual bool OpenStream(uint8_t mode, TStream* stream, int64_t start, TXProgressItem* progress, bool raise);
    virtual bool OpenFile(uint8_t mode, const std::string& fileName, int64_t start, TXProgressItem* progress,
                          bool raise);
    // Open for appending new units after the last complete one (TXQStream).
    virtual bool OpenStreamAppend(uint8_t mode, TStream* stream, int64_t start, TXProgressItem* progress,
                                  bool raise);
    virtual bool OpenFileAppend(uint8_t mode, const std::string& fileName, int64_t start, TXProgressItem* progress,
                                bool raise);
    // Writes a compact copy (no deleted groups or records, records behind their group) at
    // position 0 of destination. Code 14 (13 when the container cannot be read).
    virtual bool Pack(TStream& destination, TXProgressItem* progress, bool raise) = 0;

    // Ends the open state; a record left open is dropped and its bytes cut off.
    void Close();
    bool IsOpen() const { return open_; }
    bool CanRead() const { return open_ && (mode_ & xrmRead) != 0; }
    bool CanWrite() const { return open_ && (mode_ & xrmWrite) != 0; }

    // ---- public data operations ----
    bool AddGroupData(const std::string& name, TStream* data, TXProgressItem* progress, bool raise);
    bool AddGroup(const std::string& name, const std::string& text, TXProgressItem* progress, bool raise);
    bool AddRecord(const std::string& groupName, uint32_t kind, uint16_t entryCount, TXProgressItem* progress,
                   bool raise);
    bool EndRecord(TXProgressItem* progress, bool raise);
    bool WriteEntry(int32_t type, TStream& stream, TXProgressItem* progress, bool raise);
    bool WriteEntryString(int32_t type, const std::string& text, TXProgressItem* progress, bool raise);
    bool ReadEntry(const std::string& groupName, int recordIndex, int entryIndex, TStream& stream,
                   TXProgressItem* progress, bool raise);
    bool ReadEntryString(const std::string& groupName, int recordIndex, int entryIndex, std::string& text,
                         TXProgressItem* progress, bool raise);

    // ---- the file header (no XError.Clear of their own) ----
    // Copies kind, application id and version, flags and name (cut to 50) and sets version 1.
    void SetHeader(const TXRFileHeader& header);
    const TXRFileHeader& Header() const { return header_; }
    // True when open and all five fields equal those given (name with case); else code 12.
    bool CheckHeader(const TXRFileHeader& header, bool raise);
    // The same without the name / with kind, application id and version only; through SetResult.
    bool MatchHeader(uint32_t kind, uint32_t appId, uint32_t appVersion, uint64_t flags, bool raise);
    bool MatchKind(uint32_t kind, uint32_t appId, uint32_t appVersion, bool raise);
    // Writes the 107-byte file header at the container's start (raises on failure). In a
    // container without groups that is not appending, everything after it is cut off.
    void WriteFileHeader();

    // ---- state ----
    const TXRTags& Tags() const { return tags_; }
    std::string TagBase() const { return tagBase_; }
    int64_t Start() const { return start_; }
    int64_t AppendPos() const { return appendPos_; }
    uint8_t Mode() const { return mode_; }
    bool AppendMode() const { return appendMode_; }
    bool EndSeen() const { return endSeen_; }
    uint8_t Level() const { return level_; }
    TXRGroupList& Groups() { return groups_; }
    const TXRGroupList& Groups() const { return groups_; }
    TStream* Stream() const { return stream_; }

    TXCheckHeaderEvent OnCheckHeader;
    // Permission bits of files that OpenFile creates (0600 for files holding passwords).
    unsigned FilePermissions = 0644;
    // The most bytes one entry or a group's data may inflate to; more fails the read (13).
    int64_t MaxInflatedSize = int64_t{256} << 20;
    // The most bytes all entry reads of one open container may inflate to together
    // (negative: no bound); a read that would pass it fails (13) and so does every later one.
    int64_t MaxInflatedTotal = -1;
    int64_t InflatedTotal() const { return inflatedTotal_; }
    bool InflateBudgetSpent() const { return budgetSpent_; }

protected:
    // Reads and checks the file header (tag, CRC, version 1, OnCheckHeader); code 11.
    bool ReadFileHeader();
    // Remembers the stream, mode and start; false for a nil stream.
    bool BeginOpen(uint8_t mode, TStream* stream, int64_t start);
    // Writes a new header (create, or open-or-create of an empty stream) or reads the index;
    // append marks append mode for an existing container.
    bool OpenOn(uint8_t mode, TStream* stream, int64_t start, TXProgressItem* progress, bool append);
    // The public open operations with or without append mode (code 13; closed on failure).
    bool OpenStreamAs(uint8_t mode, TStream* stream, int64_t start, TXProgressItem* progress, bool raise,
                      bool append);
    bool OpenFileAs(uint8_t mode, const std::string& fileName, int64_t start, TXProgressItem* progress, bool raise,
                    bool append);
    // Record recordIndex (in range) of group; raises (13) when it was let go (Release).
    const TXRHeaderObject& ReadRecord(const TXRGroupObject& group, int recordIndex) const;
    // Opens the file for the mode (share modes have no counterpart here).
    void OpenOwnedFile(uint8_t mode, const std::string& fileName, int64_t start);
    bool NeedsNewHeader();
    // The container's stream as one block of bytes (made on first use); dropped before
    // anything is written, so that it always shows what the stream holds.
    const TStreamView& View();
    void DropView();
    // The inflate state that entry reads share.
    TXInflater& Inflater();
    // Called by Close while the container is still open (not from the destructor).
    virtual void Closing() {}

    std::string tagBase_;
    TXRTags tags_;
    TXRFileHeader header_;
    int64_t start_ = 0;
    int64_t appendPos_ = 0;
    TStream* stream_ = nullptr;
    std::unique_ptr<TFileStream> file_;
    bool open_ = false;
    bool appendMode_ = false;
    uint8_t mode_ = 0;
    bool endSeen_ = false;
    uint8_t level_ = 2;
    TXRGroupList groups_;
    std::unique_ptr<TXRHeaderObject> current_;  // the record being written
    uint16_t currentEntry_ = 0;
    int64_t entryPos_ = 0;  // where the next entry of the current record goes (from start)
    std::unique_ptr<TStreamView> view_;
    int64_t inflatedTotal_ = 0;
    bool budgetSpent_ = false;
    std::unique_ptr<TXInflater> inflater_;
};
