/*
 * Implements the language model: word tables loaded from and saved to line text, binary items in a
 * fixed-header stream layout, copying between languages, and the listener registry for
 * CurrentLanguage. Loading into CurrentLanguage or assigning into it ends in UpdateLanguage, which
 * notifies the registered listeners so visible texts are refreshed. The short-string helpers give
 * each stored name a fixed 256-byte slot. The line-break escape keeps multi-line values on one
 * stored line.
 */
#include "shared/KvXLang.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "foundation/Win1252.h"
#include "foundation/XExceptions.h"
#include "foundation/XStrUtils.h"
#include "foundation/XTextIO.h"

QB_IMPLEMENT_CLASS(TKvXWords, TStringList)
QB_IMPLEMENT_CLASS(TKvXBinItem, TPersistent)
QB_IMPLEMENT_CLASS(TKvXBinList, TObjectList)
QB_IMPLEMENT_CLASS(TKvXLanguageHeader, TPersistent)
QB_IMPLEMENT_CLASS(TKvXLanguage, TPersistent)
QB_IMPLEMENT_CLASS(TKvXLanguageList, TObjectList)

TKvXLanguage CurrentLanguage;

namespace {

constexpr const char* kStoredLineBreak = "#13#10";
constexpr size_t kShortStringBytes = 256;

void ReadShortString(TStream& source, std::string& s)
{
    char bytes[kShortStringBytes];
    source.ReadBuffer(bytes, sizeof bytes);
    // The first byte gives the length (0 to 255), and only that many of the following bytes are
    // kept. Each slot always consumes 256 bytes.
    s.assign(bytes + 1, static_cast<unsigned char>(bytes[0]));
}

void WriteShortString(TStream& dest, const std::string& s)
{
    char bytes[kShortStringBytes] = {};
    // Longer text is cut at 255 bytes. For example, "rtf" writes length 3, then the three
    // characters, then 252 zero bytes.
    const size_t n = std::min(s.size(), kShortStringBytes - 1);
    bytes[0] = static_cast<char>(n);
    std::memcpy(bytes + 1, s.data(), n);
    dest.WriteBuffer(bytes, sizeof bytes);
}

}  // namespace

// ---- TKvXWords ----

TKvXWords::TKvXWords() : TStringList(true, TDuplicates::dupIgnore, false) {}

void TKvXWords::LoadFromStream(TStream& stream)
{
    TStringList lines;
    lines.LoadFromStream(stream);
    std::vector<std::string> converted;
    converted.reserve(static_cast<size_t>(lines.Count()));
    // Each stored line has its "#13#10" escapes turned back into CR LF before it joins the table.
    for (int i = 0; i < lines.Count(); ++i) converted.push_back(ReplaceText(kStoredLineBreak, CRLF, lines[i], true));
    AddStrings(converted);  // inside one update
}

std::string TKvXWords::GetWord(std::string_view key) const
{
    const std::string prefix = std::string(key) + '=';
    int index = 0;
    if (Sorted()) {
        // Every line of the key starts with "key=", so the first of them is where that text
        // would be sorted in.
        Find(prefix, index);
        // Find gives the insertion point, so only the prefix is compared here, ignoring case. For
        // example, key "LangID" finds "langid=9" and returns "9". A missing key lands on another
        // line or past the end and yields empty.
        if (index < Count() && AnsiSameText(std::string_view((*this)[index]).substr(0, prefix.size()), prefix))
            return (*this)[index].substr(prefix.size());
        return {};
    }
    // Unsorted tables use the base list's name lookup instead.
    index = IndexOfName(key);
    return index < 0 ? std::string() : ValueFromIndex(index);
}

// ---- TKvXBinItem ----

void TKvXBinItem::Assign(const TPersistent* source)
{
    if (auto* item = dynamic_cast<const TKvXBinItem*>(source)) {
        Name = item->Name;
        ItemType = item->ItemType;
        ItemFlag = item->ItemFlag;
        Data.Clear();
        // Data is copied through its string form and rewound, so the copy reads from its start
        // whatever the source's position was.
        Data.WriteString(item->Data.DataString());
        Data.SetPosition(0);
        return;
    }
    TPersistent::Assign(source);
}

void TKvXBinItem::ReadFromStream(TStream& source)
{
    ReadShortString(source, Name);
    ReadShortString(source, ItemType);
    source.ReadBuffer(&ItemFlag, 1);
    // After the 513 fixed bytes, everything left in the source is the item's data. For example, a
    // 600-byte entry read from position 0 leaves 87 data bytes.
    const int64_t rest = source.Size() - source.Position();
    if (rest > MaxTextFileSize) throw EReadError("binary item \"" + Name + "\": " + std::to_string(rest) + " bytes exceed the limit");
    Data.Clear();
    if (rest > 0) Data.CopyFrom(source, rest);
    Data.SetPosition(0);
}

