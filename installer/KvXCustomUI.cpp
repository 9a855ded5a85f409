/*
 * Reads and writes one setup container. A load opens the container at BaseOffset and checks its
 * identity. It reads entry 0 into the virtual header loader, then creates an object for each later
 * non-payload entry and adds it to Objects, firing OnLoadProgress as Count and Position advance. A
 * save writes the header record, then each object's record, then the payloads copied from a source
 * package, then those WritePayloads adds. NumberPayloads runs first and numbers new payloads after
 * the copied ones. LoadScope closes the container and zeroes the counters on every return from a
 * load.
 */
#include "installer/KvXCustomUI.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "foundation/XErrors.h"
#include "installer/KvXInstTypes.h"
#include "installer/KvXMacros.h"
#include "platform/PlatformFiles.h"
#include "shared/KvRStream.h"

namespace {

// Entries of either sign of this kind are payloads: LoadEntries passes them over and
// SourcePayloads collects them.
bool IsPayloadKind(int32_t kind) { return kind == 4 || kind == -4; }

// The entries a loader walks: what the header counts, but never more than the tables hold.
int64_t EntriesHeld(const TKvXResStream& container)
{
    int64_t held = 0;
    const TKvXResCustomRDList& tables = container.Tables();
    for (int i = 0; i < tables.Count(); ++i) held += tables.Items(i).GetCount();
    // Example: tables holding 5 and 3 entries under a header that counts 1000 give 8. The
    // INT32_MAX cap keeps the narrowing cast in LoadFromStream in range.
    return std::min<int64_t>({held, container.Header().EntryCount, INT32_MAX});
}

bool AcceptedIdentity(const TKvXResStream& container)
{
    return container.CheckHeader(TKvXCustomUI::kContainerType, TKvXCustomUI::kContainerType, 0) ||
           container.CheckHeader(0, 0, 0);
}

// Closes the container and ends the load's counters on every way out.
struct LoadScope {
    TKvXCustomUI& owner;
    TKvXResStream& container;
    // Built after the container in LoadFromStream, so it runs before the container's own
    // destructor. It also runs after a successful AfterLoad, so Count and Position read 0 once any
    // load has returned.
    ~LoadScope()
    {
        container.Close();
        owner.Count = 0;
        owner.Position = 0;
    }
};

}  // namespace

TKvXCustomUI::TKvXCustomUI() = default;

TKvXCustomUI::~TKvXCustomUI() { Objects.Clear(); }

bool TKvXCustomUI::AfterLoad() { return true; }

bool TKvXCustomUI::BeforeSave() { return true; }

void TKvXCustomUI::InitMacros() { kvinst::InitMacros(); }

void TKvXCustomUI::FireLoadProgress()
{
    if (OnLoadProgress) OnLoadProgress(this);
}

bool TKvXCustomUI::LoadFromStream(TStream& stream, bool loadObjects)
{
    Objects.Clear();
    TKvXResStream container;
    // Set before OpenStream so the limit holds from the first read.
    container.EntrySizeLimit = kMaxEntrySize;
    LoadScope scope{*this, container};
    const bool opened = container.OpenStream(kvrRead, BaseOffset, &stream);
    // Count includes the header entry 0. A failed open gives 0, so the progress listener sees an
    // empty load.
    Count = opened ? static_cast<int32_t>(EntriesHeld(container)) : 0;
    Position = 0;
    // Fired even when the open failed, before the early return.
    FireLoadProgress();
    // Count below 1 means there is not even a header entry.
    if (!opened || !AcceptedIdentity(container) || Count < 1) return false;

    TMemoryStream header;
    if (!container.ExtractByIndex(0, header)) return false;
    // Rewound so LoadHeader reads the extracted record from its start.
    header.SetPosition(0);
    if (!LoadHeader(header)) return false;
    // InitMacros is virtual, so a class that overrides it runs after its header record has been
    // read.
    InitMacros();
    FireLoadProgress();
    // Without loadObjects only the header is read, and Objects stays empty from the Clear above.
    if (loadObjects && !LoadEntries(container, loadObjects)) return false;
    return AfterLoad();
}

bool TKvXCustomUI::LoadEntries(TKvXResStream& container, bool /*loadObjects*/)
{
    // Starts at 1 to skip the header. Position counts every entry, payloads included: with Count
    // 5, Position ends at 4.
    for (int64_t index = 1; index < Count; ++index) {
        const int32_t kind = container.GetEntryKind(index);
        if (!IsPayloadKind(kind) && !LoadObject(container, index, kind)) return false;
        ++Position;
        FireLoadProgress();
    }
    return true;
}

