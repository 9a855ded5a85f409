/*
 * Holds the base machinery for format filers. TXFilerGroup binds one item list, probed as a
 * collection, an object list or a component list in that order, and offers overridable hooks.
 * holdItems lifts the current items out before a read; releaseHeld later either frees them after
 * success or restores them after failure. TXFiler routes string, stream and file loads and saves
 * to virtual stream methods whose base versions only record an error. BeginRead, RecordSkipped,
 * RecordIncomplete and EndRead gather records left out during a read into one XError report.
 */
#include "foundation/XFiler.h"

#include <algorithm>
#include <cerrno>

#include "foundation/Win1252.h"
#include "foundation/XSafeSave.h"

QB_IMPLEMENT_CLASS(TXFilerGroup, TPersistent)
QB_IMPLEMENT_CLASS(TXFilerGroupList, TXObjectList)
QB_IMPLEMENT_CLASS(TXFiler, TPersistent)

const TXEntrySelection AllEntries{0};

// An empty selection selects nothing, a selection starting with 0 (AllEntries) selects every
// index, and otherwise the index must be listed.
bool IsEntrySelected(uint16_t index, const TXEntrySelection& selection)
{
    if (selection.empty()) return false;
    if (selection.front() == 0) return true;
    return std::find(selection.begin(), selection.end(), index) != selection.end();
}

// ---- TXFilerGroup ----

TXFilerGroup::~TXFilerGroup() { releaseHeld(false); }

// The hook defaults accept everything, and the Write...Text defaults produce empty text, so a
// format overrides only the steps it needs.
bool TXFilerGroup::AfterReadObjectText(TStream&, bool) { return true; }
bool TXFilerGroup::AfterWriteObjectText(TStream&, bool) { return true; }
bool TXFilerGroup::BeforeClear() { return true; }
bool TXFilerGroup::BeforeReadHeader(bool) { return true; }
bool TXFilerGroup::AfterReadHeader(bool) { return true; }
bool TXFilerGroup::BeforeWriteHeader(bool) { return true; }
bool TXFilerGroup::ReadHeaderText(const std::string&, TXProgressItem*, bool) { return true; }

bool TXFilerGroup::WriteHeaderText(std::string& text, TXProgressItem*, bool)
{
    text.clear();
    return true;
}

bool TXFilerGroup::AfterReadItem(TObject*, bool) { return true; }
bool TXFilerGroup::BeforeWriteItem(TObject*, bool) { return true; }
TObject* TXFilerGroup::ReadItemText(TObject* item, const std::string&, TXProgressItem*, bool) { return item; }

bool TXFilerGroup::WriteItemText(TObject*, std::string& text, TXProgressItem*, bool)
{
    text.clear();
    return true;
}

bool TXFilerGroup::WriteAllText(std::string& text, TXProgressItem*, bool)
{
    text.clear();
    return true;
}

// Items is checked against the three list kinds one at a time; a group bound to anything else has
// no items.
TCollection* TXFilerGroup::ItemCollection() const { return dynamic_cast<TCollection*>(Items); }
TObjectList* TXFilerGroup::ItemObjectList() const { return dynamic_cast<TObjectList*>(Items); }
TComponentList* TXFilerGroup::ItemComponentList() const { return dynamic_cast<TComponentList*>(Items); }

int TXFilerGroup::ItemCount() const
{
    if (auto* c = ItemCollection()) return c->Count();
    if (auto* l = ItemObjectList()) return l->Count();
    if (auto* l = ItemComponentList()) return l->Count();
    return 0;
}

TObject* TXFilerGroup::ItemAt(int index) const
{
    if (auto* c = ItemCollection()) return c->Items(index);
    if (auto* l = ItemObjectList()) return l->Items(index);
    if (auto* l = ItemComponentList()) return l->Items(index);
    return nullptr;
}

void TXFilerGroup::DiscardItem(TObject* item)
{
    if (!item) return;
    // For the two list kinds, the item is extracted before deletion so the list does not keep a
    // dangling pointer.
    if (auto* l = ItemObjectList()) l->Extract(item);
    if (auto* l = ItemComponentList()) l->Extract(static_cast<TComponent*>(item));
    delete item;  // a collection item leaves its collection by itself
}

