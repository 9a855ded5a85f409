// Term list files: reading the terms of a file into a filter's term list and writing a term
// list out, without the file dialogs (the main window's ImportTerms and ExportTerms wrap
// these). Three kinds of file are read: word-list files (".qwl": the object text of a
// TKvXSkinTWordList, whatever the case of the extension), text files (one term per line,
// lines ending in CR LF, LF or CR), and, for address lists, any text file of which only the
// e-mail address of each line is taken (comma-separated exports included). A text file in
// UTF-8 (with a byte-order mark, or valid UTF-8 holding bytes above 127) is read as the
// Windows-1252 text it spells; characters the code page lacks become "?". Files are written
// as Windows-1252 lines each ending in CR LF, through a temporary file renamed into place.
//
// GUI thread (XError). Failure: false, with the detail recorded in XError; the target list
// is left empty by a failed read and a failed write leaves no partial file.
#pragma once

#include <string>
#include <string_view>

class TStrings;

enum class TqbTermFileKind { tfText, tfWordList };

// tfWordList for a name ending in ".qwl" (any case), else tfText.
TqbTermFileKind TermFileKindOf(const std::string& fileName);
// Text file bytes as Windows-1252 text: UTF-8 (see above) decoded, anything else unchanged.
std::string TermTextToWin1252(std::string_view bytes);
// Empties list, then adds the terms that bytes hold as a file of the given kind: with
// splitWords, the e-mail address of each line (lines without one add nothing). The list's
// own sorting and duplicate rules apply; the terms are added in one step. False when a
// word-list file cannot be read (list left empty).
[[nodiscard]] bool ReadTermsFromBytes(std::string_view bytes, TqbTermFileKind kind, bool splitWords, TStrings& list);
// The same from a file (kind by its extension). False when the file cannot be read.
[[nodiscard]] bool ReadTermFile(const std::string& fileName, bool splitWords, TStrings& list);
// Writes list as lines ending in CR LF (an empty list gives an empty file).
[[nodiscard]] bool WriteTermFile(const std::string& fileName, const TStrings& list);
