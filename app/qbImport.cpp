/*
 * Takes over data from older folders and makes portable copies, built on case-insensitive lookups
 * (Find, ListIn) because the older data names come from Windows. The version-4 stages each read
 * one kind of file from the old folder into the process-wide Filters, Accounts or message log and
 * report problems through the optional warn callback rather than raising. Import4xSettings returns
 * the filtering mode that Import4xAccounts then needs. CopyPortable copies in four passes, each
 * given its own share of the progress, rewrites the accounts file with passwords when a keeper
 * exists, and writes the card marker last.
 */
#include "app/qbImport.h"

#include <exception>
#include <memory>

#include "app/qbFilterSets.h"
#include "app/qbIni.h"
#include "app/qbOldData.h"
#include "foundation/Win1252.h"
#include "foundation/XAppUtils.h"
#include "foundation/XErrors.h"
#include "foundation/XFilerIO.h"
#include "foundation/XProgress.h"
#include "foundation/XPropPath.h"
#include "foundation/XStreams.h"
#include "foundation/XStringList.h"
#include "foundation/XSysUtils.h"
#include "mail/qbAccounts.h"
#include "mail/qbFilters.h"
#include "mail/qbImportQuestions.h"
#include "mail/qbMailLog.h"
#include "mail/qbMailLogFiler.h"
#include "platform/FileSystem.h"
#include "platform/SpecialFolders.h"
#include "ui/XDataFolder.h"

