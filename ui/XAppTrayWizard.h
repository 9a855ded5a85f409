// TXAppTrayWizard: the application wizard with the program's icon in the notification area.
// It shows a tip, switches between state icons (Icons, chosen by IconIndex; -1 = Icon),
// animates through AnimationIcons every Interval ms, shows PopupMenu on a right click,
// brings the main form back on a left click when no OnClick/OnDblClick is set, offers the
// icon again once a second until the notification area accepts it, and hides or shows the
// application's task-bar entry (ShowTaskBar).
//
// Its message window takes the tray callbacks (WM_USER+1, lParam = the mouse message: the
// host reports clicks that way, a second start sends lParam 515) and KvMActivateApplication
// (wParam 2 is the close request of the base class; any other wParam acts as a click).
//
// Owns its timers, images and host; not PopupMenu. The icon is removed when it is destroyed.
// GUI thread only. Errors while restoring the main form are swallowed.
#pragma once

#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/gui/XPicture.h"
#include "ui/XAppWizard.h"
#include "ui/XStoredImages.h"
#include "ui/XTrayHost.h"

class TXAppTrayWizard : public TXAppWizard {
    Q_OBJECT
public:
    // The host defaults to the system's notification area.
    explicit TXAppTrayWizard(QObject* owner = nullptr, std::unique_ptr<TXTrayHost> host = nullptr);
    ~TXAppTrayWizard() override;

    // The callback message of the icon.
    static constexpr uint32_t TrayCallbackMessage = 0x0400 + 1;
    // The longest tip, in characters.
    static constexpr size_t MaxTipLength = 127;

    // Properties.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    // The notification area took the icon (false while there is none to take it).
    bool IconShown() const { return iconShown_; }
    // Where the icon is on the screen; empty while it is not shown or its place is unknown.
    QRect IconGeometry() const;
    bool ShowTaskBar() const { return showTaskBar_; }
    void SetShowTaskBar(bool value);
    bool Animate() const { return animate_; }
    void SetAnimate(bool value);
    bool DynamicMainForm() const { return dynamicMainForm_; }
    void SetDynamicMainForm(bool value) { dynamicMainForm_ = value; }
    const QIcon& Icon() const { return icon_; }
    void SetIcon(const QIcon& icon);
    int32_t IconIndex() const { return iconIndex_; }
    void SetIconIndex(int32_t value);
    const std::string& Hint() const { return hint_; }
    void SetHint(const std::string& value);
    int32_t Interval = 1000;  // animation step in ms, taken when the animation starts
    QPointer<QMenu> PopupMenu;

    TXImageCollection& Icons() { return icons_; }
    TXImageCollection& AnimationIcons() { return animationIcons_; }
    int32_t AnimationFrame() const { return animationFrame_; }
    // The icon handed to the notification area.
    const QIcon& CurrentIcon() const { return currentIcon_; }
    // The tip handed to the notification area: Hint, else the application title, cut to
    // MaxTipLength characters.
    std::string TipText() const;

    // What DynamicMainForm creates on the first restore; the form made and its state
    // (0 not created, 1 being created, 2 created).
    std::function<QWidget*()> MainFormClass;
    QWidget* MainFormRef() const { return mainFormRef_; }
    uint8_t MainFormState() const { return mainFormState_; }

    TXAppNotifyEvent OnClick;
    TXAppNotifyEvent OnDblClick;
    TXAppNotifyEvent OnRightClick;
    TXAppNotifyEvent OnMainFormCreated;

    // The notification area calls.
    bool AddIcon();
    void UpdateIcon();
    void UpdateTip();
    void DeleteIcon();

    QTimer& RetryTimer() { return retryTimer_; }
    // Null while the animation is stopped.
    QTimer* AnimationTimer() const { return animationTimer_.get(); }
    // The ticks of the two timers.
    void RetryTick();
    void AnimationStep();

    // Brings the main form back: shown normal, raised and active.
    void RestoreMainForm();

    void WndProc(TXMessage& message) override;
    void TimerTick() override;

private:
    void StartAnimation();
    void StopAnimation();
    void ChooseStateIcon();
    // Makes item index of the collection CurrentIcon when it is an icon.
    void TakeIconFrom(TXImageCollection& images, int index);
    void TrayCallback(int64_t mouseMessage);
    void Click(const TXAppNotifyEvent& event);
    void ShowMenu();

    std::unique_ptr<TXTrayHost> host_;
    std::unique_ptr<QTimer> animationTimer_;
    QTimer retryTimer_;
    bool iconShown_ = false;
    TPicture scratch_;
    QIcon icon_;
    QIcon currentIcon_;
    std::string hint_;
    TXImageCollection icons_;
    TXImageCollection animationIcons_;
    int32_t animationFrame_ = 0;
    int32_t iconIndex_ = -1;
    bool showTaskBar_ = false;
    bool enabled_ = false;
    bool animate_ = false;
    bool dynamicMainForm_ = false;
    QPointer<QWidget> mainFormRef_;
    uint8_t mainFormState_ = 0;
};
