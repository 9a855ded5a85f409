/*
 * Moves the groups of a filer into and out of a chunked container, one container group per filer
 * group. TXRStreamFiler makes a fresh container for each operation, opens it on a stream or a
 * file, and hands it to each TXRStreamFilerGroup in turn. A group writes a header record and one
 * record per item, and reads them back into its header object and bound list. Failures inside a
 * step raise through XError and are caught at the item, group or operation level, where they
 * become a false result. While reading, a failed record is reported to the filer and the remaining
 * records are still read.
 */
#include "foundation/XRStreamFiler.h"

#include "foundation/XObjectComponent.h"
#include "foundation/XObjectText.h"
#include "foundation/XQStream.h"
#include "foundation/XSysUtils.h"
#include "platform/HeapGrowth.h"

QB_IMPLEMENT_CLASS(TXRStreamFilerGroup, TXFilerGroup)
QB_IMPLEMENT_CLASS(TXRStreamFiler, TXFiler)

namespace {

// Raises the recorded failure of a hook or step that answered false: code (first kept).
void check(bool ok, int32_t code, const std::string& where)
{
    // The raise flag is true, so a hook that answers false leaves the current step by exception;
    // ReadItem, ReadGroup, WriteGroup and the stream operations catch it.
    if (!ok) XError.SetFirstError(code, 0, where, true);
}

// Only collection items and TXObject carry a Text; any other item, and a null pointer, yields an
// empty string, which WriteItem stores as entry 0.
std::string itemText(const TObject* item)
{
    if (auto* ci = dynamic_cast<const TXCollectionItem*>(item)) return ci->Text;
    if (auto* o = dynamic_cast<const TXObject*>(item)) return o->Text;
    return std::string();
}

// Stamps the record index into Number for the two item kinds that have one; other objects are left
// untouched.
void setNumber(TObject* item, int32_t number)
{
    if (auto* ci = dynamic_cast<TXCollectionItem*>(item)) ci->Number = number;
    else if (auto* o = dynamic_cast<TXObject*>(item)) o->Number = number;
}

}  // namespace

// ---- TXRStreamFilerGroup ----

bool TXRStreamFilerGroup::ReadHeaderData(TXRStream&, TXProgressItem* progress)
{
    // The base versions of the four data hooks only close their progress item and succeed;
    // descendants override them to add entries after the object text.
    ProgressDone(progress);
    return true;
}

bool TXRStreamFilerGroup::WriteHeaderData(TXRStream&, TXProgressItem* progress)
{
    ProgressDone(progress);
    return true;
}

bool TXRStreamFilerGroup::ReadItemData(TObject*, TXRStream&, int, const TXEntrySelection&, TXProgressItem* progress)
{
    ProgressDone(progress);
    return true;
}

bool TXRStreamFilerGroup::WriteItemData(TObject*, TXRStream&, TXProgressItem* progress)
{
    ProgressDone(progress);
    return true;
}

bool TXRStreamFilerGroup::ReadGroup(TXRStream& container, TXProgressItem* progress)
{
    // A container not open for reading is treated like one without this group: nothing is read,
    // and the result is false without an error being set here.
    TXRGroupObject* group = container.CanRead() ? container.Groups().FindByName(Name) : nullptr;
    if (!group) {
        ProgressDone(progress);
        return false;
    }
    const int count = group->Records.Count();
    // The total is the record count plus one, which leaves a step for the header.
    ProgressSetTotal(progress, static_cast<uint32_t>(count) + 1);
    const std::string where = "group \"" + Name + "\"";
    bool ok = true;
    int first = 0;
    // With fpHeader in ReadParts, record 0 is taken as the header and item reading starts at
    // record 1; without it, record 0 is read as an item.
    if (HasFilerPart(ReadParts, fpHeader)) {
        first = 1;
        try {
            // Without a header object there is nothing to read from the header record.
            if (count == 0 && HeaderObject) XError.SetError(xeRead, 0, "no header record", true);
            // A failed header does not stop the group: it is reported as skipped, and the item
            // records are still read.
            ReadHeader(container, ProgressBeginStep(progress));
        } catch (const std::exception&) {
            ok = false;
            if (Filer) Filer->RecordSkipped(where + ": header record");
        }
    }
    // Item records are read only when Items is set; otherwise only the header is read.
    if (Items) {
        // BeginTextFilter runs once, before the first TextFilterAccepts call in ReadItem.
        BeginTextFilter();
        platform::THeapGrowth heap;
        for (int r = first; r < count; ++r) {
            TObject* item = nullptr;
            const TItemRead read = ReadItem(container, r, item);
            // Releasing happens whether the record was read, filtered out or failed, so no
            // record's index entry is held past its turn.
            if (ReleaseRecordsRead) group->Records.Release(r);
            heap.Check();
            if (read == TItemRead::Failed) {
                ok = false;
                // A spent inflate budget ends the loop: all later records are reported once as
                // incomplete, not each tried and skipped.
                if (container.InflateBudgetSpent()) {
                    // The rest is not read: what the file would inflate to is out of bounds.
                    if (Filer) Filer->RecordIncomplete(where + ": record " + std::to_string(r) + " and after");
                    break;
                }
                // Otherwise only this record is lost, and the loop goes on with the next one.
                if (Filer) Filer->RecordSkipped(where + ": record " + std::to_string(r));
            }
            ProgressStepIt(progress);
        }
    }
    ProgressDone(progress);
    return ok;
}

