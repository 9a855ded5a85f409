// The descriptions of available languages: TXLgHeader (name, id, application, author, ...
// and where the language is read from), TXLgProject (a header with the language's words and
// binary items) and TXLgHeaderList (the owning list of the languages found).
// GUI thread. Lookups answer -1 when nothing matches; nothing here fails otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/XClasses.h"
#include "foundation/XLanguageItems.h"
#include "foundation/XStreams.h"

// The id of the built-in language (English).
inline constexpr int32_t DefaultLgID = 9;

class TXLgHeader : public TXObject {
    QB_DECLARE_CLASS(TXLgHeader)
public:
    int32_t LgID = 0;
    uint32_t AppID = 0;
    uint32_t AppVer = 0;
    std::string Revision;
    std::string Author;
    std::string Contact;
    std::string Comments;
    std::string Data;
    // Where the language is read from: a file, or a built-in data stream (not owned).
    std::string FileName;
    TStream* Stream = nullptr;

    // Copies every field except Name, then the TXObject fields.
    void Assign(const TPersistent* source) override;
    static void Publish(TPublisher<TXLgHeader>& p);
};

class TXLgProject : public TXLgHeader {
    QB_DECLARE_CLASS(TXLgProject)
public:
    // The word table as key=value lines (owned).
    TMemoryStream& WordsStream() { return words_; }
    TXBCollection& Items() { return items_; }
    const TXBCollection& Items() const { return items_; }

private:
    TMemoryStream words_;
    TXBCollection items_{this};
};

class TXLgHeaderList : public TXObjectList {
    QB_DECLARE_CLASS(TXLgHeaderList)
public:
    TXLgHeaderList() : TXObjectList(true) {}

    TXLgHeader* Headers(int index) const { return static_cast<TXLgHeader*>(Items(index)); }
    // The first header with that id; -1 when none.
    int IndexOfLgID(int32_t id) const;
    // The first header read from a built-in stream; -1 when none.
    int IndexOfDefault() const;
    // With two or more entries: the default language (DefaultLgID) first, the rest by name,
    // compared ignoring the case of the letters A-Z (equal names keep their order).
    void Sort();
};
