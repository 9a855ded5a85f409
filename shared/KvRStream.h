// The KvFX archive: the container of setup packages, setup data, uninstall logs and installer
// language files. A container sits at a byte offset (its base) inside a stream or file: a
// checksummed header, the entries' data one block after another, and a chain of checksummed
// KvDX tables that index the entries (KvRStreamFormat.h holds the byte layout).
//
// TKvXResStream reads and writes one container. Every entry has a signed kind: negative kinds
// are stored as one zlib stream, positive kinds raw; the owners of the data give the absolute
// values their meaning. Entries are addressed by global index (the tables in chain order) or
// by table name and index within the table.
//
// Reporting: operations return false on failure and catch every exception inside. ErrorObject
// gets code 3 when a table's descriptor or entries fail their checksum (and when a CRC cannot
// be taken), code 4 when a table cannot be read otherwise (cut short, outside the stream,
// before the end of the previous table, more entries in use than stored or stored than fit,
// too many tables). A wrong container magic, header checksum or version sets no code; the
// callers set their own. Extraction failures set no code either (the foundation's block
// reader underneath leaves its own result in XError).
// Bounds: an entry's content may not exceed EntrySizeLimit (1 GiB unless lowered), the chain
// may not hold more than TableLimit tables.
// Ownership: a stream given to OpenStream stays the caller's and must outlive the open state;
// the file opened by OpenFile is owned and closed by Close. GUI thread (ErrorObject).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/XPersistent.h"
#include "shared/KvRStreamFormat.h"

class TStream;
class TFileStream;
class TLEReader;
class TLEWriter;

// Open modes (bits): create a new container, read an existing one, allow entries to be added.
// The system opens with kvrRead (2) or kvrCreate | kvrWrite (5).
enum : uint8_t {
    kvrCreate = 1,
    kvrRead = 2,
    kvrWrite = 4,
};

// CompressionLevel values (those of TXCompressionStream).
enum : uint8_t {
    kvcNone = 0,
    kvcFastest = 1,
    kvcDefault = 2,
    kvcMax = 3,
};

// One table in memory: its offset from the base, its descriptor and its entry records.
class TKvXResCustomRDObject : public TPersistent {
    QB_DECLARE_CLASS(TKvXResCustomRDObject)
public:
    int64_t Offset = 0;
    std::string Name;
    uint32_t Count = 0;
    uint32_t Capacity = 0;
    uint32_t EntriesCrc = 0;
    int64_t NextTableOffset = 0;
    int32_t ElementSize = 0;  // bytes per entry record
    bool Modified = false;

    TKvXResCustomRDObject() = default;

    virtual void SetCapacity(uint32_t capacity) = 0;
    virtual uint32_t GetCount() const = 0;
    virtual void SetEntry(uint32_t index, const TKvXResEntry& entry) = 0;
    // entry := the stored record, or zeros when index is not below Capacity.
    virtual void GetEntry(uint32_t index, TKvXResEntry& entry) const = 0;
    // Reserves the next index (growing Capacity when it is full); Modified := true.
    virtual bool AddEntry(uint32_t& index) = 0;

    // The bytes the table occupies: 128 + Capacity x ElementSize.
    int64_t RecordSize() const;
    // Reads the table at offset from the container's base. The table and its records must lie
    // inside the stream; Count may not exceed Capacity. Codes 3 and 4 as in the file comment;
    // a wrong magic sets none.
    bool Read(TStream& stream, int64_t base, int64_t offset);
    // Writes the table at offset from base with fresh EntriesCrc and DescriptorCrc. Raises
    // the stream's errors.
    void Write(TStream& stream, int64_t base, int64_t offset);

protected:
    // Fill the records from Capacity x ElementSize bytes / write them as such.
    virtual void ReadEntries(TLEReader& r) = 0;
    virtual void WriteEntries(TLEWriter& w) const = 0;

private:
    TKvDXDescriptor Descriptor() const;
};

// The KvDX table with 24-byte entry records.
class TKvXResRDObject : public TKvXResCustomRDObject {
    QB_DECLARE_CLASS(TKvXResRDObject)
public:
    TKvXResRDObject();
    explicit TKvXResRDObject(const std::string& name);

    void SetCapacity(uint32_t capacity) override;
    uint32_t GetCount() const override { return Count; }
    void SetEntry(uint32_t index, const TKvXResEntry& entry) override;
    void GetEntry(uint32_t index, TKvXResEntry& entry) const override;
    bool AddEntry(uint32_t& index) override;

protected:
    void ReadEntries(TLEReader& r) override;
    void WriteEntries(TLEWriter& w) const override;

private:
    std::vector<TKvXResEntry> entries_;
};

// The tables of a container in chain order; owns them.
class TKvXResCustomRDList {
public:
    int Count() const { return static_cast<int>(tables_.size()); }
    TKvXResCustomRDObject& Items(int index) const { return *tables_.at(static_cast<size_t>(index)); }
    TKvXResCustomRDObject& Add(std::unique_ptr<TKvXResCustomRDObject> table);
    void Clear() { tables_.clear(); }

    // The first table whose name equals name exactly (case-sensitive) after both are cut to
    // 99 characters; nullptr when there is none.
    TKvXResCustomRDObject* FindTable(const std::string& name) const;
    // entry := the entry with that global index (each table contributing its Count entries in
    // chain order), or zeros when the index lies beyond all tables.
    void GetEntryByIndex(int64_t index, TKvXResEntry& entry) const;

private:
    std::vector<std::unique_ptr<TKvXResCustomRDObject>> tables_;
};

