/*
 * Tests TXForm through a sample dialog that counts its RefreshLanguage calls in a shared counter.
 * The language tests check when a form registers as a language listener and refreshes, how
 * suspended notification delays the first refresh, and that a destroyed form leaves the listener
 * list. Further tests check that OnCloseBtn, OnMinimizeBtn and OnMaximizeBtn are asked only when
 * the window system acts, not when the program closes or minimizes the form itself. The last test
 * checks that OnModalBegin and OnModalEnd bracket exec.
 */
#include "foundation/gui/XForm.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <memory>

#include "foundation/XLanguage.h"
#include "foundation/XLanguageListeners.h"
#include "foundation/gui/XApplication.h"
#include "foundation/gui/XQtStrings.h"
#include "support/Screens.h"
#include "support/WindowSystem.h"
#include "tests/foundation_gui/GuiTestUtil.h"

namespace {

// A form as the application's dialogs are written: texts set in RefreshLanguage.
class TSampleForm : public TXForm {
public:
    // The counter is shared so the test can still read it after the form has been deleted.
    explicit TSampleForm(std::shared_ptr<int> refreshes) : refreshes_(std::move(refreshes))
    {
        resize(320, 120);
        label_ = new QLabel(this);
        label_->setGeometry(12, 12, 296, 40);
        label_->setWordWrap(true);
        button_ = new QPushButton(this);
        button_->setGeometry(233, 85, 75, 23);
    }
    void RefreshLanguage() override
    {
        ++*refreshes_;
        const std::string caption = Lg.Value("CapSample");
        // An empty language value falls back to the English title "Sample form".
        setWindowTitle(Win1252ToQString(caption.empty() ? "Sample form" : caption));
        label_->setText("Every form of the program takes its texts from the language.");
        button_->setText("Close");
    }

private:
    std::shared_ptr<int> refreshes_;
    QLabel* label_;
    QPushButton* button_;
};

TEST(XFormTest, RefreshLanguageRunsAtCreationAndAtEveryNotification)
{
    auto count = std::make_shared<int>(0);
    std::unique_ptr<TSampleForm> form(TXForm::Create<TSampleForm>(count));
    // Create runs RefreshLanguage once, at creation, before the form is ever shown.
    EXPECT_EQ(*count, 1);
    EXPECT_EQ(form->windowTitle(), "Sample form");
    NotifyLanguageChanged();
    EXPECT_EQ(*count, 2);
    form->show();
    EXPECT_TRUE(qbtest::SaveScreen(*form, "XForm", "sample"));
    // Showing a form made by Create does not register it again, so no extra refresh arrives.
    EXPECT_EQ(*count, 2);  // showing does not register twice
}

TEST(XFormTest, WhileNotificationIsSuspendedTheFirstRefreshComesWithTheNextNotification)
{
    auto count = std::make_shared<int>(0);
    SuspendLanguageNotify();
    std::unique_ptr<TSampleForm> form(TXForm::Create<TSampleForm>(count));
    EXPECT_EQ(*count, 0);
    // Resuming with true sends the pending notification, and that notification gives the form its
    // first refresh.
    ResumeLanguageNotify(true);
    EXPECT_EQ(*count, 1);
}

TEST(XFormTest, AFormMadeWithNewRegistersBeforeItIsShown)
{
    auto count = std::make_shared<int>(0);
    std::unique_ptr<TSampleForm> form(new TSampleForm(count));
    EXPECT_EQ(*count, 0);
    form->show();
    // A form made with new skips Create's refresh and registers and refreshes when it is first
    // shown.
    EXPECT_EQ(*count, 1);
}

TEST(XFormTest, NothingReachesAFormAfterItsDestruction)
{
    auto count = std::make_shared<int>(0);
    delete TXForm::Create<TSampleForm>(count);
    // The listener count is taken after the deletion, and the new form below adds exactly one
    // listener to it.
    const size_t listeners = ListenerList().Count();
    NotifyLanguageChanged();
    // The count stays at 1, from creation only, so the notification after the deletion did not
    // reach the form.
    EXPECT_EQ(*count, 1);
    std::unique_ptr<TSampleForm> other(TXForm::Create<TSampleForm>(count));
    EXPECT_EQ(ListenerList().Count(), listeners + 1);
}

TEST(XFormTest, AHandledCloseBoxKeepsTheFormOpenAndTheProgramsOwnCloseIsNoCloseBox)
{
    auto count = std::make_shared<int>(0);
    std::unique_ptr<TSampleForm> form(TXForm::Create<TSampleForm>(count));
    int calls = 0;
    bool keep = true;
    form->OnCloseBtn = [&](TXForm* sender, bool& handled) {
        EXPECT_EQ(sender, form.get());
        ++calls;
        handled = keep;
    };
    form->show();
    // ClickCloseBox returns false because the handler set handled, so the form stays open.
    EXPECT_FALSE(qbtest::ClickCloseBox(*form));
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(calls, 1);
    keep = false;
    EXPECT_TRUE(qbtest::ClickCloseBox(*form));
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(calls, 2);
    form->show();
    keep = true;
    // A direct close() does not go through OnCloseBtn, so calls stays at 2 even though keep is
    // true.
    EXPECT_TRUE(form->close());  // the program closes it: no question
    EXPECT_EQ(calls, 2);
}

TEST(XFormTest, AHandledMinimizeOrMaximizeIsUndone)
{
    auto count = std::make_shared<int>(0);
    std::unique_ptr<TSampleForm> form(TXForm::Create<TSampleForm>(count));
    int minimizes = 0, maximizes = 0;
    // Each handler sets handled only on its first call, so the second minimize is allowed to
    // happen.
    form->OnMinimizeBtn = [&](TXForm*, bool& handled) { handled = ++minimizes == 1; };
    form->OnMaximizeBtn = [&](TXForm*, bool& handled) { handled = ++maximizes == 1; };
    form->show();
    // The window system minimizes: handled, so the form stays as it was.
    form->windowHandle()->showMinimized();
    ASSERT_TRUE(qbtest::ProcessEventsUntil([&] { return minimizes == 1; }));
    EXPECT_FALSE(form->isMinimized());
    form->windowHandle()->showMaximized();
    ASSERT_TRUE(qbtest::ProcessEventsUntil([&] { return maximizes == 1; }));
    EXPECT_FALSE(form->isMaximized());
    // Not handled the second time: it happens.
    form->windowHandle()->showMinimized();
    ASSERT_TRUE(qbtest::ProcessEventsUntil([&] { return minimizes == 2; }));
    EXPECT_TRUE(form->isMinimized());
    // The program's own minimize asks nobody.
    form->showNormal();
    // The widget's own showMinimized is the program's minimize, and the count shows the handler
    // was not called.
    form->showMinimized();
    EXPECT_EQ(minimizes, 2);
}

TEST(XFormTest, ModalFormsAreBracketedByTheApplicationsModalEvents)
{
    TXApplication* app = TXApplication::Instance();
    ASSERT_NE(app, nullptr);
    std::vector<std::string> seen;
    app->OnModalBegin = [&](QObject*) { seen.push_back("begin"); };
    app->OnModalEnd = [&](QObject*) { seen.push_back("end"); };
    auto count = std::make_shared<int>(0);
    std::unique_ptr<TSampleForm> form(TXForm::Create<TSampleForm>(count));
    // The zero timer runs inside exec's loop, so "shown" falls between the begin and end events.
    QTimer::singleShot(0, [&] {
        seen.push_back("shown");
        form->done(7);
    });
    EXPECT_EQ(form->exec(), 7);
    EXPECT_EQ(seen, (std::vector<std::string>{"begin", "shown", "end"}));
    // This test uses no fixture, so it clears the modal hooks itself to keep them out of later
    // tests.
    app->OnModalBegin = nullptr;
    app->OnModalEnd = nullptr;
}

}  // namespace
