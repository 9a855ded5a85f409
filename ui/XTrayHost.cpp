/*
 * Wraps a QSystemTrayIcon behind the tray host interface. The icon is created lazily on the first
 * Add and destroyed by Delete. Activations are turned into the mouse message numbers a tray
 * callback uses before they reach OnMouse.
 */
#include "ui/XTrayHost.h"

#include "foundation/gui/XQtStrings.h"

int64_t TrayMouseMessage(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Trigger: return 513;      // WM_LBUTTONDOWN
    case QSystemTrayIcon::DoubleClick: return 515;  // WM_LBUTTONDBLCLK
    case QSystemTrayIcon::Context: return 516;      // WM_RBUTTONDOWN
    case QSystemTrayIcon::MiddleClick: return 519;  // WM_MBUTTONDOWN
    // Any other reason maps to 0, which the activation handler drops.
    default: return 0;
    }
}

TXSystemTrayHost::~TXSystemTrayHost() = default;

bool TXSystemTrayHost::Add(const QIcon& icon, const std::string& tip)
{
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;
    // The icon is created and connected only once, so repeated Add calls reuse it without adding
    // duplicate connections.
    if (!icon_) {
        icon_ = std::make_unique<QSystemTrayIcon>();
        // The lambda captures this. The icon belongs to this host and is destroyed with it, which
        // also removes the connection.
        QObject::connect(icon_.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            const int64_t message = TrayMouseMessage(reason);
            if (message != 0 && OnMouse) OnMouse(message);
        });
    }
    icon_->setIcon(icon);
    icon_->setToolTip(Win1252ToQString(tip));
    icon_->show();
    // Reports whether the icon actually became visible after show.
    return icon_->isVisible();
}

void TXSystemTrayHost::ChangeIcon(const QIcon& icon)
{
    if (icon_) icon_->setIcon(icon);
}

void TXSystemTrayHost::ChangeTip(const std::string& tip)
{
    if (icon_) icon_->setToolTip(Win1252ToQString(tip));
}

// Destroys the icon, which removes it from the notification area. ChangeIcon and ChangeTip do
// nothing until the next Add.
void TXSystemTrayHost::Delete() { icon_.reset(); }

// An icon that is absent or not visible gives an empty rectangle, which makes PlaceNearTray fall
// back to the task bar.
QRect TXSystemTrayHost::IconGeometry() const { return icon_ && icon_->isVisible() ? icon_->geometry() : QRect(); }
