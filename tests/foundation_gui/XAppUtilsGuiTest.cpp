/*
 * Tests the window utilities and the hint window against a running QApplication. The utility tests
 * cover message registration and screen values after InitWindowUtilities, the shared fonts, text
 * measurement, centring, cursors, bringing a window forward, cancelling popups and mouse grabs,
 * and a bounded pass over pending events. The hint tests check the hint's size against its font
 * and its placement on the screen. They also check how an installed hint window takes over the
 * application's tool tips and each way a shown hint ends. Several checks wait through
 * qbtest::ProcessEventsUntil because window state changes arrive as events rather than at once.
 */
#include "foundation/gui/XAppUtilsGui.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QMenu>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <functional>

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
    // Each test that reads the initialised values calls this itself, so the tests do not depend on
    // the order they run in.
    InitWindowUtilities();
    // Registering a name again returns the number it already has, so equality shows that
    // initialisation registered this very name.
    EXPECT_EQ(MsgActivateApplication, platform::RegisterWindowMessage("KvMActivateApplication"));
    EXPECT_EQ(MsgTaskbarCreated, platform::RegisterWindowMessage("TaskbarCreated"));
    EXPECT_NE(MsgActivateApplication, 0u);
    // The expected value is the primary screen's logical vertical dots per inch, rounded to a
    // whole number.
    EXPECT_EQ(ScreenPixelsPerInch, qRound(QGuiApplication::primaryScreen()->logicalDotsPerInchY()));
    EXPECT_GT(CaptionButtonWidth, 0);
}

TEST(XAppUtilsGuiTest, TheSharedFontsDifferAsTheirNamesSay)
{
    InitWindowUtilities();
    const int size = XFontDefault().Size();
    EXPECT_GT(size, 0);
    EXPECT_EQ(XFontMedium().Size(), 10);
    // The small font is one point below whatever the default size is, while the medium and bold
    // fonts have a fixed size of 10.
    EXPECT_EQ(XFontSmall().Size(), size - 1);
    EXPECT_EQ(XFontBold().Size(), 10);
    EXPECT_EQ(XFontBold().Style(), FontStyleBit(fsBold));
    EXPECT_TRUE(FontToQFont(XFontBold()).bold());
    // The stored colour keeps red in its low byte: 0xCC6600 becomes red 0x00, green 0x66 and blue
    // 0xCC, as the next line checks.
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
    // A single byte 0xFC must measure the same as the two UTF-8 bytes given to Qt here, so
    // TextWidthOf converts its byte text before measuring.
    EXPECT_EQ(TextWidthOf("M\xfcll", font), QFontMetrics(font).horizontalAdvance(QString::fromUtf8("M\xc3\xbcll")));
    EXPECT_LT(TextWidthOf("ab", font), TextWidthOf("abab", font));
}

TEST(XAppUtilsGuiTest, CenterControlCentresWhereItFitsAndStartsAtZeroWhereNot)
{
    QWidget parent;
    QWidget child(&parent);
    child.resize(100, 40);
    CenterControl(child, 300, 200);
    // The control is 100 by 40 in a 300 by 200 area, which gives (300-100)/2 = 100 and (200-40)/2
    // = 80.
    EXPECT_EQ(child.pos(), QPoint(100, 80));
    // Width 50 is narrower than the control, so x is 0; height 41 leaves one spare pixel, which
    // also ends at 0.
    CenterControl(child, 50, 41);
    EXPECT_EQ(child.pos(), QPoint(0, 0));
    CenterControl(child, 101, 30);
    EXPECT_EQ(child.pos(), QPoint(0, 0));
    // Centring only moves the control, and none of the calls above changes its size.
    EXPECT_EQ(child.size(), QSize(100, 40));
}

TEST(XAppUtilsGuiTest, ScreenCursorsFourToSix)
{
    EXPECT_EQ(ScreenCursor(crHandMove).shape(), Qt::OpenHandCursor);
    EXPECT_EQ(ScreenCursor(crHandPoint).shape(), Qt::PointingHandCursor);
    EXPECT_EQ(ScreenCursor(crPick).shape(), Qt::CrossCursor);
    // A value that is none of the named cursors, such as 0, gives the plain arrow.
    EXPECT_EQ(ScreenCursor(0).shape(), Qt::ArrowCursor);
}

