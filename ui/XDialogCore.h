// TXDialogCore: what the two dialog bases (TXCustomDialog on the foundation's language, and
// TKvXCustomDialog on the shared library's) have in common. A dialog is a component that a
// window holds; it shows a form (a TXForm it does not own unless a descendant says so) and
// hands back its results when Execute returns true.
//
// No exception crosses the form's modal loop: a handler inside it runs through Guarded,
// which records the failure and ends the form with mrCancel; Execute then raises it again,
// so ExecuteSafe gives false and shows its one box. A dialog deleted while its form is
// modal ends the loop with mrCancel, and Execute returns false without touching the freed
// dialog or form. GUI thread only.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>

#include <QMetaObject>

#include "foundation/XComponent.h"

class TXForm;
class TXListenerRegistry;
class TXProcedureObject;

// Sender = the dialog's form.
using TFormNotifyEvent = std::function<void(TXForm* sender)>;

class TXDialogCore : public TComponent {
    QB_DECLARE_CLASS(TXDialogCore)
public:
    ~TXDialogCore() override;

    const std::string& Caption() const { return caption_; }
    virtual void SetCaption(const std::string& value);
    const std::string& DefaultCaption() const { return defaultCaption_; }
    TXForm* Form() const { return form_; }
    virtual void SetForm(TXForm* form);
    bool SilentError() const { return silentError_; }
    virtual void SetSilentError(bool value) { silentError_ = value; }
    bool AutoWidth() const { return autoWidth_; }
    virtual void SetAutoWidth(bool value) { autoWidth_ = value; }
    // The form's client width before the first widening; 0 until then.
    int FirstWidth() const { return firstWidth_; }
    bool FreeDlg = false;

    TFormNotifyEvent OnExecute;   // before the form is shown modally
    TFormNotifyEvent OnExecuted;  // after it closed with OK

    // Sets the form's caption (Caption, else DefaultCaption); with AutoWidth widens the form
    // so the caption fits beside two title-bar buttons, never below FirstWidth.
    virtual void UpdateCaption();
    // No form: false. A visible form is brought forward: true. Otherwise the form runs
    // modally: true when it closed with mrOk (then OnExecuted).
    virtual bool Execute();
    virtual void DoExecute();
    virtual void DoExecuted();
    virtual void LanguageChanged();
    // Execute, with every exception turned into false and (unless SilentError) one warning.
    virtual bool ExecuteSafe();
    // Shows the form modeless and brings it forward; false without a form.
    virtual bool Show();
    // Ends a modal form with mrCancel, closes any other; false without a form.
    virtual bool Close();

    // Runs a handler of the form's modal loop: an exception is recorded (the first one is
    // kept), the form ends with mrCancel and false is returned.
    bool Guarded(const std::function<void()>& handler);
    // The message of the last failure caught by Guarded or ExecuteSafe.
    const std::string& LastError() const { return lastError_; }

protected:
    TXDialogCore(TComponent* owner, TXListenerRegistry& languages);
    // The warning that ExecuteSafe shows.
    virtual void ShowExecuteError() = 0;
    void SetDefaultCaption(const std::string& value) { defaultCaption_ = value; }
    // Runs the form modally: its modal result, or mrCancel when this dialog was deleted
    // meanwhile (alive is then false). A failure recorded by Guarded is raised again.
    int ExecForm(bool& alive);
    // Shared with whoever must know whether this dialog still exists after running events.
    std::shared_ptr<bool> AliveToken() const { return alive_; }
    // Raises a failure that Guarded recorded, once.
    void RaisePending();

private:
    std::string caption_;
    std::string defaultCaption_;
    TXForm* form_ = nullptr;
    QMetaObject::Connection formGone_;
    bool silentError_ = false;
    bool autoWidth_ = false;
    int firstWidth_ = 0;
    TXListenerRegistry& languages_;
    TXProcedureObject* listener_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::exception_ptr pending_;
    std::string lastError_;
};

// The text of an exception for LastError.
std::string ExceptionText(const std::exception_ptr& e);
