// The External Programs window: OK writes the four program settings and Cancel leaves them;
// the tests run the edited programs once (the address arriving as one argument) and put the
// settings back; Use System Default; with pictures.
#include <algorithm>
#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <string>
#include <vector>

#include "foundation/XAppUtils.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XShellUtils.h"
#include "support/Screens.h"
#include "support/StubPrograms.h"
#include "support/TempRoot.h"
#include "tests/ui/FileDialogAnswer.h"
#include "ui/XInternetDialog.h"

namespace {

// The four settings as one value, so the defaulted == compares all of them in one check and a
// mismatch is one failure.
struct TSettings {
    std::string Browser, BrowserParams, Mailer, MailerParams;
    bool operator==(const TSettings&) const = default;
};

// Reads the four globals in the field order of TSettings, so a braced TSettings in a check lists
// browser, browser parameters, mailer, mailer parameters.
TSettings Current() { return {BrowserPath, BrowserParams, MailProgramPath, MailProgramParams}; }

// The destructor calls this with an empty TSettings, clearing all four globals so no later test
// starts with paths into the removed temporary root.
void Set(const TSettings& s)
{
    BrowserPath = s.Browser;
    BrowserParams = s.BrowserParams;
    MailProgramPath = s.Mailer;
    MailProgramParams = s.MailerParams;
}

class XInternetDialogTest : public testing::Test {
protected:
    // The stubs are added before Set so the starting settings name programs that exist; xdg-open
    // gets a stub so the desktop-default browser test has a recorded call to check.
    XInternetDialogTest()
    {
        oldBrowser_ = stubs_.Add("oldbrowser", 0);
        newBrowser_ = stubs_.Add("newbrowser", 0);
        oldMailer_ = stubs_.Add("oldmailer", 0);
        newMailer_ = stubs_.Add("newmailer", 0);
        stubs_.Add("xdg-open", 0);
        stubs_.Add("xdg-email", 0);
        Set({oldBrowser_, "--old", oldMailer_, "-old"});
        // The address holds a space, '?' and '&', so the checks on the stub calls show it arrives
        // as one unsplit argument.
        XInternetTestURL = "https://www.quellbox.example/test page?a=1&b=2";
        XInternetTestMail = "support@quellbox.example";
    }
    ~XInternetDialogTest() override { Set({}); }

    // OnExecute runs as the dialog opens; the zero-delay timer defers inLoop until the modal loop
    // is running, so its clicks end that loop. The form is the timer's context, so the call is
    // dropped if the form goes first. Returns Execute's result, which the first test expects true
    // only after OK.
    bool Run(std::function<void(TXInternetDlg&)> inLoop)
    {
        dialog_.OnExecute = [this, inLoop](TXForm* form) {
            QTimer::singleShot(0, form, [this, inLoop] { inLoop(*dialog_.InternetForm()); });
        };
        return dialog_.Execute();
    }

