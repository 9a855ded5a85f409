// The program's one entry point for questions, warnings and error messages: the procedure
// variables XMessageDialog and XMessageDialogCheck, and the button sets the program uses.
// Every message box of the program calls the variable, so the window layer installs its
// modal dialog in one place and tests or console use install an answer of their own.
//
// Until a window layer installs its dialog, both variables hold the headless answer: the
// result of a dialog closed without choosing a button (2, as by Esc or the close box), with
// the check box left as it was. Nothing is shown and nothing waits for a user.
//
// The button captions are global and are refilled from the language when it changes
// (captions default to English). GUI thread only. Nothing here fails.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Modal results of the message dialog buttons.
enum : int32_t { mrNone = 0, mrOk = 1, mrCancel = 2, mrRetry = 4, mrYes = 6, mrNo = 7 };

// Standard icons of the message dialog (0: none).
enum : int32_t { miNone = 0, miError = 32513, miQuestion = 32514, miWarning = 32515, miInformation = 32516 };

struct TXMsgBoxButton {
    std::string Caption;
    int32_t ModalResult = mrNone;
};
using TXMsgBoxButtons = std::vector<TXMsgBoxButton>;

// The button sets of the program. Captions are translated by the language layer.
extern TXMsgBoxButtons MsgButtonsOK;           // OK (1)
extern TXMsgBoxButtons MsgButtonsYesNo;        // Yes (6), No (7)
extern TXMsgBoxButtons MsgButtonsRetryCancel;  // Retry (4), Cancel (2)
extern TXMsgBoxButtons MsgButtonsYesNoCancel;  // Yes (6), No (7), Cancel (2)

// (text, caption, icon, default index, buttons) -> the modal result of the button chosen.
using TXMessageDialogProc = std::function<int32_t(const std::string& text, const std::string& caption, int32_t icon,
                                                  int32_t defaultIndex, const TXMsgBoxButtons& buttons)>;
// The same with a check box: (text, caption, check text, icon, default index, buttons,
// checked) -> the modal result; checked receives the box's state.
using TXMessageDialogCheckProc =
    std::function<int32_t(const std::string& text, const std::string& caption, const std::string& checkText,
                          int32_t icon, int32_t defaultIndex, const TXMsgBoxButtons& buttons, bool& checked)>;

extern TXMessageDialogProc XMessageDialog;
extern TXMessageDialogCheckProc XMessageDialogCheck;

// The headless answers the variables start with: mrCancel, the check box unchanged.
int32_t HeadlessMessageDialog(const std::string& text, const std::string& caption, int32_t icon, int32_t defaultIndex,
                              const TXMsgBoxButtons& buttons);
int32_t HeadlessMessageDialogCheck(const std::string& text, const std::string& caption, const std::string& checkText,
                                   int32_t icon, int32_t defaultIndex, const TXMsgBoxButtons& buttons, bool& checked);

// Sets the caption of every button of the four sets from Lg (English where the language has
// no text); registered as a language listener by the window layer.
void TranslateMsgButtons();

// Tells the user that a setting is not available in portable mode (information icon, OK).
void ShowCardModeMessage();

// Installs a dialog for the lifetime of this object and puts the previous one back after.
class TXMessageDialogScope {
public:
    explicit TXMessageDialogScope(TXMessageDialogProc proc) : previous_(std::move(XMessageDialog))
    {
        XMessageDialog = std::move(proc);
    }
    ~TXMessageDialogScope() { XMessageDialog = std::move(previous_); }
    TXMessageDialogScope(const TXMessageDialogScope&) = delete;
    TXMessageDialogScope& operator=(const TXMessageDialogScope&) = delete;

private:
    TXMessageDialogProc previous_;
};
