/*
 * Keeps the program's icon in the notification area through a TXTrayHost, which is the system tray
 * unless the caller passes another host, while the wizard decides which icon and tip to hand it.
 * Enabling adds the icon; if the host refuses it, a one-second retry timer keeps offering it for
 * as long as the wizard stays enabled. Every icon change goes through UpdateIcon, which picks an
 * animation frame while animating and otherwise the state icon, then pushes the result to the
 * host. Clicks reported by the host become TrayCallbackMessage messages that pass through WndProc
 * to TrayCallback, which runs the handlers or restores the main form.
 */
#include "ui/XAppTrayWizard.h"

#include <QApplication>
#include <QCursor>
#include <QPixmap>

#include <exception>

#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XApplication.h"
#include "ui/XGraphicClasses.h"

namespace {

constexpr int kRetryMs = 1000;

std::string ApplicationTitle()
{
    if (TXApplication* app = TXApplication::Instance()) return app->Title();
    return std::string();
}

}  // namespace

TXAppTrayWizard::TXAppTrayWizard(QObject* owner, std::unique_ptr<TXTrayHost> host)
    : TXAppWizard(owner), host_(host ? std::move(host) : std::make_unique<TXSystemTrayHost>())
{
    // CurrentIcon starts equal to Icon, so the first AddIcon with IconIndex -1 shows the
    // application's window icon.
    icon_ = QApplication::windowIcon();
    currentIcon_ = icon_;
    retryTimer_.setInterval(kRetryMs);
    connect(&retryTimer_, &QTimer::timeout, this, [this] { RetryTick(); });
    // A click reaches the message window as the tray callback, like one another program sends.
    host_->OnMouse = [this](int64_t mouseMessage) {
        TXMessage message;
        message.Msg = TrayCallbackMessage;
        message.WParam = 100;
        message.LParam = mouseMessage;
        WndProc(message);
    };
}

TXAppTrayWizard::~TXAppTrayWizard()
{
    // animate_ is cleared and the host's mouse callback is removed before Delete, so no frame step
    // and no click calls back into the wizard while it is being destroyed.
    animate_ = false;
    animationTimer_.reset();
    retryTimer_.stop();
    host_->OnMouse = nullptr;
    host_->Delete();
}

std::string TXAppTrayWizard::TipText() const
{
    std::string tip = hint_.empty() ? ApplicationTitle() : hint_;
    // With a 200-character hint the tip is its first 127 characters. An empty hint falls back to
    // the application title, and to an empty tip when there is no application instance.
    if (tip.size() > MaxTipLength) tip.resize(MaxTipLength);
    return tip;
}

// --- the notification area ---

void TXAppTrayWizard::TakeIconFrom(TXImageCollection& images, int index)
{
    // The item is loaded into the shared scratch picture. A failed load, a graphic that is not an
    // icon or an empty icon all leave CurrentIcon unchanged, so the previous icon stays on show.
    if (!images.LoadImage(index, scratch_)) return;
    const auto* icon = dynamic_cast<const TIcon*>(scratch_.Graphic());
    if (!icon || icon->Empty()) return;
    currentIcon_ = QIcon(QPixmap::fromImage(icon->ToImage()));
}

void TXAppTrayWizard::ChooseStateIcon()
{
    // A negative index means Icon; an index of 0 or more picks that item of Icons.
    if (iconIndex_ < 0)
        currentIcon_ = icon_;
    else
        TakeIconFrom(icons_, iconIndex_);
}

QRect TXAppTrayWizard::IconGeometry() const { return iconShown_ && host_ ? host_->IconGeometry() : QRect(); }

bool TXAppTrayWizard::AddIcon()
{
    ChooseStateIcon();
    // The host's answer is kept in iconShown_. SetEnabled and RetryTick use the returned value to
    // decide whether to arm the retry timer.
    iconShown_ = host_->Add(currentIcon_, TipText());
    return iconShown_;
}

void TXAppTrayWizard::UpdateIcon()
{
    // Nothing reaches the host while the wizard is disabled; the next AddIcon chooses the icon
    // afresh.
    if (!enabled_) return;
    const int frames = animationIcons_.Count();
    if (animate_ && frames > 0) {
        // AnimationStep only ever increments the frame, so it wraps here: with 4 frames, frame 4
        // becomes 0. A collection that has shrunk also resets a frame that is now out of range.
        if (animationFrame_ >= frames || animationFrame_ < 0) animationFrame_ = 0;
        TakeIconFrom(animationIcons_, animationFrame_);
    } else {
        ChooseStateIcon();
    }
    host_->ChangeIcon(currentIcon_);
}

void TXAppTrayWizard::UpdateTip()
{
    if (enabled_) host_->ChangeTip(TipText());
}

void TXAppTrayWizard::DeleteIcon()
{
    host_->Delete();
    iconShown_ = false;
}

// --- properties ---

void TXAppTrayWizard::SetEnabled(bool value)
{
    if (value == enabled_) return;
    enabled_ = value;
    // Disabling stops the retries, removes the icon and shows the application entry whatever
    // ShowTaskBar says.
    if (!enabled_) {
        retryTimer_.stop();
        DeleteIcon();
        ShowApplication(true);
        return;
    }
    // A refused add arms the one-second retry.
    if (!AddIcon()) retryTimer_.start();
    ShowApplication(showTaskBar_);
}

