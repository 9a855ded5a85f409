// The tray component against a recording notification area: clicks and messages, the retry
// until the icon is accepted, the tip, the state icons, the animation, the task-bar entry,
// removal at destruction; a double click sent by a second process; and the real
// notification area off screen.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QWidget>

#include <deque>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XApplication.h"
#include "support/ChildProcess.h"
#include "support/Screens.h"
#include "tests/foundation_gui/GuiTestUtil.h"
#include "ui/XAppTrayWizard.h"

namespace {

using Calls = std::vector<std::string>;

// Shared through shared_ptr, so the test can still read the log after the tray that owns the
// RecordingHost is destroyed.
struct HostLog {
    std::vector<std::string> Calls;
    // Each Add pops the front answer. Once the queue is empty, every Add reports success.
    std::deque<bool> AddAnswers;  // empty: accepted
    int Adds = 0;
};

// Names the top-left pixel of the 16x16 pixmap as red, green or blue, falls back to the color's
// hex name, and gives "none" for a null icon, so host calls can be compared as text.
std::string ColorOf(const QIcon& icon)
{
    if (icon.isNull()) return "none";
    const QColor c = icon.pixmap(16, 16).toImage().pixelColor(0, 0);
    if (c == QColor(Qt::red)) return "red";
    if (c == QColor(Qt::green)) return "green";
    if (c == QColor(Qt::blue)) return "blue";
    return c.name().toStdString();
}

// Writes each host call into the shared log as one line, for example "add blue <tip>", "icon red",
// "tip ..." or "delete".
class RecordingHost : public TXTrayHost {
public:
    explicit RecordingHost(std::shared_ptr<HostLog> log) : log_(std::move(log)) {}
    bool Add(const QIcon& icon, const std::string& tip) override
    {
        ++log_->Adds;
        log_->Calls.push_back("add " + ColorOf(icon) + " " + tip);
        if (log_->AddAnswers.empty()) return true;
        const bool ok = log_->AddAnswers.front();
        log_->AddAnswers.pop_front();
        return ok;
    }
    void ChangeIcon(const QIcon& icon) override { log_->Calls.push_back("icon " + ColorOf(icon)); }
    void ChangeTip(const std::string& tip) override { log_->Calls.push_back("tip " + tip); }
    void Delete() override { log_->Calls.push_back("delete"); }

private:
    std::shared_ptr<HostLog> log_;
};

QIcon Solid(Qt::GlobalColor color)
{
    QPixmap p(16, 16);
    p.fill(color);
    return QIcon(p);
}

// Encodes a 16x16 image of one color into bytes of the given format. The EXPECT makes the test
// fail if the format cannot be written.
std::string Encoded(Qt::GlobalColor color, const char* format)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return bytes.toStdString();
}

// Appends an image item tagged TIcon with ICO bytes, or TBitmap with BMP bytes. The state-icon
// test shows that a TBitmap item is never used as an icon.
void AddImage(TXImageCollection& images, Qt::GlobalColor color, bool icon = true)
{
    auto* item = static_cast<TXImageItem*>(images.Add());
    item->ImageClass = icon ? "TIcon" : "TBitmap";
    item->Image().WriteString(Encoded(color, icon ? "ICO" : "BMP"));
}

class TrayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app_ = TXApplication::Instance();
        ASSERT_NE(app_, nullptr);
        // A title of this process alone: other test processes run beside this one.
        oldTitle_ = app_->Title();
        app_->SetTitle("Quellbox tray " + std::to_string(::getpid()));
        log_ = std::make_shared<HostLog>();
        // The tray talks only to the recording host. The blue default icon set next is why the
        // logs read "add blue ...".
        tray_ = std::make_unique<TXAppTrayWizard>(nullptr, std::make_unique<RecordingHost>(log_));
        tray_->SetIcon(Solid(Qt::blue));
    }
    void TearDown() override
    {
        // The tray is destroyed first, while the main form and title it may use are still set, and
        // only then are the main form and title reset.
        tray_.reset();
        app_->SetMainForm(nullptr);
        app_->SetTitle(oldTitle_);
    }

    TXApplication* app_ = nullptr;
    std::string oldTitle_;
    std::shared_ptr<HostLog> log_;
    std::unique_ptr<TXAppTrayWizard> tray_;
};

TEST_F(TrayTest, ActivationReasonsAreMouseMessages)
{
    // Each activation reason maps to the mouse message the click table feeds in: Trigger to 513,
    // DoubleClick to 515, Context to 516, MiddleClick to 519. Unknown maps to 0.
    EXPECT_EQ(TrayMouseMessage(QSystemTrayIcon::Trigger), 513);
    EXPECT_EQ(TrayMouseMessage(QSystemTrayIcon::DoubleClick), 515);
    EXPECT_EQ(TrayMouseMessage(QSystemTrayIcon::Context), 516);
    EXPECT_EQ(TrayMouseMessage(QSystemTrayIcon::MiddleClick), 519);
    EXPECT_EQ(TrayMouseMessage(QSystemTrayIcon::Unknown), 0);
}

