#include "foundation/gui/XAppUtilsGui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include "foundation/XAppUtils.h"
#include "foundation/XGraphics.h"
#include "foundation/gui/XHintWindow.h"
#include "foundation/gui/XQtFont.h"
#include "platform/WindowMessages.h"
#include "support/Screens.h"
#include "tests/foundation_gui/GuiTestUtil.h"

namespace {

TEST(XAppUtilsGuiTest, InitialisationRegistersMessagesAndReadsTheScreen)
{
    InitWindowUtilities();
    EXPECT_EQ(MsgActivateApplication, platform::RegisterWindowMessage("KvMActivateApplication"));
    EXPECT_EQ(MsgTaskbarCreated, platform::RegisterWindowMessage("TaskbarCreated"));
    EXPECT_NE(MsgActivateApplication, 0u);
    EXPECT_EQ(ScreenPixelsPerInch, qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY()));
    EXPECT_GT(CaptionButtonWidth, 0);
}

TEST(XAppUtilsGuiTest, TheSharedFontsDifferAsTheirNamesSay)
{
    InitWindowUtilities();
    const int size = XFontDefault().Size();
    EXPECT_GT(size, 0);
    EXPECT_EQ(XFontMedium().Size(), 10);
    EXPECT_EQ(XFontSmall().Size(), size - 1);
    EXPECT_EQ(XFontBold().Size(), 10);
    EXPECT_EQ(XFontBold().Style(), FontStyleBit(fsBold));
    EXPECT_TRUE(FontToQFont(XFontBold()).bold());
    EXPECT_EQ(XFontLink().Color(), 0xCC6600);
    EXPECT_EQ(FontColor(XFontLink()), QColor(0x00, 0x66, 0xCC));
    EXPECT_EQ(XFontLinkHot().Color(), 0xFF9933);
    EXPECT_TRUE(FontToQFont(XFontLinkHot()).underline());
    EXPECT_FALSE(XFontCaption().Name().empty());
}

TEST(XAppUtilsGuiTest, TextIsMeasuredAsTheFontDrawsIt)
{
    const QFont font = XDefaultQFont();
    EXPECT_EQ(TextWidthOf("", font), 0);
    EXPECT_EQ(TextWidthOf("Quellbox", font), QFontMetrics(font).horizontalAdvance("Quellbox"));
    EXPECT_EQ(TextWidthOf("M\xfcll", font), QFontMetrics(font).horizontalAdvance(QString::fromUtf8("M\xc3\xbcll")));
    EXPECT_LT(TextWidthOf("ab", font), TextWidthOf("abab", font));
}

TEST(XAppUtilsGuiTest, CenterControlCentresWhereItFitsAndStartsAtZeroWhereNot)
{
    QWidget parent;
    QWidget child(&parent);
    child.resize(100, 40);
    CenterControl(child, 300, 200);
    EXPECT_EQ(child.pos(), QPoint(100, 80));
    CenterControl(child, 50, 41);
    EXPECT_EQ(child.pos(), QPoint(0, 0));
    CenterControl(child, 101, 30);
    EXPECT_EQ(child.pos(), QPoint(0, 0));
    EXPECT_EQ(child.size(), QSize(100, 40));
}

TEST(XAppUtilsGuiTest, ScreenCursorsFourToSix)
{
    EXPECT_EQ(ScreenCursor(crHandMove).shape(), Qt::OpenHandCursor);
    EXPECT_EQ(ScreenCursor(crHandPoint).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(ScreenCursor(crPick).shape(), Qt::CrossCursor);
    EXPECT_EQ(ScreenCursor(0).shape(), Qt::ArrowCursor);
}

TEST(XAppUtilsGuiTest, ForceForegroundWindowRestoresAndActivates)
{
    QWidget window;
    window.setWindowTitle("Quellbox main window");
    window.show();
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    EXPECT_TRUE(ForceForegroundWindow(window));
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(qbtest::ProcessEventsUntil([&] { return QApplication::activeWindow() == &window; }));
    EXPECT_TRUE(ForceForegroundWindow(window));
    EXPECT_EQ(GetWindowTitle(window), "Quellbox main window");
}

TEST(XAppUtilsGuiTest, CancelAllModesClosesPopupsAndReleasesGrabs)
{
    QWidget window;
    window.show();
    QMenu menu;
    menu.addAction("Check mail now");
    menu.popup(QPoint(10, 10));
    ASSERT_TRUE(qbtest::ProcessEventsUntil([&] { return QApplication::activePopupWidget() == &menu; }));
    window.grabMouse();
    CancelAllModes();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(XAppUtilsGuiTest, ProcessControlMessagesDeliversWhatIsPendingAndLeavesAQuitToTheLoop)
{
    int delivered = 0;
    QTimer::singleShot(0, [&] { ++delivered; });
    QMetaObject::invokeMethod(qApp, [&] { ++delivered; }, Qt::QueuedConnection);
    ProcessControlMessages();
    EXPECT_EQ(delivered, 2);
    // A quit met during the pass ends the loop that runs, once.
    QEventLoop loop;
    int passes = 0;
    QTimer::singleShot(0, [&] {
        loop.quit();
        ProcessControlMessages();
        ++passes;
    });
    EXPECT_EQ(loop.exec(), 0);
    EXPECT_EQ(passes, 1);
}

TEST(XHintWindowTest, TheHintIsWiderThanItsTextAndStaysOnTheScreen)
{
    TXHintWindow hint;
    const std::string text = "Checks all accounts for spam now";
    const QRect r = hint.CalcHintRect(400, text);
    const int textWidth = QFontMetrics(hint.font())
                              .boundingRect(QRect(0, 0, 400, 1000), Qt::TextWordWrap, QString::fromStdString(text))
                              .width();
    EXPECT_EQ(r.width(), textWidth + 8);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    hint.ActivateHint(r.translated(screen.right() - 10, 20), text);
    EXPECT_TRUE(hint.isVisible());
    EXPECT_EQ(hint.height(), r.height() + 4);
    EXPECT_LE(hint.geometry().right(), screen.right());
    EXPECT_EQ(hint.Text(), QString::fromStdString(text));
    EXPECT_TRUE(qbtest::SaveScreen(hint, "XHintWindow", "hint"));
    // A long hint wraps at the width it is given.
    EXPECT_LE(hint.CalcHintRect(120, text + " " + text).width(), 120 + 8);
}

TEST(XHintWindowTest, InstalledItShowsTheApplicationsToolTips)
{
    InstallHintWindow();
    ASSERT_TRUE(HintWindowInstalled());
    QWidget button;
    button.setToolTip("Deletes the marked messages");
    button.show();
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), button.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&button, &help);
    TXHintWindow* window = ApplicationHintWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Text(), "Deletes the marked messages");
    window->hide();
}

}  // namespace
