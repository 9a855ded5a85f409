/*
 * Implements the shared system helpers, mostly by forwarding to the platform layer and the
 * registry wrapper. InitKvSysUtils must run before the kv folder globals or the date globals are
 * read. It fills the five folders, registers TranslateButtonSets once through gButtonListener and
 * calls DecodeToday. DoneKvSysUtils drops that registration. The registry readers open keys
 * read-only and treat a key that fails to open, or an empty value, as absent.
 */
#include "shared/KvSysUtils.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "foundation/XExceptions.h"
#include "foundation/XStrUtils.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/FileVersion.h"
#include "platform/FolderRemoval.h"
#include "platform/NamedMutex.h"
#include "platform/PlatformFiles.h"
#include "platform/ProcessInfo.h"
#include "platform/SpecialFolders.h"
#include "shared/KvString.h"
#include "shared/KvXLang.h"

namespace fs = std::filesystem;

std::string TKvRegistry::ReadStringDef(const std::string& name, const std::string& def)
{
    // Forwards to the free RegReadStringDef with this cursor, so the value comes from the key
    // currently open on it.
    return RegReadStringDef(*this, name, def);
}

namespace kv {

std::string WindowsDir;
std::string SystemDir;
std::string TempDir;
std::string ProgramFilesDir;
std::string ExeDir;

std::string GetTempDir()
{
    const std::string temp = platform::TempFolder();
    return temp.empty() ? IncludeBackslash(platform::FileSystemRoot()) : IncludeBackslash(temp);
}

std::string GetProgramFilesDir()
{
    TKvRegistry reg(platform::HKEY_LOCAL_MACHINE);
    std::string value;
    if (reg.OpenKeyReadOnly("Software\\Microsoft\\Windows\\CurrentVersion"))
        value = reg.ReadStringDef("ProgramFilesDir", "");
    // The registry text goes through MapWindowsPath before use. An empty value, or a key that did
    // not open, falls back to the platform folder.
    if (!value.empty()) return IncludeBackslash(platform::MapWindowsPath(value));
    return IncludeBackslash(platform::ProgramFilesFolder());
}

bool RemoveAutoRunOf(const std::string& programPath) { return ::RemoveAutoRun(programPath); }

bool IsFolderWritable(const std::string& folder) { return platform::IsFolderWritable(folder); }

}  // namespace kv

TDateTime TodayDate = 0;
int TodayYear = 0;
int TodayMonth = 0;
int TodayDay = 0;
int TodayDayOfWeek = 0;

namespace {

TProcedureObject* gButtonListener = nullptr;

constexpr int64_t kDaysFrom1899To1970 = 25569;

}  // namespace

void DecodeToday()
{
    platform::TCivilTime now;
    // If the local conversion fails, the globals keep their earlier values, which are zero before
    // the first success.
    if (!platform::UnixToLocal(platform::UnixNow(), now)) return;
    using namespace std::chrono;
    // Counts whole days from the Unix epoch to the local civil date, dropping the time of day.
    // Adding 25569 gives the TDateTime day number, so 1970-01-01 becomes 25569.
    const int64_t days = sys_days(year(now.Year) / month(static_cast<unsigned>(now.Month)) /
                                  day(static_cast<unsigned>(now.Day)))
                             .time_since_epoch()
                             .count();
    TodayDate = static_cast<TDateTime>(days + kDaysFrom1899To1970);
    TodayYear = now.Year;
    TodayMonth = now.Month;
    // The weekday below adds 7 before the second modulo so that dates before 1970 stay in range.
    // For 1969-12-31, days is -1, so ((3 % 7) + 7) % 7 = 3 and the weekday is 4.
    TodayDay = now.Day;
    // 1970-01-01 was a Thursday (5 when Sunday is 1).
    TodayDayOfWeek = static_cast<int>(((days + 4) % 7 + 7) % 7) + 1;
}

void InitKvSysUtils()
{
    kv::WindowsDir = GetWindowsDir();
    kv::SystemDir = GetSystemDir();
    kv::TempDir = kv::GetTempDir();
    kv::ProgramFilesDir = kv::GetProgramFilesDir();
    const std::string exe = platform::ProgramPath();
    kv::ExeDir = exe.empty() ? std::string() : IncludeBackslash(fs::path(exe).parent_path().string());
    // The null check keeps repeated calls from registering the translator twice; registering also
    // runs it at once.
    if (!gButtonListener) gButtonListener = RegisterLanguageProc(TranslateButtonSets);
    DecodeToday();
}

void DoneKvSysUtils()
{
    UnregisterLanguageObject(gButtonListener);
    // Clearing the handle lets a later InitKvSysUtils register a fresh listener.
    gButtonListener = nullptr;
}

bool AnyMutexExists(const std::string& names)
{
    TStringList lines;
    lines.SetText(names);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string& name = lines[i];
        if (Trim(name).empty()) continue;
        if (platform::TNamedMutex::IsHeld(name)) return true;
    }
    return false;
}

bool GetAssociatedProgram(const std::string& ext, std::string& program, std::string& params)
{
    TKvRegistry reg(platform::HKEY_CLASSES_ROOT);
    if (!reg.OpenKeyReadOnly("\\" + ext + "\\shell\\open\\command")) return false;
    const std::string command = reg.ReadStringDef("", "");
    if (command.empty()) return false;
    SplitCommandLine(command, program, params);
    return true;
}

std::string UniqueFileName(const std::string& fileName)
{
    std::string name;
    UniqueFileName(fileName, name);
    // The two-argument UniqueFileName reports that every number is taken by returning an empty
    // name. The message then gets the folder part up to and including its last separator, or
    // nothing for a bare name.
    if (name.empty()) {
        const size_t slash = fileName.find_last_of("/\\");
        throw Exception("Error Too Many Files In Dir" + (slash == std::string::npos ? std::string() : fileName.substr(0, slash + 1)));
    }
    return name;
}

bool DeleteFolder(const std::string& folder, bool recursive, const std::string& within)
{
    // The folder itself is opened from the folder that holds it, or from within, and
    // everything inside from the folder that holds it: no path is looked up again.
    const std::string path = RemoveBackslash(folder);
    const unsigned what = platform::kRemoveFolder | (recursive ? platform::kRemoveSubFolders : 0);
    // With no within, an empty base lets RemoveBelow take path as it stands.
    if (within.empty()) return platform::RemoveBelow(std::string(), path, what);
    // Within is held as a folder of its own: neither a link nor mounted on.
    platform::THeldFolder held;
    return held.Hold(RemoveBackslash(within)) && held.Remove(path, what);
}

bool GetFileVersion(const std::string& fileName, uint32_t& major, uint32_t& minor, uint32_t& release, uint32_t& build)
{
    // The array starts zeroed before the 16-bit overload fills it. Each part is then widened
    // unchanged, so 2.5.0.1234 gives 2, 5, 0 and 1234.
    uint16_t v[4] = {};
    const bool ok = GetFileVersion(fileName, v[0], v[1], v[2], v[3]);
    major = v[0];
    minor = v[1];
    release = v[2];
    build = v[3];
    return ok;
}

bool IsAdministrator() { return platform::IsSuperUser(); }
