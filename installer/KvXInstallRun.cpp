// The install and import runs of the setup data, and the objects that register an uninstall
// log's entry.
#include <cerrno>
#include <cmath>
#include <exception>
#include <memory>

#include "installer/KvXInst.h"
#include "installer/KvXInstFileObjects.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstRegObjects.h"
#include "installer/KvXInstall.h"
#include "installer/KvXMacros.h"
#include "installer/KvXRecords.h"
#include "installer/KvXUndo.h"
#include "foundation/XErrors.h"
#include "shared/KvMessageBox.h"
#include "shared/KvMessageText.h"
#include "shared/KvMessages.h"
#include "shared/KvRStream.h"
#include "shared/KvString.h"
#include "shared/KvXLang.h"
#include "shared/KvXRes.h"
#include "platform/FileSystem.h"
#include "platform/PlatformFiles.h"
#include "platform/Registry.h"

namespace {

constexpr uint8_t kCleanupStage = 13;
constexpr int32_t kIconStop = 32513;
constexpr uint8_t kReplaceWhenNewer = 3;
constexpr uint8_t kRegString = 1;

using TObjectPtr = std::unique_ptr<TKvXInstCustomObject>;

int32_t Percent(int done, int total)
{
    return total > 0 ? static_cast<int32_t>(std::lround(done * 100.0 / total)) : 0;
}

// One pair of conditions: the first element asks for the input, the second for its absence;
// a pair with neither passes.
bool PairPasses(const TKvXInstConditions& c, TKvXInstCondition yes, TKvXInstCondition no, bool input)
{
    if (c.Contains(yes)) return input;
    if (c.Contains(no)) return !input;
    return true;
}

// The system's reason for a failure, as the line that follows its message; empty when the
// system gave none. The C library gives it in the user's language and locale's encoding, and
// so it is shown.
TKvMessageText ReasonLine(int errorNumber)
{
    if (errorNumber <= 0) return TKvMessageText();
    return "\r\n" +
           LanguageMessage(kvres::MsgSystemSays, {TKvMessageText::LocaleText(platform::SystemErrorMessage(errorNumber))});
}

// The message of a failed step: the folder or file that could not be made (with the system's
// reason when it gave one: "No space left on device"), else the object. A step whose path is no
// full path (an empty folder of a delete-files step, say) is named with that path, whatever it
// was to do. Paths are named as the file system holds them.
TKvMessageText FailureMessage(const TKvXInstCustomObject& object)
{
    const TKvMessageText path = TKvMessageText::Name(ErrorObject.Message);
    const TKvMessageText shown = TKvMessageText::Name(object.GetDisplayText());
    const bool pathCode = ErrorObject.Code == keFolderNotCreated || ErrorObject.Code == keFileNotCreated;
    if (pathCode && !kvinst::IsAbsolutePath(ErrorObject.Message))
        return LanguageMessage(kvres::MsgPathNotUsable, {shown, path});
    switch (ErrorObject.Code) {
    case keFolderNotCreated: return LanguageMessage(kvres::MsgUnableCreateFolder, {path}) + ReasonLine(ErrorObject.Data);
    case keFileNotCreated: return LanguageMessage(kvres::MsgUnableCreateFile, {path}) + ReasonLine(ErrorObject.Data);
    case keDamagedContainer: return LanguageMessage(kvres::MsgSetupPackageDamaged, {path});
    default: return LanguageMessage(kvres::MsgSetupErrorCreatingData, {shown});
    }
}

// After a folder or file could not be made: its folder when that exists and cannot be written
// (running the setup again would not help then); else empty.
std::string UnwritableFolderOf(const std::string& path)
{
    if (!kvinst::IsAbsolutePath(path) || RemoveBackslash(path).size() <= 1) return std::string();
    const std::string folder = kvinst::FolderOf(RemoveBackslash(path));
    const bool there = kvinst::IsRealFolder(folder.size() > 1 ? RemoveBackslash(folder) : folder);
    return there && !platform::MayWriteIn(folder) ? folder : std::string();
}

// After a folder, or a file in a folder, could not be made: what stands where a folder has to
// be (a file, a link to one or a link that leads nowhere), the nearest one at or above that
// folder; empty when nothing does. Running the setup again would not help while it stands.
std::string FileInTheWayOf(const std::string& path, bool folder)
{
    if (!kvinst::IsAbsolutePath(path)) return std::string();
    std::string at = RemoveBackslash(folder ? path : kvinst::FolderOf(RemoveBackslash(path)));
    for (; at.size() > 1; at = RemoveBackslash(kvinst::FolderOf(at))) {
        platform::TFileStatus st;
        if (!platform::LinkStatus(at, st)) {
            if (errno == ENOENT || errno == ENOTDIR) continue;  // missing, or below what stands in the way
            return std::string();
        }
        return platform::FileStatus(at, st) && st.Folder() ? std::string() : at;
    }
    return std::string();
}

// What to do about a step that stopped the install: run the setup again; when a file stands
// where a folder has to be, move it or choose another folder; when a folder on the way cannot
// be written, make it writable or choose another (a damaged package has its own advice in the
// message).
TKvMessageText StopAdvice()
{
    if (ErrorObject.Code == keDamagedContainer) return TKvMessageText();
    if (ErrorObject.Code == keFolderNotCreated || ErrorObject.Code == keFileNotCreated) {
        const std::string file = FileInTheWayOf(ErrorObject.Message, ErrorObject.Code == keFolderNotCreated);
        if (!file.empty()) return "\r\n" + LanguageMessage(kvres::MsgFileInTheWay, {TKvMessageText::Name(file)});
        const std::string folder = UnwritableFolderOf(ErrorObject.Message);
        if (!folder.empty())
            return "\r\n" + LanguageMessage(kvres::MsgFolderNotWritable, {TKvMessageText::Name(folder)});
    }
    return "\r\n" + CurrentLanguage.GetWord(kvres::MsgTrySetupRestart);
}

void ShowError(const TKvMessageText& text)
{
    NamedMessageDialog(text, CurrentLanguage.GetWord(kvres::CapError), kIconStop, 0, KvMsgButtonsOK);
}

// Executes one object of a run: true when it succeeded. A failure that recorded no code and
// was no deliberate skip gets code 8 with the object's display text, so that it is reported.
bool RunObject(TKvXInstCustomObject& object, TObjectPtr& undo, bool& skipped)
{
    bool done = false;
    try {
        done = object.Execute(undo);
    } catch (const std::exception&) {
        done = false;
    }
    skipped = !done && object.Skipped && ErrorObject.Code == keSuccess;
    if (!done && !skipped && ErrorObject.Code == keSuccess)
        ErrorObject.SetError(keScriptObjectFailed, 0, object.GetDisplayText(), false);
    return done && ErrorObject.Code == keSuccess;
}

// A version bound of an import range: the integer before the first "." as major and the one
// after it as minor; a line without "." is a minor alone (so "5" is 0.5).
TKvVersion ImportBound(const std::string& line)
{
    TKvVersion v;
    const size_t dot = line.find('.');
    if (dot == std::string::npos) {
        v.Minor = static_cast<uint32_t>(std::max(0, StrToIntDef(Trim(line), 0)));
        return v;
    }
    v.Major = static_cast<uint32_t>(std::max(0, StrToIntDef(Trim(line.substr(0, dot)), 0)));
    const std::string rest = line.substr(dot + 1);
    v.Minor = static_cast<uint32_t>(std::max(0, StrToIntDef(Trim(rest.substr(0, rest.find('.'))), 0)));
    return v;
}

// Whether what the step makes is there already: a file or folder it would replace or keep, a
// value it would overwrite. Undoing a stopped install leaves such things alone.
bool TargetThere(const TKvXInstCustomObject& object)
{
    if (const auto* folder = dynamic_cast<const TKvXInstFolderObject*>(&object))
        return FileOrDirExists(RemoveBackslash(folder->Folder));
    if (const auto* file = dynamic_cast<const TKvXInstCustomFileObject*>(&object))
        return kvinst::FileEntryExists(file->FileName) || FileOrDirExists(file->FileName);
    if (const auto* value = dynamic_cast<const TKvXInstRegValObject*>(&object)) {
        platform::TRegistry reg(TKvXInstCustomRegObject::EffectiveRoot(value->Root));
        return reg.OpenKeyReadOnly(value->Key) && reg.ValueExists(value->ValueName);
    }
    return false;
}

// The folders and registry keys the step made on the way to its target (noted by MakeFolders
// and the registry objects) as records that remove them when empty, outermost first, apart
// from a folder its own record removes.
std::vector<TObjectPtr> MadeRecords(const TKvXInstCustomObject& step, const TKvXInstCustomObject* own)
{
    std::vector<TObjectPtr> records;
    const auto add = [&](TObjectPtr record) {
        InitUndoRecord(*record, step);
        record->Text = kInstKeepFilledTag;  // others may have put something there since
        records.push_back(std::move(record));
    };
    const auto* ownFolder = dynamic_cast<const TKvXInstFolderObject*>(own);
    for (const std::string& folder : kvinst::MadeFolders()) {
        if (ownFolder && IncludeBackslash(ownFolder->Folder) == folder) continue;
        auto record = std::make_unique<TKvXInstDelFolderObject>();
        record->Folder = folder;
        add(std::move(record));
    }
    for (const kvinst::TKvMadeKey& made : kvinst::MadeKeys()) {
        auto record = std::make_unique<TKvXInstDelRegKeyObject>();
        record->Root = made.Root;
        record->Key = made.Key;
        add(std::move(record));
    }
    kvinst::MadeFolders().clear();
    kvinst::MadeKeys().clear();
    return records;
}

int CompareMajorMinor(const TKvVersion& a, const TKvVersion& b)
{
    return CompareVersions(TKvVersion{a.Major, a.Minor, 0, 0}, TKvVersion{b.Major, b.Minor, 0, 0});
}

}  // namespace

