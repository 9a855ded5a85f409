// The common base of the setup data (TKvXInstall) and the uninstall log (TKvXUndo): both are
// one KvFX container with the same layout, which this class reads and writes; the classes
// supply their header record.
//
// Container layout (at BaseOffset of the stream it is read from):
//   header    Type 101, Id2 101, Id3 0, Id4 0, Id5 0, name "Korvane Setup Data"; a reader
//             accepts the identity (Type, Id2, Id3) = (101, 101, 0) or (0, 0, 0)
//   "objects" entry 0: the header record (kind -900); entries 1 to n: one object record per
//             install-script object, its TypeCode as kind (KvXInstObject.h)
//   "files"   the payloads of the file objects, kind -4 each, in payload-index order (setup
//             data only; empty in logs)
// Written at the container's best compression. Loading walks at most the entries the tables
// hold and lets no entry inflate past kMaxEntrySize.
//
// Ownership: Objects owns the objects. A stream given to the loaders or savers stays the
// caller's. Failures answer false (a partial load keeps the objects read before it failed).
// GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/XStreams.h"
#include "installer/KvXInstObject.h"

class TKvXResStream;

class TKvXCustomUI : public TObject {
public:
    static constexpr int32_t kHeaderKind = -900;
    static constexpr int32_t kPayloadKind = -4;
    static constexpr uint32_t kContainerType = 101;
    static constexpr const char* kContainerName = "Korvane Setup Data";
    static constexpr const char* kObjectsTable = "objects";
    static constexpr const char* kFilesTable = "files";
    // The largest header or object record a load inflates.
    static constexpr int64_t kMaxEntrySize = int64_t{64} << 20;

    using TProgressEvent =
        std::function<void(TObject* sender, uint8_t stage, int32_t percent, const std::string& text)>;

    TKvXCustomUI();
    ~TKvXCustomUI() override;
    TKvXCustomUI(const TKvXCustomUI&) = delete;
    TKvXCustomUI& operator=(const TKvXCustomUI&) = delete;

    int32_t Count = 0;     // entries of the container while a load runs, else 0
    int32_t Position = 0;  // entries handled so far in the running load, else 0
    TNotifyEvent OnLoadProgress;  // after the open, after the header, after each further entry
    TProgressEvent OnProgress;    // fired by the runs before each object
    int64_t BaseOffset = 0;       // where the container starts in the stream it is read from
    TKvXInstObjectList Objects{true};
    int32_t Version = 0;  // format version of the header record; passed to every object record

    // The header record from / into a stream of its own.
    [[nodiscard]] virtual bool LoadHeader(TStream& stream) = 0;
    [[nodiscard]] virtual bool SaveHeader(TStream& stream) = 0;
    // Called at the end of a successful load / before a save; true in the base.
    virtual bool AfterLoad();
    virtual bool BeforeSave();
    // Clears the six install macro values; the classes then set them from their header.
    virtual void InitMacros();

    // Reads the container at BaseOffset: the header record, then, with loadObjects, every
    // object record (payload entries are passed over). False for a container that does not
    // open, a foreign identity, a header or record that does not read, or an entry whose kind
    // is no type code.
    bool LoadFromStream(TStream& stream, bool loadObjects);
    bool LoadFromFile(const std::string& fileName, bool loadObjects);
    // Writes the container at the start of stream. source: the setup package the objects came
    // from (its payloads are carried over and new ones numbered after them), or nullptr.
    bool SaveToStream(TStream& stream, TStream* source = nullptr);
    // Saves into a temporary file beside fileName that is renamed over it only when the whole
    // container was written; on failure an existing file stays as it was, and a write the
    // system refused leaves its reason in XError (code 14, the system error number).
    bool SaveToFile(const std::string& fileName, TStream* source = nullptr);

    // Reverses the order of the list in place.
    static void ReverseObjects(TKvXInstObjectList& list);

protected:
    // The payload work of a builder's save (setup data); nothing in the base.
    // NumberPayloads: for each object, when it brings a payload, give it the next index.
    virtual void NumberPayloads(int32_t& next);
    // Adds the payloads of the objects to the "files" table in that order.
    [[nodiscard]] virtual bool WritePayloads(TKvXResStream& container);

private:
    bool LoadEntries(TKvXResStream& container, bool loadObjects);
    bool LoadObject(TKvXResStream& container, int64_t index, int32_t kind);
    void FireLoadProgress();
};
