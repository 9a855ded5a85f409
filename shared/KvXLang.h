// The shared library's translation model: a language is a word table (key=value lines), a
// list of named binary items and a header; CurrentLanguage is the one language every visible
// text of the installer is looked up in. Code that shows texts registers a listener with
// RegisterLanguageProc or RegisterLanguageMethod (which calls it at once); whenever a language
// is assigned into CurrentLanguage or loaded into it, UpdateLanguage calls every listener.
//
// Word table text: lines "key=value" separated by CR LF; the key is everything before the
// first "="; a line break inside a value is written as the six characters "#13#10".
//
// Ownership: a language owns its words, items and header; TKvXBinList owns its items;
// TKvXLanguageList owns its languages when created owning. CurrentLanguage lives for the
// whole run and is never replaced (a new language is copied into it). The listener objects
// are owned by the registry: UnregisterLanguageObject frees them.
// GUI thread only. Reading a binary item or a word table that exceeds MaxTextFileSize raises
// EReadError; nothing else here fails.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "foundation/XClasses.h"
#include "foundation/XLanguageListeners.h"
#include "foundation/XStreams.h"
#include "foundation/XStringList.h"

// The word table of a language: sorted, without regard to case; a line equal (ignoring case)
// to one already present is not added again, while two lines of one key with different values
// are both kept (a lookup finds the first).
class TKvXWords : public TStringList {
    QB_DECLARE_CLASS(TKvXWords)
public:
    TKvXWords();
    // Adds the stream's lines (from its position) with "#13#10" read as CR LF, without
    // clearing the table first.
    void LoadFromStream(TStream& stream);
    // The value of the first line whose key equals key ignoring case; empty when none.
    std::string GetWord(std::string_view key) const;
};

// A named binary item of a language (a help text, a picture).
class TKvXBinItem : public TPersistent {
    QB_DECLARE_CLASS(TKvXBinItem)
public:
    std::string Name;      // at most 255 characters are stored
    std::string ItemType;  // such as "rtf"; at most 255 characters are stored
    uint8_t ItemFlag = 0;
    TMemoryStream Data;

    void Assign(const TPersistent* source) override;
    // Layout of a stored item (the content of one container entry), no length field:
    //   Name      256 bytes: length byte, then 255 character bytes (unused ones zero)
    //   ItemType  256 bytes, the same way
    //   ItemFlag  1 byte
    //   data      every byte up to the end of the source
    // Reading raises EReadError when the source ends inside the fixed part or when the data
    // exceeds MaxTextFileSize; a length byte never reaches beyond its 255 bytes.
    void ReadFromStream(TStream& source);
    void WriteToStream(TStream& dest) const;
};

// The binary items of a language (owned).
class TKvXBinList : public TObjectList {
    QB_DECLARE_CLASS(TKvXBinList)
public:
    TKvXBinList() : TObjectList(true) {}
    TKvXBinItem* GetItem(int index) const;
    // Clears the list and appends a copy of every item of source.
    void AssignItems(const TKvXBinList& source);
};

class TKvXLanguageHeader : public TPersistent {
    QB_DECLARE_CLASS(TKvXLanguageHeader)
public:
    int32_t LangID = 0;
    int32_t Kind = 0;
    int32_t Version = 0;
    // In their stored order: the language's name, a second text, the author, three more
    // texts (carried unchanged).
    std::array<std::string, 6> Strings;
    std::string FileName;  // the file the language was loaded from
    int32_t Reserved = 0;  // copied, no meaning here

    const std::string& LanguageName() const { return Strings[0]; }
    const std::string& Author() const { return Strings[2]; }
    void Assign(const TPersistent* source) override;
};

class TKvXLanguage : public TPersistent {
    QB_DECLARE_CLASS(TKvXLanguage)
public:
    TKvXWords Words;
    TKvXBinList Bins;
    TKvXLanguageHeader Header;
    // When false, loading words into the current language does not re-text the program.
    bool Active = true;

    std::string GetWord(std::string_view key) const { return Words.GetWord(key); }
    // "LangID" as a number ("$0009" and "9" give 9); -1 when missing or no number.
    int32_t GetLangID() const;
    std::string GetLangName() const { return GetWord("LangName"); }
    // Empties words and items; the header stays.
    void Clear();
    // Adds the word table text from the stream (from position 0 when fromStart); then, when
    // Active and this is CurrentLanguage, UpdateLanguage.
    void LoadWords(TStream& stream, bool fromStart);
    void ClearAndLoadWords(TStream& stream, bool fromStart);
    // Every line in table order, line breaks inside a line written as "#13#10", lines
    // separated by CR LF.
    void SaveWords(TStream& stream) const;
    // Reads one item taking the rest of the stream (from position 0 when fromStart) as its
    // data, and appends it to Bins.
    void LoadBinItem(TStream& stream, bool fromStart);
    // From a TKvXLanguage: header, words, items and Active; into CurrentLanguage this is
    // followed by UpdateLanguage (whatever Active says).
    void Assign(const TPersistent* source) override;
};

// Languages, unique by LangID.
class TKvXLanguageList : public TObjectList {
    QB_DECLARE_CLASS(TKvXLanguageList)
public:
    explicit TKvXLanguageList(bool ownsObjects = true) : TObjectList(ownsObjects) {}
    TKvXLanguage* GetItem(int index) const;
    // -1 (nothing added; the caller keeps the object) when it is no TKvXLanguage or a
    // language of the same LangID is listed; else its index.
    int AddLanguage(TObject* language);
    int IndexOfLangID(int32_t langID) const;
};

// The current language.
extern TKvXLanguage CurrentLanguage;

// Listeners of CurrentLanguage: the foundation's listener objects, in a registry of their own.
using TLanguageInitObject = TXProcedureObject;
using TProcedureObject = TXProcedureObject;
using TMethodObject = TXMethodObject;

TXListenerRegistry& CurrentLanguageListeners();
// Registers the procedure (or method) and calls it at once; the result is the handle for
// UnregisterLanguageObject.
TProcedureObject* RegisterLanguageProc(std::function<void()> procedure);
TMethodObject* RegisterLanguageMethod(std::function<void()> method, TObject* target = nullptr);
// Removes the listener and frees it; one that is not registered is left alone.
void UnregisterLanguageObject(TLanguageInitObject* listener);
// Calls every listener registered when the pass starts that is still registered at its
// turn, in registration order.
void UpdateLanguage();
