// The filer framework: a filer loads and saves the persistent parts of one data object (the
// filter base, the accounts, a log, the language data, ...) as named groups. Each group binds
// an optional header object and an optional list of items (a collection, an object list or
// a component list). The concrete formats derive from TXFiler: the container filer
// (XRStreamFiler.h) and the text filers (XTextFiler.h).
//
// Life of a filer: create, Attach(data object) -- which makes the groups --, then any number
// of loads and saves, then free. The filer owns its groups; the data object and its parts
// (header objects, lists) are never owned.
//
// Load modes: 0 replace, 1 merge (items are added after the existing ones; a header object
// is read over the existing one), 2 update (only formats that match items by name).
// Replace keeps the bound lists' items aside while it reads and frees them only when the
// data could be read; when nothing could be read, the lists get their items back.
//
// A load that meets unreadable records skips them, reads the rest and reports failure: the
// result is false, XError holds the first failure (code 13 unless a more precise inner code
// came first) and SkippedRecords() counts what was left out. A caller must not save such
// data over the file it came from.
//
// Thread: GUI thread (XError). Failure: Boolean results, codes 13 reading, 14 writing,
// 3 (errno as parameter) when a file cannot be opened or created, 25 for a missing file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "foundation/XClasses.h"
#include "foundation/XErrors.h"
#include "foundation/XProgress.h"
#include "foundation/XStreams.h"
#include "foundation/XStringList.h"

class TXFiler;

// Part sets of a group: bit n holds part n.
using TXFilerParts = uint32_t;
enum : uint8_t {
    fpHeader = 1,      // the group has a header record (read and write)
    fpHeaderData = 2,  // the header carries header data (read)
    fpItemFlag = 4,    // written items get Flag := true, else false (write)
};
constexpr TXFilerParts FilerPart(uint8_t part) { return TXFilerParts(1) << part; }
constexpr bool HasFilerPart(TXFilerParts parts, uint8_t part) { return part < 32 && (parts & FilerPart(part)) != 0; }
constexpr TXFilerParts DefaultFilerParts = FilerPart(fpHeader) | FilerPart(fpHeaderData);

// Which data entries of an item record are read: {0} means all, else the listed indexes.
using TXEntrySelection = std::vector<uint16_t>;
extern const TXEntrySelection AllEntries;
// True when selection's first element is 0 or index is one of its elements; false for an
// empty selection.
bool IsEntrySelected(uint16_t index, const TXEntrySelection& selection);

// The reporting of the filers' string operations: runs body (which returns its success; an
// exception of the system counts as failure), then SetResult(ok, code) under raise, so a
// success clears XError and a failure records code over any inner one.
template <class Body>
bool XProtectedResult(int32_t code, bool raise, Body&& body)
{
    bool ok = false;
    try {
        ok = body();
    } catch (const std::exception&) {
        ok = false;
    }
    XError.SetResult(ok, code, 0, std::string(), raise);
    return ok;
}

// Load modes of TXFiler::Mode.
enum : uint8_t { flmReplace = 0, flmMerge = 1, flmUpdate = 2 };

// One group of a filer. The hooks return true and do nothing here; descendants override
// the ones they need. Every hook may raise when its raise argument is true.
class TXFilerGroup : public TPersistent {
    QB_DECLARE_CLASS(TXFilerGroup)
public:
    TXFilerGroup() = default;
    ~TXFilerGroup() override;

    TXFiler* Filer = nullptr;
    std::string Name;
    TPersistent* HeaderObject = nullptr;  // not owned
    TObject* Items = nullptr;             // TCollection, TObjectList or TComponentList; not owned
    // The class that objects read into an object or component list must be or descend from;
    // a record naming another class is refused like an unreadable one. Nil: any persistent
    // class (object lists) or any component (component lists). Collections make items of
    // their own item class whatever the file says.
    const TClassInfo* ItemClass = nullptr;
    // When not empty, only items whose stored text is in this list are read (compared as the
    // list compares: ignoring case unless it is case-sensitive).
    TStringList TextFilter;
    TXFilerParts ReadParts = DefaultFilerParts;
    TXFilerParts WriteParts = DefaultFilerParts;
    TXEntrySelection EntrySelection = AllEntries;

    virtual bool AfterReadObjectText(TStream& stream, bool raise);
    virtual bool AfterWriteObjectText(TStream& stream, bool raise);
    virtual bool BeforeClear();
    virtual bool BeforeReadHeader(bool raise);
    virtual bool AfterReadHeader(bool raise);
    virtual bool BeforeWriteHeader(bool raise);
    virtual bool ReadHeaderText(const std::string& text, TXProgressItem* progress, bool raise);
    virtual bool WriteHeaderText(std::string& text, TXProgressItem* progress, bool raise);
    virtual bool AfterReadItem(TObject* item, bool raise);
    virtual bool BeforeWriteItem(TObject* item, bool raise);
    // Fills (or makes) an item from text; returns it (the given item here).
    virtual TObject* ReadItemText(TObject* item, const std::string& text, TXProgressItem* progress, bool raise);
    virtual bool WriteItemText(TObject* item, std::string& text, TXProgressItem* progress, bool raise);
    virtual bool WriteAllText(std::string& text, TXProgressItem* progress, bool raise);

    // BeforeClear, then empties the bound list (a collection or an object or component list).
    void Clear();

    // The bound list, by kind (nullptr when Items is another kind or nil).
    TCollection* ItemCollection() const;
    TObjectList* ItemObjectList() const;
    TComponentList* ItemComponentList() const;
    int ItemCount() const;
    TObject* ItemAt(int index) const;
    // Takes an item that a reader added out of the bound list again and frees it.
    void DiscardItem(TObject* item);