void TXRStreamFilerGroup::ReadHeader(TXRStream& container, TXProgressItem* progress)
{
    // Without a header object nothing is read, not even the header data, though ReadGroup still
    // passes over record 0.
    if (!HeaderObject) {
        ProgressDone(progress);
        return;
    }
    TMemoryStream text;
    check(BeforeReadHeader(InnerRaise), xeRead, "header");
    // Entry 0 of record 0 holds the wrapped object text; AfterReadObjectText gets it before it is
    // loaded into the header object.
    container.ReadEntry(Name, 0, 0, text, nullptr, InnerRaise);
    check(AfterReadObjectText(text, InnerRaise), xeRead, "header");
    check(LoadWrappedObject(*HeaderObject, text, DefaultRaise), xeRead, "header object");
    check(AfterReadHeader(InnerRaise), xeRead, "header");
    // Header data is read only when fpHeaderData is in ReadParts, with a sub-range of 50 of this
    // progress item.
    if (HasFilerPart(ReadParts, fpHeaderData))
        check(ReadHeaderData(container, ProgressBeginRange(progress, 50)), xeRead, "header data");
    ProgressDone(progress);
}

TObject* TXRStreamFilerGroup::loadItem(const std::string& text, TStream& stream, int recordIndex)
{
    // The first bound list wins: a collection, then a component list, then an object list. With
    // none bound, the read fails.
    if (auto* c = ItemCollection()) {
        TXObjectComponent wrapper;
        check(wrapper.LoadCollectionItem(*c, text, DefaultRaise), xeRead, "item");
        setNumber(wrapper.Obj(), recordIndex);
        return wrapper.Obj();
    }
    if (auto* list = ItemComponentList()) {
        // The class is checked before anything of it is made.
        TOTObject tree;
        std::string error;
        if (!ParseObjectText(text, tree, error)) XError.SetError(xeRead, 0, error, true);
        // For example, with ItemClass unset, any class derived from TComponent passes. An
        // unregistered name, or a registered class outside that line, fails before
        // StringToComponent creates anything.
        const TClassInfo* cls = FindClass(tree.className);
        const TClassInfo& base = ItemClass ? *ItemClass : TComponent::StaticClass();
        if (!cls || !cls->InheritsFrom(base)) XError.SetError(xeRead, 0, "class " + tree.className + " refused", true);
        // The unique_ptr frees the component if Add raises; the pointer is released only after Add
        // has returned.
        std::unique_ptr<TComponent> made(StringToComponent(text, nullptr));
        list->Add(made.get());
        return made.release();
    }
    if (auto* list = ItemObjectList()) {
        TXObjectComponent wrapper;
        wrapper.RequiredClass = ItemClass;
        // This path loads from the stream rather than from the text string, which is why loadItem
        // takes both.
        check(wrapper.LoadFromStream(stream, DefaultRaise), xeRead, "item");
        TPersistent* made = wrapper.Obj();
        setNumber(made, recordIndex);
        list->Add(made);
        return made;
    }
    XError.SetError(xeRead, 0, "no list bound", true);
    return nullptr;
}