void TKvXInstall::FillLogHeader(TKvXUndo& log, int index) const
{
    log.Version = UndoVersion;
    log.LanguageId = kvinst::CurrentLanguageId;
    log.RequiresAdmin = RequiresAdmin;
    log.RegisterInLocalMachine = RegisterInLocalMachine;
    log.SkipUninstallEntry = SkipUninstallEntry;
    log.LogReserved = LogReserved;
    log.OfferCleanFolders = OfferCleanFolders;
    log.DisplayName = DisplayNameList.Get(index);
    log.UninstallKey = UninstallKeyList.Get(index);
    log.MutexNames = kvinst::ExpandMacros(MutexNames);
    log.ProgramName = ProgramName;
    log.WindowTitles = WindowTitles;
    log.InstallFolder = kvinst::WithoutDotSegments(kvinst::MacroInstall);
    log.UninstallerPath = kvinst::ExpandMacroPath(UninstallerPath);
    log.LogName = kvinst::ExpandMacroPath(LogNameList.Get(index));
    log.DataText = kvinst::ExpandMacros(GetLogText(kvinst::CurrentLanguageId, "data", index));
    log.Color1 = Color1;
    log.Color2 = Color2;
    log.Color3 = Color3;
    log.Color4 = Color4;
    log.WizardBitmap.Clear();
    log.WizardBitmap.WriteString(WizardBitmap.DataString());
}

