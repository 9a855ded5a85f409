// The in-memory index of a chunked container: its groups (TXRGroupObject) in the order their
// chunks were met, each with its records (TXRHeaderObject) in file order. Records hold their
// entry descriptors; the entry bytes stay in the stream and are read on demand.
// TXQHeaderObject and TXQGroupObject read and write their chunks in the container's layout.
// Ownership: the group list owns its groups, a group owns its records and its data. Chunk
// reads and writes raise (EXError with code 11 for a CRC mismatch, 15 for a size outside its
// unit, or stream errors). One thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/XClasses.h"
#include "foundation/XRFormat.h"
#include "foundation/XStreams.h"

// A chunk of the index: where its tag lies and whether its body was read or written.
class TXRObject : public TObject {
    QB_DECLARE_CLASS(TXRObject)
public:
    uint64_t Position = 0;  // offset of the chunk's tag from the container's start
    bool Loaded = false;
};

// One record: its 28-byte body and its entry descriptors.
class TXRHeaderObject : public TXRObject {
    QB_DECLARE_CLASS(TXRHeaderObject)
public:
    TXRRecordBody Body;
    TXREntryList Entries;  // Body.Count descriptors

    // Writes the 36-byte chunk head (table CRC and body CRC taken anew) and the table.
    virtual void WriteTable(TStream& stream, int64_t start, uint32_t tagHQ) = 0;

    uint16_t Count() const { return static_cast<uint16_t>(Entries.size()); }
    // Offsets from the container's start. Entry sizes are checked against the record's unit
    // when it is read, so these sums cannot overflow.
    uint64_t DataOffset() const { return Position + kXRRecordHeadSize + kXREntrySize * Entries.size(); }
    uint64_t EntryOffset(size_t index) const;
    // Head, table and entry bytes.
    uint64_t ChunkSize() const;
};

class TXQHeaderObject : public TXRHeaderObject {
    QB_DECLARE_CLASS(TXQHeaderObject)
public:
    void WriteTable(TStream& stream, int64_t start, uint32_t tagHQ) override;
};

// The records of one group in file order (owning). A reader that reads each record once
// may let go of a record it has read (Release), so that the index holds only what is still
// to be read: the record's place stays, empty (Record gives nullptr).
class TXRHeaderList : public TObjectList {
    QB_DECLARE_CLASS(TXRHeaderList)
public:
    TXRHeaderList() : TObjectList(true) {}
    TXRHeaderObject* Record(int index) const { return static_cast<TXRHeaderObject*>(Items(index)); }
    void Release(int index) { delete Replace(index, nullptr); }
    bool AnyReleased() const;
};

// One group: its 85-byte body, its data (uncompressed) and its records. A group made for a
// record that came before its chunk has Position 0 until the chunk fills it in.
class TXRGroupObject : public TXRObject {
    QB_DECLARE_CLASS(TXRGroupObject)
public:
    TXRGroupBody Body;
    TMemoryStream Data;
    TXRHeaderList Records;

    // Inflates the stored data after the body into Data and checks its CRC; the inflated
    // size may not exceed limit.
    virtual void ReadData(TStream& stream, int64_t start, int64_t limit) = 0;
    // Compresses Data, sets the data CRC and stored size, and writes the chunk at Position.
    virtual void WriteChunk(TStream& stream, uint32_t tagGQ, int64_t start) = 0;
    virtual int64_t ChunkSize() const { return kXRGroupHeadSize; }

    bool HasChunk() const { return Position != 0; }
    const std::string& Name() const { return Body.Name; }
    uint32_t Id() const { return Body.Id; }
};

class TXQGroupObject : public TXRGroupObject {
    QB_DECLARE_CLASS(TXQGroupObject)
public:
    void ReadData(TStream& stream, int64_t start, int64_t limit) override;
    void WriteChunk(TStream& stream, uint32_t tagGQ, int64_t start) override;
};

// All groups in the order their chunks (or first records) were met (owning), the classes of
// new groups and records, and the selected group.
class TXRGroupList : public TObjectList {
    QB_DECLARE_CLASS(TXRGroupList)
public:
    TXRGroupList() : TObjectList(true) {}

    const TClassInfo* RecordClass = &TXQHeaderObject::StaticClass();
    const TClassInfo* GroupClass = &TXQGroupObject::StaticClass();
    TXRGroupObject* Selected = nullptr;

    TXRGroupObject* Group(int index) const { return static_cast<TXRGroupObject*>(Items(index)); }
    // Appends a group (taking ownership); the first group of an id is the one found by it.
    void AddGroup(TXRGroupObject* group);
    // Groups are added only through AddGroup; ClearGroups empties the list and the lookups.
    void ClearGroups();
    // The first group whose stored name equals name exactly (with case); nullptr when none.
    TXRGroupObject* FindByName(std::string_view name) const;
    TXRGroupObject* FindById(uint32_t id) const;
    uint32_t HighestId() const { return highestId_; }
    TXRGroupObject* NewGroup() const;
    TXRHeaderObject* NewRecord() const;

private:
    std::unordered_map<uint32_t, TXRGroupObject*> byId_;
    uint32_t highestId_ = 0;
};