namespace {

// Takes every item out of the bound list without freeing it, in list order.
std::vector<TObject*> takeAll(TXFilerGroup& g)
{
    std::vector<TObject*> items;
    if (auto* c = g.ItemCollection()) {
        items.reserve(static_cast<size_t>(c->Count()));
        c->BeginUpdate();
        // The collection loop walks from the end and detaches each item. Together with the reverse
        // below, this returns the items in list order.
        for (int i = c->Count() - 1; i >= 0; --i) {
            TCollectionItem* item = c->Items(i);
            item->SetCollection(nullptr);
            items.push_back(item);
        }
        c->EndUpdate();
    } else if (auto* l = g.ItemObjectList()) {
        for (int i = l->Count() - 1; i >= 0; --i) items.push_back(l->Items(i));
        const bool owns = l->OwnsObjects();
        // Ownership is switched off only for the Clear, so the items survive and the list keeps
        // its ownership setting.
        l->SetOwnsObjects(false);
        l->Clear();
        l->SetOwnsObjects(owns);
    } else if (auto* l = g.ItemComponentList()) {
        for (int i = l->Count() - 1; i >= 0; --i) items.push_back(l->Extract(l->Items(i)));
    }
    // Every branch collected items last-first; reversing restores list order for putBack.
    std::reverse(items.begin(), items.end());
    return items;
}

bool listOwnsItems(const TXFilerGroup& g)
{
    // A collection always owns its items.
    if (g.ItemCollection()) return true;
    if (auto* l = g.ItemObjectList()) return l->OwnsObjects();
    if (auto* l = g.ItemComponentList()) return l->OwnsObjects();
    return false;
}

void putBack(TXFilerGroup& g, const std::vector<TObject*>& items)
{
    if (auto* c = g.ItemCollection()) {
        c->BeginUpdate();
        for (TObject* o : items) static_cast<TCollectionItem*>(o)->SetCollection(c);
        c->EndUpdate();
    } else if (auto* l = g.ItemObjectList()) {
        for (TObject* o : items) l->Add(o);
    } else if (auto* l = g.ItemComponentList()) {
        for (TObject* o : items) l->Add(static_cast<TComponent*>(o));
    }
}

}  // namespace

void TXFilerGroup::Clear()
{
    // Runs the format's hook before the bound list is emptied.
    BeforeClear();
    if (auto* c = ItemCollection()) c->Clear();
    else if (auto* l = ItemObjectList()) l->Clear();
    else if (auto* l = ItemComponentList()) l->Clear();
}

void TXFilerGroup::holdItems()
{
    // Any earlier held set is settled first (freed if the list owns it), so at most one set is
    // held at a time.
    releaseHeld(false);
    BeforeClear();
    // After this the list is empty for the read to fill. The read must end with releaseHeld(true)
    // on failure or releaseHeld(false) on success.
    held_ = takeAll(*this);
}

void TXFilerGroup::releaseHeld(bool restore)
{
    if (held_.empty() && !restore) return;  // the bound list may be gone by now
    if (restore) {
        // What the failed read added was made by it: free it, then give the list its items back.
        for (TObject* o : takeAll(*this)) delete o;
        putBack(*this, held_);
    } else if (listOwnsItems(*this)) {
        for (TObject* o : held_) delete o;
    }
    held_.clear();
}

void TXFilerGroup::BeginTextFilter()
{
    // Snapshot of TextFilter; later changes to it are not seen until BeginTextFilter is called
    // again.
    filterCase_ = TextFilter.CaseSensitive();
    filter_.clear();
    filter_.reserve(static_cast<size_t>(TextFilter.Count()));
    for (int i = 0; i < TextFilter.Count(); ++i)
        filter_.insert(filterCase_ ? TextFilter[i] : AnsiUpperCase(TextFilter[i]));
}

bool TXFilerGroup::TextFilterAccepts(const std::string& text) const
{
    // Only an exact match of a filter line is accepted, so an empty filter accepts nothing.
    return filter_.count(filterCase_ ? text : AnsiUpperCase(text)) != 0;
}

// ---- TXFiler ----

TXFiler::~TXFiler() = default;

void TXFiler::Attach(TObject* data)
{
    Data = data;
    // Groups bound to the previous data are dropped; groups for the new data must be registered
    // after Attach.
    Groups.Clear();
}

bool TXFiler::MergeFromString(const std::string& text, TXProgressItem* progress, bool raise)
{
    return XProtectedResult(xeRead, raise, [&] {
        TMemoryStream stream(text);
        // The inner call gets DefaultRaise, so its failure is recorded and returned instead of
        // thrown.
        return MergeFromStream(stream, progress, DefaultRaise);
    });
}

bool TXFiler::UpdateFromString(const std::string& text, TXProgressItem* progress, bool raise)
{
    return XProtectedResult(xeRead, raise, [&] {
        TMemoryStream stream(text);
        return UpdateFromStream(stream, progress, DefaultRaise);
    });
}

bool TXFiler::LoadFromString(const std::string& text, TXProgressItem* progress, bool raise)
{
    return XProtectedResult(xeRead, raise, [&] {
        TMemoryStream stream(text);
        return LoadFromStream(stream, progress, DefaultRaise);
    });
}

bool TXFiler::SaveToString(std::string& text, TXProgressItem* progress, bool raise)
{
    text.clear();  // a failed save gives no text
    return XProtectedResult(xeWrite, raise, [&] {
        TMemoryStream stream;
        // InnerRaise lets a failure inside the writer unwind to the protected wrapper.
        const bool ok = SaveToStream(stream, progress, InnerRaise);
        text = stream.DataString();
        return ok;
    });
}