TEST_F(TrayTest, ClicksAndMessagesReachTheirHandlers)
{
    enum Via { Click, Activate };
    struct Case {
        const char* Name;
        Via Way;
        int64_t Value;  // the mouse message, or wParam of the activation message
        bool Menu, ClickHandlers, RightHandler;
        Calls Fired;
        bool Restored;
        bool MenuShown;
        int64_t Result;
    };
    // Each row builds a fresh tray, sends one message and checks the fired handlers, Result, a
    // restored main form and a shown menu. Left and double clicks without handlers restore the
    // form. A right click shows the menu in preference to OnRightClick. Middle does nothing.
    // Activation with wParam 2 fires OnTerminate and sets Result 1. Other activation values act as
    // a left click.
    const Case cases[] = {
        {"left with OnClick", Click, 513, false, true, false, {"click"}, false, false, 0},
        {"left without", Click, 513, false, false, false, {}, true, false, 0},
        {"double with OnDblClick", Click, 515, false, true, false, {"dblclick"}, false, false, 0},
        {"double without", Click, 515, false, false, false, {}, true, false, 0},
        {"right with a menu", Click, 516, true, true, true, {}, false, true, 0},
        {"right with only OnRightClick", Click, 516, false, true, true, {"rightclick"}, false, false, 0},
        {"right with neither", Click, 516, false, false, false, {}, false, false, 0},
        {"middle", Click, 519, true, true, true, {}, false, false, 0},
        {"close request", Activate, 2, true, true, true, {"terminate"}, false, false, 1},
        {"activation with OnClick", Activate, 0, false, true, false, {"click"}, false, false, 0},
        {"activation without", Activate, 7, false, false, false, {}, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        auto tray = std::make_unique<TXAppTrayWizard>(nullptr, std::make_unique<RecordingHost>(log_));
        Calls fired;
        // Returns a handler that appends the given name, so the order of fired handlers can be
        // compared with the row's Fired list.
        auto record = [&fired](const char* name) { return [&fired, name](QObject*) { fired.push_back(name); }; };
        if (c.ClickHandlers) {
            tray->OnClick = record("click");
            tray->OnDblClick = record("dblclick");
        }
        if (c.RightHandler) tray->OnRightClick = record("rightclick");
        tray->OnTerminate = record("terminate");
        QMenu menu;
        menu.addAction("Open Quellbox");
        menu.addSeparator();
        menu.addAction("Exit");
        if (c.Menu) tray->PopupMenu = &menu;
        QWidget form;
        app_->SetMainForm(&form);

        TXMessage m;
        if (c.Way == Click) {
            m.Msg = TXAppTrayWizard::TrayCallbackMessage;
            m.WParam = 100;
            m.LParam = c.Value;
        } else {
            m.Msg = MsgActivateApplication;
            m.WParam = static_cast<uint64_t>(c.Value);
        }
        // Preset to -5 so the check sees what WndProc wrote. Every row expects 0 or 1, so WndProc
        // writes Result in every case shown.
        m.Result = -5;
        tray->WndProc(m);
        EXPECT_EQ(fired, c.Fired);
        EXPECT_EQ(m.Result, c.Result);
        EXPECT_EQ(form.isVisible(), c.Restored);
        EXPECT_EQ(menu.isVisible(), c.MenuShown);
        // A picture for review only; the result of SaveScreen is not checked here.
        if (c.MenuShown) qbtest::SaveScreen(menu, "Tray", "Menu");
        menu.hide();
        app_->SetMainForm(nullptr);
    }
}

TEST_F(TrayTest, HostClicksArriveAsTrayCallbacks)
{
    // A click the host reports reaches the handlers as the tray callback.
    Calls fired;
    std::unique_ptr<RecordingHost> host = std::make_unique<RecordingHost>(log_);
    RecordingHost* raw = host.get();
    auto tray = std::make_unique<TXAppTrayWizard>(nullptr, std::move(host));
    tray->OnDblClick = [&](QObject* s) {
        EXPECT_EQ(s, tray.get());
        fired.push_back("dblclick");
    };
    // Asserted before the call, so an unset callback fails cleanly instead of calling an empty
    // std::function.
    ASSERT_TRUE(raw->OnMouse);
    // 515 is the double-click message, and it reaches OnDblClick with the tray as sender.
    raw->OnMouse(515);
    EXPECT_EQ(fired, Calls{"dblclick"});
}

// The first Add, made when the tray is enabled, is refused, so a 1000 ms retry timer starts. Each
// RetryTick calls Add again, and the timer stops when the third Add is accepted.
TEST_F(TrayTest, RetryUntilTheAreaAcceptsTheIcon)
{
    log_->AddAnswers = {false, false, true};
    tray_->SetEnabled(true);
    EXPECT_EQ(log_->Adds, 1);
    EXPECT_TRUE(tray_->RetryTimer().isActive());
    EXPECT_EQ(tray_->RetryTimer().interval(), 1000);
    tray_->RetryTick();
    EXPECT_EQ(log_->Adds, 2);
    EXPECT_TRUE(tray_->RetryTimer().isActive());
    tray_->RetryTick();
    EXPECT_EQ(log_->Adds, 3);
    EXPECT_FALSE(tray_->RetryTimer().isActive());
}

// The same retry, driven by the real event loop instead of direct RetryTick calls.
TEST_F(TrayTest, RetryRunsFromTheTimer)
{
    log_->AddAnswers = {false, true};
    tray_->SetEnabled(true);
    EXPECT_TRUE(qbtest::ProcessEventsUntil([&] { return log_->Adds == 2; }));
    EXPECT_FALSE(tray_->RetryTimer().isActive());
}

// Disabling stops the retry and removes the icon. A tick that arrives later adds nothing, so Adds
// stays 1 and "delete" stays the last call.
TEST_F(TrayTest, NoRetryOnceDisabled)
{
    log_->AddAnswers = {false, false, false};
    tray_->SetEnabled(true);
    ASSERT_TRUE(tray_->RetryTimer().isActive());
    tray_->SetEnabled(false);
    tray_->RetryTick();
    EXPECT_EQ(log_->Adds, 1);
    EXPECT_FALSE(tray_->RetryTimer().isActive());
    EXPECT_EQ(log_->Calls.back(), "delete");
}

// While disabled, SetHint does not reach the host. The 200-character hint is cut to 127 in the
// first Add. An empty hint falls back to the application title, sent through ChangeTip.
TEST_F(TrayTest, TipIsTheHintOrTheTitleCutTo127)
{
    tray_->SetHint("not shown yet");
    EXPECT_TRUE(log_->Calls.empty()) << "no tip change while disabled";
    tray_->SetHint(std::string(200, 'x'));
    tray_->SetEnabled(true);
    ASSERT_EQ(log_->Calls.size(), 1u);
    EXPECT_EQ(log_->Calls[0], "add blue " + std::string(127, 'x'));
    tray_->SetHint("");
    EXPECT_EQ(log_->Calls.back(), "tip " + app_->Title());
    tray_->SetHint("3 new");
    EXPECT_EQ(log_->Calls.back(), "tip 3 new");
}

// Index 0 selects the red icon. Index 5 is outside Icons and index 1 is a bitmap, so both keep
// red. Index -1 returns to the tray's own Icon (blue). SetIcon then takes effect at once because
// no index is selected.
TEST_F(TrayTest, StateIconsAreChosenByIndex)
{
    AddImage(tray_->Icons(), Qt::red);
    AddImage(tray_->Icons(), Qt::green, /*icon=*/false);
    tray_->SetEnabled(true);
    EXPECT_EQ(log_->Calls.back(), "add blue " + app_->Title());
    tray_->SetIconIndex(0);
    EXPECT_EQ(log_->Calls.back(), "icon red");
    tray_->SetIconIndex(5);
    EXPECT_EQ(log_->Calls.back(), "icon red") << "an index outside Icons keeps the icon";
    tray_->SetIconIndex(1);
    EXPECT_EQ(log_->Calls.back(), "icon red") << "a bitmap is no icon";
    tray_->SetIconIndex(-1);
    EXPECT_EQ(log_->Calls.back(), "icon blue");
    tray_->SetIcon(Solid(Qt::green));
    EXPECT_EQ(log_->Calls.back(), "icon green");
    EXPECT_EQ(ColorOf(tray_->CurrentIcon()), "green");
}

// Starting the animation creates a timer with the given Interval and shows frame 0 (red). Steps go
// to frame 1 (green) and wrap back to 0. Stopping deletes the timer and restores the state icon
// (blue).
TEST_F(TrayTest, AnimationStepsAndWraps)
{
    AddImage(tray_->AnimationIcons(), Qt::red);
    AddImage(tray_->AnimationIcons(), Qt::green);
    tray_->Interval = 2000;
    tray_->SetEnabled(true);
    tray_->SetAnimate(true);
    ASSERT_NE(tray_->AnimationTimer(), nullptr);
    EXPECT_TRUE(tray_->AnimationTimer()->isActive());
    EXPECT_EQ(tray_->AnimationTimer()->interval(), 2000);
    EXPECT_EQ(log_->Calls.back(), "icon red");
    tray_->AnimationStep();
    EXPECT_EQ(log_->Calls.back(), "icon green");
    EXPECT_EQ(tray_->AnimationFrame(), 1);
    tray_->AnimationStep();
    EXPECT_EQ(log_->Calls.back(), "icon red");
    EXPECT_EQ(tray_->AnimationFrame(), 0);
    tray_->SetAnimate(false);
    EXPECT_EQ(tray_->AnimationTimer(), nullptr);
    EXPECT_EQ(log_->Calls.back(), "icon blue");
}

// With no frames, animating shows the state icon, and AnimationStep neither calls the host nor
// moves the frame.
TEST_F(TrayTest, AnimationWithoutFramesShowsTheStateIcon)
{
    tray_->SetEnabled(true);
    tray_->SetAnimate(true);
    EXPECT_EQ(log_->Calls.back(), "icon blue");
    const size_t calls = log_->Calls.size();
    tray_->AnimationStep();
    EXPECT_EQ(log_->Calls.size(), calls);
    EXPECT_EQ(tray_->AnimationFrame(), 0);
}

// Before the tray is enabled, animating creates no timer and makes no host calls.
TEST_F(TrayTest, AnimationWaitsForTheIcon)
{
    AddImage(tray_->AnimationIcons(), Qt::red);
    tray_->SetAnimate(true);
    EXPECT_EQ(tray_->AnimationTimer(), nullptr);
    EXPECT_TRUE(log_->Calls.empty());
}

// The task-bar entry is hidden only while the tray is enabled and ShowTaskBar is false. Disabling
// brings it back whatever ShowTaskBar says.
TEST_F(TrayTest, TaskBarEntryFollowsShowTaskBarOnlyWhileEnabled)
{
    tray_->SetShowTaskBar(false);
    EXPECT_TRUE(tray_->ApplicationVisible()) << "the entry stays while there is no icon";
    tray_->SetEnabled(true);
    EXPECT_FALSE(tray_->ApplicationVisible());
    tray_->SetShowTaskBar(true);
    EXPECT_TRUE(tray_->ApplicationVisible());
    tray_->SetShowTaskBar(false);
    tray_->SetEnabled(false);
    EXPECT_TRUE(tray_->ApplicationVisible());
}

TEST_F(TrayTest, DestructionRemovesTheIcon)
{
    tray_->SetEnabled(true);
    tray_.reset();
    EXPECT_EQ(log_->Calls.back(), "delete");
}

// With a dynamic main form, the first restore calls MainFormClass and OnMainFormCreated and shows
// the new form. The second restore shows that same widget again without creating another, so
// created stays 1.
TEST_F(TrayTest, DynamicMainFormIsMadeOnTheFirstRestore)
{
    std::unique_ptr<QWidget> made;
    int created = 0;
    tray_->SetDynamicMainForm(true);
    tray_->MainFormClass = [&] {
        made = std::make_unique<QWidget>();
        return made.get();
    };
    tray_->OnMainFormCreated = [&](QObject*) { ++created; };
    tray_->RestoreMainForm();
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isVisible());
    EXPECT_EQ(tray_->MainFormState(), 2);
    made->hide();
    tray_->RestoreMainForm();
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(made->isVisible());
}