    // Members are built in declaration order, so root_ must stay above stubs_, which takes
    // root_.Path().
    qbtest::TempRoot root_;
    qbtest::StubPrograms stubs_{root_.Path()};
    std::string oldBrowser_, newBrowser_, oldMailer_, newMailer_;
    std::vector<std::string> shown_;
    // Every message box is answered with mrOk and its text kept in shown_, so no box blocks the
    // test and the second test can require that none appeared.
    TXMessageDialogScope boxes_{[this](const std::string& text, const std::string&, int32_t, int32_t,
                                       const TXMsgBoxButtons&) {
        shown_.push_back(text);
        return mrOk;
    }};
    TXInternetDialog dialog_;
};

TEST_F(XInternetDialogTest, OKWritesTheFourSettingsAndCancelLeavesThem)
{
    // Cancel runs first: it must leave the old settings, which the accept pass then expects in the
    // opening checks.
    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept);
        const bool ok = Run([&](TXInternetDlg& form) {
            EXPECT_EQ(form.windowTitle(), "External Programs");
            EXPECT_EQ(form.BLabel->Caption(), oldBrowser_);
            EXPECT_EQ(form.BParamEdit->text(), "--old");
            EXPECT_EQ(form.MParamEdit->text(), "-old");
            qbtest::ChooseInNextFileDialog(newBrowser_);
            form.BFindBtn->click();
            EXPECT_EQ(form.BLabel->Caption(), newBrowser_);
            form.BParamEdit->setText("--new-window");
            // Choosing the default mail program disables and empties its parameters; after OK the
            // mailer and its parameters are both stored as empty strings.
            form.MAutoBtn->click();
            EXPECT_FALSE(form.MParamEdit->isEnabled());
            EXPECT_FALSE(form.Label2->isEnabled());
            EXPECT_EQ(form.MParamEdit->text(), "");
            EXPECT_EQ(form.MLabel->Caption(), "(the desktop's default)");
            if (accept) {
                EXPECT_TRUE(qbtest::SaveScreen(form, "XInternetDialog", "Edited"));
                // Every button is wide enough for its caption and a margin on either side.
                for (const QPushButton* b : {form.BFindBtn, form.BAutoBtn, form.BTestBtn, form.MFindBtn, form.MAutoBtn,
                                             form.OKBtn, form.CancelBtn})
                    EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 2 * ScalePixels(6))
                        << b->text().toStdString();
                form.OKBtn->click();
            } else {
                form.CancelBtn->click();
            }
        });
        EXPECT_EQ(ok, accept);
        if (accept)
            EXPECT_EQ(Current(), (TSettings{newBrowser_, "--new-window", "", ""}));
        else
            EXPECT_EQ(Current(), (TSettings{oldBrowser_, "--old", oldMailer_, "-old"}));
    }
}

TEST_F(XInternetDialogTest, TestsRunTheEditedProgramsOnceAndPutTheSettingsBack)
{
    const bool ok = Run([&](TXInternetDlg& form) {
        qbtest::ChooseInNextFileDialog(newBrowser_);
        form.BFindBtn->click();
        form.BTestBtn->click();
        qbtest::ChooseInNextFileDialog(newMailer_);
        form.MFindBtn->click();
        form.MParamEdit->setText("-compose \"two words\"");
        // The mail test button opens TestMenu, whose two actions each start the chosen mailer
        // once.
        EXPECT_TRUE(form.MTestBtn->ForceDropDown());
        EXPECT_EQ(form.MTestBtn->DropDownMenu(), form.TestMenu);
        form.actTestSendMail->trigger();
        form.actTestMailClient->trigger();
        // The tests ran with the edited choices, yet the globals still hold the old ones.
        EXPECT_EQ(Current(), (TSettings{oldBrowser_, "--old", oldMailer_, "-old"}));
        form.BAutoBtn->click();
        form.BTestBtn->click();  // the desktop's default
        EXPECT_TRUE(qbtest::SaveScreen(form, "XInternetDialog", "Tested"));
        form.CancelBtn->click();
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(Current(), (TSettings{oldBrowser_, "--old", oldMailer_, "-old"}));
    EXPECT_EQ(stubs_.WaitForCalls("newbrowser", 1),
              (std::vector<qbtest::TCall>{{"https://www.quellbox.example/test page?a=1&b=2"}}));
    // Both mail-program tests start the program without waiting for it, so the two calls
    // may be recorded in either order.
    std::vector<qbtest::TCall> mailer = stubs_.WaitForCalls("newmailer", 2);
    std::sort(mailer.begin(), mailer.end());
    // The quoted "two words" arrives as one argument without quotes; after sorting, the empty call
    // comes first.
    EXPECT_EQ(mailer, (std::vector<qbtest::TCall>{{}, {"-compose", "two words", "mailto:support@quellbox.example"}}));
    EXPECT_EQ(stubs_.WaitForCalls("xdg-open", 1),
              (std::vector<qbtest::TCall>{{"https://www.quellbox.example/test page?a=1&b=2"}}));
    // The old programs never run: each test uses what is shown in the dialog.
    EXPECT_TRUE(stubs_.Calls("oldbrowser").empty());
    EXPECT_TRUE(stubs_.Calls("oldmailer").empty());
    EXPECT_TRUE(shown_.empty());
}

}  // namespace
