/*
 * Reads and writes the setup data header record, files the loaded script objects into section
 * lists by their Stage, and serves the texts, payloads and macros the install run needs. AfterLoad
 * fills the per-log lists and then calls Distribute. Distribute fills Texts, so GetText finds
 * nothing until it has run. On the builder side, BeforeSave refreshes file sizes, dates and
 * versions. NumberPayloads gives each file object that has a payload its index, and WritePayloads
 * adds those payloads to the container in that same order.
 */
#include "installer/KvXInstall.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <filesystem>

#include "installer/KvXInst.h"
#include "installer/KvXInstFileObjects.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstTextObjects.h"
#include "installer/KvXMacros.h"
#include "installer/KvXRecordIO.h"
#include "platform/PlatformFiles.h"
#include "shared/KvClasses.h"
#include "shared/KvRStream.h"
#include "shared/KvShellUtils.h"
#include "shared/KvString.h"
#include "shared/KvSysUtils.h"

namespace {

namespace fs = std::filesystem;
using O = TKvXRecordIO;

// These must match the Stage values the object classes set (text 1, component 2). Stage 3 files
// searches, 4 files imports, and any other value files an install object.
constexpr uint8_t kStageText = 1;
constexpr uint8_t kStageComponent = 2;
constexpr uint8_t kStageSearch = 3;
constexpr uint8_t kStageImport = 4;

// True when the program-files folder can take the program: writable, or not there yet with
// the nearest folder above it writable (the install makes it), so that a fresh account gets
// the program where every later setup looks for it.
bool ProgramFilesUsable(const std::string& folder)
{
    // Example: if /opt/app does not exist, this check fails, the walk finds /opt/app absent, and
    // it goes up to /opt, whose writability decides.
    if (kv::IsFolderWritable(folder)) return true;
    std::error_code ec;
    fs::path at = fs::path(RemoveBackslash(folder));
    if (fs::exists(fs::symlink_status(at, ec))) return false;  // there, but not writable
    // The walk stops at the root, whose parent is itself. A level whose status cannot be read
    // counts as absent, and the walk goes on upward; if no level exists, the answer is false.
    while (at.has_parent_path() && at != at.parent_path()) {
        at = at.parent_path();
        const fs::file_status st = fs::status(at, ec);
        // The first existing level decides, and a file there instead of a folder makes the place
        // unusable.
        if (fs::exists(st)) return fs::is_directory(st) && platform::MayWriteIn(at.string());
    }
    return false;
}

}  // namespace

TKvXInstall::TKvXInstall() { Version = kSetupVersion; }

TKvXInstall::~TKvXInstall() { ClearSections(); }

void TKvXInstall::ClearSections()
{
    Searches.Clear();
    Imports.Clear();
    Texts.Clear();
    Components.Clear();
    InstallObjects.Clear();
}

