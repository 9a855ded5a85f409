// The filers of languages (the built-in data and every language file): a container of kind
// 100 named "Language", carrying the application id and version the language belongs to,
// with one group "Language":
//
//   header record, kind 4, 2 entries:
//       0  type -3  wrapped object text of the TXLgProject (Name, LgID, AppID, AppVer, ...)
//       1  type -2  the word table, key=value lines (zlib-compressed)
//   one record per binary item (TXB), kind 4, 3 entries:
//       0  type -1  empty
//       1  type -4  wrapped object text of the item (Name, Format, AllowTranslate)
//       2  type -2  the item's bytes (zlib-compressed)
//
// TXLgFiler reads and writes a whole TXLgProject; TXLgHeaderFiler reads only the header
// object into a TXLgHeader (listing the languages found). Both take the application id and
// version that the file must carry from the object attached, so a language of another
// application or version is refused (code 12).
//
// Language files are outside input. A file is refused (code 13) when it has no group
// "Language", more than LgMaxItems items, a word table over LgMaxWordsBytes inflated or
// over LgMaxWordLines lines, or an item over LgMaxItemBytes; any record that cannot be read
// fails the load (see XFiler.h).
// GUI thread (XError). The filers own nothing of the data object.
#pragma once

#include <cstdint>

#include "foundation/XLanguageHeaders.h"
#include "foundation/XRStreamFiler.h"

inline constexpr uint32_t LgContainerKind = 100;
inline constexpr const char* LgContainerName = "Language";
inline constexpr const char* LgGroupName = "Language";

// Bounds of a language read from a file.
inline constexpr int64_t LgMaxWordsBytes = int64_t{8} << 20;
inline constexpr int64_t LgMaxWordLines = 100000;
inline constexpr int LgMaxItems = 1000;
inline constexpr int64_t LgMaxItemBytes = int64_t{16} << 20;

// The group of a whole language: the project as header object, its word table as header
// data, its Items as the bound list with each item's bytes as item data.
class TXLgFilerGroup : public TXRStreamFilerGroup {
    QB_DECLARE_CLASS(TXLgFilerGroup)
public:
    TXLgFilerGroup();

    bool ReadHeaderData(TXRStream& container, TXProgressItem* progress) override;
    bool WriteHeaderData(TXRStream& container, TXProgressItem* progress) override;
    bool ReadItemData(TObject* item, TXRStream& container, int recordIndex, const TXEntrySelection& selection,
                      TXProgressItem* progress) override;
    bool WriteItemData(TObject* item, TXRStream& container, TXProgressItem* progress) override;

private:
    TXLgProject* project() const { return dynamic_cast<TXLgProject*>(HeaderObject); }
};

// The group that reads only the header object: no bound list, no header data.
class TXLgHeaderFilerGroup : public TXRStreamFilerGroup {
    QB_DECLARE_CLASS(TXLgHeaderFilerGroup)
public:
    TXLgHeaderFilerGroup();
};

// The container filer of languages: the expected file header (kind 100, "Language") and the
// bounds; Attach takes the application id and version from the attached TXLgHeader.
class TXCustomLgFiler : public TXRStreamFiler {
    QB_DECLARE_CLASS(TXCustomLgFiler)
public:
    TXCustomLgFiler();

    void Attach(TObject* data) override;
    // Refuses a container without the group "Language" or with too many records, and caps
    // what one entry may inflate to, before the groups are read.
    bool ReadGroups(TXRStream& container, TXProgressItem* progress) override;
};

class TXLgFiler : public TXCustomLgFiler {
    QB_DECLARE_CLASS(TXLgFiler)
public:
    TXLgFiler() = default;
    // For a TXLgProject: one TXLgFilerGroup "Language" bound to the project and its Items.
    void Attach(TObject* data) override;
};

class TXLgHeaderFiler : public TXCustomLgFiler {
    QB_DECLARE_CLASS(TXLgHeaderFiler)
public:
    TXLgHeaderFiler() = default;
    // For a TXLgHeader: one TXLgHeaderFilerGroup "Language" reading the header object only.
    void Attach(TObject* data) override;
};

// Counts the lines of a word table as the word table's reader splits them (CR LF, CR or LF
// end a line; a last line without an end counts too).
int64_t CountWordLines(const std::string& words);
