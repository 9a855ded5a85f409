// The version search of the setup data: SearchPreviousVersions and FolderHoldsVersion.
#include <string>

#include "installer/KvXInst.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstSearchObjects.h"
#include "installer/KvXInstall.h"
#include "installer/KvXMacros.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "shared/KvSysUtils.h"

namespace {

using kvinst::FolderOf;
using kvinst::NameOf;

// The version of an existing regular file; false when there is no such file.
bool ExistingFileVersion(const std::string& path, TKvVersion& version)
{
    // An empty path, which is what a failed registry lookup yields, is rejected here, so that
    // search is skipped rather than treated as a file. The version is reset before it is read, so
    // the out parameter starts at zero whatever the caller passed in.
    if (path.empty() || !IsFile(path)) return false;
    version = TKvVersion{};
    GetFileVersion(path, version.Major, version.Minor, version.Release, version.Build);
    return true;
}

// The file a registry search tests: FileName in the folder of the program its value names.
std::string RegistrySearchPath(TKvXInstRegSearchVersionObject& search)
{
    uint32_t root = search.Root;
    // Without administrator rights at start, a machine-wide root is read from the current user's
    // hive instead.
    if (root == platform::HKEY_LOCAL_MACHINE && !kvinst::IsAdministratorAtStart) root = platform::HKEY_CURRENT_USER;
    // Key and ValueName are expanded in place, so the expanded text stays on the search object.
    search.Key = kvinst::ExpandMacros(search.Key);
    search.ValueName = kvinst::ExpandMacros(search.ValueName);
    platform::TRegistry reg(root);
    std::string value;
    // If the key cannot be opened, the value is missing or it is not readable as a string, the
    // result is an empty path.
    if (!reg.OpenKeyReadOnly(search.Key) || !reg.ValueExists(search.ValueName) ||
        !reg.ReadString(search.ValueName, value))
        return std::string();
    const std::string program = ProgramPathFromCommand(value);
    if (program.empty()) return std::string();
    // The program path is mapped to a local path before its folder is taken, and FileName is
    // appended to that folder as relative text.
    return FolderOf(platform::MapWindowsPath(program)) + search.FileName;
}

}  // namespace

void TKvXInstall::SearchPreviousVersions()
{
    Distribute();
    // Both macros are cleared so that results from an earlier call do not survive; their emptiness
    // is also what the loop tests to stop looking.
    kvinst::MacroOld.clear();
    kvinst::MacroPrevious.clear();
    for (int i = 0; i < Searches.Count(); ++i) {
        auto* search = dynamic_cast<TKvXInstCustomSearchVersionObject*>(Searches.Items(i));
        if (!search) continue;
        const uint8_t kind = search->SearchKind;
        // The first match of each kind wins: once MacroOld is set, later previous-version searches
        // are skipped, and likewise for MacroPrevious. Kinds above kSearchOtherFolder are never
        // evaluated.
        if ((kind == kSearchPrevious && !kvinst::MacroOld.empty()) ||
            (kind == kSearchOtherFolder && !kvinst::MacroPrevious.empty()) || kind > kSearchOtherFolder)
            continue;
        // The expanded FileName is written back, so FolderHoldsVersion later sees the expanded
        // form.
        search->FileName = kvinst::ExpandMacroPath(search->FileName);
        std::string path = search->FileName;
        // A folder search tests FileName itself as a full path, while a registry search replaces
        // it with the file found through the registry.
        if (auto* reg = dynamic_cast<TKvXInstRegSearchVersionObject*>(search)) path = RegistrySearchPath(*reg);
        TKvVersion version;
        // Passing true makes a CompareMode above 1 accept any file that exists.
        if (!ExistingFileVersion(path, version) || !search->Matches(version, true)) continue;
        if (kind == kSearchPrevious) {
            kvinst::MacroOld = FolderOf(path);
            kvinst::OldVersion = version;
        } else {
            kvinst::MacroPrevious = FolderOf(path);
        }
    }
}

bool TKvXInstall::FolderHoldsVersion(const std::string& folder, uint8_t kind)
{
    Distribute();
    for (int i = 0; i < Searches.Count(); ++i) {
        auto* search = dynamic_cast<TKvXInstCustomSearchVersionObject*>(Searches.Items(i));
        // Only searches of the requested kind take part.
        if (!search || search->SearchKind != kind) continue;
        search->FileName = kvinst::ExpandMacroPath(search->FileName);
        const bool isRegistry = dynamic_cast<TKvXInstRegSearchVersionObject*>(search) != nullptr;
        // A registry search's relative FileName is appended whole. A folder search's full path is
        // cut to its name, so "C:\Prog\app.exe" tested against folder "D:\Other" checks
        // "D:\Other\app.exe".
        const std::string path =
            IncludeBackslash(folder) + (isRegistry ? search->FileName : NameOf(search->FileName));
        TKvVersion version;
        // Passing false means a CompareMode above 1 never matches here. The first matching search
        // ends the loop.
        if (ExistingFileVersion(path, version) && search->Matches(version, false)) return true;
    }
    return false;
}