TEST_F(TrayTest, ADoubleClickFromASecondProcessRestores)
{
    Calls fired;
    tray_->OnDblClick = [&](QObject*) { fired.push_back("dblclick"); };
    // The child gets this process's unique title and the double-click message 515.
    // ServeUntilChildEnds keeps the events running here until the child exits, and the child
    // reports the result it received.
    qbtest::ChildProcess child({"--child", "tray-callback", app_->Title(), "515"});
    EXPECT_EQ(qbtest::ServeUntilChildEnds(child), 0);
    EXPECT_EQ(child.ReadLine(), "result 0");
    EXPECT_EQ(fired, Calls{"dblclick"});
}

TEST(TraySystem, RealAreaOffScreenArmsTheRetry)
{
    TXAppTrayWizard tray;
    tray.SetEnabled(true);
    // The retry timer is armed exactly when no system tray is available. The calls after it must
    // simply work on the real area, and disabling must stop the retry.
    EXPECT_EQ(tray.RetryTimer().isActive(), !QSystemTrayIcon::isSystemTrayAvailable());
    tray.RetryTick();
    tray.SetHint("tip");
    tray.SetIconIndex(0);
    tray.SetEnabled(false);
    EXPECT_FALSE(tray.RetryTimer().isActive());
}

}  // namespace