void TKvXInstall::RegisterUninstall(TKvXUndo& log, uint32_t root, int logIndex, const TStringList& keys)
{
    if (!CreateUninstall || SkipUninstallEntry) return;
    const std::string key =
        std::string(kUninstallKey) + "\\" + ChooseUninstallKey(UninstallKeyList.Get(logIndex), log.LogName, root, keys);
    const auto index = static_cast<uint8_t>(logIndex);
    const auto text = [&](const char* name) { return GetLogText(kvinst::CurrentLanguageId, name, logIndex); };
    const std::string folder = !DefaultFolder.empty()
                                   ? kvinst::ExpandMacroPath("<install>")
                                   : kvinst::ExpandMacroPath(GetTagValue("inst folder", log.DataText));

    NewRegKey(this, 1, true, root, 0, key)->LogIndex = index;
    const std::pair<const char*, std::string> values[] = {
        {"DisplayName", DisplayNameList.Get(logIndex)},
        {"DisplayIcon", DisplayIconList.Get(logIndex)},
        {"DisplayVersion", DisplayVersionList.Get(logIndex)},
        {"Publisher", text("publisher")},
        {"URLInfoAbout", text("publisherURL")},
        {"URLUpdateInfo", text("updatesURL")},
        {"HelpLink", text("supportURL")},
        {"Contact", text("contact")},
        {"Comments", "Folder: " + folder + "\r\n" + text("comments")},
        {"UninstallString", "\"<logexe>\" \"<logname>\""},
    };
    for (const auto& [name, data] : values) NewRegVal(this, 0, true, kRegString, data, name, key, 0, root)->LogIndex = index;

    auto* removeLog = NewDelFile(this, 0, "<logname>");
    removeLog->LogIndex = index;
    removeLog->UninstallOnly = true;
}