TEST(XAppUtilsGuiTest, ForceForegroundWindowRestoresAndActivates)
{
    QWidget window;
    window.setWindowTitle("Quellbox main window");
    window.show();
    // The window is shown before it is minimized so that it exists on screen when
    // ForceForegroundWindow has to restore it.
    window.showMinimized();
    ASSERT_TRUE(window.isMinimized());
    EXPECT_TRUE(ForceForegroundWindow(window));
    EXPECT_FALSE(window.isMinimized());
    // Activation arrives as an event, so the test runs the loop until the window becomes active.
    EXPECT_TRUE(qbtest::ProcessEventsUntil([&] { return QApplication::activeWindow() == &window; }));
    // Calling it again on a window that is already active still reports success.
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
    // The popup opens through events, so the test waits until Qt reports it as the active popup.
    ASSERT_TRUE(qbtest::ProcessEventsUntil([&] { return QApplication::activePopupWidget() == &menu; }));
    window.grabMouse();
    // One call both closes the open popup and releases the mouse grab taken just before.
    CancelAllModes();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST(XAppUtilsGuiTest, ProcessControlMessagesDeliversWhatIsPendingAndLeavesAQuitToTheLoop)
{
    int delivered = 0;
    // Both the zero timer and the queued call are pending before the pass runs, so a count of 2
    // shows that the pass delivered each of them.
    QTimer::singleShot(0, [&] { ++delivered; });
    QMetaObject::invokeMethod(qApp, [&] { ++delivered; }, Qt::QueuedConnection);
    ProcessControlMessages();
    EXPECT_EQ(delivered, 2);
    // A quit met during the pass ends the loop that runs, once.
    QEventLoop loop;
    int passes = 0;
    // The quit is requested before the pass runs inside the loop; exec returning 0 and passes
    // being 1 show that the pass left the quit to the loop and this callback ran once.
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
    // The first argument is the width the text may wrap at, and the result is the rectangle the
    // hint needs for this text.
    const QRect r = hint.CalcHintRect(400, text);
    const int textWidth = QFontMetrics(hint.font())
                              .boundingRect(QRect(0, 0, 400, 1000), Qt::TextWordWrap, QString::fromStdString(text))
                              .width();
    // The hint is 8 pixels wider than the bounding width of the wrapped text in the hint's own
    // font.
    EXPECT_EQ(r.width(), textWidth + 8);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // The rectangle is moved to start 10 pixels left of the screen's right edge, so the hint has
    // to be pulled back to stay on the screen.
    hint.ActivateHint(r.translated(screen.right() - 10, 20), text);
    EXPECT_TRUE(hint.isVisible());
    // The shown hint adds 4 pixels to the height that CalcHintRect gave.
    EXPECT_EQ(hint.height(), r.height() + 4);
    EXPECT_LE(hint.geometry().right(), screen.right());
    EXPECT_EQ(hint.Text(), QString::fromStdString(text));
    EXPECT_TRUE(qbtest::SaveScreen(hint, "XHintWindow", "hint"));
    // A long hint wraps at the width it is given.
    EXPECT_LE(hint.CalcHintRect(120, text + " " + text).width(), 120 + 8);
}

// The hint of a control, as the mouse resting on it asks for it.
void AskForHint(QWidget& control)
{
    // This is a tool tip request at local point (5,5) with its matching global point, the event Qt
    // sends when the mouse rests on a widget.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), control.mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&control, &help);
}

TEST(XHintWindowTest, InstalledItShowsTheApplicationsToolTips)
{
    InstallHintWindow();
    ASSERT_TRUE(HintWindowInstalled());
    QWidget button;
    button.setToolTip("Deletes the marked messages");
    button.show();
    AskForHint(button);
    TXHintWindow* window = ApplicationHintWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Text(), "Deletes the marked messages");
    // Owner is the control whose tip is being shown.
    EXPECT_EQ(window->Owner(), &button);
    window->hide();
}

