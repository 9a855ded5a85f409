/*
 * Shows the execute-error warning in the shared library's current language, falling back to
 * English text when that language has no word for it.
 */
#include "ui/KvXDialogs.h"

#include "shared/KvMessageBox.h"
#include "shared/KvXLang.h"

QB_IMPLEMENT_CLASS(TKvXCustomDialog, TXDialogCore)

TKvXCustomDialog::TKvXCustomDialog(TComponent* owner) : TXDialogCore(owner, CurrentLanguageListeners()) {}

void TKvXCustomDialog::ShowExecuteError()
{
    std::string text = CurrentLanguage.GetWord(kvres::MsgDialogFailed);
    if (text.empty()) text = "The dialog could not be shown because of an error.";
    MessageDialog(text, std::string(), miWarning, 0, KvMsgButtonsOK);
}
