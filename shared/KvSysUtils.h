// System utilities of the shared library: the registry read with a default, the named-mutex
// test, program associations, the special folders, unique file names, the writable-folder
// test, folder deletion, file versions, the administrator test and the date globals. The
// message box variables and button sets are in KvMessageBox.h, the window search and the
// messages to other programs in KvWindows.h; both come with this header.
//
// The routines the foundation provides under the same names (FreeAndNil, ScalePixels,
// FileOrDirExists, GetWindowsDir, GetSystemDir, GetFileVersion, GetFileVersionStr) are the
// foundation's own. Where this library's routine behaves differently from a foundation
// routine of the same name (the temporary folder, the writable-folder test) it lives in the
// namespace kv, together with the folder globals.
//
// Paths use "/" and folder values end in "/"; the folders come from the platform layer
// (QUELLBOX_ROOT). GUI thread. Failures answer false as each routine says; only
// UniqueFileName throws.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/XAppUtils.h"
#include "foundation/XSysUtils.h"
#include "foundation/XTypes.h"
#include "platform/Registry.h"
#include "shared/KvMessageBox.h"
#include "shared/KvWindows.h"

// A registry cursor with a read-with-default.
class TKvRegistry : public platform::TRegistry {
public:
    using platform::TRegistry::TRegistry;
    // The string value of the open key when it exists, else def.
    std::string ReadStringDef(const std::string& name, const std::string& def);
};

namespace kv {

// Filled by InitKvSysUtils, each with a trailing "/". ProgramFilesDir may be replaced at run
// time by the installer's macros.
extern std::string WindowsDir;
extern std::string SystemDir;
extern std::string TempDir;
extern std::string ProgramFilesDir;
extern std::string ExeDir;  // the folder of the running program

// The platform's temporary folder; when it has none, the file system's root (no environment
// variable is consulted).
std::string GetTempDir();
// The value "ProgramFilesDir" under HKEY_LOCAL_MACHINE
// "Software\Microsoft\Windows\CurrentVersion" (read-only) as a folder; when missing or empty,
// the platform's program-files folder.
std::string GetProgramFilesDir();

// Creates and deletes a probe file of the program's own pattern in the folder, exclusively and
// never through a link (platform::IsFolderWritable); creates no folder. False when any step
// fails (nothing is thrown). Other files and links in the folder do not matter.
bool IsFolderWritable(const std::string& folder);

// Deletes the autostart values (HKEY_CURRENT_USER "...\Run") whose program part is the file,
// with their autostart entries, by the foundation's rule (RemoveAutoRun): values of other
// programs stay even when their text holds the path. True unless one could not be deleted.
bool RemoveAutoRunOf(const std::string& programPath);

}  // namespace kv

// The date globals, filled by DecodeToday: the current local date without time, its year,
// month, day and day of the week (1 Sunday .. 7 Saturday).
extern TDateTime TodayDate;
extern int TodayYear;
extern int TodayMonth;
extern int TodayDay;
extern int TodayDayOfWeek;
void DecodeToday();

// The unit's start: fills the folder globals (again, e.g. after QUELLBOX_ROOT changed), runs
// DecodeToday, and registers TranslateButtonSets with the current language once (which fills
// the captions at once). Programs call it at start; calling it again is harmless.
void InitKvSysUtils();
// The unit's end: unregisters TranslateButtonSets.
void DoneKvSysUtils();

// Names is a CR LF separated list; true as soon as one name that is neither empty nor blank
// is held by somebody (the program holding that named mutex runs).
bool AnyMutexExists(const std::string& names);

// The registered open command of a file type or protocol ("http", "mailto", ".txt"): the
// default value of HKEY_CLASSES_ROOT ext + "\shell\open\command" (read-only), split by
// SplitCommandLine. False when the key is missing or its value empty.
bool GetAssociatedProgram(const std::string& ext, std::string& program, std::string& params);

// fileName when nothing of that name exists, else the name with 1, 2, ... before its
// extension, the first that does not exist. Throws Exception("Error Too Many Files In Dir" +
// the file's folder) when every number is taken.
std::string UniqueFileName(const std::string& fileName);

// Deletes every file of the folder and, when recursive, every sub-folder with its contents,
// then the folder itself; the result is that of removing the folder. Links are removed, never
// followed (a link to a folder outside is deleted, the folder it points to stays whole); a
// folder that is itself a link is removed as a link. It stays on the folder's own file
// system: a sub-folder where something is mounted (a file system, a bound folder) is neither
// entered nor removed (nor, so, the folder itself), and a folder that is itself mounted on is
// not touched. The walk goes by handles (platform::RemoveBelow): a folder of the tree
// exchanged with a link while it runs is removed as a link, never followed.
// within, when given, is folder or a folder that holds it: within is opened from the folder
// that holds it without following a link, and nothing is deleted when it is a link or
// something is mounted on it (what a mount shows is not within's own); each folder on the way
// from it is entered without following a link (one there leaves everything as it is). Without
// it, the folder that holds folder is taken as its path says. On failure errno says why (the
// first reason anything stayed).
bool DeleteFolder(const std::string& folder, bool recursive, const std::string& within = std::string());

// The file's version with 32-bit parts (all 0 and false when it has none).
bool GetFileVersion(const std::string& fileName, uint32_t& major, uint32_t& minor, uint32_t& release, uint32_t& build);

// Whether the program may do what an administrator may: here, whether the effective user is
// root.
bool IsAdministrator();
