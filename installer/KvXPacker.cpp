/*
 * Builds the Quellbox setup package in four steps that feed one another. QuellboxPackage fills a
 * description with defaults, payloads, components and, from major version 1 on, a search and an
 * import for the previous generation. QuellboxSetupData turns that description into header fields
 * and install-script objects appended to setup.Objects in a fixed order: texts, components,
 * searches, imports, folders, files, icons. WriteSetupPackage writes the language container and
 * then the saved setup data into one memory stream, and writes that stream to disk in one step.
 * WriteQuellboxPackage runs the last two steps on a fresh TKvXInstall.
 */
#include "installer/KvXPacker.h"

#include <exception>

#include "foundation/XStreams.h"
#include "installer/KvXInstFileObjects.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstOverwrite.h"
#include "installer/KvXInstSearchObjects.h"
#include "installer/KvXInstShellObjects.h"
#include "installer/KvXInstTextObjects.h"
#include "installer/KvXInstall.h"
#include "platform/PlatformFiles.h"
#include "platform/SpecialFolders.h"
#include "shared/KvRStream.h"
#include "shared/KvString.h"

namespace {

constexpr int32_t kLanguageFileKind = 23;
// Stage values stamped on the objects made below: imports 4, folders 5, files 6, icons 7.
constexpr uint8_t kStageImports = 4;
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
    // The callers below pass 1 only for the start-menu and desktop objects, so a failing link
    // shows its error without ending the install.
    o->ErrorMode = errorMode;
    setup.Objects.Add(o);
    return o;
}

// Text objects get no Stage, no ErrorMode and no CreateUndo here, so they keep the object's own
// defaults; language 0 means the text serves every language.
void AddText(TKvXInstall& setup, const std::string& key, const std::string& value, int32_t language = 0)
{
    auto* t = new TKvXInstTextObject;
    t->Key = key;
    t->Value = value;
    t->Language = language;
    setup.Objects.Add(t);
}

// Root, Key and ValueName are copied only into the registry variant; a folder search uses FileName
// and the version fields alone.
void AddSearch(TKvXInstall& setup, const TKvXPackSearch& s)
{
    TKvXInstCustomSearchVersionObject* o = nullptr;
    if (s.Registry) {
        auto* r = new TKvXInstRegSearchVersionObject;
        r->Root = s.Root;
        r->Key = s.Key;
        r->ValueName = s.ValueName;
        o = r;
    } else {
        o = new TKvXInstFolderSearchVersionObject;
    }
    o->FileName = s.FileName;
    o->MinVersion = s.MinVersion;
    o->MaxVersion = s.MaxVersion;
    o->SearchKind = s.SearchKind;
    o->CompareMode = s.CompareMode;
    setup.Objects.Add(o);
}

// Imports carry no undo record and use ErrorMode 1. The accepted version range goes into Text,
// e.g. "<upgrade>0.0;2.99999</upgrade>" for a package of version 3.x.
void AddImport(TKvXInstall& setup, const TKvXPackImport& i)
{
    auto* o = new TKvXInstCopyFilesObject;
    o->Stage = kStageImports;
    o->ErrorMode = 1;
    o->SourceFolder = i.SourceFolder;
    o->Folder = i.Folder;
    o->Masks = i.Masks;
    o->SubFolders = i.SubFolders;
    o->OverwriteMode = i.OverwriteMode;
    o->Text = "<upgrade>" + i.VersionFrom + ";" + i.VersionTo + "</upgrade>";
    setup.Objects.Add(o);
}

}  // namespace

