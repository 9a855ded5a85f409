// The notification area on QSystemTrayIcon: clicks become the mouse messages of the tray
// callback, and off screen (no notification area) adding is refused without harm.
#include <gtest/gtest.h>

#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

#include "ui/XTrayHost.h"

namespace {

TEST(XTrayHost, ActivationReasonsAreMouseMessages)
{
    EXPECT_EQ(TrayMouseMessage(QSystemTrayIcon::Trigger), 513);
    EXPECT_EQ(TrayMouseMessage(QSystemTrayIcon::DoubleClick), 515);
    EXPECT_EQ(TrayMouseMessage(QSystemTrayIcon::Context), 516);
    EXPECT_EQ(TrayMouseMessage(QSystemTrayIcon::MiddleClick), 519);
    EXPECT_EQ(TrayMouseMessage(QSystemTrayIcon::Unknown), 0);
}

TEST(XTrayHost, AddingFollowsTheAreasPresence)
{
    TXSystemTrayHost host;
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    // Before an icon exists, changes and removal do nothing.
    host.ChangeIcon(QIcon(pixmap));
    host.ChangeTip("tip");
    host.Delete();
    EXPECT_EQ(host.Add(QIcon(pixmap), "Quellbox"), QSystemTrayIcon::isSystemTrayAvailable());
    host.ChangeTip(std::string(127, 'x'));
    host.Delete();
}

}  // namespace
