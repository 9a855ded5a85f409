/*
 * Implements the dialog bases. TXCustomDialog builds and words its form once, on the first of
 * Create, Execute or Show. TXCustomExecDialog shows its form modally, and a one-shot show watcher
 * starts a 200 ms timer when the form appears. The timer's tick delivers pending events and then
 * runs the caller's work inside the modal loop. The work and the timer belong to one ExecuteWith
 * call and are cleared when it returns or throws.
 */
#include "ui/XDialogs.h"

#include <QEvent>

#include "foundation/XLanguage.h"
#include "foundation/XLanguageListeners.h"
#include "foundation/XMessageDialog.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XForm.h"

QB_IMPLEMENT_CLASS(TXCustomDialog, TXDialogCore)
QB_IMPLEMENT_CLASS(TXCustomFolderDialog, TXCustomDialog)
QB_IMPLEMENT_CLASS(TXCustomExecDialog, TXCustomDialog)

namespace {

// The warning's text when the language has no DialogFailed entry.
constexpr const char* kDialogFailedEnglish = "The dialog could not be shown because of an error.";

// Calls a procedure when the watched widget is shown.
class TShowWatcher : public QObject {
public:
    explicit TShowWatcher(std::function<void()> onShow) : onShow_(std::move(onShow)) {}
    // Fires once: on the first Show it detaches itself and moves the procedure to a local before
    // calling it, so the call runs to its end even if the watcher is replaced meanwhile. Returning
    // false lets the Show event reach the widget as usual.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && onShow_) {
            watched->removeEventFilter(this);
            auto call = std::move(onShow_);
            onShow_ = nullptr;
            call();
        }
        return false;
    }

private:
    std::function<void()> onShow_;
};

}  // namespace

// ---- TXCustomDialog ----

TXCustomDialog::TXCustomDialog(TComponent* owner) : TXDialogCore(owner, LgListeners()) {}

// Inside the base destructor this virtual call reaches only TXCustomDialog's own empty
// FreeDialogForm, so a descendant frees its form from its own destructor.
TXCustomDialog::~TXCustomDialog() { FreeDialogForm(); }

void TXCustomDialog::AfterConstruction()
{
    // The flag makes only the first call create and word the form; the virtual calls reach the
    // descendant because the object is complete by then.
    if (constructed_) return;
    constructed_ = true;
    CreateDialogForm();
    LanguageChanged();
}

bool TXCustomDialog::Execute()
{
    AfterConstruction();
    return TXDialogCore::Execute();
}

bool TXCustomDialog::Show()
{
    AfterConstruction();
    return TXDialogCore::Show();
}

void TXCustomDialog::ShowExecuteError()
{
    std::string text = Lg.Msg(xkey::DialogFailed);
    if (text.empty()) text = kDialogFailedEnglish;
    XMessageDialog(text, std::string(), miWarning, 0, MsgButtonsOK);
}

// ---- TXCustomExecDialog ----

TXCustomExecDialog::TXCustomExecDialog(TComponent* owner)
    : TXCustomDialog(owner), startTimer_(std::make_unique<QTimer>())
{
    // The timer repeats unless stopped, so RunWork stops it first and the work runs once per
    // start.
    startTimer_->setInterval(200);
    startTimer_->setTimerType(Qt::PreciseTimer);
    QObject::connect(startTimer_.get(), &QTimer::timeout, [this] { RunWork(); });
}

TXCustomExecDialog::~TXCustomExecDialog()
{
    startTimer_->stop();
    // A watcher left set by an ExecuteWith that threw is detached from the form first.
    if (showWatcher_ && Form()) Form()->removeEventFilter(showWatcher_.get());
}

void TXCustomExecDialog::SetCanceled(bool value)
{
    // Only a change to true acts, calling Cancel and then DoCanceled; setting true again does
    // nothing.
    if (value == canceled_) return;
    canceled_ = value;
    if (value) {
        Cancel();
        DoCanceled();
    }
}

void TXCustomExecDialog::Cancel() { Close(); }

void TXCustomExecDialog::DoCanceled()
{
    if (OnCanceled) OnCanceled(this);
}

int32_t TXCustomExecDialog::ExecuteWith(std::function<void()> work)
{
    AfterConstruction();
    TXForm* form = Form();
    if (!form) return mrCancel;
    if (form->isVisible()) Close();
    UpdateCaption();
    workMethod_ = std::move(work);
    showWatcher_ = std::make_unique<TShowWatcher>([this] { StartWork(); });
    form->installEventFilter(showWatcher_.get());
    canceled_ = false;
    bool alive = true;
    int32_t result = mrCancel;
    try {
        result = ExecForm(alive);
    } catch (...) {
        workMethod_ = nullptr;
        startTimer_->stop();
        throw;
    }
    // When ExecForm clears alive, no member is touched and it returns at once.
    if (!alive) return mrCancel;
    workMethod_ = nullptr;
    startTimer_->stop();
    if (Form() && showWatcher_) Form()->removeEventFilter(showWatcher_.get());
    showWatcher_.reset();
    return result;
}

void TXCustomExecDialog::StartWork() { startTimer_->start(); }

void TXCustomExecDialog::RunWork()
{
    startTimer_->stop();
    if (!Form()) return;
    // ProcessFormMessages may deliver an event that destroys the dialog; the token, taken first,
    // tells whether it still lives.
    const std::shared_ptr<bool> alive = AliveToken();
    ProcessFormMessages();
    if (!*alive) return;
    if (workMethod_) {
        // A copy, so the callable outlives a reset of workMethod_ made while it runs.
        const std::function<void()> work = workMethod_;
        Guarded(work);
    }
}

void TXCustomExecDialog::ProcessFormMessages() { ProcessControlMessages(); }