TKvXPackDescription QuellboxPackage(const std::string& version, const std::string& quellbox,
                                    const std::vector<std::string>& besides,
                                    const std::vector<std::string>& sounds)
{
    TKvXPackDescription d;
    const TKvVersion v = StrToKvVersion(version);
    d.Version[0] = static_cast<int32_t>(v.Major);
    d.Version[1] = static_cast<int32_t>(v.Minor);
    d.Version[2] = static_cast<int32_t>(v.Release);
    d.Version[3] = static_cast<int32_t>(v.Build);
    // This target matches the description's default ProgramTarget, which the icons and the
    // uninstall entry point to.
    d.Payloads.push_back({quellbox, "<install>quellbox", kvinst::omNewer, 0});
    // Every file shipped beside the program lands directly in "<install>" under NameOf(file), so
    // two files with the same name would share one target.
    for (const std::string& file : besides) d.Payloads.push_back({file, "<install>" + NameOf(file), kvinst::omNewer, 0});
    // These payloads carry kSoundsComponent, so they are installed only when component 1 is
    // chosen; the others have component 0.
    for (const std::string& file : sounds)
        d.Payloads.push_back({file, "<install>" + NameOf(file), kvinst::omNewer, kSoundsComponent});

    d.Copyright = "Copyright \xA9 Korvane Marketing & Publishing";
    d.Welcome = "Quellbox keeps spam out of your POP3 mailboxes: it reads the headers of your mail on the server "
                "and deletes spam before your mail program fetches the mail.";
    d.Texts.push_back({"publisher", "Korvane Marketing & Publishing", 0});
    d.Components.push_back({"Quellbox", "The program Quellbox and its uninstaller.", true, 0, 0});
    // Component 1 exists only when there are sound files, and it is not Fixed, so the user can
    // untick it.
    if (!sounds.empty())
        d.Components.push_back({"Notice sounds",
                                "The sounds Quellbox can play when new mail has arrived and when a check has failed.",
                                false, kSoundsComponent, 0});
    // An installed copy of an earlier generation in the default folder is the previous
    // installation: it is not installed over (the setup asks for another folder), and its
    // prebuilt filters and language files come along when they are not in the package. A copy
    // of this generation is simply installed over.
    if (d.Version[0] > 0) {
        const std::string previous = std::to_string(d.Version[0] - 1);  // the generation before
        TKvXPackSearch search;
        // DefaultFolder is still the struct default at this point, "<pf>Korvane\\Quellbox", so the
        // search path is "<pf>Korvane\\Quellbox\\quellbox". A caller that later changes
        // DefaultFolder does not move this search.
        search.FileName = d.DefaultFolder + "\\quellbox";
        search.MaxVersion = previous + ".99999.99999.99999";
        d.Searches.push_back(search);
        // The remaining fields keep their defaults: copied from "<old>" to "<install>", no
        // subfolders, OverwriteMode 1.
        TKvXPackImport import;
        import.Masks = "*.flt;*qb.xlg";
        import.VersionFrom = "0.0";
        import.VersionTo = previous + ".99999";
        d.Imports.push_back(import);
    }
    // Plain paths: the uninstaller takes these lines as they are.
    d.CleanFolders = {"<install>", "<appdata>Korvane/Quellbox/"};
    return d;
}

std::string PackageDataText(const TKvXPackDescription& d)
{
    // Values are inserted between the tags as they are. With the defaults the text is "<app
    // name>Quellbox</app name><inst folder><pf>Korvane\Quellbox</inst folder>", followed by the
    // clean-folder part.
    std::string text = "<app name>" + d.AppName + "</app name><inst folder>" + d.DefaultFolder + "</inst folder>";
    if (!d.CleanFolders.empty()) {
        text += "<clean folder>";
        // CR LF goes before every entry except the first, so {"<install>",
        // "<appdata>Korvane/Quellbox/"} gives "<install>\r\n<appdata>Korvane/Quellbox/" with no
        // trailing break.
        for (size_t i = 0; i < d.CleanFolders.size(); ++i) text += (i ? "\r\n" : "") + d.CleanFolders[i];
        text += "</clean folder>";
    }
    return text;
}