void TKvXBinItem::WriteToStream(TStream& dest) const
{
    WriteShortString(dest, Name);
    WriteShortString(dest, ItemType);
    dest.WriteBuffer(&ItemFlag, 1);
    dest.WriteString(Data.DataString());
}

// ---- TKvXBinList ----

TKvXBinItem* TKvXBinList::GetItem(int index) const { return static_cast<TKvXBinItem*>(Items(index)); }

void TKvXBinList::AssignItems(const TKvXBinList& source)
{
    // Self-assignment returns early because Clear would free the very items about to be copied.
    if (&source == this) return;
    Clear();
    for (int i = 0; i < source.Count(); ++i) {
        auto* copy = new TKvXBinItem();
        copy->Assign(source.GetItem(i));
        Add(copy);
    }
}

// ---- TKvXLanguageHeader ----

void TKvXLanguageHeader::Assign(const TPersistent* source)
{
    if (auto* h = dynamic_cast<const TKvXLanguageHeader*>(source)) {
        LangID = h->LangID;
        Kind = h->Kind;
        Version = h->Version;
        Strings = h->Strings;
        FileName = h->FileName;
        Reserved = h->Reserved;
        return;
    }
    TPersistent::Assign(source);
}

// ---- TKvXLanguage ----

int32_t TKvXLanguage::GetLangID() const
{
    int32_t id = -1;
    return TryStrToInt(GetWord("LangID"), id) ? id : -1;
}

void TKvXLanguage::Clear()
{
    Words.Clear();
    Bins.Clear();
}

void TKvXLanguage::LoadWords(TStream& stream, bool fromStart)
{
    if (fromStart) stream.SetPosition(0);
    Words.LoadFromStream(stream);
    // Unlike Assign, loading words re-texts the program only when the language is active.
    if (Active && this == &CurrentLanguage) UpdateLanguage();
}

void TKvXLanguage::ClearAndLoadWords(TStream& stream, bool fromStart)
{
    Clear();
    LoadWords(stream, fromStart);
}

void TKvXLanguage::SaveWords(TStream& stream) const
{
    std::string text;
    for (int i = 0; i < Words.Count(); ++i) {
        text += ReplaceText(CRLF, kStoredLineBreak, Words[i], true);
        text += CRLF;
    }
    WriteText(stream, text);
}

void TKvXLanguage::LoadBinItem(TStream& stream, bool fromStart)
{
    if (fromStart) stream.SetPosition(0);
    auto item = std::make_unique<TKvXBinItem>();
    // The unique_ptr frees the item if reading throws, so Bins only ever receives a fully read
    // item.
    item->ReadFromStream(stream);
    Bins.Add(item.release());
}

void TKvXLanguage::Assign(const TPersistent* source)
{
    auto* language = dynamic_cast<const TKvXLanguage*>(source);
    if (!language) {
        TPersistent::Assign(source);
        return;
    }
    // Assigning a language to itself copies nothing, but it still notifies when it is
    // CurrentLanguage.
    if (language != this) {
        Header.Assign(&language->Header);
        Words.Assign(&language->Words);
        Bins.AssignItems(language->Bins);
        Active = language->Active;
    }
    if (this == &CurrentLanguage) UpdateLanguage();
}

// ---- TKvXLanguageList ----

TKvXLanguage* TKvXLanguageList::GetItem(int index) const { return static_cast<TKvXLanguage*>(Items(index)); }

int TKvXLanguageList::AddLanguage(TObject* language)
{
    auto* l = dynamic_cast<TKvXLanguage*>(language);
    // Every language without a usable LangID reports -1, so the list holds at most one of them.
    if (!l || IndexOfLangID(l->GetLangID()) >= 0) return -1;
    return Add(l);
}

int TKvXLanguageList::IndexOfLangID(int32_t langID) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetItem(i)->GetLangID() == langID) return i;
    return -1;
}

// ---- Listeners ----

TXListenerRegistry& CurrentLanguageListeners()
{
    // Never destroyed: objects that unregister in their destructors may outlive any static.
    static TXListenerRegistry* registry = new TXListenerRegistry();
    return *registry;
}

TProcedureObject* RegisterLanguageProc(std::function<void()> procedure)
{
    return CurrentLanguageListeners().AddProc(std::move(procedure));
}

TMethodObject* RegisterLanguageMethod(std::function<void()> method, TObject* target)
{
    return CurrentLanguageListeners().AddMethod(std::move(method), target);
}

void UnregisterLanguageObject(TLanguageInitObject* listener) { CurrentLanguageListeners().Remove(listener); }

void UpdateLanguage() { CurrentLanguageListeners().Notify(); }