// The hint goes as a tool tip goes: each way of ending it, from a hint just shown.
TEST(XHintWindowTest, TheHintGoesAsAToolTipGoes)
{
    InstallHintWindow();
    TXHintWindow* window = ApplicationHintWindow();
    ASSERT_NE(window, nullptr);
    QWidget frame;
    frame.resize(200, 100);
    // Both controls are children of frame and are deleted with it.
    auto* button = new QWidget(&frame);
    button->setGeometry(0, 0, 80, 30);
    button->setToolTip("Checks all accounts for spam now");
    auto* bare = new QWidget(&frame);  // a control without a tip of its own
    bare->setGeometry(100, 0, 80, 30);
    frame.show();
    const QPoint inside(5, 5);
    const struct {
        const char* way;
        std::function<void()> end;
    } ways[] = {
        {"the mouse leaves the control", [&] {
             QEvent leave(QEvent::Leave);
             QApplication::sendEvent(button, &leave);
         }},
        {"a click elsewhere", [&] {
             QMouseEvent press(QEvent::MouseButtonPress, inside, bare->mapToGlobal(inside), Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(bare, &press);
         }},
        {"a key", [&] {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
             QApplication::sendEvent(&frame, &key);
         }},
        {"the mouse rests on a control without a tip", [&] { AskForHint(*bare); }},
        {"the control goes", [&] { button->hide(); }},
        {"its time-out", [&] {
             // The time-out of a short hint is 10 seconds; the wait here is not.
             EXPECT_EQ(window->HideTimer().interval(), 10000);
             // Restarting the hide timer with 1 ms runs the real time-out path without the 10
             // second wait.
             window->HideTimer().start(1);
             EXPECT_TRUE(qbtest::ProcessEventsUntil([&] { return !window->isVisible(); }));
         }},
    };
    // Each way starts from a freshly shown hint with its hide timer running, and must leave the
    // hint hidden and the timer stopped.
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        // The button is shown again on every pass because one of the ways hides it.
        button->show();
        AskForHint(*button);
        ASSERT_TRUE(window->isVisible());
        EXPECT_TRUE(window->HideTimer().isActive());
        way.end();
        EXPECT_FALSE(window->isVisible());
        EXPECT_FALSE(window->HideTimer().isActive());
    }
    // A mouse leaving another control leaves the hint up; a long text stays up longer.
    AskForHint(*button);
    QEvent leave(QEvent::Leave);
    // The leave event goes to the control without a tip, not to the one whose hint is up.
    QApplication::sendEvent(bare, &leave);
    EXPECT_TRUE(window->isVisible());
    // A 150-character text gets 10000 ms plus 50 times 40 ms, longer than the 10 seconds of a
    // short hint.
    EXPECT_EQ(TXHintWindow::HideTimeoutFor(QString(150, 'x')), 10000 + 50 * 40);
    window->hide();
}

// A hint written as rich text is shown rendered: the user reads the text, not its markup.
TEST(XHintWindowTest, RichTextIsShownWithoutItsMarkup)
{
    TXHintWindow hint;
    const std::string rich = "<qt>Quellbox &amp; friends</qt>";
    const QRect r = hint.CalcHintRect(400, rich);
    hint.ActivateHint(r.translated(20, 20), rich);
    // Text returns the rendered plain text, with the markup removed and the entity turned into an
    // ampersand.
    EXPECT_EQ(hint.Text(), "Quellbox & friends");
    const int plainWidth = QFontMetrics(hint.font()).horizontalAdvance("Quellbox & friends");
    // The width is measured from the rendered text, so it is at most the plain width plus the
    // 8-pixel margin and 2 more.
    EXPECT_LE(r.width(), plainWidth + 8 + 2);
    EXPECT_LT(r.width(), QFontMetrics(hint.font()).horizontalAdvance(QString::fromStdString(rich)));
    EXPECT_TRUE(qbtest::SaveScreen(hint, "XHintWindow", "rich"));
    // The picture shows ink, so the document was drawn.
    const QImage picture = hint.grab().toImage();
    // The paper colour is taken from column 1 at mid-height, inside the hint but left of any text.
    const QColor paper = picture.pixelColor(1, picture.height() / 2);
    bool ink = false;
    // The loops skip a margin of 4 pixels at the sides and 2 at the top and bottom, and stop at
    // the first pixel that differs from the paper.
    for (int x = 4; x < picture.width() - 4 && !ink; ++x)
        for (int y = 2; y < picture.height() - 2 && !ink; ++y) ink = picture.pixelColor(x, y) != paper;
    EXPECT_TRUE(ink);
    hint.hide();
}

}  // namespace
