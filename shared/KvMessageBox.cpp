/*
 * Holds the global button sets and dialog procedures. The sets start with empty captions, which
 * TranslateButtonSets fills from the current language through kCaptionKeys. The dialog, check and
 * named-message procedures answer headless until another layer or a TKvMessageDialogScope replaces
 * them.
 */
#include "shared/KvMessageBox.h"

#include "shared/KvXLang.h"
#include "shared/KvXRes.h"

TKvMsgButtons KvMsgButtonsOK = {{"", mrOk}};
TKvMsgButtons KvMsgButtonsContinue = {{"", mrOk}};
TKvMsgButtons KvMsgButtonsOKCancel = {{"", mrOk}, {"", mrCancel}};
TKvMsgButtons KvMsgButtonsYesNo = {{"", mrYes}, {"", mrNo}};
TKvMsgButtons KvMsgButtonsYesNoCancel = {{"", mrYes}, {"", mrNo}, {"", mrCancel}};
TKvMsgButtons KvMsgButtonsRetryCancel = {{"", mrRetry}, {"", mrCancel}};
TKvMsgButtons KvMsgButtonsReplaceAppendCancel = {{"", mrYes}, {"", mrNo}, {"", mrCancel}};
TKvMsgButtons KvMsgButtonsOverwriteResumeCancel = {{"", mrRetry}, {"", mrOk}, {"", mrCancel}};
TKvMsgButtons KvMsgButtonsOverwriteCancel = {{"", mrRetry}, {"", mrCancel}};
TKvMsgButtons KvMsgButtonsRenameOverwriteCancel = {{"", mrOk}, {"", mrRetry}, {"", mrCancel}};
TKvMsgButtons KvMsgButtonsIgnoreExit = {{"", mrOk}, {"", mrCancel}};

// The order here must match the rows of kCaptionKeys, since TranslateButtonSets pairs them by
// index.
const std::array<TKvMsgButtons*, 11> MsgButtonSets = {
    &KvMsgButtonsOK,          &KvMsgButtonsContinue,           &KvMsgButtonsOKCancel,
    &KvMsgButtonsYesNo,       &KvMsgButtonsYesNoCancel,        &KvMsgButtonsRetryCancel,
    &KvMsgButtonsReplaceAppendCancel, &KvMsgButtonsOverwriteResumeCancel, &KvMsgButtonsOverwriteCancel,
    &KvMsgButtonsRenameOverwriteCancel, &KvMsgButtonsIgnoreExit,
};

namespace {

using namespace kvres;

// The caption keys of the sets, in the order of MsgButtonSets and of their buttons.
const std::array<std::array<const char*, 3>, 11> kCaptionKeys = {{
    {CapOK},
    {CapContinue},
    {CapOK, CapCancel},
    {CapYes, CapNo},
    {CapYes, CapNo, CapCancel},
    {CapRetry, CapCancel},
    {CapReplace, CapAppend, CapCancel},
    {CapOverwrite, CapResume, CapCancel},
    {CapOverwrite, CapCancel},
    {CapRename, CapOverwrite, CapCancel},
    {CapIgnore, CapExit},
}};

}  // namespace

void TranslateButtonSets()
{
    for (size_t set = 0; set < MsgButtonSets.size(); ++set) {
        TKvMsgButtons& buttons = *MsgButtonSets[set];
        // Each set may have no more buttons than its key row has entries, at most three; every set
        // here matches its row exactly.
        for (size_t i = 0; i < buttons.size(); ++i) buttons[i].Caption = CurrentLanguage.GetWord(kCaptionKeys[set][i]);
    }
}

TKvMessageDialogProc MessageDialog = HeadlessMessageDialog;
TKvMessageDialogCheckProc MessageDialogCheck = HeadlessMessageDialogCheck;

int32_t NamedMessageToMessageDialog(const TKvMessageText& text, const std::string& caption, int32_t icon,
                                    int32_t defaultIndex, const TKvMsgButtons& buttons)
{
    return MessageDialog(text.Bytes(), caption, icon, defaultIndex, buttons);
}

// A scope given no named procedure installs this one, so messages that name files reach the
// scope's proc as bytes.
TKvNamedMessageDialogProc NamedMessageDialog = NamedMessageToMessageDialog;

TKvInputQueryProc InputQuery = [](const std::string&, const std::string&, std::string&) { return false; };

TKvMessageDialogScope::TKvMessageDialogScope(TKvMessageDialogProc proc, TKvMessageDialogCheckProc check,
                                             TKvNamedMessageDialogProc named)
    : previous_(std::move(MessageDialog)), previousCheck_(MessageDialogCheck), previousNamed_(NamedMessageDialog)
{
    // The check procedure is replaced only when one is given, yet all three are restored, so a
    // null check keeps the current one for the scope.
    MessageDialog = std::move(proc);
    if (check) MessageDialogCheck = std::move(check);
    NamedMessageDialog = named ? std::move(named) : TKvNamedMessageDialogProc(NamedMessageToMessageDialog);
}

// Restoring assigns the saved values outright, so scopes must end in reverse order of creation.
// Ending an outer scope first would leave its procedures installed after both have ended.
TKvMessageDialogScope::~TKvMessageDialogScope()
{
    MessageDialog = std::move(previous_);
    MessageDialogCheck = std::move(previousCheck_);
    NamedMessageDialog = std::move(previousNamed_);
}