namespace {

// A word list of the old program is a plain text file; one larger than this is no word list.
constexpr int64_t kMaxWordListBytes = int64_t(64) << 20;

// The file or folder below folder, found in any case; empty when there is none.
std::string Find(const std::string& folder, const std::string& relative)
{
    // Delegates to FindPathIgnoringCase, so "custom/x.cfl" also finds "Custom/X.CFL".
    return FindPathIgnoringCase(folder, relative);
}

// The sub-folder's files matching mask, in name order (names of folder and mask in any case).
void ListIn(const std::string& folder, const char* subFolder, const char* mask, TStringList& files)
{
    // Cleared first, so a missing sub-folder leaves an empty list rather than the caller's old
    // contents.
    files.Clear();
    const std::string sub = Find(folder, subFolder);
    if (!sub.empty()) ListFiles(sub, mask, files, false);
}

std::string FileNameOf(const std::string& path)
{
    // Splits only at '/': "a/b/Account1.ini" gives "Account1.ini", and a path without a slash is
    // returned whole.
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void CopyFilterSettings(const TqbIni& old, TqbFilterIni& ini)
{
    // The old ini's prebuilt switches, both filter id lists, size settings, password list and
    // ignored words are copied over the filter ini's current values.
    ini.PrebuiltFiltersIni()->Assign(old.PrebuiltFiltersIni());
    ini.SpFilters = old.Filters;
    ini.FrFilters = old.FriendlyFilters;
    ini.DeleteSize50 = old.DeleteSize50;
    ini.DeleteSizeKB = old.DeleteSizeKB;
    ini.FrPassword()->SetText(old.FriendlyPassword()->Text());
    ini.IgnoredWords()->SetText(old.IgnoredList()->Text());
}

bool ReadWordList(const std::string& fileName, std::string& text)
{
    platform::TFileStatus st;
    // A missing file, a non-regular one (a folder or device) or one over 64 MiB is refused before
    // any read; a 70 MiB file returns false and leaves text untouched.
    if (!platform::FileStatus(fileName, st) || !st.Regular() || st.Size > kMaxWordListBytes) return false;
    try {
        TMemoryStream stream;
        stream.LoadFromFile(fileName);
        // text is only assigned after the whole file has loaded, so a throwing load leaves it as
        // it was.
        text = stream.DataString();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace

bool SameFileObject(const std::string& a, const std::string& b)
{
    platform::TFileStatus sa, sb;
    // An empty path or one whose status cannot be read gives false, so two missing paths never
    // count as the same object.
    if (a.empty() || b.empty() || !platform::FileStatus(a, sa) || !platform::FileStatus(b, sb)) return false;
    return sa.SameObject(sb);
}

bool Is4xDataFolder(const std::string& folder)
{
    // The folder counts as version 4 only when it holds a regular file named "quellbox.exe" in any
    // case and its version string passes IsVersionBetween.
    const std::string exe = Find(folder, "quellbox.exe");
    if (exe.empty() || !IsFile(exe)) return false;
    return IsVersionBetween(GetFileVersionStr(exe), "4.0.0.0", "4.9.9.9999");
}

bool Is5xDataFolder(const std::string& folder)
{
    return !Find(folder, "Filters.ini").empty() || !Find(folder, "Accounts.ini").empty();
}

TqbFilteringMode Import4xSettings(const std::string& folder, TQuellboxIni& settings, const TImportWarning& warn)
{
    const std::string fileName = Find(folder, "Ini/quellbox.ini");
    // No settings file at all returns qbfmNone without a warning.
    if (fileName.empty()) return qbfmNone;
    try {
        auto ini = std::make_unique<TqbIni>(ProgramFolder());
        ini->SetName("ini");
        // When the load fails the routine returns before any copy, so neither Filters nor settings
        // are touched.
        if (!ini->LoadFromFile(fileName)) {
            if (warn) warn(qbkey::ImportFileFailed, fileName);
            return qbfmNone;
        }
        // FilteringOptions outside 0 to qbFilteringModeCount - 1, such as -1, gives qbfmNone.
        const int32_t options = ini->FilteringOptions;
        const TqbFilteringMode mode =
            options >= 0 && options < qbFilteringModeCount ? static_cast<TqbFilteringMode>(options) : qbfmNone;
        // The filter settings must reach the filter ini before LoadFilterSets, which reads
        // SpFilters, DeleteSize50 and the prebuilt switches from it.
        CopyFilterSettings(*ini, *Filters->FilterIni());
        // The imported switches reach the prebuilt filters, and the sets the filter windows.
        LoadFilterSets(*Filters);
        // Only the properties named by GetImportPropNames are copied into settings.
        CopyProperties(&settings, ini.get(), GetImportPropNames());
        // The old sound paths are Windows paths, so they are mapped after the copy.
        settings.MailSound = platform::MapWindowsPath(settings.MailSound);
        settings.FailedSound = platform::MapWindowsPath(settings.FailedSound);
        return mode;
    } catch (const std::exception&) {
        if (warn) warn(qbkey::ImportFileFailed, fileName);
        return qbfmNone;
    }
}

int Import4xAccounts(const std::string& folder, TqbFilteringMode mode)
{
    TStringList files;
    ListIn(folder, "Accounts", "*.ini", files);
    int count = 0;
    for (int i = 0; i < files.Count(); ++i) {
        const std::string name = FileNameOf(files.Get(i));
        // Only names whose first seven characters equal "Account" in any case pass: "account2.ini"
        // is imported, while "Acc.ini" and "Users.ini" are skipped.
        if (name.size() < 7 || !AnsiSameText(name.substr(0, 7), "Account")) continue;
        Accounts->Items()->ImportOldAccount(files.Get(i), mode);
        ++count;
    }
    // Set even when no file passed, so the caller's save step always runs.
    AccountsModified = true;
    return count;
}

int Import4xCustomFilters(const std::string& folder)
{
    TStringList files;
    ListIn(folder, "Custom", "*.cfl", files);
    // The count is of files handed to ImportCustomFilter, not of successful imports.
    for (int i = 0; i < files.Count(); ++i) Filters->ImportCustomFilter(files.Get(i));
    return files.Count();
}

void Import4xWordLists(const std::string& folder, const TImportWarning& warn)
{
    const std::string custom = Find(folder, "Custom");
    if (custom.empty()) return;
    // A filter without an object or without a word list name is skipped, as is a list whose file
    // is missing.
    auto importList = [&](TKvXSkinTFilterBase* filter, const char* listName) {
        if (!filter || !listName) return;
        const std::string fileName = Find(custom, listName);
        if (fileName.empty()) return;
        std::string text;
        if (!ReadWordList(fileName, text)) {
            if (warn) warn(qbkey::FilterImportFailed, fileName);
            return;
        }
        filter->AddWords(text);
    };
    // The table rows line up by index with the built-in filters, so row i names the word list of
    // filter i.
    for (int i = 0; i < qbBuiltinSpamCount; ++i)
        importList(Filters->BuiltinSpamFilters(i), BuiltinSpamTable[static_cast<size_t>(i)].WordListName);
    for (int i = 0; i < qbBuiltinFriendCount; ++i)
        importList(Filters->BuiltinFriendFilters(i), BuiltinFriendTable[static_cast<size_t>(i)].WordListName);
}

bool Import4xLog(const std::string& folder, const std::string& logFileName, const TImportWarning& warn)
{
    const std::string fileName = Find(folder, "quellbox.log");
    // No old log returns false without a warning.
    if (fileName.empty()) return false;
    try {
        auto log = std::make_unique<TKvXSkinTMailBase>();
        log->SetName("LogTMailBase");
        if (!log->LoadFromFile(fileName)) {
            if (warn) warn(qbkey::ImportFileFailed, fileName);
            return false;
        }
        // A log that loaded but holds no messages returns false without writing or warning.
        if (log->Data()->Count() == 0) return false;
        // The warning names the target log here, since the failure lies in the append, not the old
        // file.
        if (!AppendObjectToFile(logFileName, TqbMailLogFiler::StaticClass(), log->Data(), nullptr, false)) {
            if (warn) warn(qbkey::ImportFileFailed, logFileName);
            return false;
        }
        return true;
    } catch (const std::exception&) {
        if (warn) warn(qbkey::ImportFileFailed, fileName);
        return false;
    }
}

TImport5xResult Import5xData(const std::string& folder, TXProgressItem* progress)
{
    TImport5xResult result;
    const std::string accounts = Find(folder, "Accounts.ini");
    // The two files are independent: either can be missing, and each one found sets its own flag
    // and result field.
    if (!accounts.empty()) {
        Accounts->Items()->ImportAccountBase(accounts);
        AccountsModified = true;
        result.Accounts = true;
    }
    const std::string filters = Find(folder, "Filters.ini");
    if (!filters.empty()) {
        Filters->ImportFilterBase(filters, progress);
        FiltersModified = true;
        result.Filters = true;
    }
    return result;
}

bool SaveImportedAccounts() { return SaveAccountsIfModified(); }

bool SaveImportedFilters()
{
    // The flag is forced so the filter base is written even when the import did not mark it
    // modified.
    FiltersModified = true;
    return SaveFiltersIfModified();
}

const TStrings& GetUSBProgramFiles()
{
    // Built once on the first call; later calls return the same list.
    static const std::unique_ptr<TStringList> names = [] {
        auto list = std::make_unique<TStringList>();
        list->AddStrings({"mail.wav", "failed.wav"});
        return list;
    }();
    return *names;
}

const TStrings& GetUSBDataFiles()
{
    static const std::unique_ptr<TStringList> names = [] {
        auto list = std::make_unique<TStringList>();
        list->AddStrings({"qb.adv", SettingsFileName, "accounts.ini", "filters.ini"});
        return list;
    }();
    return *names;
}

bool CopyPortable(const TPortableCopySource& source, const std::string& target, TXProgressItem* progress)
{
    // The names of each pass as they are spelt at their source.
    TStringList extras;
    // The "*.flt" and "*.xlg" names form the extras pass, reduced to bare names so each is copied
    // under its own name.
    ListFiles(source.ProgramFolder, "*.flt", extras, false);
    ListFilesIn(source.ProgramFolder, "*.xlg", extras, false);
    ExtractFileNames(extras);
    ProgressSetPercent(progress, 3);

    TStringList programFiles;
    programFiles.Add(FileNameOf(source.ProgramPath));
    // The program's folder is its path minus the file name, keeping the trailing separator:
    // "/opt/qb/quellbox" gives "/opt/qb/".
    const std::string programFileFolder = source.ProgramPath.substr(0, source.ProgramPath.size() -
                                                                           programFiles.Get(0).size());
    TStringList dataFiles;
    const TStrings& dataNames = GetUSBDataFiles();
    for (int i = 0; i < dataNames.Count(); ++i) {
        const std::string found = Find(source.WorkingFolder, dataNames.Get(i));
        if (!found.empty()) dataFiles.Add(FileNameOf(found));
    }
    TStringList sounds;
    sounds.AddStrings(GetUSBProgramFiles());

    const struct {
        const TStrings& Names;
        const std::string& From;
    } passes[] = {
        {programFiles, programFileFolder},
        {sounds, source.ProgramFolder},
        {dataFiles, source.WorkingFolder},
        {extras, source.ProgramFolder},
    };
    // The passes get 15, 15, 30 and 30 of the progress; with the 3 set after listing that is 93 in
    // all.
    const uint8_t share[] = {15, 15, 30, 30};
    for (size_t i = 0; i < std::size(passes); ++i) {
        TXProgressItem* pass = ProgressBeginRange(progress, share[i]);
        const bool ok = CopyFiles(passes[i].Names, passes[i].From, target, false, pass);
        // The pass's range is closed before the result is checked, so the progress is finished
        // even when the copy stops.
        ProgressDone(pass);
        if (!ok) return false;
    }
    // The passwords the desktop's keyring keeps travel in the copy's accounts file: the copy
    // runs in portable mode, which reads them from there.
    const std::string accounts = Find(source.WorkingFolder, "accounts.ini");
    // The accounts file just copied is written again from Accounts with passwords, only when one
    // was found at the source and a password keeper exists; a failed write stops before the
    // marker.
    if (!accounts.empty() && Accounts && Accounts->PasswordKeeper &&
        !Accounts->SaveToFileWithPasswords(target + FileNameOf(accounts), nullptr))
        return false;
    // The marker comes last, so any earlier failure leaves the target without "card.ini".
    return SetCardMode(target + "card.ini", true);
}
