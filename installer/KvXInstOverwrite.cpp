/*
 * Decides whether a file step may replace an existing target, then performs the copy or rename.
 * OverwriteDecision applies the overwrite mode, asks the user where the mode calls for it, and
 * clears read-only on a target it lets through. CopyFileWithDecision and RenameFileWithDecision
 * call it first and turn the outcome into Done, Skipped or Failed. The target is passed by
 * reference, so a name the user picks when asked to rename is written back, and the copy or rename
 * goes to that new name. A folder handle below zero selects the path-based operations throughout.
 */
#include "installer/KvXInstOverwrite.h"

#include <cstdio>

#include "foundation/XSafeFormat.h"
#include "installer/KvXInstFileUtils.h"
#include "platform/FileSystem.h"
#include "platform/PlatformFiles.h"
#include "shared/KvMessageBox.h"
#include "shared/KvMessageText.h"
#include "shared/KvXLang.h"
#include "shared/KvXRes.h"

namespace kvinst {

namespace {

constexpr int32_t kIconQuestion = 32514;

// A version counts as present when major or minor is nonzero; 0.0 with any release or build falls
// back to comparing dates.
bool HasVersion(const TKvVersion& v) { return v.Major != 0 || v.Minor != 0; }

std::string Word(const char* key) { return CurrentLanguage.GetWord(key); }

// The second half of both questions: the new file's version and date.
std::string NewFileText(const std::string& newVersion, double newDate)
{
    return SafeFormat(Word(kvres::MsgFileAlreadyExistsReplaceVersion2), VersionText(StrToKvVersion(newVersion)),
                      DateTimeText(newDate));
}

bool AskReplace(const std::string& target, const TKvVersion& oldVersion, double oldDate, const std::string& newVersion,
                double newDate)
{
    const TKvMessageText text = LanguageMessage(kvres::MsgFileAlreadyExistsReplaceVersion1,
                                                {TKvMessageText::Name(target), VersionText(oldVersion),
                                                 DateTimeText(oldDate)}) +
                                "\r\n" + NewFileText(newVersion, newDate);
    // Only Yes allows the replace; any other answer keeps the file.
    return NamedMessageDialog(text, Word(kvres::CapConfirmOverwrite), kIconQuestion, 1, KvMsgButtonsYesNo) == mrYes;
}

// The input box until the user confirms a name that is free in the target's folder (or
// cancels). A name with a folder separator is no name in that folder: asked again.
bool AskNewName(std::string& target)
{
    const std::string folder = FolderOf(target);
    // The current name is the first suggestion, and what the user typed is kept when the box is
    // shown again.
    std::string name = NameOf(target);
    for (;;) {
        if (!InputQuery(Word(kvres::CapRename), Word(kvres::TxtEnterNewFileName), name)) return false;
        if (name.empty() || name.find('/') != std::string::npos) continue;
        const std::string candidate = folder + name;
        // The name of an existing entry or folder is refused and the box is shown again, until a
        // free name is confirmed or the user cancels.
        if (FileEntryExists(candidate) || IsRealFolder(candidate)) continue;
        target = candidate;
        return true;
    }
}

enum class TRenameAnswer { Overwrite, Renamed, Cancel };

TRenameAnswer AskRename(std::string& target, const TKvVersion& oldVersion, double oldDate,
                        const std::string& newVersion, double newDate)
{
    const TKvMessageText text = LanguageMessage(kvres::MsgFileAlreadyExistsRename,
                                                {TKvMessageText::Name(target), VersionText(oldVersion),
                                                 DateTimeText(oldDate)}) +
                                NewFileText(newVersion, newDate);
    const int32_t answer =
        NamedMessageDialog(text, Word(kvres::CapFileExists), kIconQuestion, 2, KvMsgButtonsRenameOverwriteCancel);
    // In this dialog mrRetry stands for Overwrite and mrOk for Rename; any other answer cancels.
    if (answer == mrRetry) return TRenameAnswer::Overwrite;
    if (answer == mrOk) return AskNewName(target) ? TRenameAnswer::Renamed : TRenameAnswer::Cancel;
    return TRenameAnswer::Cancel;
}

}  // namespace

bool IsNewerFile(const TKvVersion& newVersion, double newDate, const TKvVersion& oldVersion, double oldDate)
{
    // Equal versions count as newer: 2.1 against 2.1 replaces, and the dates are not looked at.
    if (HasVersion(newVersion) && HasVersion(oldVersion)) return CompareVersions(newVersion, oldVersion) >= 0;
    // When either date is 0 and no version pair exists, the answer is true, so the file is
    // replaced.
    if (newDate != 0 && oldDate != 0) return newDate >= oldDate;
    return true;
}

bool OverwriteDecision(uint8_t mode, std::string& target, const std::string& newVersion, double newDate, int folder)
{
    // A target that is not there needs no decision and has no read-only flag to clear.
    if (!FileEntryExists(target)) return true;
    const double oldDate = FileDateOf(target);
    const TKvVersion oldVersion = FileVersionOf(target);

    bool go = true;
    switch (mode) {
        case omReplace:
            break;
        case omKeep:
            go = false;
            break;
        case omAsk:
            go = AskReplace(target, oldVersion, oldDate, newVersion, newDate);
            break;
        case omNewer:
            go = IsNewerFile(StrToKvVersion(newVersion), newDate, oldVersion, oldDate);
            break;
        case omNewerAsk:
            // Because of the short-circuit, the user is asked only when the new file is not newer.
            go = IsNewerFile(StrToKvVersion(newVersion), newDate, oldVersion, oldDate) ||
                 AskReplace(target, oldVersion, oldDate, newVersion, newDate);
            break;
        case omAskRename:
            switch (AskRename(target, oldVersion, oldDate, newVersion, newDate)) {
                case TRenameAnswer::Overwrite:
                    break;
                case TRenameAnswer::Renamed:
                    return true;  // a free name: nothing there to make writable
                case TRenameAnswer::Cancel:
                    go = false;
                    break;
            }
            break;
        // An unknown mode behaves like omReplace.
        default:
            break;
    }
    // With a folder handle, the flag is cleared by name inside that folder, so the path is not
    // resolved again.
    if (go && folder >= 0) ClearReadOnlyIn(folder, NameOf(target));
    if (go && folder < 0) ClearReadOnly(target);
    return go;
}

TFileStep CopyFileWithDecision(uint8_t mode, const std::string& source, std::string& target, int* err, int folder)
{
    if (!OverwriteDecision(mode, target, VersionText(FileVersionOf(source)), FileDateOf(source), folder))
        return TFileStep::Skipped;
    int copyErr = 0;
    std::string error;
    const bool copied = folder >= 0 ? platform::CopyFileInto(source, folder, NameOf(target), copyErr, error)
                                    : platform::CopyFileReplacing(source, target, copyErr, error);
    // err receives copyErr only when the caller passed a pointer, whatever the copy's outcome.
    if (err) *err = copyErr;
    return copied ? TFileStep::Done : TFileStep::Failed;
}

TFileStep RenameFileWithDecision(uint8_t mode, const std::string& source, std::string& target, int folder)
{
    if (!OverwriteDecision(mode, target, VersionText(FileVersionOf(source)), FileDateOf(source), folder))
        return TFileStep::Skipped;
    if (folder >= 0) {
        platform::TFileStatus st;
        // The source must exist in the folder and must not be a folder; otherwise the rename
        // fails.
        if (!platform::EntryStatusIn(folder, NameOf(source), st) || st.Folder()) return TFileStep::Failed;
        // Identical source and target paths, for example when the new extension matches the old
        // one, count as done with nothing touched.
        if (source == target) return TFileStep::Done;
        DeleteHelpCompanionsIn(folder, NameOf(target));
        return platform::RenameEntryIn(folder, NameOf(source), NameOf(target)) ? TFileStep::Done : TFileStep::Failed;
    }
    if (!FileEntryExists(source)) return TFileStep::Failed;
    if (source == target) return TFileStep::Done;
    if (FileEntryExists(target)) DeleteHelpCompanions(target);
    // On POSIX, std::rename replaces an existing target file.
    return std::rename(source.c_str(), target.c_str()) == 0 ? TFileStep::Done : TFileStep::Failed;
}

}  // namespace kvinst
