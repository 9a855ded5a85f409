// The message box of the shared library: the procedure variables MessageDialog and
// MessageDialogCheck through which every question, warning and error of the installer goes,
// and the translated button sets. The window layer (shared_gui) installs its dialog; until
// then both answer headless: the result of a dialog closed without a choice (2), the check
// box left as it was. Tests install answers of their own with TKvMessageDialogScope.
//
// Buttons are the foundation's message-box buttons (caption and modal result). A button of
// result 2 is also the cancel button. Icons: 32513 stop, 32514 question, 32515 exclamation,
// 32516 information; the default index is the 0-based index of the default button.
// The captions are refilled from the current language by TranslateButtonSets, registered as
// a language listener by InitKvSysUtils. GUI thread only; nothing here fails.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "foundation/XMessageDialog.h"
#include "shared/KvMessageText.h"

using TKvMsgButton = TXMsgBoxButton;
using TKvMsgButtons = TXMsgBoxButtons;

extern TKvMsgButtons KvMsgButtonsOK;                     // CapOK 1
extern TKvMsgButtons KvMsgButtonsContinue;               // CapContinue 1
extern TKvMsgButtons KvMsgButtonsOKCancel;               // CapOK 1, CapCancel 2
extern TKvMsgButtons KvMsgButtonsYesNo;                  // CapYes 6, CapNo 7
extern TKvMsgButtons KvMsgButtonsYesNoCancel;            // CapYes 6, CapNo 7, CapCancel 2
extern TKvMsgButtons KvMsgButtonsRetryCancel;            // CapRetry 4, CapCancel 2
extern TKvMsgButtons KvMsgButtonsReplaceAppendCancel;    // CapReplace 6, CapAppend 7, CapCancel 2
extern TKvMsgButtons KvMsgButtonsOverwriteResumeCancel;  // CapOverwrite 4, CapResume 1, CapCancel 2
extern TKvMsgButtons KvMsgButtonsOverwriteCancel;        // CapOverwrite 4, CapCancel 2
extern TKvMsgButtons KvMsgButtonsRenameOverwriteCancel;  // CapRename 1, CapOverwrite 4, CapCancel 2
extern TKvMsgButtons KvMsgButtonsIgnoreExit;             // CapIgnore 1, CapExit 2

// All the sets above, in that order.
extern const std::array<TKvMsgButtons*, 11> MsgButtonSets;

// Refills every caption of every set from CurrentLanguage (a missing key gives an empty
// caption).
void TranslateButtonSets();

// (text, caption, icon, default index, buttons) -> the modal result of the button chosen.
using TKvMessageDialogProc = TXMessageDialogProc;
// (text, caption, check caption, icon, default index, buttons, checked) -> the modal result;
// checked is shown and returned. An empty check caption shows TxtDoNotShowMessageAgain.
using TKvMessageDialogCheckProc = TXMessageDialogCheckProc;

extern TKvMessageDialogProc MessageDialog;
extern TKvMessageDialogCheckProc MessageDialogCheck;

// (text, caption, icon, default index, buttons) -> the modal result: a message box whose text
// names files or folders (KvMessageText.h). The window layer installs a dialog that shows each
// name in the user's own letters; until then, and while a TKvMessageDialogScope is in place,
// the text's bytes (TKvMessageText::Bytes) go to MessageDialog.
using TKvNamedMessageDialogProc = std::function<int32_t(const TKvMessageText& text, const std::string& caption,
                                                        int32_t icon, int32_t defaultIndex, const TKvMsgButtons& buttons)>;
extern TKvNamedMessageDialogProc NamedMessageDialog;
// What NamedMessageDialog starts with: the text's bytes to MessageDialog.
int32_t NamedMessageToMessageDialog(const TKvMessageText& text, const std::string& caption, int32_t icon,
                                    int32_t defaultIndex, const TKvMsgButtons& buttons);

// (caption, prompt, value) -> true when the user confirmed the text in value (edited in
// place); false when the box was cancelled. Until the window layer installs its input box
// (InitKvMessageBoxGui), it answers headless: cancelled, value unchanged.
using TKvInputQueryProc = std::function<bool(const std::string& caption, const std::string& prompt, std::string& value)>;
extern TKvInputQueryProc InputQuery;

// Installs answers for the lifetime of this object and puts the previous ones back after.
// Messages that name files go to named when given, else as their bytes to proc.
class TKvMessageDialogScope {
public:
    explicit TKvMessageDialogScope(TKvMessageDialogProc proc, TKvMessageDialogCheckProc check = nullptr,
                                   TKvNamedMessageDialogProc named = nullptr);
    ~TKvMessageDialogScope();
    TKvMessageDialogScope(const TKvMessageDialogScope&) = delete;
    TKvMessageDialogScope& operator=(const TKvMessageDialogScope&) = delete;

private:
    TKvMessageDialogProc previous_;
    TKvMessageDialogCheckProc previousCheck_;
    TKvNamedMessageDialogProc previousNamed_;
};

// Installs an input box for the lifetime of this object and puts the previous one back after.
class TKvInputQueryScope {
public:
    explicit TKvInputQueryScope(TKvInputQueryProc proc) : previous_(std::move(InputQuery)) { InputQuery = std::move(proc); }
    ~TKvInputQueryScope() { InputQuery = std::move(previous_); }
    TKvInputQueryScope(const TKvInputQueryScope&) = delete;
    TKvInputQueryScope& operator=(const TKvInputQueryScope&) = delete;

private:
    TKvInputQueryProc previous_;
};
