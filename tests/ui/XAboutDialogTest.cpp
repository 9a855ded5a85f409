// The about box: its texts with and without a link, the version line when Version is empty,
// the layout (the link 8 pixels inside the group box's right edge) and its release after
// Execute; with pictures.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <functional>
#include <string>

#include "foundation/XAppUtils.h"
#include "support/Screens.h"
#include "ui/XAboutDialog.h"

namespace {

// Sets OnExecute so that, once the form exists, a zero-delay timer runs inLoop on the about form
// inside Execute's modal loop. The lambdas hold dialog by reference, so the dialog must outlive
// Execute. The result is Execute's own: true after a click on Close, false after reject, as the
// two tests expect.
bool RunAbout(TXAboutDialog& dialog, std::function<void(TXAboutDlg&)> inLoop)
{
    dialog.OnExecute = [&dialog, inLoop](TXForm* form) {
        QTimer::singleShot(0, form, [&dialog, inLoop] { inLoop(*dialog.AboutForm()); });
    };
    return dialog.Execute();
}

TEST(XAboutDialog, ShowsItsTextsAndTheLinkAtTheRightOfTheGroupBox)
{
    TXAboutDialog dialog;
    // Every text is set by hand here, so each label can be matched against its own field, and the
    // link and its caption make the link label visible.
    dialog.SetCaption("Quellbox");
    dialog.ProgramName = "Quellbox";
    dialog.Version = "Version 5.0 (build 12)";
    dialog.Text1 = "This copy may be used by";
    dialog.Text2 = "Home and business users free of charge";
    dialog.Copyright = "Copyright 2026 Quellbox";
    dialog.Link = "https://www.quellbox.example/";
    dialog.LinkCaption = "Visit our website";
    const bool ok = RunAbout(dialog, [](TXAboutDlg& form) {
        // The form's size is checked in scaled pixels, so the test holds at any screen scaling
        // that ScalePixels applies.
        EXPECT_EQ(form.size(), QSize(ScalePixels(335), ScalePixels(207)));
        EXPECT_EQ(form.windowTitle(), "Quellbox");
        EXPECT_EQ(form.ProgramLabel->text(), "Quellbox");
        EXPECT_EQ(form.VersionLabel->text(), "Version 5.0 (build 12)");
        EXPECT_EQ(form.Text1Label->text(), "This copy may be used by");
        EXPECT_EQ(form.Text2Label->text(), "Home and business users free of charge");
        EXPECT_EQ(form.CopyrightLabel->text(), "Copyright 2026 Quellbox");
        EXPECT_TRUE(form.LinkLabel->isVisibleTo(&form));
        EXPECT_EQ(form.LinkLabel->Link, "https://www.quellbox.example/");
        EXPECT_EQ(form.LinkLabel->text(), "Visit our website");
        // geometry().right() is the last pixel column inside the label, so the +1 gives its right
        // edge, which must lie ScalePixels(8) inside the group box's width.
        EXPECT_EQ(form.LinkLabel->geometry().right() + 1, form.GroupBox1->width() - ScalePixels(8));
        EXPECT_EQ(form.CloseBtn->text(), "Close");
        EXPECT_TRUE(qbtest::SaveScreen(form, "XAboutDialog", "WithLink"));
        form.CloseBtn->click();
    });
    EXPECT_TRUE(ok);
    // After Execute returns, both the form and the about form are gone, so neither pointer may be
    // used after the dialog closes.
    EXPECT_EQ(dialog.Form(), nullptr);
    EXPECT_EQ(dialog.AboutForm(), nullptr);
}

TEST(XAboutDialog, WithoutLinkOrVersionShowsTheVersionWordAndNoLink)
{
    TXAboutDialog dialog;
    // Caption, ProgramName, Version and Link stay empty, so the title, program name and version
    // line come from the defaults checked below.
    dialog.Text1 = "One line";
    const bool ok = RunAbout(dialog, [](TXAboutDlg& form) {
        EXPECT_EQ(form.windowTitle(), "About");
        EXPECT_EQ(form.ProgramLabel->text().toStdString(), "Quellbox");  // the application's title
        // With Version empty, the line is built from "Version: " and AppVersion().
        EXPECT_EQ(form.VersionLabel->text().toStdString(), "Version: " + AppVersion());
        EXPECT_FALSE(form.LinkLabel->isVisibleTo(&form));
        EXPECT_TRUE(qbtest::SaveScreen(form, "XAboutDialog", "NoLink"));
        form.reject();
    });
    // reject closes the form without Close, so Execute reports false.
    EXPECT_FALSE(ok);
}

}  // namespace