void QuellboxSetupData(TKvXInstall& setup, const TKvXPackDescription& d)
{
    setup.VersionMajor = d.Version[0];
    setup.VersionMinor = d.Version[1];
    setup.VersionRelease = d.Version[2];
    setup.VersionBuild = d.Version[3];
    setup.DefaultLanguage = d.DefaultLanguage;
    setup.CreateUninstall = true;
    setup.OfferDesktopShortcut = true;
    setup.OfferCleanFolders = d.OfferCleanFolders;
    // Stored with its macro. By ExpandMacros' rule, "<kvui>" is the program-files folder plus
    // "Uninstall Information/Korvane/", the same place as UninstallerPath and the folder object
    // made below.
    setup.LogNames = "<kvui>Quellbox.ui3";
    setup.DisplayNames = d.AppName;
    setup.UninstallKeys = "Quellbox";
    // The uninstall icon and the launched file are both ProgramTarget, so changing that target
    // moves the icons, the Finish-page launch and the displayed icon together.
    setup.DisplayIcons = d.ProgramTarget;
    setup.MutexNames = "Korvane Quellbox";
    setup.ProgramName = d.AppName;
    setup.WindowTitles = d.WindowTitles;
    setup.Color1 = d.HeaderColor;
    setup.Color3 = d.CaptionColor;
    setup.Color4 = d.ShadowColor;
    setup.UninstallerPath = "<kvui>kvuinst3";
    setup.DefaultFolder = d.DefaultFolder;
    setup.FolderName = "Quellbox";
    setup.GroupName = d.GroupName;
    setup.LaunchFile = d.ProgramTarget;

    // The "data" text is always added, even when the description has no clean folders.
    AddText(setup, "data", PackageDataText(d));
    // Each pair holds a pointer to the description field, so empty texts are skipped without being
    // copied; the keys are added in this order.
    for (auto [key, value] : {std::pair{"readme", &d.Readme}, std::pair{"license", &d.License},
                              std::pair{"copyright", &d.Copyright}, std::pair{"welcome", &d.Welcome}})
        if (!value->empty()) AddText(setup, key, *value);
    for (const TKvXPackText& t : d.Texts) AddText(setup, t.Key, t.Value, t.Language);
    // Components are appended directly, with no stage, error mode or undo record.
    for (const TKvXPackComponent& c : d.Components) {
        auto* component = new TKvXInstComponentObject;
        component->Name = c.Name;
        component->Description = c.Description;
        component->Fixed = c.Fixed;
        component->Index = c.Index;
        component->Language = c.Language;
        setup.Objects.Add(component);
    }
    for (const TKvXPackSearch& search : d.Searches) AddSearch(setup, search);
    for (const TKvXPackImport& import : d.Imports) AddImport(setup, import);

    // Both folder objects get ErrorMode 2, so a failure to create the install folder or "<kvui>"
    // ends the install before any file is placed.
    Add<TKvXInstFolderObject>(setup, kStageFolders)->Folder = "<install>";
    Add<TKvXInstFolderObject>(setup, kStageFolders)->Folder = "<kvui>";
    // One file object per payload, in payload order, each with ErrorMode 2 and an undo record.
    for (const TKvXPackPayload& p : d.Payloads) {
        auto* file = Add<TKvXInstFileObject>(setup, kStageFiles);
        file->FileName = p.Target;
        file->SourceFile = p.SourceFile;
        file->OverwriteMode = p.OverwriteMode;
        file->Component = p.Component;
    }
    // Without a group there is no start-menu page and no start-menu icon.
    if (!d.GroupName.empty()) {
        auto* group = Add<TKvXInstGroupObject>(setup, kStageIcons, 1);
        group->SpecialFolder = platform::sfPrograms;
        // "<group>" expands to MacroGroup with a trailing "/", so with the group "Korvane
        // Quellbox" the links below become "Korvane Quellbox/Quellbox.lnk" and "Korvane
        // Quellbox/Uninstall Quellbox.lnk".
        group->GroupName = "<group>";
        auto* menu = Add<TKvXInstIconObject>(setup, kStageIcons, 1);
        menu->SpecialFolder = platform::sfPrograms;
        menu->LinkName = "<group>" + d.AppName + ".lnk";
        menu->Description = d.ProgramComment;
        menu->Target = d.ProgramTarget;
        menu->WorkDir = "<install>";
        // The uninstall entry's command, where a user finds it.
        auto* remove = Add<TKvXInstIconObject>(setup, kStageIcons, 1);
        remove->SpecialFolder = platform::sfPrograms;
        remove->LinkName = "<group>Uninstall " + d.AppName + ".lnk";
        remove->Description = "Removes " + d.AppName + " from this computer";
        // The link starts the uninstaller copy and passes it the log path in quotes, so a path
        // with spaces stays one argument.
        remove->Target = "<logexe>";
        remove->Arguments = "\"<logname>\"";
    }
    // The desktop link is added with or without a start-menu group.
    auto* desktop = Add<TKvXInstIconObject>(setup, kStageIcons, 1);
    desktop->SpecialFolder = platform::sfDesktopDirectory;
    desktop->DesktopShortcut = true;
    desktop->LinkName = d.AppName + ".lnk";
    desktop->Description = d.ProgramComment;
    desktop->Target = d.ProgramTarget;
    desktop->WorkDir = "<install>";
}

bool WriteSetupPackage(const std::string& fileName, const std::vector<std::string>& languageFiles,
                       TKvXInstall& setup, int64_t& setupOffset, std::string& error)
{
    try {
        // The whole package is built in memory, and the target file is written only at the end.
        TMemoryStream package;
        TKvXResStream languages;
        // The language container writes into package from its start, so its size is the offset of
        // everything that follows.
        if (!languages.OpenStream(kvrCreate | kvrWrite, 0, &package)) throw std::runtime_error("language container");
        languages.SetHeader(0, 0, 0, 0, 0, "Korvane Setup Languages");
        if (!languages.BeginWrite() || !languages.AddTable("languages")) throw std::runtime_error("language container");
        for (const std::string& file : languageFiles) {
            if (!languages.AddTableFileEntry("languages", kLanguageFileKind, file))
                throw std::runtime_error("language file " + file);
        }
        if (!languages.EndWrite()) throw std::runtime_error("language container");
        // setupOffset is set here, so it already holds the container's size when a later step
        // fails.
        setupOffset = languages.GetTotalSize();
        languages.Close();

        TMemoryStream data;
        // SaveToStream returning false is reported with this text; the message guesses a missing
        // payload as the cause.
        if (!setup.SaveToStream(data)) throw std::runtime_error("setup data (a payload missing?)");
        package.SetPosition(setupOffset);
        package.WriteString(data.DataString());
        package.SetSize(setupOffset + data.Size());
        return platform::WriteFileAtomic(fileName, package.DataString(), 0644, error);
    } catch (const std::exception& e) {
        // Every failure text starts with the target file, e.g. "out.pkg: language file de.xlg".
        error = fileName + ": " + e.what();
        return false;
    }
}

bool WriteQuellboxPackage(const std::string& fileName, const TKvXPackDescription& description, int64_t& setupOffset,
                          std::string& error)
{
    // A fresh setup on each call, as QuellboxSetupData expects.
    TKvXInstall setup;
    QuellboxSetupData(setup, description);
    return WriteSetupPackage(fileName, description.LanguageFiles, setup, setupOffset, error);
}
