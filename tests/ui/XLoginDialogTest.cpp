// The login prompt: keys (Enter moves on, Enter presses OK, Esc presses Cancel, each closing
// 150 ms later), what comes back on OK and Cancel, the password echo, and the layout at 96
// and 120 pixels per inch, with pictures of the prompt.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "foundation/XAppUtils.h"
#include "foundation/XMessageDialog.h"
#include "support/Screens.h"
#include "ui/XDialogForms.h"
#include "ui/XLoginDialog.h"

namespace {

// Sends a press and then a release of key to target with no modifiers; sendEvent delivers each
// event synchronously, so the widget has handled both before Key returns.
void Key(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

// Runs the prompt; inLoop runs once its form is up and modal.
bool RunPrompt(TXLoginDialog& dialog, std::function<void(TXLoginDialog&)> inLoop)
{
    // The single shot with delay 0 fires only once an event loop is running, which is the modal
    // loop that Execute enters. Because it is tied to form, the call is dropped if the form is
    // destroyed first.
    dialog.OnExecute = [&](TXForm* form) {
        QTimer::singleShot(0, form, [&dialog, form, inLoop] {
            // Activating the form first lets setFocus and QApplication::focusWidget in inLoop act
            // on the prompt's edits.
            QApplication::setActiveWindow(form);
            inLoop(dialog);
        });
    };
    // Tests read true as OK. False comes back on Cancel and when the dialog is destroyed while
    // prompting.
    return dialog.Execute();
}

// Sets closedAfter to the milliseconds from now until the form finishes.
void TimeTheClose(QDialog* form, qint64& closedAfter)
{
    // The clock sits in a shared_ptr because the lambda outlives this function. closedAfter is
    // captured by reference, so the caller's variable must still exist when finished fires; each
    // test declares it outside the prompt.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    QObject::connect(form, &QDialog::finished, [clock, &closedAfter] { closedAfter = clock->elapsed(); });
}

// Sets the global ScreenPixelsPerInch for one scope and puts the previous value back on
// destruction, so a layout case does not leak its resolution into later tests.
class ScopedPixelsPerInch {
public:
    explicit ScopedPixelsPerInch(int ppi) : old_(ScreenPixelsPerInch) { ScreenPixelsPerInch = ppi; }
    ~ScopedPixelsPerInch() { ScreenPixelsPerInch = old_; }

private:
    // The value ScreenPixelsPerInch had at construction.
    int old_;
};

TEST(XLoginDialog, EnterMovesOnThenPressesOKAndTheFormClosesLater)
{
    TXLoginDialog dialog;
    dialog.UserName = "alice";
    // -1 means finished never fired, which would also fail the check of at least 150.
    qint64 closedAfter = -1;
    const bool ok = RunPrompt(dialog, [&](TXLoginDialog& d) {
        TNFR* form = d.LoginForm();
        EXPECT_EQ(d.UserEdit()->text(), "alice");
        // With focus in the user edit, OK must not be the default button yet; the first Enter
        // makes it the default.
        d.UserEdit()->setFocus();
        EXPECT_FALSE(form->OKButton->isDefault());
        Key(d.UserEdit(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), d.PasswordEdit());
        EXPECT_TRUE(form->OKButton->isDefault());
        EXPECT_TRUE(form->isVisible());
        // Changing the user text after the first Enter shows that the returned UserName is read
        // from the edit at close, not from the initial "alice".
        d.UserEdit()->setText("bob");
        d.PasswordEdit()->setText("pw-typed");
        // Timing starts just before the second Enter, so closedAfter measures the delay from that
        // press to the close.
        TimeTheClose(form, closedAfter);
        Key(d.PasswordEdit(), Qt::Key_Return);
        EXPECT_TRUE(form->isVisible());  // not at once
        EXPECT_TRUE(form->OKTimer->isActive());
    });
    EXPECT_TRUE(ok);
    EXPECT_GE(closedAfter, 150);
    EXPECT_EQ(dialog.UserName, "bob");
    EXPECT_TRUE(dialog.Password == "pw-typed");
    // After Execute returns, both the form and the login form pointer are null.
    EXPECT_EQ(dialog.Form(), nullptr);
    EXPECT_EQ(dialog.LoginForm(), nullptr);  // released
}

TEST(XLoginDialog, EscPressesCancelAndNothingComesBack)
{
    TXLoginDialog dialog;
    dialog.UserName = "alice";
    // Starts with a stale password. The typed "mallory" and "typed" must not come back on Cancel,
    // UserName stays "alice", and Password ends up empty rather than "stale".
    dialog.Password = "stale";
    qint64 closedAfter = -1;
    const bool ok = RunPrompt(dialog, [&](TXLoginDialog& d) {
        TNFR* form = d.LoginForm();
        d.UserEdit()->setText("mallory");
        d.PasswordEdit()->setText("typed");
        TimeTheClose(form, closedAfter);
        // Esc goes to the password edit, not the form. It only starts CancelTimer, and the form
        // stays visible until the timer closes it at least 150 ms later.
        Key(d.PasswordEdit(), Qt::Key_Escape);
        EXPECT_TRUE(form->CancelTimer->isActive());
        EXPECT_TRUE(form->isVisible());
    });
    EXPECT_FALSE(ok);
    EXPECT_GE(closedAfter, 150);
    EXPECT_EQ(dialog.UserName, "alice");
    EXPECT_TRUE(dialog.Password.empty());
}

TEST(XLoginDialog, PasswordEchoesStarsUnlessShown)
{
    // Runs one prompt per echo setting with a fresh dialog each time.
    for (const bool show : {false, true}) {
        TXLoginDialog dialog;
        dialog.ShowPassword = show;
        RunPrompt(dialog, [&](TXLoginDialog& d) {
            QLineEdit* edit = d.PasswordEdit();
            edit->setText("abc");
            if (show) {
                EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
            } else {
                EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
                // styleHint returns the mask character as an int, so it is compared with '*'.
                EXPECT_EQ(edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit), '*');
            }
            EXPECT_TRUE(qbtest::SaveScreen(*d.LoginForm(), "XLoginDialog", show ? "PasswordShown" : "Prompt"));
            // Without a close inside inLoop, Execute would never return and the loop would hang.
            d.LoginForm()->CancelButton->click();
        });
    }
}

TEST(XLoginDialog, LayoutAt96And120PixelsPerInch)
{
    struct Case {
        int Ppi;
        int Client, Height, Left, UserTop, PasswordTop, EditHeight, ButtonTop, ButtonWidth, ButtonHeight, OKLeft,
            CancelLeft;
    };
    // At 96 ppi Cancel sits at 220-8-75 = 137. OK sits at 220-8-150-7 = 55, two button widths plus
    // a 7-pixel gap, so its right edge is 130 and the gap before Cancel is 7. Each 120 row is the
    // 96 row times 1.25 rounded: 75→94, 138→173, 7→9.
    const Case cases[] = {
        {96, 220, 138, 8, 30, 78, 21, 107, 75, 23, 220 - 8 - 150 - 7, 220 - 8 - 75},
        {120, 275, 173, 10, 38, 98, 26, 134, 94, 29, 275 - 10 - 188 - 9, 275 - 10 - 94},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ppi);
        // Built before the dialog, so the form is laid out at this resolution. Declared first, it
        // is destroyed after the dialog at the end of each iteration.
        ScopedPixelsPerInch ppi(c.Ppi);
        TXLoginDialog dialog;
        dialog.UserLabel = "Name:";
        dialog.PasswordLabel = "Secret:";
        RunPrompt(dialog, [&](TXLoginDialog& d) {
            TNFR* form = d.LoginForm();
            EXPECT_EQ(form->width(), c.Client);
            EXPECT_EQ(form->height(), c.Height);
            EXPECT_EQ(form->windowTitle(), "Quellbox");
            EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
            EXPECT_EQ(d.UserLabelControl()->text(), "Name:");
            EXPECT_EQ(d.PasswordLabelControl()->text(), "Secret:");
            // Label tops go through ScalePixels, from 11 and 59 at 96 ppi, and are not taken from
            // the table.
            EXPECT_EQ(d.UserLabelControl()->pos(), QPoint(c.Left, ScalePixels(11)));
            EXPECT_EQ(d.PasswordLabelControl()->pos(), QPoint(c.Left, ScalePixels(59)));
            // Each edit spans the client minus both margins: 220-16 = 204 wide at 96 ppi.
            EXPECT_EQ(d.UserEdit()->geometry(), QRect(c.Left, c.UserTop, c.Client - 2 * c.Left, c.EditHeight));
            EXPECT_EQ(d.PasswordEdit()->geometry(),
                      QRect(c.Left, c.PasswordTop, c.Client - 2 * c.Left, c.EditHeight));
            EXPECT_EQ(form->OKButton->geometry(), QRect(c.OKLeft, c.ButtonTop, c.ButtonWidth, c.ButtonHeight));
            EXPECT_EQ(form->CancelButton->geometry(),
                      QRect(c.CancelLeft, c.ButtonTop, c.ButtonWidth, c.ButtonHeight));
            EXPECT_EQ(form->OKButton->text(), "OK");
            EXPECT_EQ(form->CancelButton->text(), "Cancel");
            // Widening keeps the edits' right edges and the buttons at the same distance.
            form->resize(c.Client + 40, form->height());
            EXPECT_EQ(d.UserEdit()->width(), c.Client + 40 - 2 * c.Left);
            EXPECT_EQ(form->CancelButton->x(), c.CancelLeft + 40);
            // Goes back to the table size so the picture matches the checked layout.
            form->resize(c.Client, form->height());
            EXPECT_TRUE(qbtest::SaveScreen(*form, "XLoginDialog", "Layout" + std::to_string(c.Ppi)));
            // done(mrCancel) ends the modal loop at once, bypassing the Cancel button and its
            // timer.
            form->done(mrCancel);
        });
    }
}

