/*
 * Runs a dialog's form while keeping exceptions, and the deletion of the dialog, from crossing its
 * modal loop. alive_ is a shared flag cleared in the destructor; ExecForm and ExecuteSafe hold
 * their own copies, so after the loop they can tell the dialog was freed and return without
 * touching members. Guarded stores the first exception from a handler and ends the form. ExecForm
 * raises that exception again after the loop, and ExecuteSafe turns it into LastError and a
 * warning. The form pointer is dropped through the destroyed signal.
 */
#include "ui/XDialogCore.h"

#include <QPointer>

#include <algorithm>

#include "foundation/XLanguageListeners.h"
#include "foundation/XMessageDialog.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XForm.h"
#include "foundation/gui/XQtStrings.h"
#include "ui/XTextWidth.h"

QB_IMPLEMENT_CLASS(TXDialogCore, TComponent)

std::string ExceptionText(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown exception";
    }
}

TXDialogCore::TXDialogCore(TComponent* owner, TXListenerRegistry& languages)
    : TComponent(owner), languages_(languages)
{
    // The listener calls LanguageChanged through the virtual table, so a descendant's
    // version runs from the first change of language on.
    listener_ = languages_.AddMethod([this] { LanguageChanged(); }, this);
}

TXDialogCore::~TXDialogCore()
{
    *alive_ = false;
    if (form_) {
        // The connection is cut before the form is ended, so its destroyed signal cannot call
        // SetForm on this dying dialog.
        QObject::disconnect(formGone_);
        if (form_->isVisible()) {
            if (form_->isModal())
                form_->done(mrCancel);
            else
                form_->close();
        }
    }
    // The listener is removed so that no later language change calls into the freed dialog.
    languages_.Remove(listener_);
}

void TXDialogCore::SetCaption(const std::string& value)
{
    caption_ = value;
    UpdateCaption();
}

void TXDialogCore::SetForm(TXForm* form)
{
    if (form == form_) return;
    if (form_) QObject::disconnect(formGone_);
    form_ = form;
    // When the form is destroyed elsewhere the pointer is reset, so later calls see no form.
    if (form_) formGone_ = QObject::connect(form_, &QObject::destroyed, [this] { SetForm(nullptr); });
}

void TXDialogCore::UpdateCaption()
{
    if (!form_) return;
    const std::string& text = caption_.empty() ? defaultCaption_ : caption_;
    form_->setWindowTitle(Win1252ToQString(text));
    if (!autoWidth_) return;
    // The width at the first update is recorded once. Captions may widen the form but never shrink
    // it below that width.
    if (firstWidth_ == 0) firstWidth_ = form_->width();
    const int needed = TextWidthInFont(text, XFontCaption()) + 2 * CaptionButtonWidth;
    // For example, a 200-pixel caption with 20-pixel buttons needs 240. A form first 300 wide
    // stays 300, while a 320-pixel caption makes it 360.
    const int width = std::max(firstWidth_, needed);
    if (width != form_->width()) form_->resize(width, form_->height());
}

int TXDialogCore::ExecForm(bool& alive)
{
    // This copy keeps the flag readable even if the dialog is deleted during exec.
    const std::shared_ptr<bool> token = alive_;  // outlives this dialog
    QPointer<TXForm> form = form_;
    const int result = form->exec();
    alive = *token;
    // The dialog was freed, so pending_ and every other member must not be touched.
    if (!alive) return mrCancel;
    RaisePending();
    return result;
}

void TXDialogCore::RaisePending()
{
    if (!pending_) return;
    const std::exception_ptr e = pending_;
    // pending_ is cleared before the rethrow so that each recorded failure is raised only once.
    pending_ = nullptr;
    std::rethrow_exception(e);
}

bool TXDialogCore::Execute()
{
    if (!form_) return false;
    // A form that is already showing is only brought forward; no second modal loop is started.
    if (form_->isVisible()) {
        form_->raise();
        form_->activateWindow();
        return true;
    }
    UpdateCaption();
    DoExecute();
    // An OnExecute handler may have released the form through SetForm(nullptr).
    if (!form_) return false;  // a handler released the form
    bool alive = true;
    const bool ok = ExecForm(alive) == mrOk;
    if (!alive) return false;
    if (ok) DoExecuted();
    return ok;
}

void TXDialogCore::DoExecute()
{
    if (OnExecute) OnExecute(form_);
}

void TXDialogCore::DoExecuted()
{
    if (OnExecuted) OnExecuted(form_);
}

void TXDialogCore::LanguageChanged() { UpdateCaption(); }

bool TXDialogCore::ExecuteSafe()
{
    const std::shared_ptr<bool> token = alive_;
    try {
        return Execute();
    } catch (...) {
        // The dialog is gone, so no member may be written and no warning shown.
        if (!*token) return false;
        // Nothing recorded is left to be raised by a later Execute.
        pending_ = nullptr;
        lastError_ = ExceptionText(std::current_exception());
        if (!silentError_) ShowExecuteError();
        return false;
    }
}

bool TXDialogCore::Show()
{
    if (!form_) return false;
    UpdateCaption();
    form_->show();
    form_->raise();
    form_->activateWindow();
    return true;
}

bool TXDialogCore::Close()
{
    if (!form_) return false;
    if (form_->isModal() && form_->isVisible())
        form_->done(mrCancel);
    else
        form_->close();
    return true;
}

bool TXDialogCore::Guarded(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        // Only the first failure of a loop is kept; later handlers' failures are dropped.
        if (!pending_) {
            pending_ = std::current_exception();
            lastError_ = ExceptionText(pending_);
        }
        // Ending the loop lets ExecForm return and raise the recorded failure.
        if (form_ && form_->isVisible()) form_->done(mrCancel);
        return false;
    }
}