    // Prepares TextFilter for a read (a hashed copy); TextFilterAccepts tests a stored text.
    void BeginTextFilter();
    bool TextFilterAccepts(const std::string& text) const;

private:
    friend class TXFiler;
    // Replace mode: the bound list's items are held here until the read is known to be good.
    void holdItems();
    void releaseHeld(bool restore);

    std::vector<TObject*> held_;
    std::unordered_set<std::string> filter_;  // TextFilter, upper-cased unless case-sensitive
    bool filterCase_ = false;
};

// The groups of a filer; owns them.
class TXFilerGroupList : public TXObjectList {
    QB_DECLARE_CLASS(TXFilerGroupList)
public:
    TXFilerGroupList() : TXObjectList(true) {}
    TXFilerGroup* Group(int index) const { return static_cast<TXFilerGroup*>(Items(index)); }

    // Makes a group of class G bound to the filer, the header object and the items,
    // appends it and returns it.
    template <class G>
    G* AddGroup(TXFiler* filer, const std::string& name, TPersistent* headerObject, TObject* items)
    {
        static_assert(std::is_base_of_v<TXFilerGroup, G>);
        auto group = std::make_unique<G>();
        group->Filer = filer;
        group->Name = name;
        group->HeaderObject = headerObject;
        group->Items = items;
        Add(group.get());
        return group.release();
    }
};

class TXFiler : public TPersistent {
    QB_DECLARE_CLASS(TXFiler)
public:
    TXFiler() = default;
    ~TXFiler() override;

    TObject* Data = nullptr;  // not owned
    TXFilerGroupList Groups;
    uint8_t Mode = flmReplace;
    // Permission bits of files this filer creates (0600 for files that hold passwords).
    unsigned FilePermissions = 0644;

    // Data := data; the groups are emptied. Descendants call it first, then add their groups.
    virtual void Attach(TObject* data);
    virtual bool MergeFromString(const std::string& text, TXProgressItem* progress, bool raise);
    virtual bool MergeFromStream(TStream& stream, TXProgressItem* progress, bool raise);
    virtual bool UpdateFromString(const std::string& text, TXProgressItem* progress, bool raise);
    virtual bool UpdateFromStream(TStream& stream, TXProgressItem* progress, bool raise);
    virtual bool LoadFromString(const std::string& text, TXProgressItem* progress, bool raise);
    virtual bool SaveToString(std::string& text, TXProgressItem* progress, bool raise);
    virtual bool SaveToStream(TStream& stream, TXProgressItem* progress, bool raise);
    virtual bool MergeIntoFile(const std::string& fileName, TXProgressItem* progress, bool raise);
    virtual bool AppendToFile(const std::string& fileName, TXProgressItem* progress, bool raise);

    // By Mode: replace (clear, then merge), merge or update; another mode fails with 13.
    bool LoadFromStream(TStream& stream, TXProgressItem* progress, bool raise);
    bool LoadFromFile(const std::string& fileName, TXProgressItem* progress, bool raise);
    // Writes a new file through a temporary file beside it that is flushed and renamed over
    // fileName; a failure leaves the old file as it was.
    bool SaveToFile(const std::string& fileName, TXProgressItem* progress, bool raise);
    void ClearAll();

    // Records left out by the last load because they could not be read.
    int32_t SkippedRecords() const { return skipped_; }
    // Called by a group for a record it could not read and left out: keeps the first such
    // failure, with the code XError holds now (13 when none) and where it happened.
    void RecordSkipped(const std::string& where);
    // Notes, from the failure now in XError, that the data ended early (a file cut short, or
    // a read stopped at a bound): what was read is kept, but the read reports the failure.
    void RecordIncomplete(const std::string& where);

protected:
    // Runs a load by Mode with the given merge and update steps (replace holds the items).
    template <class Merge, class Update>
    bool LoadByMode(Merge merge, Update update, bool raise);
    // Called by a format once the data itself is being read (the file was accepted), so a
    // replace load takes over what it reads even when some records fail.
    void DataReached() { dataReached_ = true; }
    // Starts a read: no records skipped, data not reached.
    void BeginRead();
    // Ends a read: when records were skipped or the data was incomplete, puts the first
    // failure back into XError (inner successes may have cleared it) and returns false;
    // else returns ok.
    bool EndRead(bool ok);

private:
    // Ends what holdItems began, for every group in reverse order: when two groups bind one
    // list, the first of them holds its items, and a restore must not free them again as
    // items that the second finds in the list.
    void releaseAllHeld(bool restore);
    void noteFirstFailure(const std::string& where);
    bool incomplete_ = false;
    int32_t skipped_ = 0;
    bool dataReached_ = false;
    TXErrorObject firstSkip_;
};

template <class Merge, class Update>
bool TXFiler::LoadByMode(Merge merge, Update update, bool raise)
{
    switch (Mode) {
    case flmReplace: {
        dataReached_ = false;
        for (int i = 0; i < Groups.Count(); ++i) Groups.Group(i)->holdItems();
        bool ok = false;
        try {
            ok = merge();
        } catch (...) {
            releaseAllHeld(!dataReached_);
            throw;
        }
        releaseAllHeld(!ok && !dataReached_);
        return ok;
    }
    case flmMerge:
        return merge();
    case flmUpdate:
        return update();
    default:
        XError.SetError(xeRead, 0, "Unknown load mode " + std::to_string(Mode), raise);
        return false;
    }
}