TXRStreamFilerGroup::TItemRead TXRStreamFilerGroup::ReadItem(TXRStream& container, int recordIndex, TObject*& item)
{
    // item is cleared first so that the catch block discards only what this call made.
    item = nullptr;
    try {
        // With a text filter, entry 0 (the item's Text) is read on its own, so a record the filter
        // refuses costs no object load.
        if (TextFilter.Count() > 0) {
            std::string stored;
            container.ReadEntryString(Name, recordIndex, 0, stored, nullptr, InnerRaise);
            if (!TextFilterAccepts(stored)) return TItemRead::Filtered;
        }
        // itemText_ lends its buffer to the entry and takes it back after loading, so each record
        // reuses the storage of the one before.
        container.ReadEntryString(Name, recordIndex, 1, itemText_, nullptr, InnerRaise);
        TMemoryStream text(std::move(itemText_));
        check(AfterReadObjectText(text, InnerRaise), xeRead, "item");
        // The hook may have moved the position, so loading starts from the beginning.
        text.SetPosition(0);
        item = loadItem(text.DataString(), text, recordIndex);
        itemText_ = text.TakeData();
        check(AfterReadItem(item, InnerRaise), xeRead, "item");
        // Item data is read with the group's EntrySelection and without a progress item.
        check(ReadItemData(item, container, recordIndex, EntrySelection, nullptr), xeRead, "item data");
        return TItemRead::Read;
    } catch (const std::exception&) {
        // DiscardItem takes out whatever item was made before the failure; item is still null when
        // the failure came before loadItem returned.
        DiscardItem(item);
        item = nullptr;
        return TItemRead::Failed;
    }
}

bool TXRStreamFilerGroup::WriteGroup(TXRStream& container, TXProgressItem* progress)
{
    bool ok = false;
    try {
        // A container not open for writing fails here, before any chunk is added.
        if (!container.CanWrite()) XError.SetError(xeWrite, 0, "container not open for writing", true);
        // AddGroup comes first, so the group's chunk exists before the header and item records are
        // appended to it.
        container.AddGroup(Name, std::string(), nullptr, InnerRaise);
        const int count = ItemCount();
        // The total has two steps beyond the items, one of them taken by the header.
        ProgressSetTotal(progress, static_cast<uint32_t>(count) + 2);
        if (HasFilerPart(WriteParts, fpHeader)) WriteHeader(container, ProgressBeginStep(progress));
        for (int i = 0; i < count; ++i) {
            WriteItem(container, ItemAt(i), nullptr);
            ProgressStepIt(progress);
        }
        ok = true;
    } catch (const std::exception&) {
        ok = false;
    }
    ProgressDone(progress);
    // The first recorded error is reported with the group's name, and it is raised only when
    // DefaultRaise asks for it.
    XError.SetResultFirst(ok, xeWrite, 0, "group \"" + Name + "\"", DefaultRaise);
    return ok;
}

void TXRStreamFilerGroup::WriteHeader(TXRStream& container, TXProgressItem* progress)
{
    TMemoryStream text;
    // BeforeWriteHeader runs even without a header object, and the record is still written, with
    // an empty entry 0.
    check(BeforeWriteHeader(InnerRaise), xeWrite, "header");
    if (HeaderObject) {
        check(SaveWrappedObject(HeaderObject, text, DefaultRaise), xeWrite, "header object");
        check(AfterWriteObjectText(text, InnerRaise), xeWrite, "header");
    }
    container.AddRecord(Name, RecordKind, HeaderEntries, nullptr, InnerRaise);
    container.WriteEntry(etObject, text, nullptr, InnerRaise);
    // Header data is written between entry 0 and EndRecord, so its entries follow the object text
    // in the same record.
    check(WriteHeaderData(container, ProgressBeginRange(progress, 90)), xeWrite, "header data");
    container.EndRecord(nullptr, InnerRaise);
    ProgressDone(progress);
}

void TXRStreamFilerGroup::WriteItem(TXRStream& container, TObject* item, TXProgressItem* progress)
{
    // The item's Flag is set to mirror fpItemFlag in WriteParts before the item is saved.
    if (auto* ci = dynamic_cast<TXCollectionItem*>(item)) ci->Flag = HasFilerPart(WriteParts, fpItemFlag);
    else if (auto* o = dynamic_cast<TXObject*>(item)) o->Flag = HasFilerPart(WriteParts, fpItemFlag);
    check(BeforeWriteItem(item, InnerRaise), xeWrite, "item");
    TMemoryStream text;
    int32_t type = etObject;
    // Components are stored as plain object text (etComponent). Other persistent objects are
    // wrapped and stored as etCollectionItem if they are collection items, else as etObject.
    // Anything else fails.
    if (auto* component = dynamic_cast<TComponent*>(item)) {
        ComponentToTextStream(*component, text);
        type = etComponent;
    } else if (auto* persistent = dynamic_cast<TPersistent*>(item)) {
        check(SaveWrappedObject(persistent, text, DefaultRaise), xeWrite, "item");
        if (dynamic_cast<TCollectionItem*>(item)) type = etCollectionItem;
    } else {
        XError.SetFirstError(xeWrite, 0, "item is not persistent", true);
    }
    check(AfterWriteObjectText(text, InnerRaise), xeWrite, "item");
    container.AddRecord(Name, RecordKind, ItemEntries, nullptr, InnerRaise);
    // Components store an empty entry 0, whatever itemText would give.
    container.WriteEntryString(etText, type == etComponent ? std::string() : itemText(item), nullptr, InnerRaise);
    container.WriteEntry(type, text, nullptr, InnerRaise);
    check(WriteItemData(item, container, progress), xeWrite, "item data");
    container.EndRecord(nullptr, InnerRaise);
    // After EndRecord the new record is the group's last, so its index becomes the item's Number:
    // with a header record and two items already written, this item gets 3.
    if (TXRGroupObject* group = container.Groups().FindByName(Name))
        setNumber(item, group->Records.Count() - 1);
}

