/*
 * Tests the hidden message window TXMsgWindow, which answers messages that other processes send to
 * a window found by class name and title. While it exists, it also relays events of the
 * application object. Messages come from a child process of the test program started with --child
 * and a role. RunChild serves this process's events until that child ends, then collects its
 * output lines. The single-instance tests start a child that plays the running copy and make this
 * process the second start.
 */
#include "foundation/gui/XMsgWindow.h"

#include <gtest/gtest.h>

#include <memory>

#include "foundation/XAppUtils.h"
#include "foundation/XExceptions.h"
#include "foundation/XMessageDialog.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "platform/WindowMessages.h"
#include "support/TempRoot.h"
#include "tests/foundation_gui/GuiTestUtil.h"

namespace {

class XMsgWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        app_ = TXApplication::Instance();
        ASSERT_NE(app_, nullptr);
        // The process ID in the title keeps concurrent test runs from reaching each other's
        // windows.
        title_ = "Quellbox " + std::to_string(::getpid());
        app_->SetTitle(title_);
        // The application window and the registered messages of this test's runtime folder.
        InitWindowUtilities();
        // The handle must exist before a child looks for this process's windows.
        ASSERT_TRUE(app_->CreateHandle());
    }
    void TearDown() override { app_->SetTitle(""); }

    // Runs a child role that talks to this process's windows; its lines.
    std::vector<std::string> RunChild(const std::vector<std::string>& args)
    {
        std::vector<std::string> all{"--child"};
        all.insert(all.end(), args.begin(), args.end());
        qbtest::ChildProcess child(all);
        // Events are served here while the child waits for its answers; the child must exit with
        // 0.
        EXPECT_EQ(qbtest::ServeUntilChildEnds(child), 0);
        std::vector<std::string> lines;
        // Reading stops at the first empty line.
        for (std::string l = child.ReadLine(); !l.empty(); l = child.ReadLine()) lines.push_back(l);
        return lines;
    }

    qbtest::TempRoot root_;
    TXApplication* app_ = nullptr;
    std::string title_;
};

using Lines = std::vector<std::string>;

TEST_F(XMsgWindowTest, TheCloseRequestOfAnotherProgramAnswersOneAndTerminates)
{
    TXMsgWindow window;
    ASSERT_TRUE(window.Created());
    EXPECT_EQ(GetWindowClassName(window.Handle()), "TPUtilWindow");
    EXPECT_EQ(GetWindowTitle(window.Handle()), title_);
    int terminated = 0, other = 0;
    window.OnTerminate = [&](QObject* sender) {
        EXPECT_EQ(sender, &window);
        ++terminated;
    };
    window.OnXMessage = [&](TXMessage& m, bool& handled) {
        ++other;
        if (m.Msg == MsgActivateApplication && m.WParam == 0) {
            m.Result = 77;
            handled = true;
        }
    };
    // With wParam 2 the message is answered 1 and raises OnTerminate without reaching OnXMessage.
    // With wParam 0 it reaches OnXMessage, whose 77 becomes the answer.
    EXPECT_EQ(RunChild({"send", "TPUtilWindow", title_, "activate", "2", "0"}), Lines{"result 1"});
    EXPECT_EQ(terminated, 1);
    EXPECT_EQ(other, 0);
    EXPECT_EQ(RunChild({"send", "TPUtilWindow", title_, "activate", "0", "0"}), Lines{"result 77"});
    EXPECT_EQ(terminated, 1);
    // Unhandled messages answer what the default answers: 0.
    EXPECT_EQ(RunChild({"send", "TPUtilWindow", title_, "0x0401", "1", "2"}), Lines{"result 0"});
    // Counts the activate with 0 and this unhandled message.
    EXPECT_EQ(other, 2);
}

