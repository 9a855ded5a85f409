// The dialog bases, off screen: Execute's answers and events, AutoWidth, failures inside and
// outside the modal loop, the exec dialog's delayed work and cancel, and a dialog destroyed
// while its form is modal.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/XMessageDialog.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XForm.h"
#include "foundation/gui/XQtFont.h"
#include "shared/KvMessageBox.h"
#include "ui/KvXDialogs.h"
#include "ui/XDialogs.h"

namespace {

// Runs f once the modal loop that is about to start is running.
void SoonInLoop(QObject* context, std::function<void()> f) { QTimer::singleShot(0, context, std::move(f)); }

// A dialog over a form it does not own.
template <class Base>
class TTestDialog : public Base {
public:
    // SetForm is called from the derived constructor, so the base is fully built before it sees
    // the form; the using-declaration makes SetDefaultCaption public so tests can call it.
    explicit TTestDialog(TXForm* form) { this->SetForm(form); }
    using Base::SetDefaultCaption;
};

// One message box as the fixture's hook received it; Buttons keeps only the number of buttons,
// which is enough to check a single-button warning.
struct TShownBox {
    std::string Text, Caption;
    int32_t Icon;
    size_t Buttons;
};

// The fixture's destructor deletes the form after TestBody has returned, so any dialog declared
// inside a test body is already destroyed by then.
class XDialogsTest : public testing::Test {
protected:
    // 200 is the width the AutoWidth test later expects FirstWidth to report.
    XDialogsTest() { form_->resize(200, 80); }
    ~XDialogsTest() override { delete form_; }