// ---- TXRStreamFiler ----

std::unique_ptr<TXRStream> TXRStreamFiler::NewContainer() const
{
    // An unset ContainerClass means TXQStream. A class that is not a TXRStream, or cannot be
    // created, throws EClassNotFound before anything is made.
    const TClassInfo* cls = ContainerClass ? ContainerClass : &TXQStream::StaticClass();
    if (!cls->InheritsFrom(TXRStream::StaticClass()) || !cls->CanCreate())
        throw EClassNotFound(cls->Name() + " is no container class");
    std::unique_ptr<TXRStream> container(static_cast<TXRStream*>(cls->Create()));
    // Zero or a negative value keeps the bound the container class sets itself.
    if (MaxInflatedSize > 0) container->MaxInflatedSize = MaxInflatedSize;
    return container;
}

std::unique_ptr<TXRStream> TXRStreamFiler::newCheckedContainer()
{
    std::unique_ptr<TXRStream> container = NewContainer();
    // The handler captures this filer, so the container must not outlive it. Any exception from
    // CheckFileHeader becomes a refusal instead of leaving the handler.
    container->OnCheckHeader = [this](TObject* sender, bool& accept) {
        auto* c = dynamic_cast<TXRStream*>(sender);
        try {
            accept = c && CheckFileHeader(*c);
        } catch (const std::exception&) {
            accept = false;
        }
    };
    return container;
}

bool TXRStreamFiler::FileHeaderEmpty() const
{
    // Every field must be zero or empty; one set field is enough to make the header binding.
    return FileHeader.Kind == 0 && FileHeader.AppID == 0 && FileHeader.AppVersion == 0 && FileHeader.Flags == 0 &&
           FileHeader.Name.empty();
}

bool TXRStreamFiler::CheckFileHeader(TXRStream& container)
{
    if (FileHeaderEmpty()) return true;
    // Without a name, only kind, application id, version and flags are matched; with a name, the
    // whole header is checked.
    if (FileHeader.Name.empty())
        return container.MatchHeader(FileHeader.Kind, FileHeader.AppID, FileHeader.AppVersion, FileHeader.Flags,
                                     DefaultRaise);
    return container.CheckHeader(FileHeader, DefaultRaise);
}

bool TXRStreamFiler::WriteFileHeader(TXRStream& container)
{
    // An empty header writes nothing and still succeeds.
    if (FileHeaderEmpty()) return true;
    container.SetHeader(FileHeader);
    container.WriteFileHeader();
    return true;
}

bool TXRStreamFiler::ReadGroups(TXRStream& container, TXProgressItem* progress)
{
    ProgressSetTotal(progress, static_cast<uint32_t>(Groups.Count()));
    for (int i = 0; i < Groups.Count(); ++i) {
        // Groups of other filer group classes are passed over but still take their progress step,
        // so the total stays Groups.Count().
        auto* group = dynamic_cast<TXRStreamFilerGroup*>(Groups.Group(i));
        TXProgressItem* step = ProgressBeginStep(progress);
        if (group) group->ReadGroup(container, step);
    }
    ProgressDone(progress);
    // A missing group is no failure; records left out are.
    return SkippedRecords() == 0;
}

bool TXRStreamFiler::WriteGroups(TXRStream& container, TXProgressItem* progress)
{
    ProgressSetTotal(progress, static_cast<uint32_t>(Groups.Count()));
    for (int i = 0; i < Groups.Count(); ++i) {
        auto* group = dynamic_cast<TXRStreamFilerGroup*>(Groups.Group(i));
        TXProgressItem* step = ProgressBeginStep(progress);
        // Writing stops at the first group that fails; later groups are not written.
        if (group && !group->WriteGroup(container, step)) {
            ProgressDone(progress);
            return false;
        }
    }
    ProgressDone(progress);
    return true;
}