bool TXFiler::MergeFromStream(TStream&, TXProgressItem*, bool raise)
{
    // The base filer reads nothing; a format overrides this, UpdateFromStream and SaveToStream.
    XError.SetError(xeRead, 0, "This format cannot be read", raise);
    return false;
}

bool TXFiler::UpdateFromStream(TStream&, TXProgressItem*, bool raise)
{
    XError.SetError(xeRead, 0, "This format cannot be updated", raise);
    return false;
}

bool TXFiler::SaveToStream(TStream&, TXProgressItem*, bool raise)
{
    XError.SetError(xeWrite, 0, "This format cannot be written", raise);
    return false;
}

bool TXFiler::MergeIntoFile(const std::string& fileName, TXProgressItem*, bool raise)
{
    // The file name is recorded as the message text.
    XError.SetError(xeWrite, 0, fileName, raise);
    return false;
}

bool TXFiler::AppendToFile(const std::string& fileName, TXProgressItem* progress, bool raise)
{
    return MergeIntoFile(fileName, progress, raise);
}

bool TXFiler::LoadFromStream(TStream& stream, TXProgressItem* progress, bool raise)
{
    // LoadByMode receives both a merge reader and an update reader of the same stream.
    return LoadByMode([&] { return MergeFromStream(stream, progress, raise); },
                      [&] { return UpdateFromStream(stream, progress, raise); }, raise);
}

bool TXFiler::LoadFromFile(const std::string& fileName, TXProgressItem* progress, bool raise)
{
    XError.Clear();
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(fileName, fmOpenRead | fmShareDenyWrite);
    } catch (const EStreamError&) {
        // errno is read right after the failed open, before other calls can change it.
        const int err = errno;
        // Recorded first, as code 3 with the system error number, so the xeRead below keeps it and
        // XErrorReason can name the cause.
        XError.SetFirstError(xeFileCopy, err, fileName, false);
        XError.SetResultFirst(false, xeRead, 0, std::string(), raise);
        return false;
    }
    return XProtected(xeRead, raise, [&] { return LoadFromStream(*file, progress, DefaultRaise); }, fileName);
}

bool TXFiler::SaveToFile(const std::string& fileName, TXProgressItem* progress, bool raise)
{
    XError.Clear();
    // The writer passes DefaultRaise, so a failure comes back as false.
    const bool ok = SaveFileThroughTemp(fileName, FilePermissions,
                                        [&](TStream& stream) { return SaveToStream(stream, progress, DefaultRaise); });
    // Code 14 is stored only if the writer recorded nothing earlier.
    XError.SetResultFirst(ok, xeWrite, 0, fileName, raise);
    return ok;
}

void TXFiler::ClearAll()
{
    for (int i = 0; i < Groups.Count(); ++i) Groups.Group(i)->Clear();
}

void TXFiler::releaseAllHeld(bool restore)
{
    // Groups are settled from the last to the first.
    for (int i = Groups.Count() - 1; i >= 0; --i) Groups.Group(i)->releaseHeld(restore);
}

void TXFiler::BeginRead()
{
    skipped_ = 0;
    incomplete_ = false;
    dataReached_ = false;
    firstSkip_.Code = xeSuccess;
    firstSkip_.Param = 0;
    firstSkip_.Message.clear();
}

void TXFiler::RecordSkipped(const std::string& where)
{
    // Only the first skip notes a failure, and only if an incomplete record has not already noted
    // one; every call still counts.
    if (skipped_++ == 0 && !incomplete_) noteFirstFailure(where);
}

void TXFiler::RecordIncomplete(const std::string& where)
{
    if (skipped_ == 0 && !incomplete_) noteFirstFailure(where);
    // Incompleteness is remembered regardless of order; only the first failure of either kind
    // keeps its details.
    incomplete_ = true;
}

void TXFiler::noteFirstFailure(const std::string& where)
{
    const int32_t code = XError.GetCode();
    // A recorded code that is not positive (including -1) is reported as xeRead with parameter 0.
    firstSkip_.Code = code > 0 ? code : xeRead;
    firstSkip_.Param = code > 0 ? XError.GetParam() : 0;
    const std::string inner = code > 0 ? XError.GetMessage() : std::string();
    // Example: where "Group 2" with inner text "bad tag" gives "Group 2: bad tag".
    firstSkip_.Message = inner.empty() ? where : where + ": " + inner;
}

bool TXFiler::EndRead(bool ok)
{
    // A read with nothing skipped or incomplete returns its own result unchanged.
    if (skipped_ == 0 && !incomplete_) return ok;
    std::string message = firstSkip_.Message;
    // With skipped_ at 2, the suffix is " (2 record(s) left out)".
    if (skipped_ > 0) message += " (" + std::to_string(skipped_) + " record(s) left out)";
    // This overwrites XError without raising, and the read reports failure even if the remaining
    // records loaded.
    XError.SetError(firstSkip_.Code, firstSkip_.Param, message, false);
    return false;
}
