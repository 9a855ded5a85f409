#include "installer/KvXPacker.h"

#include <exception>

#include "foundation/XStreams.h"
#include "installer/KvXInstFileObjects.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstShellObjects.h"
#include "installer/KvXInstTextObjects.h"
#include "installer/KvXInstall.h"
#include "platform/PlatformFiles.h"
#include "platform/SpecialFolders.h"
#include "shared/KvRStream.h"
#include "shared/KvString.h"

namespace {

constexpr int32_t kLanguageFileKind = 23;
constexpr uint8_t kStageFolders = 5;
constexpr uint8_t kStageFiles = 6;
constexpr uint8_t kStageIcons = 7;

using kvinst::NameOf;

// A creating object with its undo record; a failure shows the error and, with errorMode 2,
// ends the install.
template <class T>
T* Add(TKvXInstall& setup, uint8_t stage, uint8_t errorMode = 2)
{
    auto* o = new T;
    o->Stage = stage;
    o->CreateUndo = true;
    o->ErrorMode = errorMode;
    setup.Objects.Add(o);
    return o;
}

void AddText(TKvXInstall& setup, const std::string& key, const std::string& value)
{
    auto* t = new TKvXInstTextObject;
    t->Key = key;
    t->Value = value;
    setup.Objects.Add(t);
}

}  // namespace

TKvXPackDescription QuellboxPackage(const std::string& version, const std::string& quellbox,
                                    const std::string& kvuinst3, const std::vector<std::string>& besides)
{
    TKvXPackDescription d;
    const TKvVersion v = StrToKvVersion(version);
    d.Version[0] = static_cast<int32_t>(v.Major);
    d.Version[1] = static_cast<int32_t>(v.Minor);
    d.Version[2] = static_cast<int32_t>(v.Release);
    d.Version[3] = static_cast<int32_t>(v.Build);
    d.Payloads.push_back({quellbox, "<install>quellbox", 3});
    d.Payloads.push_back({kvuinst3, "<install>kvuinst3", 3});
    for (const std::string& file : besides) d.Payloads.push_back({file, "<install>" + NameOf(file), 3});
    return d;
}

void QuellboxSetupData(TKvXInstall& setup, const TKvXPackDescription& d)
{
    setup.VersionMajor = d.Version[0];
    setup.VersionMinor = d.Version[1];
    setup.VersionRelease = d.Version[2];
    setup.VersionBuild = d.Version[3];
    setup.CreateUninstall = true;
    setup.OfferDesktopShortcut = true;
    setup.OfferCleanFolders = true;
    setup.LogNames = "<kvui>Quellbox.ui3";
    setup.DisplayNames = "Quellbox";
    setup.UninstallKeys = "Quellbox";
    setup.DisplayIcons = d.ProgramTarget;
    setup.MutexNames = "Korvane Quellbox";
    setup.ProgramName = "Quellbox";
    setup.WindowTitles = "Quellbox";
    setup.UninstallerPath = "<kvui>kvuinst3";
    setup.DefaultFolder = "<pf>Korvane\\Quellbox";
    setup.FolderName = "Quellbox";
    setup.GroupName = "Korvane Quellbox";
    setup.LaunchFile = d.ProgramTarget;

    AddText(setup, "data", "<app name>Quellbox</app name><inst folder><pf>Korvane\\Quellbox</inst folder>");
    auto* component = new TKvXInstComponentObject;
    component->Name = "Quellbox";
    component->Fixed = true;
    setup.Objects.Add(component);

    Add<TKvXInstFolderObject>(setup, kStageFolders)->Folder = "<install>";
    Add<TKvXInstFolderObject>(setup, kStageFolders)->Folder = "<kvui>";
    for (const TKvXPackPayload& p : d.Payloads) {
        auto* file = Add<TKvXInstFileObject>(setup, kStageFiles);
        file->FileName = p.Target;
        file->SourceFile = p.SourceFile;
        file->OverwriteMode = p.OverwriteMode;
    }
    auto* group = Add<TKvXInstGroupObject>(setup, kStageIcons, 1);
    group->SpecialFolder = platform::sfPrograms;
    group->GroupName = "<group>";
    auto* menu = Add<TKvXInstIconObject>(setup, kStageIcons, 1);
    menu->SpecialFolder = platform::sfPrograms;
    menu->LinkName = "<group>Quellbox.lnk";
    menu->Description = "Quellbox";
    menu->Target = d.ProgramTarget;
    menu->WorkDir = "<install>";
    auto* desktop = Add<TKvXInstIconObject>(setup, kStageIcons, 1);
    desktop->SpecialFolder = platform::sfDesktopDirectory;
    desktop->DesktopShortcut = true;
    desktop->LinkName = "Quellbox.lnk";
    desktop->Description = "Quellbox";
    desktop->Target = d.ProgramTarget;
    desktop->WorkDir = "<install>";
}

bool WriteSetupPackage(const std::string& fileName, const std::vector<std::string>& languageFiles,
                       TKvXInstall& setup, int64_t& setupOffset, std::string& error)
{
    try {
        TMemoryStream package;
        TKvXResStream languages;
        if (!languages.OpenStream(kvrCreate | kvrWrite, 0, &package)) throw std::runtime_error("language container");
        languages.SetHeader(0, 0, 0, 0, 0, "Korvane Setup Languages");
        if (!languages.BeginWrite() || !languages.AddTable("languages")) throw std::runtime_error("language container");
        for (const std::string& file : languageFiles) {
            if (!languages.AddTableFileEntry("languages", kLanguageFileKind, file))
                throw std::runtime_error("language file " + file);
        }
        if (!languages.EndWrite()) throw std::runtime_error("language container");
        setupOffset = languages.GetTotalSize();
        languages.Close();

        TMemoryStream data;
        if (!setup.SaveToStream(data)) throw std::runtime_error("setup data (a payload missing?)");
        package.SetPosition(setupOffset);
        package.WriteString(data.DataString());
        package.SetSize(setupOffset + data.Size());
        return platform::WriteFileAtomic(fileName, package.DataString(), 0644, error);
    } catch (const std::exception& e) {
        error = fileName + ": " + e.what();
        return false;
    }
}