TEST_F(XMsgWindowTest, CopiedDataLosesItsTerminatingZeroAndAnswersOne)
{
    TXMsgWindow window;
    std::vector<std::string> texts;
    // The child sends wParam 5; the text arrives without its trailing zero, empty data gives an
    // empty text, and the tag passes through unchanged.
    window.OnWMCopyData = [&](TXMsgWindow*, uint64_t wParam, uint64_t tag, const std::string& text) {
        EXPECT_EQ(wParam, 5u);
        texts.push_back(std::to_string(tag) + ":" + text);
    };
    EXPECT_EQ(RunChild({"copy", title_, "abc0", "0"}), Lines{"result 1"});
    EXPECT_EQ(RunChild({"copy", title_, "empty", "0"}), Lines{"result 1"});
    EXPECT_EQ(RunChild({"copy", title_, "none", "3"}), Lines{"result 1"});
    EXPECT_EQ(texts, (std::vector<std::string>{"0:abc", "0:", "3:"}));
}

TEST_F(XMsgWindowTest, ApplicationEventsAreRelayedWhileTheWindowExists)
{
    std::vector<std::string> seen;
    {
        TXMsgWindow window;
        // The handlers are set on the window, which installs them on the application while it
        // lives.
        window.OnException = [&](QObject*, const std::exception& e) { seen.push_back(e.what()); };
        window.OnMinimize = [&](QObject*) { seen.push_back("minimize"); };
        window.OnRestore = [&](QObject*) { seen.push_back("restore"); };
        window.OnHint = [&](QObject*) { seen.push_back("hint " + app_->Hint()); };
        app_->HandleException(Exception("broken"));
        // EAbort is not relayed, so seen holds only the first exception.
        app_->HandleException(EAbort());
        window.Minimize();
        window.Restore();
        app_->SetHint("Checks mail now");
        // No OnException: dropped without a message (the headless dialog would count it).
        window.OnException = nullptr;
        int shown = 0;
        // The scope replaces the message dialog, so any dialog shown for the dropped exception
        // would be counted.
        TXMessageDialogScope dialog([&](const std::string&, const std::string&, int32_t, int32_t,
                                         const TXMsgBoxButtons&) { return ++shown; });
        app_->HandleException(Exception("dropped"));
        EXPECT_EQ(shown, 0);
    }
    // The window ended with the block above, after relaying four events in order.
    EXPECT_EQ(seen, (std::vector<std::string>{"broken", "minimize", "restore", "hint Checks mail now"}));
    // Gone with the window.
    EXPECT_FALSE(app_->OnException);
    EXPECT_FALSE(app_->OnMinimize);
}

TEST_F(XMsgWindowTest, ASecondStartActivatesTheRunningCopy)
{
    struct Case {
        const char* State;
        const char* Expected;
    };
    for (const Case c : {Case{"hidden", "tray 515"}, Case{"minimized", "restored normal"}}) {
        SCOPED_TRACE(c.State);
        // Each case uses its own mutex name so the two running copies never overlap.
        const std::string mutex = "Korvane Quellbox test " + std::string(c.State);
        const std::string title = "Quellbox copy " + std::to_string(::getpid());
        // The child holds the mutex and a window with this title in the given state, and prints
        // ready once both are set.
        qbtest::ChildProcess running({"--child", "running-copy", mutex, title, c.State});
        ASSERT_EQ(running.ReadLine(), "ready");
        // This process is the second start.
        ActivateRunningInstanceProc = ActivateRunningInstance;
        EXPECT_FALSE(CheckSingleInstance(mutex, title));
        EXPECT_EQ(running.ReadLine(), c.Expected);
        // Another program's second start ends the same way.
        qbtest::ChildProcess third({"--child", "second-start", mutex, title});
        // A third process's second start is refused the same way.
        EXPECT_EQ(third.ReadLine(), "second");
        // Closing its input ends the running copy, which must exit with 0.
        running.CloseInput();
        EXPECT_EQ(running.Wait(), 0);
    }
}

TEST_F(XMsgWindowTest, NoRunningCopyMeansNothingToActivate)
{
    EXPECT_FALSE(ActivateRunningInstance("No such program"));
    // This process's own application window does not count.
    EXPECT_FALSE(ActivateRunningInstance(title_));
}

}  // namespace