TEST(XLoginDialog, WidthFollowsDlgWidthOrLongLabels)
{
    {
        TXLoginDialog dialog;
        dialog.DlgWidth = 300;
        RunPrompt(dialog, [](TXLoginDialog& d) {
            EXPECT_EQ(d.LoginForm()->width(), 300);
            // Cancel is 300-8-75 = 217 from the left, keeping the right margin and button width of
            // the 96 ppi case.
            EXPECT_EQ(d.LoginForm()->CancelButton->x(), 300 - 8 - 75);
            d.LoginForm()->done(mrCancel);
        });
    }
    TXLoginDialog dialog;
    // Eighty M's and a colon make the label wider than 220 minus margins. The form then grows to
    // the label width plus two 8-pixel margins, and the edit fills that width between them.
    dialog.UserLabel = std::string(80, 'M') + ":";
    RunPrompt(dialog, [](TXLoginDialog& d) {
        const int need = d.UserLabelControl()->width() + 16;
        EXPECT_GT(need, 220);
        EXPECT_EQ(d.LoginForm()->width(), need);
        EXPECT_EQ(d.UserEdit()->width(), need - 16);
        d.LoginForm()->done(mrCancel);
    });
}

TEST(XLoginDialog, DestroyedWhilePromptingReturnsFalse)
{
    auto* dialog = new TXLoginDialog;
    // inLoop deletes the dialog while its Execute is still running; Execute must then report
    // false.
    const bool ok = RunPrompt(*dialog, [&](TXLoginDialog&) { delete dialog; });
    EXPECT_FALSE(ok);
}

}  // namespace