class TKvXResStream : public TPersistent {
    QB_DECLARE_CLASS(TKvXResStream)
public:
    static constexpr int64_t kDefaultEntrySizeLimit = int64_t{1} << 30;
    static constexpr int kDefaultTableLimit = 10000;

    // 0 none, 1 fastest, 2 zlib's default, 3 best; used for negative kinds. Kept by Close.
    uint8_t CompressionLevel = kvcDefault;
    // The largest content an entry may extract to (inflated size for negative kinds).
    int64_t EntrySizeLimit = kDefaultEntrySizeLimit;
    // The most tables a chain may hold.
    int TableLimit = kDefaultTableLimit;

    TKvXResStream();
    ~TKvXResStream() override;
    TKvXResStream(const TKvXResStream&) = delete;
    TKvXResStream& operator=(const TKvXResStream&) = delete;

    // Works on stream (not owned) from base. Without the create bit the container there is
    // read and the result says whether it could be; a failed read leaves the object closed.
    // False for no stream, a negative base or a mode without any of the three bits.
    virtual bool OpenStream(uint8_t mode, int64_t base, TStream* stream);
    // The same on a file it opens: with the create bit a new or truncated file (an existing
    // file keeps its bytes when base > 0); otherwise the existing file, read-only without the
    // write bit. False when the file cannot be opened.
    virtual bool OpenFile(uint8_t mode, int64_t base, const std::string& fileName);
    // Ends the open state and drops the tables and header; closes an owned file.
    void Close();

    bool IsOpen() const { return (state_ & kOpen) != 0; }
    int64_t Base() const { return base_; }
    const TKvXResHeader& Header() const { return header_; }
    const TKvXResCustomRDList& Tables() const { return tables_; }

    // The header of a new container (Version 1, name cut at 99 characters).
    void SetHeader(uint32_t type, uint32_t id2, uint32_t id3, uint32_t id4, uint32_t id5, const std::string& name);
    // True when open and Type, Id2 and Id3 equal the arguments.
    bool CheckHeader(uint32_t type, uint32_t id2, uint32_t id3) const;
    // TotalSize when open, else 0.
    int64_t GetTotalSize() const;
    // The kind of the entry with that global index; 0 when index is not below EntryCount.
    int32_t GetEntryKind(int64_t index) const;

    // ---- writing ----
    // True when the table exists or a new empty table of that name (cut at 99) was appended.
    bool AddTable(const std::string& name);
    // Starts writing (needs the create or write bit): writes the header as it stands, which
    // reserves its 156 bytes. Entries then follow the header in a new container, or the
    // entry data already there in a container that was read or written before.
    bool BeginWrite();
    // Stores the whole source (from position 0) as a new entry of the last table, creating a
    // nameless table when there is none. Needs the write bit, BeginWrite and a kind other
    // than 0. On failure the reserved slot keeps kind 0.
    bool AddStreamEntry(int32_t kind, TStream& source);
    // The same into the named table; false when no table of that name exists.
    bool AddTableStreamEntry(const std::string& tableName, int32_t kind, TStream& source);
    bool AddTableFileEntry(const std::string& tableName, int32_t kind, const std::string& fileName);
    // Ends what BeginWrite started: writes the tables behind the entry data and the header
    // again. False without BeginWrite and when writing fails.
    bool EndWrite();

    // ---- reading ----
    bool ExtractByIndex(int64_t index, TStream& dest);
    // Extracts the entry with that global index into dest; expectedKind 0 takes any kind,
    // else its absolute value must equal that of the entry's kind.
    bool ExtractByIndexKind(int32_t expectedKind, int64_t index, TStream& dest);
    bool ExtractFromTable(const std::string& tableName, int64_t index, const std::string& fileName);
    // Extracts entry index of the named table into fileName.
    bool ExtractFromTableKind(const std::string& tableName, int32_t expectedKind, int64_t index,
                              const std::string& fileName);
    // Extracts into a temporary file beside fileName, checks the CRC and renames it over
    // fileName; on any failure the temporary file is removed and fileName stays as it was.
    bool ExtractEntryToFile(int32_t expectedKind, const TKvXResEntry& entry, const std::string& fileName);
    // Extracts entry into dest from its position 0 (dest is emptied first): the stored range
    // must lie inside the stream and the content within EntrySizeLimit; a raw kind 1 gets
    // "BM" as its first two bytes; true only when the CRC of dest equals the entry's Crc.
    bool ExtractEntry(int32_t expectedKind, const TKvXResEntry& entry, TStream& dest);

private:
    enum : uint8_t { kOpen = 1, kWriting = 2 };

    void Reset();
    bool ReadContainer();
    bool ReadTables();
    bool WriteHeader();
    bool WriteTables();
    // Open with the write bit, BeginWrite called, and a kind other than 0.
    bool CanWriteEntry(int32_t kind) const;
    bool WriteEntry(TKvXResCustomRDObject& table, int32_t kind, TStream& source);
    bool KindAccepted(int32_t expectedKind, const TKvXResEntry& entry) const;

    TKvXResHeader header_;
    int64_t base_ = 0;
    TStream* stream_ = nullptr;
    std::unique_ptr<TFileStream> file_;
    uint8_t state_ = 0;
    uint8_t mode_ = 0;
    int64_t writePos_ = 0;  // where the next entry goes, from the start of the stream
    TKvXResCustomRDList tables_;
};
