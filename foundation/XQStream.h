// TXQStream: the chunked container's format, reading and writing (tag base "XX": language
// data, language files, advertising cache); TKvQStream: the same with tag base "Kv" (filter
// base, filter log, accounts, message log). See XRStream.h for the container's contract and
// XRFormat.h for the byte layout.
//
// Reading the index follows the chain of next pointers from the file header. Every offset
// must lie past its unit and every size inside its unit before anything is read or
// allocated (code 15 otherwise), so no file can make the reader loop or exhaust memory. A
// chain that breaks off at the end of the stream (a marker, chunk or unit cut short, or
// space never written) ends the index at the last complete unit: the container opens with
// code 16, as one without an end marker.
// Appending reads the index the same way (so group ids and names are known), then writes
// the next unit over whatever followed the last complete one. The end of the chain and the
// groups are kept per file when an append closes, and the next append open of the file
// takes them instead of the walk while the file is unchanged, in this process or a later one
// (see XQStreamChainEnd.cpp).
#pragma once

#include "foundation/XRStream.h"

class TXQStream : public TXRStream {
    QB_DECLARE_CLASS(TXQStream)
public:
    TXQStream() = default;

    // base: two characters; anything else raises EConvertError.
    void SetTagBase(std::string_view base) override;
    bool ReadIndex(TXProgressItem* progress) override;
    void AppendGroup(uint32_t id, const std::string& name, TStream* data, TXProgressItem* progress) override;
    void BeginRecord(uint32_t groupId, uint32_t kind, uint16_t entryCount, TXProgressItem* progress) override;
    void PutEntryBuffer(int32_t type, const void* buffer, int64_t count, TXProgressItem* progress) override;
    void PutEntryStream(int32_t type, TStream& source, int64_t size, int64_t position,
                        TXProgressItem* progress) override;
    void CloseRecord(TXProgressItem* progress) override;
    void GetEntryBuffer(const TXRHeaderObject& record, int entryIndex, std::string& buffer,
                        TXProgressItem* progress) override;
    void GetEntryStream(const TXRHeaderObject& record, int entryIndex, TStream& stream,
                        TXProgressItem* progress) override;
    bool OpenStreamAppend(uint8_t mode, TStream* stream, int64_t start, TXProgressItem* progress,
                          bool raise) override;
    bool OpenFileAppend(uint8_t mode, const std::string& fileName, int64_t start, TXProgressItem* progress,
                        bool raise) override;
    bool Pack(TStream& destination, TXProgressItem* progress, bool raise) override;

    // How often this process kept the end of a chain at the close of an append, and how often
    // an append open took a kept end instead of walking the chain (Stored: of those, how many
    // came from the file itself, kept there by an earlier process).
    struct TChainEndCounts {
        uint64_t Kept = 0;
        uint64_t Taken = 0;
        uint64_t Stored = 0;
    };
    static TChainEndCounts ChainEndCounts();
    // Drops the ends this process keeps in memory, so the next append open of each file goes
    // on as the first one of a new process would.
    static void ForgetKeptChainEnds();

protected:
    // Reads the chunk at chunkPos of the unit that ends at unitEnd into the index (bytes: the
    // stream's view).
    void ScanChunk(TStream& in, std::string_view bytes, int64_t chunkPos, int64_t unitEnd);
    // The chain walk of an append (see there), and what a unit that is not a valid next
    // pointer means: returns when it ends the chain, fails (11) when the chain is broken.
    void ScanChainForAppend(TStream& in, int64_t size);
    void TornOrBroken(TStream& in, std::string_view bytes, int64_t unit, bool nextTag);
    void ScanGroup(TStream& in, int64_t chunkPos, int64_t room, uint32_t crc);
    void ScanRecord(std::string_view unit, int64_t chunkPos, uint32_t crc);
    // The body after a chunk's prefix, when the chunk's head fits in room and the CRC holds.
    std::string ReadChunkBody(TStream& in, int64_t chunkPos, int64_t room, int64_t headSize, int64_t bodySize,
                              uint32_t crc, const char* what) const;
    // Where the next entry of the open record goes: fails (14) when no entry is left; then
    // the descriptor of the block just written, and the write position after it.
    void BeginEntry();
    void EndEntry(int32_t type, uint32_t crc, int64_t stored);
    // Drops a record left open, writes the end marker that holds the place of the next unit
    // at AppendPos and cuts off whatever followed it.
    void BeginUnit();
    // The next pointer at AppendPos, then the end marker at its offset.
    void WriteNext(int64_t offset);
    void WriteEnd(int64_t at);
    // The group that records of groupId join (one without a chunk is made when none exists).
    TXRGroupObject& GroupOfRecord(uint32_t groupId);
    // Record code (raising) with a text that says where.
    [[noreturn]] void Fail(int32_t code, const std::string& what) const;
    void RequireWrite();
    // The end of the chain kept from the last append to this very file, when the file is
    // unchanged since (XQStreamChainEnd.cpp): false leaves the index empty for the walk.
    bool RestoreChainEnd();
    // Keeps the end of the chain for the next append open, when the chain is whole.
    void Closing() override;
    void keepChainEnd();
    // Drops the end stored with the file (a reader found its chain damaged).
    void ForgetStoredChainEnd();
    void Clear() override;

    // The chain ends at AppendPos with nothing half written: no unit begun and not finished.
    bool chainWhole_ = false;
    // A unit was finished since the open, so an end marker follows it.
    bool unitWritten_ = false;
    // The unit whose next pointer leads to AppendPos (0: none, the chain is empty).
    int64_t lastUnit_ = 0;
};

class TKvQStream : public TXQStream {
    QB_DECLARE_CLASS(TKvQStream)
public:
    TKvQStream();
};
