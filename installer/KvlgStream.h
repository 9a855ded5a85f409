// The installer's language files: a language (KvXLang.h) stored as a KvFX container, as the
// setup package carries its languages, as the built-in English travels inside the program and
// as the installed language is kept beside the uninstall logs for the uninstaller.
//
// Layout of a language file (a KvFX container at base 0 of its stream or file):
//   container  Type 1, Version 1, Name = the language's name (first header string, cut at 99),
//              Id2 = header Kind (1 for installer languages), Id3 = header Version (3 for
//              them), Id4 and Id5 0
//   entry 0    kind -24: the header record (below)
//   entry 1    kind -25: the word table text as SaveWords writes it
//   entry 2..  kind -26: one binary item each, in its stored form (TKvXBinItem)
// At least 2 entries; every entry compressed (negative kinds).
//
// Header record, field by field (97 bytes for the built-in English: 12 + 6 x 8 + 7 + 30):
//   LangID   i32 little-endian
//   Kind     i32
//   Version  i32
//   six length-prefixed strings (i64 length, then the bytes): the language's name, a second
//   text, the author, three more texts. FileName and Reserved of the header are not stored.
//
// Reporting: every routine answers a Boolean and catches everything inside. ErrorObject gets
// code 3 when the container is no language file (Type not 1), 4 when an entry cannot be
// extracted or read, 5 when an entry cannot be written; the callers own the message texts.
// A container that cannot be opened or holds fewer than 2 entries sets no code of ours.
// Bounds: an entry inflates to at most LanguageEntryLimit bytes, a file holds at most
// LanguageItemLimit binary items.
// GUI thread (ErrorObject, CurrentLanguage).
#pragma once

#include <cstdint>
#include <string>

#include "shared/KvXLang.h"

class TStream;
class TKvXResStream;

namespace kvinst {

inline constexpr uint32_t kLanguageFileType = 1;
inline constexpr int32_t kLanguageHeaderKind = -24;
inline constexpr int32_t kLanguageWordsKind = -25;
inline constexpr int32_t kLanguageItemKind = -26;
// Kind and Version of the languages the installer speaks.
inline constexpr int32_t kInstallerLanguageKind = 1;
inline constexpr int32_t kInstallerLanguageVersion = 3;
inline constexpr int64_t LanguageEntryLimit = int64_t{32} << 20;
inline constexpr int LanguageItemLimit = 4096;

// Reads the record at the stream's position into header (its FileName and Reserved stay as
// they are). False, with header unchanged, when the record is cut short.
bool ReadLanguageHeader(TKvXLanguageHeader& header, TStream& stream);
// Writes the record at the stream's position. False when the stream cannot take it.
bool WriteLanguageHeader(const TKvXLanguageHeader& header, TStream& stream);

// Empties the language's words and items, then reads the container at base 0 of stream: the
// header record always, words and items unless headerOnly. The result is whether the header's
// Kind and Version equal kind and version (0 and 0 accept any); words and items are read
// whatever that says, and a caller discards a language whose result is false. Loading into
// CurrentLanguage with a true result re-texts the program (UpdateLanguage).
bool LoadLanguage(TKvXLanguage& language, TStream& stream, int32_t kind, bool headerOnly, int32_t version);
// LoadLanguage on the file opened read-only; then the header's FileName := fileName. False
// when the file cannot be opened.
bool LoadLanguageFromFile(TKvXLanguage& language, const std::string& fileName, int32_t kind, bool headerOnly,
                          int32_t version);
// Loads the file into a language of its own and, only when that succeeds, copies it into
// CurrentLanguage (which re-texts the program). False when the file does not exist or does
// not load; CurrentLanguage then stays as it was.
bool LoadLanguageFile(const std::string& fileName, int32_t kind, int32_t version);

// Writes the language as a new container at base 0 of stream (entries at zlib's default
// level). False, with code 5 when an entry could not be written.
bool SaveLanguage(const TKvXLanguage& language, TStream& stream);
// Replaces the file through a temporary file in the same folder renamed over it: a failure
// leaves an existing file whole and no partial file behind.
bool SaveLanguageFile(const TKvXLanguage& language, const std::string& fileName);

// The entries an open container really indexes: its header's count, but never more than its
// tables hold (a damaged count cannot make a reader walk past them).
int64_t IndexedEntryCount(const TKvXResStream& container);

// The name of the installed language file of langID, with its macro unexpanded:
// "<kvui>" + four upper-case hexadecimal digits of langID + "03" + "st.lg".
std::string InstalledLanguageFileName(int32_t langID);
// The same file beside the given folder (the uninstaller looks beside itself); folder ends
// in "/".
std::string LanguageFileNameIn(const std::string& folder, int32_t langID);

}  // namespace kvinst
