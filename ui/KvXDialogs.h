// TKvXCustomDialog: the dialog base of KVUINST3's windows. It behaves as TXCustomDialog
// (XDialogs.h) but follows the shared library's current language, and ExecuteSafe warns
// through the shared message box. Its events are set through SetOnExecute and
// SetOnExecuted. GUI thread only.
#pragma once

#include "ui/XDialogCore.h"

class TKvXCustomDialog : public TXDialogCore {
    QB_DECLARE_CLASS(TKvXCustomDialog)
public:
    explicit TKvXCustomDialog(TComponent* owner = nullptr);

    virtual void SetOnExecute(TFormNotifyEvent value) { OnExecute = std::move(value); }
    virtual void SetOnExecuted(TFormNotifyEvent value) { OnExecuted = std::move(value); }

protected:
    void ShowExecuteError() override;
};

// The word of the shared language that ExecuteSafe shows.
namespace kvres {
inline constexpr const char* MsgDialogFailed = "MsgDialogFailed";
}