    // The default member initializer runs before the constructor body, so form_ exists when the
    // constructor resizes it.
    TXForm* form_ = TXForm::Create<TXForm>();
    std::vector<TShownBox> boxes_;
    // Declared after boxes_, so the vector is constructed before the hook can push into it; the
    // hook records each box it is given and always answers mrOk.
    TXMessageDialogScope dialogs_{[this](const std::string& text, const std::string& caption, int32_t icon, int32_t,
                                         const TXMsgBoxButtons& buttons) {
        boxes_.push_back({text, caption, icon, buttons.size()});
        return mrOk;
    }};
};

// With no form, every entry point returns false at once, OnExecute never runs and no box is
// recorded; the exec variant answers mrCancel.
TEST_F(XDialogsTest, ExecuteWithoutFormIsFalse)
{
    TXCustomDialog dialog;
    bool fired = false;
    dialog.OnExecute = [&](TXForm*) { fired = true; };
    EXPECT_FALSE(dialog.Execute());
    EXPECT_FALSE(dialog.ExecuteSafe());
    EXPECT_FALSE(dialog.Show());
    EXPECT_FALSE(dialog.Close());
    EXPECT_FALSE(fired);
    EXPECT_TRUE(boxes_.empty());
    TXCustomExecDialog exec;
    EXPECT_EQ(exec.ExecuteWith([] {}), mrCancel);
}

// Each case ends the modal loop a different way; only done(mrOk) makes Execute return true and
// fire OnExecuted after OnExecute.
TEST_F(XDialogsTest, ExecutedFiresOnlyForOK)
{
    struct Case {
        const char* How;
        std::function<void(TXForm*)> End;
        bool Result;
    };
    // A null End means the dialog's own Close ends the loop from inside it.
    const Case cases[] = {
        {"OK", [](TXForm* f) { f->done(mrOk); }, true},
        {"Cancel", [](TXForm* f) { f->done(mrCancel); }, false},
        {"close box", [](TXForm* f) { f->close(); }, false},
        {"Close", nullptr, false},
    };
    for (const Case& c : cases) {
        TTestDialog<TXCustomDialog> dialog(form_);
        std::vector<std::string> events;
        // OnExecute runs while the form is still hidden, so the ending is queued with SoonInLoop
        // and only runs once the modal loop is up.
        dialog.OnExecute = [&](TXForm* sender) {
            EXPECT_EQ(sender, form_);
            EXPECT_FALSE(sender->isVisible());
            events.push_back("execute");
            SoonInLoop(form_, [&] {
                EXPECT_TRUE(form_->isVisible());
                EXPECT_EQ(QApplication::activeModalWidget(), form_);
                if (c.End)
                    c.End(form_);
                else
                    EXPECT_TRUE(dialog.Close());
            });
        };
        dialog.OnExecuted = [&](TXForm* sender) {
            EXPECT_EQ(sender, form_);
            events.push_back("executed");
        };
        // Traced for "Cancel": OnExecute logs "execute", the queued lambda calls done(mrCancel),
        // Execute returns false and events stays at the single "execute".
        EXPECT_EQ(dialog.Execute(), c.Result) << c.How;
        EXPECT_EQ(events, c.Result ? (std::vector<std::string>{"execute", "executed"})
                                   : (std::vector<std::string>{"execute"}))
            << c.How;
        EXPECT_FALSE(form_->isVisible());
    }
}

// Once Show has made the form visible, Execute returns true at once without running either
// handler, so events stays 0.
TEST_F(XDialogsTest, VisibleFormIsBroughtForwardWithoutEvents)
{
    TTestDialog<TXCustomDialog> dialog(form_);
    int events = 0;
    dialog.OnExecute = dialog.OnExecuted = [&](TXForm*) { ++events; };
    dialog.SetCaption("Shown");
    EXPECT_TRUE(dialog.Show());
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(form_->windowTitle(), "Shown");
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(events, 0);
    EXPECT_TRUE(dialog.Close());
    EXPECT_FALSE(form_->isVisible());
}

TEST_F(XDialogsTest, CaptionFallsBackToTheDefaultCaption)
{
    // UpdateCaption is called so the default caption reaches the window title before any own
    // caption is set.
    TTestDialog<TXCustomDialog> dialog(form_);
    dialog.SetDefaultCaption("Default title");
    dialog.UpdateCaption();
    EXPECT_EQ(form_->windowTitle(), "Default title");
    dialog.SetCaption("Own title");
    EXPECT_EQ(form_->windowTitle(), "Own title");
    // An empty own caption falls back to the default one rather than clearing the title.
    dialog.SetCaption("");
    EXPECT_EQ(form_->windowTitle(), "Default title");
}

TEST_F(XDialogsTest, AutoWidthGrowsAndShrinksBackNoLowerThanTheFirstWidth)
{
    TTestDialog<TXCustomDialog> dialog(form_);
    dialog.SetAutoWidth(true);
    const std::string longCaption(60, 'W');
    dialog.SetCaption(longCaption);
    // FirstWidth is the form's width at the moment AutoWidth took effect, here the 200 set by the
    // fixture.
    EXPECT_EQ(dialog.FirstWidth(), 200);
    // The expected width is the caption's text width in the caption font plus room for two caption
    // buttons; the ASSERT makes sure 60 'W's really need more than 200.
    const int grown = TextWidthOf(longCaption, FontToQFont(XFontCaption())) + 2 * CaptionButtonWidth;
    ASSERT_GT(grown, 200);
    EXPECT_EQ(form_->width(), grown);
    dialog.SetCaption(std::string(30, 'W'));
    EXPECT_LT(form_->width(), grown);
    EXPECT_GE(form_->width(), 200);
    // A one-letter caption needs less than 200, yet the width never drops below FirstWidth.
    dialog.SetCaption("W");
    EXPECT_EQ(form_->width(), 200);
    // With AutoWidth off, the width stays at 200 even for the long caption.
    dialog.SetAutoWidth(false);
    dialog.SetCaption(longCaption);
    EXPECT_EQ(form_->width(), 200);
}

// A failure thrown before the modal loop, or caught by Guarded inside it, makes ExecuteSafe false,
// skips OnExecuted, hides the form and leaves the message in LastError.
TEST_F(XDialogsTest, FailureGivesFalseAndOneBox)
{
    struct Case {
        const char* Where;
        bool Silent;
    };
    for (const Case c : {Case{"before the loop", false}, Case{"inside the loop", false}, Case{"inside the loop", true}}) {
        SCOPED_TRACE(std::string(c.Where) + (c.Silent ? ", silent" : ""));
        boxes_.clear();
        TTestDialog<TXCustomDialog> dialog(form_);
        dialog.SetSilentError(c.Silent);
        bool executed = false;
        dialog.OnExecuted = [&](TXForm*) { executed = true; };
        if (std::string(c.Where) == "before the loop") {
            dialog.OnExecute = [](TXForm*) { throw std::runtime_error("handler failed"); };
        } else {
            dialog.OnExecute = [&](TXForm*) {
                SoonInLoop(form_, [&] {
                    // Guarded returns false when its callable throws; the second call throws a
                    // non-exception int.
                    EXPECT_FALSE(dialog.Guarded([] { throw std::runtime_error("handler failed"); }));
                    EXPECT_FALSE(dialog.Guarded([] { throw 7; }));  // the first failure is kept
                });
            };
        }
        EXPECT_FALSE(dialog.ExecuteSafe());
        EXPECT_FALSE(executed);
        EXPECT_FALSE(form_->isVisible());
        EXPECT_EQ(dialog.LastError(), "handler failed");
        // SilentError suppresses the box but LastError is still filled.
        if (c.Silent) {
            EXPECT_TRUE(boxes_.empty());
            continue;
        }
        // Without SilentError, exactly one warning box with an empty caption and a single button.
        ASSERT_EQ(boxes_.size(), 1u);
        EXPECT_EQ(boxes_[0].Text, "The dialog could not be shown because of an error.");
        EXPECT_EQ(boxes_[0].Caption, "");
        EXPECT_EQ(boxes_[0].Icon, miWarning);
        EXPECT_EQ(boxes_[0].Buttons, 1u);
    }
}

// The shared variant routes its warning through the shared message-box hook, so the fixture's
// boxes_ stays empty; the same dialog then succeeds on a second ExecuteSafe.
TEST_F(XDialogsTest, SharedDialogWarnsThroughTheSharedMessageBox)
{
    std::vector<int32_t> kvBoxes;
    TKvMessageDialogScope kv([&](const std::string&, const std::string&, int32_t icon, int32_t,
                                 const TXMsgBoxButtons&) {
        kvBoxes.push_back(icon);
        return mrOk;
    });
    TTestDialog<TKvXCustomDialog> dialog(form_);
    dialog.SetOnExecute([](TXForm*) { throw std::runtime_error("no"); });
    EXPECT_FALSE(dialog.ExecuteSafe());
    EXPECT_EQ(kvBoxes, (std::vector<int32_t>{miWarning}));
    EXPECT_TRUE(boxes_.empty());
    bool executed = false;
    dialog.SetOnExecute([&](TXForm*) { SoonInLoop(form_, [&] { form_->done(mrOk); }); });
    dialog.SetOnExecuted([&](TXForm*) { executed = true; });
    EXPECT_TRUE(dialog.ExecuteSafe());
    EXPECT_TRUE(executed);
}

// Deleting the dialog from inside its own modal loop ends that loop: ExecuteSafe returns false, no
// box is shown and OnExecuted never fires.
TEST_F(XDialogsTest, DialogDestroyedDuringExecuteEndsTheLoop)
{
    auto* dialog = new TTestDialog<TXCustomDialog>(form_);
    bool executed = false;
    dialog->OnExecuted = [&](TXForm*) { executed = true; };
    dialog->OnExecute = [&](TXForm*) {
        SoonInLoop(form_, [&] {
            ASSERT_TRUE(form_->isVisible());
            delete dialog;
        });
    };
    EXPECT_FALSE(dialog->ExecuteSafe());
    EXPECT_FALSE(executed);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(XDialogsTest, FormDestroyedElsewhereLeavesTheDialogWithoutForm)
{
    TTestDialog<TXCustomDialog> dialog(form_);
    // Deleting the form from outside clears the dialog's pointer to it; form_ is nulled so the
    // fixture's destructor deletes nothing.
    delete form_;
    form_ = nullptr;
    EXPECT_EQ(dialog.Form(), nullptr);
    EXPECT_FALSE(dialog.Execute());
}

// The work runs inside the modal loop only after a delay: startedAfter is checked to be at least
// 200 ms after ExecuteWith began.
TEST_F(XDialogsTest, ExecDialogRunsItsWorkInsideTheLoopAndStopsOnCancel)
{
    TTestDialog<TXCustomExecDialog> dialog(form_);
    bool executeFired = false;
    dialog.OnExecute = dialog.OnExecuted = [&](TXForm*) { executeFired = true; };
    std::vector<TXCustomExecDialog*> canceled;
    dialog.OnCanceled = [&](TXCustomExecDialog* sender) { canceled.push_back(sender); };
    QElapsedTimer clock;
    qint64 startedAfter = -1;
    bool stopped = false;
    const auto work = [&] {
        startedAfter = clock.elapsed();
        EXPECT_TRUE(form_->isVisible());
        EXPECT_EQ(QApplication::activeModalWidget(), form_);
        // WorkMethod is set while a run is in progress and is checked empty again after it.
        EXPECT_TRUE(static_cast<bool>(dialog.WorkMethod()));
        // The cancel comes from a timer, so the loop below must pump events through
        // ProcessFormMessages for it to fire; the 10-second limit keeps the test from hanging.
        QTimer::singleShot(1, form_, [&] { dialog.SetCanceled(true); });
        QElapsedTimer limit;
        limit.start();
        while (!dialog.Canceled() && limit.elapsed() < 10000) dialog.ProcessFormMessages();
        stopped = dialog.Canceled();
    };
    clock.start();
    // A canceled run answers mrCancel, calls OnCanceled exactly once with the dialog itself, and
    // fires neither OnExecute nor OnExecuted.
    EXPECT_EQ(dialog.ExecuteWith(work), mrCancel);
    EXPECT_GE(startedAfter, 200);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(canceled, (std::vector<TXCustomExecDialog*>{&dialog}));
    EXPECT_FALSE(executeFired);
    EXPECT_FALSE(form_->isVisible());
    EXPECT_FALSE(static_cast<bool>(dialog.WorkMethod()));

    // The next run starts uncanceled; its work ends the form with its own result.
    EXPECT_EQ(dialog.ExecuteWith([&] {
        EXPECT_FALSE(dialog.Canceled());
        form_->done(mrOk);
    }),
              mrOk);
    // Work that throws ends the run; the failure reaches the caller.
    EXPECT_THROW(dialog.ExecuteWith([] { throw std::runtime_error("work failed"); }), std::runtime_error);
    // After the throwing work, the form is hidden again.
    EXPECT_FALSE(form_->isVisible());
}

}  // namespace
