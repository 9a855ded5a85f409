/*
 * Tests the event hooks of the single TXApplication instance. Key events are reported to OnMessage
 * as Windows-style key messages, and the handler may consume them. The tests also check the
 * virtual key codes of Qt keys, the routing to OnException of exceptions thrown during event
 * delivery, and hints that go to the active main window's status bar while OnHint is unset. The
 * fixture resets every hook after each test by assigning an empty TXApplicationEvents to the
 * application's event part.
 */
#include "foundation/gui/XApplication.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>

#include <memory>

#include "foundation/XExceptions.h"
#include "platform/WindowMessages.h"
#include "support/WindowSystem.h"

namespace {

// An object whose custom event throws what the test asks for.
class TThrower : public QObject {
public:
    std::function<void()> Throw;
    bool event(QEvent* e) override
    {
        // Throw runs only for QEvent::User, so it must be set before such an event is sent.
        if (e->type() == QEvent::User) Throw();
        return QObject::event(e);
    }
};

class XApplicationTest : public testing::Test {
protected:
    void SetUp() override
    {
        app_ = TXApplication::Instance();
        ASSERT_NE(app_, nullptr);
    }
    // Assigning an empty event set clears the handlers this test installed, so later tests start
    // with no hooks.
    void TearDown() override { static_cast<TXApplicationEvents&>(*app_) = {}; }
    TXApplication* app_ = nullptr;
};

TEST_F(XApplicationTest, KeysReachOnMessageAsWindowsKeyMessagesAndMayBeConsumed)
{
    std::vector<std::pair<uint32_t, uint64_t>> seen;
    bool consume = false;
    app_->OnMessage = [&](TXMessage& m, bool& handled) {
        seen.emplace_back(m.Msg, m.WParam);
        // Setting handled to true stops the key from reaching the edit, as the typed "b" below
        // shows.
        handled = consume;
    };
    QLineEdit edit;
    edit.show();
    edit.setFocus();
    qbtest::PressKey(edit, Qt::Key_A);
    // PressKey sends events without text, so nothing is typed, but each press still reaches
    // OnMessage.
    EXPECT_EQ(edit.text(), "");  // a key event without text types nothing, but it arrives
    qbtest::PressKey(edit, Qt::Key_Escape);
    // Each press gives a key-down message followed by a key-up message with the same virtual key
    // code.
    const std::vector<std::pair<uint32_t, uint64_t>> expected = {{platform::WM_KEYDOWN, 0x41},
                                                                 {platform::WM_KEYUP, 0x41},
                                                                 {platform::WM_KEYDOWN, 0x1B},
                                                                 {platform::WM_KEYUP, 0x1B}};
    EXPECT_EQ(seen, expected);
    consume = true;
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier, "b");
    QApplication::sendEvent(&edit, &typed);
    EXPECT_EQ(edit.text(), "");
    consume = false;
    QApplication::sendEvent(&edit, &typed);
    EXPECT_EQ(edit.text(), "b");
}

TEST_F(XApplicationTest, VirtualKeysOfTheKeysTheProgramUses)
{
    const std::pair<int, uint32_t> keys[] = {
        {Qt::Key_Escape, 0x1B}, {Qt::Key_Return, 0x0D}, {Qt::Key_Delete, 0x2E}, {Qt::Key_F1, 0x70},
        {Qt::Key_F12, 0x7B},    {Qt::Key_Z, 0x5A},      {Qt::Key_5, 0x35},      {Qt::Key_Down, 0x28},
        {Qt::Key_Eject, 0},
    };
    for (const auto& [key, vk] : keys) EXPECT_EQ(VirtualKeyOf(key), vk) << key;
}

TEST_F(XApplicationTest, ExceptionsReachingTheLoopGoToOnExceptionExceptEAbort)
{
    std::vector<std::string> seen;
    app_->OnException = [&](QObject* sender, const std::exception& e) {
        // Exceptions are reported with the application itself as their sender.
        EXPECT_EQ(sender, app_);
        seen.push_back(e.what());
    };
    TThrower thrower;
    QEvent user(QEvent::User);
    thrower.Throw = [] { throw EReadError("Filters.ini: damaged"); };
    QApplication::sendEvent(&thrower, &user);
    // EAbort is not reported at all, while the int thrown next arrives as the generic
    // unknown-error message.
    thrower.Throw = [] { throw EAbort(); };
    QApplication::sendEvent(&thrower, &user);
    thrower.Throw = [] { throw 42; };
    QApplication::sendEvent(&thrower, &user);
    // A handler that throws itself does not take the loop down.
    app_->OnException = [](QObject*, const std::exception&) { throw std::runtime_error("again"); };
    QApplication::sendEvent(&thrower, &user);
    EXPECT_EQ(seen, (std::vector<std::string>{"Filters.ini: damaged", "An unknown error reached the application"}));
}

TEST_F(XApplicationTest, AHintWithoutHandlerGoesToTheStatusBar)
{
    QMainWindow window;
    // Calling statusBar() creates the status bar before the window is shown.
    window.statusBar();
    window.show();
    window.activateWindow();
    // The window is made active because the hint goes to the active window's status bar.
    QApplication::setActiveWindow(&window);
    app_->SetHint("Checks every account now");
    EXPECT_EQ(window.statusBar()->currentMessage(), "Checks every account now");
    int hints = 0;
    app_->OnHint = [&](QObject*) { ++hints; };
    app_->SetHint("Other");
    EXPECT_EQ(hints, 1);
    // Once OnHint is set it receives the hint instead, and the status bar keeps its earlier text.
    EXPECT_EQ(window.statusBar()->currentMessage(), "Checks every account now");
}

}  // namespace
