// The language tables: TXW, the word table of a language (key=value lines in sorted lists
// per kind of key), and TXLg, a loaded language (its word table and binary items), with the
// global current language Lg that every visible text is looked up in.
//
// Keys: a translation id is "y" + eleven lower-case letters whose second letter tells its
// kind (c caption, t text, w word, m message, k key text, f format, u web address; h, n, o
// and x share one list; any other letter has a list of its own); its value is kept in the
// program's digit encoding (base 36) and decoded at lookup. Every other key is a plain key
// ("LangID", "CapYes", ...) whose value is kept as it is, with "#13#10" read as a line break.
// A lookup falls back to the other lists when the chosen one has no value, so any key can be
// asked for through any lookup.
//
// Ownership: a TXLg owns its word table and items; GetItem hands out a stream the caller does
// not own. GUI thread only. Missing keys give empty texts; a stream too large to read as
// text raises the stream error of XStringList.h.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "foundation/XLanguageHeaders.h"
#include "foundation/XLanguageItems.h"
#include "foundation/XStringList.h"

class TXW : public TPersistent {
    QB_DECLARE_CLASS(TXW)
public:
    // The lists in table order (the order of the fall-back search).
    enum : int { wlCaption, wlText, wlWord, wlMessage, wlKey, wlFormat, wlUrl, wlShared, wlOther, wlPlain, wlCount };

    TXW();

    // Adds the stream's lines (from its position) to the lists; clearing is separate.
    void LoadFromStream(TStream& stream);
    void Clear();
    // The value of key in the list of that kind letter ("y": the plain list), else the first
    // non-empty value in the other lists in table order; decoded unless found in the plain
    // list. Empty for an unknown kind letter or a key found nowhere.
    std::string Lookup(char kind, std::string_view key) const;

    // The list that holds the lines of a kind letter; -1 for a letter that selects none.
    static int ListOfKind(char kind);
    const TStringList& List(int index) const { return *lists_[static_cast<size_t>(index)]; }

private:
    // The value of key in one list; false when the list has no line of that key.
    bool ValueIn(int list, std::string_view key, std::string& value) const;

    std::array<std::unique_ptr<TStringList>, wlCount> lists_;
};

class TXLg : public TPersistent {
    QB_DECLARE_CLASS(TXLg)
public:
    TXW& Words() { return words_; }
    const TXW& Words() const { return words_; }
    TXBCollection& Items() { return items_; }
    const TXBCollection& Items() const { return items_; }
    // When false, LoadWords does not notify the language listeners.
    bool Active = true;

    std::string Cap(std::string_view key) const { return words_.Lookup('c', key); }
    std::string Txt(std::string_view key) const { return words_.Lookup('t', key); }
    std::string W(std::string_view key) const { return words_.Lookup('w', key); }
    std::string Msg(std::string_view key) const { return words_.Lookup('m', key); }
    std::string Key(std::string_view key) const { return words_.Lookup('k', key); }
    std::string Fmt(std::string_view key) const { return words_.Lookup('f', key); }
    std::string Url(std::string_view key) const { return words_.Lookup('u', key); }
    // Plain keys such as "LangID" and "LangName", not decoded.
    std::string Value(std::string_view key) const { return words_.Lookup('y', key); }

    // "LangID" as a number (decimal, or hexadecimal after "$"); -1 when absent or no number.
    int32_t GetLangID() const;
    // Empties the words and items; nobody is notified.
    void Clear();
    // Loads the stream's lines (from position 0 when rewind); then, when Active and this is
    // Lg, notifies the language listeners.
    void LoadWords(TStream& stream, bool rewind);
    TXB* AddItem(const std::string& name, const std::string& format, TStream& stream, bool allowTranslate);
    // The bytes of the first item of that name (ignoring case); EmptyStream when none.
    TMemoryStream& GetItem(const std::string& name);

private:
    TXW words_;
    TXBCollection items_{this};
};

// The current language.
extern TXLg Lg;
