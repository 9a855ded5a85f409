// System and file utilities shared by the whole program: the folders of the program and
// the system, the autostart switch of the command line, unique file and folder names, a
// writability probe, file copying with progress, recursive file lists with masks, splitting
// a registered open command into program and parameters, and bit sets.
//
// Paths use "/"; folder values end in "/". The folders come from the platform layer
// (QUELLBOX_ROOT, see platform/SpecialFolders.h) and are read on each call.
// GUI thread (CopyFileTo and CopyFiles report through XError). Failures: Boolean results or
// empty paths as each routine says; nothing here throws unless a caller passes raise = true.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

class TStrings;
class TXProgressItem;

// The folder of the program file.
std::string AppDir();
// The Windows, system and temporary folders of the platform layer.
std::string WinDir();
std::string SysDir();
std::string TempDir();

// The version flags of the system the program runs on: a current system has everything the
// program asks for.
inline constexpr bool IsWinXP = true;
inline constexpr bool IsWinVista = true;

// True while the program runs in portable mode (set by the application wizard); the
// autostart helpers, the proxy settings and the settings code then leave the registry alone.
extern bool CardModeActive;

// True when a parameter of the command line, upper-cased, is exactly "/A" (the autostart
// entry passes "/a"). The first form reads the process's own command line.
bool IsAutoStartRun();
bool IsAutoStartRun(const std::vector<std::string>& parameters);

std::string GetWindowsDir();
std::string GetSystemDir();
// The temporary folder; when the platform has none, $TMP, then $TEMP, then $HOMEPATH.
std::string GetTempDir();

// The path with one "/" at its end (an empty path stays empty).
std::string IncludeTrailingPathDelimiter(const std::string& path);

// Creates the folder and every missing parent; false instead of an exception.
bool ForceDirs(const std::string& folder);
// True when a file or a folder of that path exists.
bool FileOrDirExists(const std::string& path);
// True when the path names a file (a link is followed); a folder of that name is no file.
bool IsFile(const std::string& path);
// path := parent/name, else parent/name1, parent/name2, ... the first that does not exist,
// created with ForceDirs; path is empty when that fails. True when a folder was created.
bool CreateUniqueDir(const std::string& parent, const std::string& name, std::string& path);
// The path with its extension (from the last "." of its last part) replaced by ext, or ext
// appended when it has none: ChangeFileExt("a/b.ini", ".tmp") is "a/b.tmp".
std::string ChangeFileExt(const std::string& path, const std::string& ext);
// The file name itself when nothing of that path exists, else the name with 1, 2, ...
// before its extension (log.txt, log1.txt, log2.txt); empty after 2147483646 tries.
void UniqueFileName(const std::string& fileName, std::string& name);
// Creates the folder when missing, then creates and deletes a probe file of the program's own
// pattern there, exclusively and never through a link (platform::IsFolderWritable); true when
// the probe could be created. Other files and links in the folder do not matter.
bool IsFolderWritable(const std::string& folder);

// Copies fromFolder/name over toFolder/name (through a temporary file that is renamed, so a
// failed copy leaves the old target). Failure records code 3 in XError with the system error
// number as parameter and the target path as text, and raises when asked.
bool CopyFileTo(const std::string& name, const std::string& fromFolder, const std::string& toFolder, bool raise);
// Copies every name whose source is a file, in order, stepping the progress once per name
// handled; stops at the first failed copy. Names whose source is missing (or a folder) are
// skipped.
bool CopyFiles(const TStrings& names, const std::string& fromFolder, const std::string& toFolder,
               bool raise, TXProgressItem* progress);

// True when the file name matches the mask: "*" any run of characters, "?" one character,
// letters compared without regard to case; a mask ending in ".*" also matches names
// without that dot ("*.*" matches every name).
bool MatchesMask(const std::string& name, const std::string& mask);
// Appends folder/name of every file in the folder whose name matches the mask, in name
// order; with recurse, the files of every sub-folder come first, depth first (links to
// folders are not followed). A missing folder adds nothing.
void ListFilesIn(const std::string& folder, const std::string& mask, TStrings& list, bool recurse);
// The same after clearing the list.
void ListFiles(const std::string& folder, const std::string& mask, TStrings& list, bool recurse);
// Replaces every entry by its file name without the folder.
void ExtractFileNames(TStrings& list);

// The path of what exists below folder under the relative path ("Ini/quellbox.ini"), each
// part of it matched without regard to case (the one Windows-1252 table): a part that exists
// as written is taken, else the first entry of the folder, in name order, that differs only
// in case. Data of Windows programs names its files in any case. Empty when some part is
// missing (or the folder cannot be read); a found folder keeps no "/" at its end.
std::string FindPathIgnoringCase(const std::string& folder, const std::string& relative);

// Splits a registered open command into the program and its parameters: the program runs
// up to the last ".EXE", ".BAT" or ".COM" (any case); the rest, without double quotes and
// without placeholders ("%1" up to the next blank), trimmed, is the parameters; a leading
// quote of the program is removed and environment variables ("%NAME%") in it are expanded.
// A command with none of the three extensions: a quoted program runs to its closing quote
// (the rest gives the parameters as above); an unquoted one is the whole text, trimmed,
// with empty parameters.
void SplitCommandLine(const std::string& command, std::string& program, std::string& parameters);

// Replaces every %NAME% of a defined environment variable by its value; undefined names stay
// as they are. When the result would exceed 260 characters the text is returned unchanged.
std::string ExpandEnvironmentText(const std::string& text);

// Bit sets. Bits beyond the set's width are ignored.
uint32_t SetBit32(uint32_t set, int bit, bool value);
uint32_t SetBits32(uint32_t set, std::initializer_list<int> bits, bool value);
bool BitIsSet32(uint32_t set, int bit);
void SetBit64(int bit, bool value, uint64_t& set);

// Frees the object through the reference, clearing the reference first.
template <class T>
void FreeAndNil(T*& reference)
{
    T* object = reference;
    reference = nullptr;
    delete object;
}
