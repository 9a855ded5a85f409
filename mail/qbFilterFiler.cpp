/*
 * Reads and writes the filter base file through the generic stream filer. A group subclass notices
 * which list properties the settings object text actually held. The filer adds a group of named
 * word-list texts after the generic groups. ReadGroups and WriteGroups each hand the generic part
 * a progress range of 50 before handling the word lists.
 */
#include "mail/qbFilterFiler.h"

#include <string_view>

#include "foundation/Win1252.h"
#include "foundation/XQStream.h"
#include "mail/qbFilters.h"

QB_IMPLEMENT_CLASS(TqbFilterFilerGroup, TXRStreamFilerGroup)
QB_IMPLEMENT_CLASS(TqbFilterFiler, TXRStreamFiler)

namespace {

constexpr const char* kDefaultText = "Default";

// True when the object text holds a line for the property: after its indentation the name
// (ignoring case), blanks and "=".
bool hasPropertyLine(std::string_view text, std::string_view name)
{
    // Walks the text line by line. "  obj.spfilters = 1" matches, while "Obj.SpFiltersX=1" and a
    // bare "Obj.SpFilters" do not; only spaces may stand between the name and "=".
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string_view::npos) continue;
        line.remove_prefix(first);
        if (line.size() <= name.size() || !AnsiSameText(std::string(line.substr(0, name.size())), std::string(name)))
            continue;
        const size_t eq = line.find_first_not_of(' ', name.size());
        if (eq != std::string_view::npos && line[eq] == '=') return true;
    }
    return false;
}

}  // namespace

// ---- TqbFilterFilerGroup ----

TqbFilterFilerGroup::TqbFilterFilerGroup()
{
    // One header entry and two per item, the layout of the "Custom Filter" records.
    RecordKind = qbFilterRecordKind;
    HeaderEntries = 1;
    ItemEntries = 2;
}

bool TqbFilterFilerGroup::BeforeReadHeader(bool)
{
    readingHeader_ = true;
    // Both start true, so a header whose object text is never seen clears neither list.
    hasSpFilters_ = true;
    hasFrFilters_ = true;
    return true;
}

bool TqbFilterFilerGroup::AfterReadObjectText(TStream& stream, bool)
{
    // Only the first object text after BeforeReadHeader is the header's; item texts pass
    // untouched.
    if (!readingHeader_) return true;
    readingHeader_ = false;
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    stream.SetPosition(0);
    if (!text.empty()) stream.ReadBuffer(text.data(), static_cast<int64_t>(text.size()));
    // The stream is rewound after the copy so the base class reads the object text from its start.
    stream.SetPosition(0);
    hasSpFilters_ = hasPropertyLine(text, "Obj.SpFilters");
    hasFrFilters_ = hasPropertyLine(text, "Obj.FrFilters");
    return true;
}

bool TqbFilterFilerGroup::AfterReadHeader(bool)
{
    // A header object of any other class is left as loaded.
    if (auto* ini = dynamic_cast<TqbFilterIni*>(HeaderObject)) {
        if (!hasSpFilters_) ini->SpFilters.clear();
        if (!hasFrFilters_) ini->FrFilters.clear();
    }
    return true;
}

// ---- TqbFilterFiler ----

TqbFilterFiler::TqbFilterFiler()
{
    ContainerClass = &TKvQStream::StaticClass();
    FileHeader = DataFileHeader(qbFilterContainerName);
    FilePermissions = 0600;  // the auto-accept passwords
}

void TqbFilterFiler::Attach(TObject* data)
{
    TXRStreamFiler::Attach(data);
    // Data of any other type gets only what the base Attach sets up, and no group.
    if (auto* filters = dynamic_cast<TqbFilters*>(data)) {
        auto* group = Groups.AddGroup<TqbFilterFilerGroup>(this, qbCustomFilterGroup, filters->FilterIni(),
                                                           filters->CustomFilters());
        // The file names the class of each complex filter; a record naming any other class is
        // refused like an unreadable one, so CustomFilters holds complex filters only.
        group->ItemClass = &TKvXSkinTCustomFilterBase::StaticClass();
    }
}

bool TqbFilterFiler::WriteGroups(TXRStream& container, TXProgressItem* progress)
{
    const bool ok = TXRStreamFiler::WriteGroups(container, ProgressBeginRange(progress, 50));
    bool lists = false;
    if (ok) {
        try {
            // The word lists are written only after the generic groups succeed. Any exception from
            // a record stops the loop and marks the whole group failed.
            container.AddGroup(qbDefaultFilterGroup, std::string(), nullptr, InnerRaise);
            for (int i = 0; i < texts_.Count(); ++i) {
                const TXStringItem* text = texts_.Items(i);
                container.AddRecord(qbDefaultFilterGroup, qbFilterRecordKind, 3, nullptr, InnerRaise);
                container.WriteEntryString(etText, kDefaultText, nullptr, InnerRaise);
                container.WriteEntryString(etText, text->Name, nullptr, InnerRaise);
                container.WriteEntryString(etText, text->s, nullptr, InnerRaise);
                container.EndRecord(nullptr, InnerRaise);
            }
            lists = true;
        } catch (const std::exception&) {
            lists = false;
        }
        XError.SetResultFirst(lists, xeRead, 0, std::string("group \"") + qbDefaultFilterGroup + "\"", DefaultRaise);
    }
    ProgressDone(progress);
    // Both parts must succeed for the save to count.
    return ok && lists;
}

bool TqbFilterFiler::ReadGroups(TXRStream& container, TXProgressItem* progress)
{
    bool ok = TXRStreamFiler::ReadGroups(container, ProgressBeginRange(progress, 50));
    // Texts are replaced on every read, and a file without the group leaves them empty without
    // failing.
    texts_.Clear();
    const TXRGroupObject* group = container.Groups().FindByName(qbDefaultFilterGroup);
    const int count = group ? group->Records.Count() : 0;
    // Entry 0 ("Default") is not checked. A record that cannot be read is skipped and reported,
    // the others are still read, and the result turns false.
    for (int r = 0; r < count; ++r) {
        try {
            std::string name, text;
            container.ReadEntryString(qbDefaultFilterGroup, r, 1, name, nullptr, InnerRaise);
            container.ReadEntryString(qbDefaultFilterGroup, r, 2, text, nullptr, InnerRaise);
            texts_.Add(name, text);
        } catch (const std::exception&) {
            ok = false;
            RecordSkipped(std::string("group \"") + qbDefaultFilterGroup + "\": record " + std::to_string(r));
        }
    }
    XError.SetResultFirst(ok, xeRead, 0, std::string("group \"") + qbDefaultFilterGroup + "\"", DefaultRaise);
    ProgressDone(progress);
    return ok;
}
