/*
 * Reads and writes language containers. Filer groups move a project's word table as the header
 * data and each item's bytes as an item entry, and they enforce size and count limits when
 * reading. TXLgFiler binds a full project with its items; TXLgHeaderFiler binds only a header and
 * leaves its header data out of reading. Attach comes before a save or load, since it registers
 * the group and copies the application id and version into the file header.
 */
#include "foundation/XLanguageFiler.h"

#include <string>

#include "foundation/XQStream.h"

QB_IMPLEMENT_CLASS(TXLgFilerGroup, TXRStreamFilerGroup)
QB_IMPLEMENT_CLASS(TXLgHeaderFilerGroup, TXRStreamFilerGroup)
QB_IMPLEMENT_CLASS(TXCustomLgFiler, TXRStreamFiler)
QB_IMPLEMENT_CLASS(TXLgFiler, TXCustomLgFiler)
QB_IMPLEMENT_CLASS(TXLgHeaderFiler, TXCustomLgFiler)

namespace {

constexpr int kWordsEntry = 1;
constexpr uint16_t kItemDataEntry = 2;

// Records a read error tagged with the group name and always returns false, so callers can simply
// return refuse(...).
bool refuse(const std::string& why)
{
    XError.SetError(xeRead, 0, std::string(LgGroupName) + ": " + why, DefaultRaise);
    return false;
}

}  // namespace

int64_t CountWordLines(const std::string& words)
{
    int64_t lines = 0;
    const size_t n = words.size();
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = words[i];
        if (c != '\r' && c != '\n') continue;
        ++lines;
        if (c == '\r' && i + 1 < n && words[i + 1] == '\n') ++i;
        start = i + 1;
    }
    // A trailing line without a break counts as one more line, and CR LF counts once: "a\r\nb"
    // gives 2, "a\r\n" gives 1, "\n\n" gives 2.
    return start < n ? lines + 1 : lines;
}

// ---- TXLgFilerGroup ----

TXLgFilerGroup::TXLgFilerGroup()
{
    RecordKind = 4;
    HeaderEntries = 2;
    ItemEntries = 3;
}

bool TXLgFilerGroup::ReadHeaderData(TXRStream& container, TXProgressItem* progress)
{
    ProgressDone(progress);
    TXLgProject* p = project();
    // Without a project there is nowhere to put the words, so the group succeeds and skips the
    // entry.
    if (!p) return true;
    TMemoryStream& words = p->WordsStream();
    if (!container.ReadEntry(Name, 0, kWordsEntry, words, nullptr, DefaultRaise)) return false;
    words.SetPosition(0);
    // The limits are checked after the entry is read in full; a refusal leaves the oversized table
    // in the project.
    if (words.Size() > LgMaxWordsBytes) return refuse("the word table is larger than 8 MiB");
    if (CountWordLines(words.DataString()) > LgMaxWordLines) return refuse("the word table has too many lines");
    return true;
}

bool TXLgFilerGroup::WriteHeaderData(TXRStream& container, TXProgressItem* progress)
{
    ProgressDone(progress);
    TXLgProject* p = project();
    TMemoryStream none;
    // With no project an empty stream is written in its place, so one entry is written either way.
    return container.WriteEntry(etData, p ? static_cast<TStream&>(p->WordsStream()) : none, nullptr, DefaultRaise);
}

bool TXLgFilerGroup::ReadItemData(TObject* item, TXRStream& container, int recordIndex,
                                  const TXEntrySelection& selection, TXProgressItem* progress)
{
    ProgressDone(progress);
    auto* b = dynamic_cast<TXB*>(item);
    // An item of another class, or an unselected data entry, is skipped as a success.
    if (!b || !IsEntrySelected(kItemDataEntry, selection)) return true;
    if (!container.ReadEntry(Name, recordIndex, kItemDataEntry, b->Data(), nullptr, DefaultRaise)) return false;
    b->Data().SetPosition(0);
    if (b->Data().Size() > LgMaxItemBytes) return refuse("item \"" + b->Name + "\" is larger than 16 MiB");
    return true;
}

bool TXLgFilerGroup::WriteItemData(TObject* item, TXRStream& container, TXProgressItem* progress)
{
    ProgressDone(progress);
    auto* b = dynamic_cast<TXB*>(item);
    TMemoryStream none;
    return container.WriteEntry(etData, b ? static_cast<TStream&>(b->Data()) : none, nullptr, DefaultRaise);
}

// ---- TXLgHeaderFilerGroup ----

TXLgHeaderFilerGroup::TXLgHeaderFilerGroup()
{
    RecordKind = 4;
    HeaderEntries = 2;
    ItemEntries = 3;
    // Removes header data from the parts read, so reading with this group leaves the word table
    // unread.
    ReadParts &= ~FilerPart(fpHeaderData);
}

// ---- filers ----

TXCustomLgFiler::TXCustomLgFiler()
{
    ContainerClass = &TXQStream::StaticClass();
    FileHeader.Kind = LgContainerKind;
    FileHeader.Name = LgContainerName;
    MaxInflatedSize = LgMaxItemBytes;
}

void TXCustomLgFiler::Attach(TObject* data)
{
    TXRStreamFiler::Attach(data);
    // Only a header object carries the application id and version; other data keep the file
    // header's values.
    if (auto* header = dynamic_cast<TXLgHeader*>(data)) {
        FileHeader.AppID = header->AppID;
        FileHeader.AppVersion = header->AppVer;
    }
}

bool TXCustomLgFiler::ReadGroups(TXRStream& container, TXProgressItem* progress)
{
    const TXRGroupObject* group = container.Groups().FindByName(LgGroupName);
    if (!group) {
        ProgressDone(progress);
        return refuse("the container holds no language");
    }
    // The header record and at most LgMaxItems item records.
    if (group->Records.Count() > LgMaxItems + 1) {
        ProgressDone(progress);
        return refuse("more than 1000 items");
    }
    // Both limits pass, so the base filer reads the records.
    return TXRStreamFiler::ReadGroups(container, progress);
}

void TXLgFiler::Attach(TObject* data)
{
    TXCustomLgFiler::Attach(data);
    // The group gets both the project and its item collection, so item records fill TXB items.
    if (auto* project = dynamic_cast<TXLgProject*>(data))
        Groups.AddGroup<TXLgFilerGroup>(this, LgGroupName, project, &project->Items());
}

void TXLgHeaderFiler::Attach(TObject* data)
{
    TXCustomLgFiler::Attach(data);
    // No item collection is passed, so only the header is bound.
    if (auto* header = dynamic_cast<TXLgHeader*>(data))
        Groups.AddGroup<TXLgHeaderFilerGroup>(this, LgGroupName, header, nullptr);
}
