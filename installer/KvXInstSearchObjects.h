// The version search objects: where a setup looks for an installed version of its program,
// at a fixed file path or in the program folder named by a registry value (typically another
// installer's uninstall command). They only describe the search; TKvXInstall evaluates them
// (SearchPreviousVersions, FolderHoldsVersion in KvXInstall.h) and the runs never execute them.
// Record layouts after the common part (KvXInstObject.h):
//   folder search    FileName, MinVersion, MaxVersion (strings), SearchKind (1), CompareMode (1)
//   registry search  the same, then Root (4), Key, ValueName (strings)
// GUI thread; nothing here fails except by a false result.
#pragma once

#include <cstdint>
#include <string>

#include "installer/KvXInstObject.h"
#include "platform/RegistryTree.h"
#include "shared/KvString.h"

// SearchKind values: the previous installation ("<old>" and OldVersion), or a folder of
// another installed version (the folder the setup window proposes).
inline constexpr uint8_t kSearchPrevious = 0;
inline constexpr uint8_t kSearchOtherFolder = 1;

class TKvXInstCustomSearchVersionObject : public TKvXInstCustomObject {
    QB_DECLARE_CLASS(TKvXInstCustomSearchVersionObject)
public:
    std::string FileName;    // the file whose version is tested (registry search: relative)
    std::string MinVersion;  // four dot-separated numbers each
    std::string MaxVersion;
    uint8_t SearchKind = kSearchPrevious;
    uint8_t CompareMode = 0;  // 0 major.minor in range, 1 and the build too, other: see Matches

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;

    // Whether a file of that version lies in the range by CompareMode: 0 major and minor
    // between the bounds (compared as whole numbers, so 4.10 lies above 4.9); 1 as 0 and the
    // build between the bounds' builds on its own; any other mode: forSearch (a search always
    // matches, the folder test never).
    bool Matches(const TKvVersion& file, bool forSearch) const;

protected:
    TKvXInstCustomSearchVersionObject();
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

// Finds the file at FileName (a full path).
class TKvXInstFolderSearchVersionObject : public TKvXInstCustomSearchVersionObject {
    QB_DECLARE_CLASS(TKvXInstFolderSearchVersionObject)
public:
    TKvXInstFolderSearchVersionObject();
};

// Finds the program folder through the string value ValueName of Key under Root.
class TKvXInstRegSearchVersionObject : public TKvXInstCustomSearchVersionObject {
    QB_DECLARE_CLASS(TKvXInstRegSearchVersionObject)
public:
    TKvXInstRegSearchVersionObject();

    uint32_t Root = platform::HKEY_CURRENT_USER;
    std::string Key;
    std::string ValueName;

    void Assign(const TPersistent* source) override;
    bool IsEqual(const TKvXInstCustomObject* other) const override;
    void ExpandMacros() override;

protected:
    void ReadFields(int32_t version, TStream& stream) override;
    void WriteFields(int32_t version, TStream& stream) const override;
};

// The program path in a registry value (an uninstall or start command): the text after the
// first '-f"', else after '"/UNINST=', else after ' "', each up to the next '"'; else the
// text between the first two '"'; else nothing. The markers must occur in exactly this
// letter case; the first occurrence in any case is the one cut at. Empty when none is found.
std::string ProgramPathFromCommand(const std::string& value);
