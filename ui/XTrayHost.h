// The notification area as the tray component sees it: add an icon with a tip, change the
// icon, change the tip, delete it, and the user's clicks on it reported as the mouse message
// a tray callback carries (513 left button down, 515 left double click, 516 right button
// down). TXSystemTrayHost is the real one, on QSystemTrayIcon; tests put a recording fake in
// its place. GUI thread only.
#pragma once

#include <QIcon>
#include <QSystemTrayIcon>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class TXTrayHost {
public:
    virtual ~TXTrayHost() = default;

    // Shows the icon with its tip (Windows-1252); false when the notification area refused it.
    virtual bool Add(const QIcon& icon, const std::string& tip) = 0;
    // Both do nothing while no icon is shown.
    virtual void ChangeIcon(const QIcon& icon) = 0;
    virtual void ChangeTip(const std::string& tip) = 0;
    virtual void Delete() = 0;
    // Where the shown icon is on the screen; empty while none is shown or the notification
    // area does not tell.
    virtual QRect IconGeometry() const { return {}; }

    // The mouse message of a click on the icon.
    std::function<void(int64_t mouseMessage)> OnMouse;
};

// The mouse message of an activation: Trigger 513, DoubleClick 515, Context 516,
// MiddleClick 519; 0 for any other.
int64_t TrayMouseMessage(QSystemTrayIcon::ActivationReason reason);

class TXSystemTrayHost : public TXTrayHost {
public:
    TXSystemTrayHost() = default;
    ~TXSystemTrayHost() override;

    // Refused while the desktop has no notification area (QSystemTrayIcon::isSystemTrayAvailable).
    bool Add(const QIcon& icon, const std::string& tip) override;
    void ChangeIcon(const QIcon& icon) override;
    void ChangeTip(const std::string& tip) override;
    void Delete() override;
    QRect IconGeometry() const override;

private:
    std::unique_ptr<QSystemTrayIcon> icon_;
};