bool TKvXInstall::Install(TStream* package)
{
    FailedSteps = 0;
    if (!package) return false;
    TKvXUndo cleanup;
    TKvXUndo rollback;  // the records of what this run made, replayed when it stops on an error
    TKvXUndoList logs;
    if (CreateUninstall) {
        NewCopyFile(this, 1, false, "<logexe>", "<setup><setupexe>", kReplaceWhenNewer);
        const uint32_t root = UninstallRoot();
        TStringList keys;
        ReadUninstallKeys(root, keys);
        for (int i = 0; i < LogNameList.Count(); ++i) {
            auto* log = new TKvXUndo;
            FillLogHeader(*log, i);
            logs.Add(log);
            RegisterUninstall(*log, root, i, keys);
        }
    }
    Distribute();

    TKvXResStream container;
    container.OpenStream(kvrRead, BaseOffset, package);
    kvinst::MacroLogExe = kvinst::ExpandMacroPath(UninstallerPath);
    UninstallerPath = kvinst::MacroLogExe;
    const bool folderHasVersion = FolderHoldsVersion(kvinst::ExpandMacroPath("<install>"), 1);
    const bool previousFound = !kvinst::MacroOld.empty();
    if (kvinst::SelectedComponents.none()) kvinst::SelectedComponents.set(0);
    LaunchFile = kvinst::ExpandMacroPath(LaunchFile);
    LaunchParams = kvinst::ExpandMacros(LaunchParams);

    bool result = true;
    const int total = InstallObjects.Count();
    for (int i = 0; i < total; ++i) {
        TKvXInstCustomObject& object = *InstallObjects.Items(i);
        if (object.Language != 0 && object.Language != kvinst::CurrentLanguageId) continue;
        if (!kvinst::SelectedComponents.test(object.Component)) continue;
        const TKvXInstConditions& c = object.Conditions;
        if (!c.Contains(icAlways) &&
            !(PairPasses(c, icFolderHasVersion, icFolderHasNoVersion, folderHasVersion) &&
              PairPasses(c, icPreviousVersion, icNoPreviousVersion, previousFound) &&
              PairPasses(c, icSkipUninstallEntry, icNoSkipUninstallEntry, SkipUninstallEntry) &&
              PairPasses(c, icLocalMachine, icNotLocalMachine, RegisterInLocalMachine)))
            continue;
        TKvXUndo* target = object.LogIndex < logs.Count() ? logs.Items(object.LogIndex) : nullptr;
        kvinst::MacroLogName = target ? target->LogName : std::string();

        ErrorObject.ClearError();
        object.ExpandMacros();
        if (OnProgress) OnProgress(this, object.Stage, Percent(i, total), object.GetDisplayText());
        TObjectPtr undo;
        bool done = true;
        bool skipped = false;
        bool there = false;
        kvinst::MadeFolders().clear();
        kvinst::MadeKeys().clear();
        if (object.UninstallOnly) {
            undo = object.Clone();
        } else {
            if (auto* file = dynamic_cast<TKvXInstFileObject*>(&object)) file->Container = &container;
            there = TargetThere(object);
            done = RunObject(object, undo, skipped);
        }
        std::vector<TObjectPtr> records = MadeRecords(object, undo.get());
        const bool ownRecord = undo != nullptr;
        if (undo) records.push_back(std::move(undo));
        for (size_t r = 0; r < records.size(); ++r) {
            TObjectPtr& record = records[r];
            if (object.Stage == kCleanupStage) {
                cleanup.Objects.Add(record.release());
                continue;
            }
            const bool own = ownRecord && r + 1 == records.size();
            if (!done && own) continue;
            // What this run made (a failed step's folders too) goes again when the install stops
            // on an error; what was there before the step (and is replaced or kept now) stays,
            // and a record meant only for the uninstall (the log's own removal) is no action of
            // this run.
            if (!object.UninstallOnly && !(there && own)) rollback.Objects.Add(record->Clone().release());
            if (done && target) target->Objects.Add(record.release());
        }
        if (done || skipped) continue;
        if (object.ErrorMode == 1 || object.ErrorMode == 2) ++FailedSteps;
        if (object.ErrorMode == 1) ShowError(FailureMessage(object));
        if (object.ErrorMode == 2) {
            ShowError(FailureMessage(object) + StopAdvice());
            result = false;
            break;
        }
    }
    container.Close();
    if (!result) rollback.Execute(false);

    if (result && CreateUninstall) {
        for (int i = 0; i < logs.Count(); ++i) {
            TKvXUndo& log = *logs.Items(i);
            XError.Clear();  // this save's own reason
            if (log.SaveToFileMerge(log.LogName)) continue;
            const int reason = XErrorReasonCode();
            ++FailedSteps;
            ShowError(LanguageMessage(kvres::MsgErrorWritingUninstallData, {TKvMessageText::Name(log.LogName)}) +
                      ReasonLine(reason));
        }
    }
    cleanup.Execute(false);
    return result;
}

void TKvXInstall::Import()
{
    Distribute();
    const int total = Imports.Count();
    for (int i = 0; i < total; ++i) {
        TKvXInstCustomObject& object = *Imports.Items(i);
        object.ExpandMacros();
        TStringList lines;
        lines.SetText(ReplaceText(";", "\r\n", GetTagValue("upgrade", object.Text), true));
        object.VersionFrom = ImportBound(lines.Count() > 0 ? lines.Get(0) : std::string());
        object.VersionTo = ImportBound(lines.Count() > 1 ? lines.Get(1) : std::string());
        if (CompareMajorMinor(object.VersionFrom, kvinst::OldVersion) > 0 ||
            CompareMajorMinor(kvinst::OldVersion, object.VersionTo) > 0)
            continue;
        if (OnProgress) OnProgress(this, object.Stage, Percent(i, total), object.GetDisplayText());
        ErrorObject.ClearError();
        TObjectPtr undo;  // imports are not undone
        bool skipped = false;
        if (!RunObject(object, undo, skipped) && !skipped) ShowError(FailureMessage(object));
    }
}