bool TKvXInstall::LoadHeader(TStream& stream)
{
    // Both are cleared before reading so that the section lists never point at objects of an
    // earlier load. Fields read before a failure keep their new values.
    Objects.Clear();
    ClearSections();
    try {
        Version = O::ReadI32(stream);
        DefaultLanguage = O::ReadI32(stream);
        Reserved1 = O::ReadI32(stream);
        Reserved2 = O::ReadI32(stream);
        VersionMajor = O::ReadI32(stream);
        VersionMinor = O::ReadI32(stream);
        VersionRelease = O::ReadI32(stream);
        VersionBuild = O::ReadI32(stream);
        RequiresAdmin = O::ReadBool(stream);
        RegisterInLocalMachine = O::ReadBool(stream);
        SkipUninstallEntry = O::ReadBool(stream);
        CreateUninstall = O::ReadBool(stream);
        Reserved3 = O::ReadU8(stream);
        Reserved4 = O::ReadU8(stream);
        OfferDesktopShortcut = O::ReadBool(stream);
        Reserved5 = O::ReadU8(stream);
        Reserved6 = O::ReadU8(stream);
        KeepFolder1 = O::ReadBool(stream);
        KeepFolder2 = O::ReadBool(stream);
        Color1 = O::ReadI32(stream);
        Color2 = O::ReadI32(stream);
        Color3 = O::ReadI32(stream);
        Color4 = O::ReadI32(stream);
        LogReserved = O::ReadU8(stream);
        OfferCleanFolders = O::ReadBool(stream);
        DisplayNames = O::ReadStr(stream);
        UninstallKeys = O::ReadStr(stream);
        MutexNames = O::ReadStr(stream);
        ProgramName = O::ReadStr(stream);
        WindowTitles = O::ReadStr(stream);
        // This field is gated on the record's version: a record before 3002 has no LaunchVerb, and
        // it becomes "open". Example: a 3001 record has DisplayVersions (3001 > 3000) but no
        // LaunchVerb.
        LaunchVerb = Version >= kSetupVersion ? O::ReadStr(stream) : std::string("open");
        LaunchFile = O::ReadStr(stream);
        LaunchParams = O::ReadStr(stream);
        DefaultFolder = O::ReadStr(stream);
        FolderName = O::ReadStr(stream);
        GroupName = O::ReadStr(stream);
        UninstallerPath = O::ReadStr(stream);
        LogNames = O::ReadStr(stream);
        DisplayIcons = O::ReadStr(stream);
        // A 3000 record has no DisplayVersions, so the list stays empty and AfterLoad then gives
        // every log the product version.
        DisplayVersions = Version > kLogVersion ? O::ReadStr(stream) : std::string();
        ReadLStream(stream, WizardBitmap);
        ReadLStream(stream, ExtraStream1);
        ReadLStream(stream, ExtraStream2);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvXInstall::SaveHeader(TStream& stream)
{
    // The objects are written in the version the header names.
    Version = kSetupVersion;
    try {
        O::WriteI32(stream, Version);
        O::WriteI32(stream, DefaultLanguage);
        O::WriteI32(stream, Reserved1);
        O::WriteI32(stream, Reserved2);
        O::WriteI32(stream, VersionMajor);
        O::WriteI32(stream, VersionMinor);
        O::WriteI32(stream, VersionRelease);
        O::WriteI32(stream, VersionBuild);
        O::WriteBool(stream, RequiresAdmin);
        O::WriteBool(stream, RegisterInLocalMachine);
        O::WriteBool(stream, SkipUninstallEntry);
        O::WriteBool(stream, CreateUninstall);
        O::WriteU8(stream, Reserved3);
        O::WriteU8(stream, Reserved4);
        O::WriteBool(stream, OfferDesktopShortcut);
        O::WriteU8(stream, Reserved5);
        O::WriteU8(stream, Reserved6);
        O::WriteBool(stream, KeepFolder1);
        O::WriteBool(stream, KeepFolder2);
        O::WriteI32(stream, Color1);
        O::WriteI32(stream, Color2);
        O::WriteI32(stream, Color3);
        O::WriteI32(stream, Color4);
        O::WriteU8(stream, LogReserved);
        O::WriteBool(stream, OfferCleanFolders);
        // The strings go out in the same order LoadHeader reads them. LaunchVerb and
        // DisplayVersions are included because Version was just set to 3002, and reordering this
        // list breaks every reader.
        for (const std::string* s : {&DisplayNames, &UninstallKeys, &MutexNames, &ProgramName, &WindowTitles,
                                     &LaunchVerb, &LaunchFile, &LaunchParams, &DefaultFolder, &FolderName,
                                     &GroupName, &UninstallerPath, &LogNames, &DisplayIcons, &DisplayVersions})
            O::WriteStr(stream, *s);
        WriteLStream(stream, WizardBitmap);
        WriteLStream(stream, ExtraStream1);
        WriteLStream(stream, ExtraStream2);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TKvXInstall::AfterLoad()
{
    LogNameList.SetText(LogNames);
    DisplayNameList.SetText(DisplayNames);
    UninstallKeyList.SetText(UninstallKeys);
    DisplayIconList.SetText(DisplayIcons);
    DisplayVersionList.SetText(DisplayVersions);
    // The product version goes in front, so it becomes log 0's display version, and line i of
    // DisplayVersions becomes the entry for log i + 1.
    DisplayVersionList.Insert(0, VersionToStr(static_cast<uint32_t>(VersionMajor), static_cast<uint32_t>(VersionMinor),
                                              static_cast<uint32_t>(VersionRelease),
                                              static_cast<uint32_t>(VersionBuild)));
    const int logs = LogNameList.Count();
    for (TStringList* list : {&DisplayNameList, &UninstallKeyList, &DisplayIconList, &DisplayVersionList})
        PadList(*list, list->Count() > 0 ? list->Get(0) : std::string(), logs);
    Distribute();
    return true;
}

void TKvXInstall::Distribute()
{
    // Clearing first makes repeated calls, which AfterLoad and BeforeSave both make, refile the
    // objects rather than duplicate them.
    ClearSections();
    for (int i = 0; i < Objects.Count(); ++i) {
        TKvXInstCustomObject* o = Objects.Items(i);
        switch (o->Stage) {
        case kStageText: Texts.Add(o); break;
        case kStageComponent: Components.Add(o); break;
        case kStageSearch: Searches.Add(o); break;
        case kStageImport: Imports.Add(o); break;
        default: InstallObjects.Add(o); break;
        }
    }
    // This loop comes after the filing because GetText searches Texts, which the first loop has
    // just filled.
    for (int i = 0; i < InstallObjects.Count(); ++i) {
        if (auto* t = dynamic_cast<TKvXInstTextFileObject*>(InstallObjects.Items(i)))
            t->Content = GetText(t->Language, t->TextKey);
    }
}

bool TKvXInstall::BeforeSave()
{
    Distribute();
    for (int i = 0; i < InstallObjects.Count(); ++i) {
        auto* file = dynamic_cast<TKvXInstFileObject*>(InstallObjects.Items(i));
        if (!file) continue;
        if (file->SourceFile.empty()) {
            // An object without a source file is sized from its payload stream. Sizes are capped
            // at INT32_MAX, so a 5 GiB payload records 2147483647.
            file->Size = static_cast<int32_t>(std::min<int64_t>(file->PayloadStream.Size(), INT32_MAX));
            continue;
        }
        std::error_code ec;
        const auto size = std::filesystem::file_size(file->SourceFile, ec);
        // A size that cannot be read records 0 rather than failing the save.
        file->Size = ec ? 0 : static_cast<int32_t>(std::min<uintmax_t>(size, INT32_MAX));
        file->Date = kvinst::FileDateOf(file->SourceFile);
        file->FileVersion = GetFileVersionStr(file->SourceFile);
    }
    return true;
}

namespace {

// A file object that brings a payload of its own: a payload stream or a source file.
TKvXInstFileObject* PayloadObject(TKvXInstCustomObject* o)
{
    auto* file = dynamic_cast<TKvXInstFileObject*>(o);
    // An object with both a stream and a source file still counts once, and WritePayloads then
    // prefers the stream.
    return file && (file->PayloadStream.Size() > 0 || !file->SourceFile.empty()) ? file : nullptr;
}

}  // namespace

void TKvXInstall::NumberPayloads(int32_t& next)
{
    for (int i = 0; i < Objects.Count(); ++i) {
        // This uses the same walk and filter as WritePayloads, so the numbers handed out here
        // follow the order in which that method adds entries. next ends one past the last number
        // given.
        if (TKvXInstFileObject* file = PayloadObject(Objects.Items(i))) file->PayloadIndex = next++;
    }
}

bool TKvXInstall::WritePayloads(TKvXResStream& container)
{
    for (int i = 0; i < Objects.Count(); ++i) {
        TKvXInstFileObject* file = PayloadObject(Objects.Items(i));
        if (!file) continue;
        const bool added = file->PayloadStream.Size() > 0
                               ? container.AddTableStreamEntry(kFilesTable, kPayloadKind, file->PayloadStream)
                               : container.AddTableFileEntry(kFilesTable, kPayloadKind, file->SourceFile);
        // The first failed entry ends the run with false, and the remaining payloads are not
        // written.
        if (!added) return false;
    }
    return true;
}

std::string TKvXInstall::GetText(int32_t languageId, const std::string& key) const
{
    // Texts is searched in order, and the first match wins. Example: with (Language 1031, "Title")
    // followed by (Language 0, "Title"), GetText(1033, "Title") skips the first and returns the
    // second.
    for (int i = 0; i < Texts.Count(); ++i) {
        const auto* t = dynamic_cast<const TKvXInstTextObject*>(Texts.Items(i));
        if (!t || t->Key != key) continue;
        // Language 0 matches any request, and a request for language 0 also accepts texts of
        // kvinst::CurrentLanguageId.
        if (t->Language == 0 || t->Language == languageId ||
            (languageId == 0 && t->Language == kvinst::CurrentLanguageId))
            return t->Value;
    }
    // An absent key and a text with an empty value give the same empty result.
    return std::string();
}

std::string TKvXInstall::GetLogText(int32_t languageId, const std::string& key, int logIndex) const
{
    const std::string text = GetText(languageId, key + std::to_string(logIndex));
    // Example: key "Welcome" with logIndex 2 looks up "Welcome2" first, and falls back to
    // "Welcome" when that is missing or empty.
    return text.empty() ? GetText(languageId, key) : text;
}

void TKvXInstall::InitMacros()
{
    TKvXCustomUI::InitMacros();
    // Only a setup that needs no administrator moves the folder below the home folder. This
    // happens before DefaultFolder is expanded, so any macro in it that resolves through
    // kv::ProgramFilesDir sees the moved folder.
    if (!RequiresAdmin && !ProgramFilesUsable(kv::ProgramFilesDir)) kv::ProgramFilesDir = kv::HomeDir + "Programs/";
    // "." and ".." are taken out of the folder before anything uses it.
    kvinst::MacroInstall = IncludeBackslash(kvinst::WithoutDotSegments(kvinst::ExpandMacroPath(DefaultFolder)));
    kvinst::MacroGroup = GroupName;
}

uint32_t TKvXInstall::UninstallRoot() const
{
    // The result is HKEY_CURRENT_USER only when RegisterInLocalMachine is unset and
    // kvinst::IsWinXP is true.
    return RegisterInLocalMachine || !kvinst::IsWinXP ? platform::HKEY_LOCAL_MACHINE : platform::HKEY_CURRENT_USER;
}