bool TKvXCustomUI::LoadObject(TKvXResStream& container, int64_t index, int32_t kind)
{
    std::unique_ptr<TKvXInstCustomObject> object = CreateInstObject(kind);
    // An unknown kind, or the abstract base kind, ends the whole load. Objects read earlier stay
    // in Objects.
    if (!object || kind == kInstCustomObject) return false;
    TMemoryStream record;
    if (!container.ExtractByIndex(index, record)) return false;
    record.SetPosition(0);
    if (!object->LoadFromStream(Version, record)) return false;
    // Released into the owning list only after its record read. On any earlier return, the
    // unique_ptr frees the object.
    Objects.Add(object.release());
    return true;
}

bool TKvXCustomUI::LoadFromFile(const std::string& fileName, bool loadObjects)
{
    // An exception from opening the file also answers false.
    try {
        TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
        return LoadFromStream(file, loadObjects);
    } catch (const std::exception&) {
        return false;
    }
}

void TKvXCustomUI::NumberPayloads(int32_t& /*next*/) {}

bool TKvXCustomUI::WritePayloads(TKvXResStream& /*container*/) { return true; }

namespace {

// The payload entries of a source container, in order (each one's global index).
std::vector<int64_t> SourcePayloads(TKvXResStream& source)
{
    std::vector<int64_t> payloads;
    const int64_t count = EntriesHeld(source);
    for (int64_t i = 0; i < count; ++i) {
        if (IsPayloadKind(source.GetEntryKind(i))) payloads.push_back(i);
    }
    return payloads;
}

bool CopyPayloads(TKvXResStream& source, const std::vector<int64_t>& payloads, TKvXResStream& container)
{
    for (int64_t index : payloads) {
        TMemoryStream bytes;
        if (!source.ExtractByIndex(index, bytes)) return false;
        if (!container.AddTableStreamEntry(TKvXCustomUI::kFilesTable, TKvXCustomUI::kPayloadKind, bytes))
            return false;
    }
    return true;
}

}  // namespace

bool TKvXCustomUI::SaveToStream(TStream& stream, TStream* source)
{
    if (!BeforeSave()) return false;
    TKvXResStream container;
    container.CompressionLevel = kvcMax;
    if (!container.OpenStream(kvrCreate | kvrWrite, 0, &stream)) return false;
    TMemoryStream header;
    if (!SaveHeader(header)) return false;
    container.SetHeader(kContainerType, kContainerType, 0, 0, 0, kContainerName);
    if (!container.BeginWrite() || !container.AddTable(kObjectsTable) || !container.AddTable(kFilesTable) ||
        !container.AddTableStreamEntry(kObjectsTable, kHeaderKind, header))
        return false;

    TKvXResStream sourceContainer;
    std::vector<int64_t> sourcePayloads;
    if (source) {
        if (!sourceContainer.OpenStream(kvrRead, 0, source)) return false;
        sourcePayloads = SourcePayloads(sourceContainer);
    }
    // Example: a source with 3 payloads makes the first new payload index 3. This matches its slot
    // in the files table, because copied payloads are added before WritePayloads.
    int32_t next = static_cast<int32_t>(sourcePayloads.size());
    // Numbered before the object records below are written, so each record carries its payload's
    // new index.
    NumberPayloads(next);
    for (int i = 0; i < Objects.Count(); ++i) {
        TKvXInstCustomObject* object = Objects.Items(i);
        TMemoryStream record;
        if (!object->SaveToStream(Version, record) ||
            !container.AddTableStreamEntry(kObjectsTable, object->TypeCode, record))
            return false;
    }
    if (source && !CopyPayloads(sourceContainer, sourcePayloads, container)) return false;
    if (!WritePayloads(container)) return false;
    // EndWrite's result is kept so that Close runs either way.
    const bool ended = container.EndWrite();
    container.Close();
    return ended;
}

bool TKvXCustomUI::SaveToFile(const std::string& fileName, TStream* source)
{
    try {
        TMemoryStream bytes;
        if (!SaveToStream(bytes, source)) return false;
        std::string error;
        int reason = 0;
        // The whole container is built in memory first, so the file is touched only once saving
        // has succeeded.
        if (platform::WriteFileAtomic(fileName, bytes.DataString(), 0644, error, &reason)) return true;
        // Only a positive system error number is recorded.
        if (reason > 0) XError.SetError(xeWrite, reason, fileName, false);
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

void TKvXCustomUI::ReverseObjects(TKvXInstObjectList& list)
{
    std::vector<TObject*> items;
    for (int i = list.Count() - 1; i >= 0; --i) items.push_back(list.Items(i));
    const bool owns = list.OwnsObjects();
    // Ownership is switched off so Clear detaches the objects without freeing them, then restored.
    // Example: a, b, c becomes c, b, a.
    list.SetOwnsObjects(false);
    list.Clear();
    for (TObject* o : items) list.Add(static_cast<TKvXInstCustomObject*>(o));
    list.SetOwnsObjects(owns);
}
