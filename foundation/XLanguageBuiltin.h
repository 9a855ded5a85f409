// The built-in English language and the readable source it is made from.
//
// The source (foundation/lang/english.txt, compiled into the program with the files beside
// it) is a text of lines:
//   # ...                          a comment; every entry has one above it naming its role
//   key=text                       one entry of the word table
//   @item name format file [translate]
//                                  a binary item whose bytes are the file of that name in
//                                  the same folder (format "bmp", "rtf" or "txt")
// Blank lines are skipped. A key that begins with "y" must be a translation id ("y" and
// eleven lower-case letters); its text is written as it reads and stored encoded (base 36)
// when the language is made. Other keys are plain and stored as they stand. In both, "#13#10"
// stands for a line break.
//
// BuiltinEnglishStream() makes the language container (TXLgFiler) once, on first use; the
// stream lives as long as the program and is never freed by callers. GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/XLanguageHeaders.h"
#include "foundation/XStreams.h"

// The application the program's languages belong to.
inline constexpr uint32_t LgQuellboxAppID = 2000;
inline constexpr uint32_t LgQuellboxAppVer = 500;

struct TXLgSourceEntry {
    std::string Key;
    std::string Text;  // as written in the source
    int Line = 0;      // 1-based line of the source
    bool HasComment = false;  // the line above is a comment
};

struct TXLgSourceItem {
    std::string Name;
    std::string Format;
    std::string File;
    bool AllowTranslate = false;
    int Line = 0;
};

struct TXLgSource {
    std::vector<TXLgSourceEntry> Entries;
    std::vector<TXLgSourceItem> Items;
    // One text per fault found ("english.txt:12: ..."): a line that is no entry, a malformed
    // id, a key given twice, an unknown directive.
    std::vector<std::string> Errors;
};

// True for "y" followed by exactly eleven lower-case letters a-z.
bool IsTranslationId(std::string_view key);
// Reads a language source; sourceName prefixes the error texts.
TXLgSource ParseLanguageSource(std::string_view text, std::string_view sourceName);
// The word-table line of an entry: key=text, the text of an id encoded.
std::string LanguageWordLine(const TXLgSourceEntry& entry);

// The bytes of an item's file; nullopt when there is none.
using TXLgFileLoader = std::function<std::optional<std::string>(const std::string& file)>;
// Writes the language of source into stream as a language container with the header's
// fields. False (XError, code 14; 25 for an item file that is missing) on failure.
bool MakeLanguageStream(const TXLgSource& source, const TXLgHeader& header, const TXLgFileLoader& files,
                        TStream& stream);

// A file of foundation/lang as compiled into the program; nullopt when there is none.
std::optional<std::string_view> BuiltinLanguageFile(std::string_view name);
// The built-in English language (header "English", LgID 9, application 2000, version 500).
TMemoryStream& BuiltinEnglishStream();
