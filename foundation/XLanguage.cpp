/*
 * Sorts loaded word lines into one list per kind and answers lookups by kind letter. A lookup
 * searches the chosen list first, then the others in table order. The global Lg pairs one word
 * table with its binary items and tells the listeners after words are loaded into it.
 */
#include "foundation/XLanguage.h"

#include <vector>

#include "foundation/Win1252.h"
#include "foundation/XComponent.h"
#include "foundation/XDigitCodec.h"
#include "foundation/XLanguageListeners.h"
#include "foundation/XStrUtils.h"

QB_IMPLEMENT_CLASS(TXW, TPersistent)
QB_IMPLEMENT_CLASS(TXLg, TPersistent)

TXLg Lg;

namespace {

constexpr int kDecodeBase = 36;

}  // namespace

TXW::TXW()
{
    // Each list is sorted and ignores duplicates, which is what lets ValueIn find a key's lines by
    // binary position.
    for (auto& list : lists_) list = std::make_unique<TStringList>(true, TDuplicates::dupIgnore, false);
}

int TXW::ListOfKind(char kind)
{
    switch (kind) {
    case 'c': return wlCaption;
    case 't': return wlText;
    case 'w': return wlWord;
    case 'm': return wlMessage;
    case 'k': return wlKey;
    case 'f': return wlFormat;
    case 'u': return wlUrl;
    case 'h':
    case 'n':
    case 'o':
    case 'x': return wlShared;
    case 'y': return wlPlain;
    default: return -1;
    }
}

void TXW::LoadFromStream(TStream& stream)
{
    TStringList lines;
    lines.LoadFromStream(stream);
    std::array<std::vector<std::string>, wlCount> sorted;
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string& line = lines[i];
        // A line not starting with 'y' holds a plain key, and its "#13#10" becomes CR LF here; id
        // values stay encoded until lookup.
        if (line.empty() || line[0] != 'y') {
            sorted[wlPlain].push_back(ReplaceText("#13#10", "\r\n", line, true));
            continue;
        }
        const int list = line.size() > 1 ? ListOfKind(line[1]) : -1;
        // A 'y' line whose second letter maps to no list, or to the plain list, goes to wlOther,
        // so ids never mix with plain keys; e.g. a second letter 'q' gives -1 and lands in
        // wlOther.
        sorted[list < 0 || list == wlPlain ? wlOther : list].push_back(line);
    }
    for (int i = 0; i < wlCount; ++i) {
        if (!sorted[i].empty()) lists_[i]->AddStrings(sorted[i]);
    }
}

void TXW::Clear()
{
    for (auto& list : lists_) list->Clear();
}

bool TXW::ValueIn(int list, std::string_view key, std::string& value) const
{
    // The lines of one key lie together in the sorted list, from where key + "=" would go.
    const TStringList& l = *lists_[static_cast<size_t>(list)];
    std::string probe(key);
    probe += '=';
    int index = 0;
    // Find's result is ignored; only the index matters, the first line at or after key + "=" in
    // sort order.
    l.Find(probe, index);
    if (index >= l.Count()) return false;
    const std::string& line = l[index];
    // The prefix is compared ignoring case, so "capyes=..." matches key "CapYes", while a longer
    // key such as "CapYesNo=" fails at the '=' position.
    if (line.size() < probe.size() || !AnsiSameText(std::string_view(line).substr(0, probe.size()), probe))
        return false;
    value = line.substr(probe.size());
    return true;
}

std::string TXW::Lookup(char kind, std::string_view key) const
{
    const int selected = ListOfKind(kind);
    if (selected < 0) return std::string();
    std::string value;
    int found = -1;
    // An empty value counts as missing, so the search goes on to the other lists.
    if (ValueIn(selected, key, value) && !value.empty()) found = selected;
    for (int i = 0; found < 0 && i < wlCount; ++i) {
        if (i != selected && ValueIn(i, key, value) && !value.empty()) found = i;
    }
    if (found < 0) return std::string();
    // Only plain-list values stay raw; a value found in any other list is base-36 decoded, even
    // when kind 'y' was asked for.
    return found == wlPlain ? value : BaseDecode(value, kDecodeBase);
}

int32_t TXLg::GetLangID() const
{
    int32_t id = -1;
    // An empty value for a missing key, or any text TryStrToInt rejects, gives -1.
    return TryStrToInt(Value("LangID"), id) ? id : -1;
}

void TXLg::Clear()
{
    words_.Clear();
    items_.Clear();
}

void TXLg::LoadWords(TStream& stream, bool rewind)
{
    if (rewind) stream.SetPosition(0);
    words_.LoadFromStream(stream);
    // Listeners fire only for the global instance, so any other TXLg loads words silently.
    if (Active && this == &Lg) NotifyLanguageChanged();
}

TXB* TXLg::AddItem(const std::string& name, const std::string& format, TStream& stream, bool allowTranslate)
{
    return items_.AddItem(name, format, stream, allowTranslate);
}

TMemoryStream& TXLg::GetItem(const std::string& name)
{
    auto* item = static_cast<TXB*>(items_.FindByName(name));
    // A missing item yields the shared EmptyStream object rather than null.
    return item ? item->Data() : EmptyStream;
}
