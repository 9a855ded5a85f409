// The dialog bases of Quellbox on the foundation's language tables: TXCustomDialog (texts
// from Lg, errors through XMessageDialog), TXCustomFolderDialog (the type of every folder
// picker) and TXCustomExecDialog (runs a piece of work inside its form's modal loop,
// 200 ms after the form appeared).
//
// A dialog whose form is made once and kept creates it in CreateDialogForm: make such
// dialogs with TXCustomDialog::Create<T>(owner), which calls it once the dialog is complete
// (Execute and Show call it too when it has not run). A descendant that owns its form frees
// it in FreeDialogForm and calls that from its own destructor. GUI thread only.
#pragma once

#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

#include "ui/XDialogCore.h"

class TXCustomDialog : public TXDialogCore {
    QB_DECLARE_CLASS(TXCustomDialog)
public:
    explicit TXCustomDialog(TComponent* owner = nullptr);
    ~TXCustomDialog() override;

    template <class T, class... A>
    static T* Create(A&&... args)
    {
        T* dialog = new T(std::forward<A>(args)...);
        dialog->AfterConstruction();
        return dialog;
    }
    // Calls CreateDialogForm and LanguageChanged, once.
    void AfterConstruction();

    int32_t CustomTag = 0;

    virtual void CreateDialogForm() {}
    virtual void FreeDialogForm() {}

    bool Execute() override;
    bool Show() override;

protected:
    void ShowExecuteError() override;

private:
    bool constructed_ = false;
};

class TXCustomFolderDialog : public TXCustomDialog {
    QB_DECLARE_CLASS(TXCustomFolderDialog)
public:
    using TXCustomDialog::TXCustomDialog;
    std::string Folder;
};

class TXCustomExecDialog : public TXCustomDialog {
    QB_DECLARE_CLASS(TXCustomExecDialog)
public:
    explicit TXCustomExecDialog(TComponent* owner = nullptr);
    ~TXCustomExecDialog() override;

    bool Canceled() const { return canceled_; }
    virtual void SetCanceled(bool value);
    bool CanCancel() const { return canCancel_; }
    virtual void SetCanCancel(bool value) { canCancel_ = value; }
    std::function<void(TXCustomExecDialog* sender)> OnCanceled;

    // Shows the form modally and runs work 200 ms after it appeared, inside the modal loop;
    // the work ends the form by setting its result. The form's modal result; mrCancel
    // without a form. OnExecute and OnExecuted are not fired.
    int32_t ExecuteWith(std::function<void()> work);
    // The work of the running ExecuteWith; empty otherwise.
    const std::function<void()>& WorkMethod() const { return workMethod_; }
    QTimer& StartTimer() { return *startTimer_; }

    virtual void Cancel();
    virtual void DoCanceled();
    // The form's OnShow during ExecuteWith: starts the timer.
    virtual void StartWork();
    // The timer: pending events first, then the work.
    virtual void RunWork();
    // Delivers the events pending now (a quit request stays the application's request).
    virtual void ProcessFormMessages();

private:
    bool canceled_ = false;
    bool canCancel_ = false;
    std::function<void()> workMethod_;
    std::unique_ptr<QTimer> startTimer_;
    std::unique_ptr<QObject> showWatcher_;
};

// The texts of the dialog bases.
namespace xkey {
inline constexpr const char* DialogFailed = "ymdlgexecerr";  // message: a dialog failed
}