void TXAppTrayWizard::SetShowTaskBar(bool value)
{
    showTaskBar_ = value;
    // While the wizard is disabled the entry is always shown; ShowTaskBar takes effect only with
    // the icon enabled.
    ShowApplication(enabled_ ? showTaskBar_ : true);
}

void TXAppTrayWizard::SetAnimate(bool value)
{
    if (value == animate_) return;
    animate_ = value;
    // The animation is stopped on every change, so switching it on restarts from frame 0. It is
    // not started while the wizard is disabled.
    StopAnimation();
    if (animate_ && enabled_) StartAnimation();
}

void TXAppTrayWizard::SetIcon(const QIcon& icon)
{
    icon_ = icon;
    UpdateIcon();
}

void TXAppTrayWizard::SetIconIndex(int32_t value)
{
    iconIndex_ = value;
    UpdateIcon();
}

void TXAppTrayWizard::SetHint(const std::string& value)
{
    hint_ = value;
    UpdateTip();
}

// --- timers ---

void TXAppTrayWizard::RetryTick()
{
    // The timer is stopped first, so a successful add ends the retries; a failure starts it again
    // for another second.
    retryTimer_.stop();
    if (enabled_ && !AddIcon()) retryTimer_.start();
}

void TXAppTrayWizard::StartAnimation()
{
    if (!animationTimer_) {
        animationTimer_ = std::make_unique<QTimer>();
        connect(animationTimer_.get(), &QTimer::timeout, this, [this] { AnimationStep(); });
    }
    // An Interval of 0 or less becomes 1 ms.
    animationTimer_->setInterval(Interval > 0 ? Interval : 1);
    animationTimer_->start();
    animationFrame_ = 0;
    UpdateIcon();
}

void TXAppTrayWizard::StopAnimation()
{
    if (!animationTimer_) return;
    // Resetting the pointer deletes the timer, which also ends its connection. UpdateIcon then
    // refreshes the host, and animate_ decides which icon is shown.
    animationTimer_.reset();
    UpdateIcon();
}

void TXAppTrayWizard::AnimationStep()
{
    // With no frames the counter is left unchanged.
    if (animationIcons_.Count() == 0) return;
    ++animationFrame_;
    UpdateIcon();
}

void TXAppTrayWizard::TimerTick()
{
    TXAppWizard::TimerTick();
    // Loading the settings may have shown the application's entry.
    if (enabled_) ShowApplication(showTaskBar_);
}

// --- messages ---

void TXAppTrayWizard::WndProc(TXMessage& message)
{
    if (message.Msg == TrayCallbackMessage) {
        message.Result = 0;
        TrayCallback(message.LParam);
        return;
    }
    // The test on Msg 0 keeps an unset MsgActivateApplication of 0 from matching every message.
    if (message.Msg != 0 && message.Msg == MsgActivateApplication && message.WParam != 2) {
        message.Result = 0;
        Click(OnClick);
        return;
    }
    TXAppWizard::WndProc(message);
}

void TXAppTrayWizard::TrayCallback(int64_t mouseMessage)
{
    switch (mouseMessage) {
    case 513: Click(OnClick); break;     // WM_LBUTTONDOWN
    case 515: Click(OnDblClick); break;  // WM_LBUTTONDBLCLK
    case 516:                            // WM_RBUTTONDOWN
        // PopupMenu is a QPointer, so a deleted menu reads as null and OnRightClick is used
        // instead.
        if (PopupMenu)
            ShowMenu();
        else if (OnRightClick)
            OnRightClick(this);
        break;
    default: break;
    }
}

void TXAppTrayWizard::Click(const TXAppNotifyEvent& event)
{
    // With no handler set, a click restores the main form.
    if (event)
        event(this);
    else
        RestoreMainForm();
}

void TXAppTrayWizard::ShowMenu()
{
    CancelAllModes();
    PopupMenu->popup(QCursor::pos());
}

void TXAppTrayWizard::RestoreMainForm()
{
    try {
        TXApplication* app = TXApplication::Instance();
        QWidget* form = nullptr;
        if (!dynamicMainForm_) {
            form = app ? app->MainForm() : nullptr;
        } else {
            // State 1 is held while MainFormClass runs, so a restore that re-enters from inside it
            // finds neither 0 nor 2 and shows nothing. A throw leaves the state at 1, so no later
            // restore tries to create the form again.
            if (mainFormState_ == 0 && MainFormClass) {
                mainFormState_ = 1;
                mainFormRef_ = MainFormClass();
                mainFormState_ = 2;
                if (OnMainFormCreated) OnMainFormCreated(this);
            }
            // mainFormRef_ is a QPointer, so a form that has since been deleted gives null and the
            // restore stops.
            if (mainFormState_ == 2) form = mainFormRef_;
        }
        if (!form) return;
        form->show();
        ShowApplication(showTaskBar_);
        // A minimized application is restored as a whole; otherwise the form is forced to the
        // front.
        if (app && app->Minimized())
            app->Restore();
        else
            ForceForegroundWindow(*form);
    } catch (const std::exception&) {
        // The form stays as it was.
    }
}