// -1 sets no bound on what one load may inflate in all; descendants may derive a bound from the
// stored size.
int64_t TXRStreamFiler::InflateBudget(int64_t) const { return -1; }

bool TXRStreamFiler::MergeFromStream(TStream& stream, TXProgressItem* progress, bool raise)
{
    // BeginRead and EndRead bracket the load, and EndRead's answer becomes the result.
    BeginRead();
    bool ok = false;
    // The index and the items are one load: the heap grows for both alike.
    platform::THeapGrowth heap;
    try {
        std::unique_ptr<TXRStream> container = newCheckedContainer();
        // The budget is worked out from the stream's size before opening, so it applies from the
        // first entry read.
        container->MaxInflatedTotal = InflateBudget(stream.Size());
        container->OpenStream(xrmRead, &stream, 0, ProgressBeginRange(progress, 20), InnerRaise);
        DataReached();
        if (!container->EndSeen()) {
            // A file cut short (an interrupted write): what is there is read, but the load
            // must not pass for complete, or the next save would lose the rest for good.
            XError.SetError(xeNoEndMarker, 0, "the file ends before its end marker", false);
            RecordIncomplete("container");
        }
        ok = ReadGroups(*container, ProgressBeginRange(progress, 80));
        container->Close();
    } catch (const std::exception&) {
        ok = false;
    }
    ok = EndRead(ok);
    ProgressDone(progress);
    XError.SetResultFirst(ok, xeRead, 0, std::string(), raise);
    return ok;
}

bool TXRStreamFiler::UpdateFromStream(TStream&, TXProgressItem* progress, bool raise)
{
    ProgressDone(progress);
    // Always fails; raise decides whether the error is thrown.
    XError.SetError(xeRead, 0, "A container cannot be updated", raise);
    return false;
}

bool TXRStreamFiler::SaveToStream(TStream& stream, TXProgressItem* progress, bool raise)
{
    // Clearing first makes SetResultFirst report the first error of this save, not one left over
    // from earlier.
    XError.Clear();
    bool ok = false;
    try {
        // A container without the header check is enough here, since the stream is opened with
        // xrmCreate.
        std::unique_ptr<TXRStream> container = NewContainer();
        // FileHeader is set even when it is empty.
        container->SetHeader(FileHeader);
        container->OpenStream(xrmCreate | xrmWrite, &stream, 0, ProgressBeginRange(progress, 20), InnerRaise);
        ok = WriteGroups(*container, ProgressBeginRange(progress, 80));
        container->Close();
    } catch (const std::exception&) {
        ok = false;
    }
    ProgressDone(progress);
    XError.SetResultFirst(ok, xeWrite, 0, std::string(), raise);
    return ok;
}

bool TXRStreamFiler::writeIntoFile(const std::string& fileName, bool append, TXProgressItem* progress, bool raise)
{
    XError.Clear();
    bool ok = false;
    try {
        std::unique_ptr<TXRStream> container = newCheckedContainer();
        // The filer's FilePermissions are handed to the container before the file is opened.
        container->FilePermissions = FilePermissions;
        container->SetHeader(FileHeader);
        TXProgressItem* open = ProgressBeginRange(progress, 20);
        // Appending opens or creates the file and writes after the last complete unit; merging
        // opens it read-write, so its index is read first. Both go through the header check.
        if (append)
            container->OpenFileAppend(xrmOpenOrCreate | xrmRead | xrmWrite, fileName, 0, open, InnerRaise);
        else
            container->OpenFile(xrmRead | xrmWrite, fileName, 0, open, InnerRaise);
        ok = WriteGroups(*container, ProgressBeginRange(progress, 80));
        container->Close();
    } catch (const std::exception&) {
        ok = false;
    }
    ProgressDone(progress);
    XError.SetResultFirst(ok, xeWrite, 0, fileName, raise);
    return ok;
}

bool TXRStreamFiler::MergeIntoFile(const std::string& fileName, TXProgressItem* progress, bool raise)
{
    // A path that IsFile does not accept is written new by SaveToFile.
    if (!IsFile(fileName)) return SaveToFile(fileName, progress, raise);
    return writeIntoFile(fileName, false, progress, raise);
}

bool TXRStreamFiler::AppendToFile(const std::string& fileName, TXProgressItem* progress, bool raise)
{
    // The same fallback to SaveToFile as in MergeIntoFile.
    if (!IsFile(fileName)) return SaveToFile(fileName, progress, raise);
    return writeIntoFile(fileName, true, progress, raise);
}
