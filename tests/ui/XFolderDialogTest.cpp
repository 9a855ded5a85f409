// The folder picker: the writable test winning over OnFolderTest, live mode (OK disabled and
// the info text shown while the folder fails) against typed mode (the message at OK, the
// window stays), a Folder that does not exist, New Folder twice and a New Folder that fails;
// with pictures.
#include <gtest/gtest.h>

#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/XMessageDialog.h"
#include "support/Screens.h"
#include "support/TempRoot.h"
#include "ui/XFolderDialog.h"

namespace {

namespace fs = std::filesystem;

// Removes one trailing slash but keeps "/" whole, e.g. "/tmp/x/" becomes "/tmp/x"; the edit and
// the tree show folders without the slash that Folder carries.
std::string NoSlash(std::string path)
{
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

class XFolderDialogTest : public testing::Test {
protected:
    // The layout: good/inner and bad as folders, and plain.txt as a file that nothing can be
    // created below.
    XFolderDialogTest()
    {
        fs::create_directories(root_.Path() + "good/inner");
        fs::create_directories(root_.Path() + "bad");
        std::ofstream(root_.Path() + "plain.txt") << "x";
    }

    // Runs the picker; inLoop runs once its window is up and modal.
    bool Run(std::function<void(TXFolderDlg&)> inLoop)
    {
        // OnExecute gets the form before the modal loop starts; singleShot(0) defers inLoop until
        // that loop runs, and with the form as context the call is dropped if the form is gone.
        dialog_.OnExecute = [this, inLoop](TXForm* form) {
            QTimer::singleShot(0, form, [this, inLoop] { inLoop(*dialog_.FolderForm()); });
        };
        // Execute answers true after OK and false after Cancel, as the tests check.
        return dialog_.Execute();
    }

    // The test of the owner: folders whose name holds "bad" fail.
    void UseOwnersTest()
    {
        // Records every folder tested and fails any whose path holds "bad"; the sender must be the
        // tree view.
        dialog_.OnFolderTest = [this](QObject* sender, const std::string& folder, bool& ok) {
            EXPECT_NE(dynamic_cast<TXShellTreeView*>(sender), nullptr);
            tested_.push_back(folder);
            ok = folder.find("bad") == std::string::npos;
        };
        dialog_.TestMessage = "Not this one.";
    }

    qbtest::TempRoot root_;
    TXFolderDialog dialog_;
    std::vector<std::string> tested_;
    std::vector<std::string> shown_;
    // While the fixture lives, message boxes go to this callback, which records the text with its
    // icon and answers OK, so no box blocks the test.
    TXMessageDialogScope boxes_{[this](const std::string& text, const std::string&, int32_t icon, int32_t,
                                       const TXMsgBoxButtons&) {
        shown_.push_back(text + (icon == miInformation ? " [information]" : icon == miWarning ? " [warning]" : ""));
        return mrOk;
    }};
};

TEST_F(XFolderDialogTest, TheWritableTestWinsOverTheOwnersTest)
{
    UseOwnersTest();
    // The owner's test is installed too, yet tested_ stays empty below: with optFolderWritable
    // only the writable test runs.
    dialog_.optFolderWritable = true;
    dialog_.SetCaption("Working Folder");
    dialog_.LabelCaption = "Choose the folder where Quellbox keeps your data.";
    dialog_.Folder = root_.Path() + "good/";
    const bool ok = Run([&](TXFolderDlg& form) {
        EXPECT_EQ(form.windowTitle(), "Working Folder");
        EXPECT_EQ(form.FolderEdit->text().toStdString(), root_.Path() + "good");
        EXPECT_TRUE(qbtest::SaveScreen(form, "XFolderDialog", "Writable"));
        // Below a plain file nothing can be written: the writable message, and the window stays.
        form.FolderEdit->setText(QString::fromStdString(root_.Path() + "plain.txt/sub"));
        form.OKBtn->click();
        EXPECT_TRUE(form.isVisible());
        // "bad/new" passes although its path holds "bad", which shows the owner's test is skipped;
        // the folder is created and returned with a trailing slash.
        form.FolderEdit->setText(QString::fromStdString(root_.Path() + "bad/new"));
        form.OKBtn->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(tested_.empty());
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], "Quellbox cannot write to this folder. Please choose another one. [information]");
    EXPECT_EQ(dialog_.Folder, root_.Path() + "bad/new/");
    EXPECT_TRUE(fs::is_directory(root_.Path() + "bad/new"));
}

TEST_F(XFolderDialogTest, LiveModeDisablesOKWhileTheFolderFails)
{
    UseOwnersTest();
    // Read-only mode tests the folder as the tree moves: the edit is read-only, New Folder is
    // hidden, and OK is disabled while the test fails.
    dialog_.optReadOnly = true;
    dialog_.InfoCaption = "This folder holds no data to import.";
    dialog_.Folder = root_.Path() + "bad/";
    const bool ok = Run([&](TXFolderDlg& form) {
        EXPECT_TRUE(form.FolderEdit->isReadOnly());
        EXPECT_TRUE(form.FolderTreeView->ReadOnly);
        EXPECT_FALSE(form.NewFolderBtn->isVisible());
        EXPECT_FALSE(form.OKBtn->isEnabled());
        EXPECT_TRUE(form.InfoLabel->isVisible());
        // The info label sits 4 px below the top of OK; the same rule is checked again after a
        // resize in the New Folder test.
        EXPECT_EQ(form.InfoLabel->y(), form.OKBtn->y() + 4);
        EXPECT_TRUE(qbtest::SaveScreen(form, "XFolderDialog", "LiveFailing"));
        // Moving to a passing folder reruns the test, enabling OK and hiding the info label.
        ASSERT_TRUE(form.FolderTreeView->SetPath(root_.Path() + "good/inner"));
        EXPECT_TRUE(form.OKBtn->isEnabled());
        EXPECT_FALSE(form.InfoLabel->isVisible());
        const size_t before = tested_.size();
        form.OKBtn->click();
        EXPECT_EQ(tested_.size(), before);  // no test at OK in live mode
    });
    EXPECT_TRUE(ok);
    EXPECT_TRUE(shown_.empty());
    // The last folder tested carries a trailing slash, as Folder does.
    EXPECT_EQ(tested_.back(), root_.Path() + "good/inner/");
    EXPECT_EQ(dialog_.Folder, root_.Path() + "good/inner/");
}

TEST_F(XFolderDialogTest, TypedModeTestsAtOKAndKeepsTheWindowOpen)
{
    UseOwnersTest();
    // Without optReadOnly nothing is tested while browsing; OK tests "bad/", which fails with
    // TestMessage and keeps the window open.
    dialog_.Folder = root_.Path() + "bad/";
    const bool ok = Run([&](TXFolderDlg& form) {
        EXPECT_TRUE(form.OKBtn->isEnabled());  // no test while browsing
        EXPECT_FALSE(form.InfoLabel->isVisible());
        EXPECT_TRUE(tested_.empty());
        form.OKBtn->click();
        EXPECT_TRUE(form.isVisible());
        form.FolderEdit->setText(QString::fromStdString(root_.Path() + "good/typed"));
        form.OKBtn->click();
    });
    EXPECT_TRUE(ok);
    // Folders are tested with a trailing slash even when typed without one, and the typed folder
    // is created.
    EXPECT_EQ(tested_, (std::vector<std::string>{root_.Path() + "bad/", root_.Path() + "good/typed/"}));
    EXPECT_EQ(shown_, std::vector<std::string>{"Not this one. [information]"});
    EXPECT_EQ(dialog_.Folder, root_.Path() + "good/typed/");
    EXPECT_TRUE(fs::is_directory(root_.Path() + "good/typed"));
}

// A typed folder that is empty or relative would be "/" or a folder below wherever the
// program starts next: OK refuses it with a message, and the window stays until a full path.
TEST_F(XFolderDialogTest, TypedModeRefusesAnEmptyOrRelativeFolder)
{
    dialog_.optFolderWritable = true;
    dialog_.Folder = root_.Path() + "good/";
    // A leading space is refused like a relative path, so the typed text is not trimmed before the
    // check for "/".
    const std::vector<std::string> refused = {"", "MyMail", "./MyMail", " " + root_.Path() + "good"};
    const bool ok = Run([&](TXFolderDlg& form) {
        for (const std::string& typed : refused) {
            SCOPED_TRACE("typed \"" + typed + "\"");
            form.FolderEdit->setText(QString::fromStdString(typed));
            form.OKBtn->click();
            EXPECT_TRUE(form.isVisible());
        }
        form.FolderEdit->setText(QString::fromStdString(root_.Path() + "good/inner"));
        form.OKBtn->click();
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(shown_, std::vector<std::string>(refused.size(),
                                               "Please type the full path of a folder, starting with \"/\". [warning]"));
    EXPECT_EQ(dialog_.Folder, root_.Path() + "good/inner/");
    // Confirms the relative name was not created as a folder in the current directory.
    EXPECT_FALSE(fs::exists("MyMail"));
}

TEST_F(XFolderDialogTest, AFolderThatDoesNotExistLeavesTheTreeAtTheTopAndCancelKeepsFolder)
{
    dialog_.Folder = root_.Path() + "missing/";
    const bool ok = Run([&](TXFolderDlg& form) {
        // The folder does not exist, so the edit and the tree show root_, its parent.
        EXPECT_EQ(form.FolderEdit->text().toStdString(), NoSlash(root_.Path()));
        EXPECT_EQ(form.FolderTreeView->Path(), NoSlash(root_.Path()));
        form.CancelBtn->click();
    });
    EXPECT_FALSE(ok);
    // Cancel leaves Folder as it was and creates nothing.
    EXPECT_EQ(dialog_.Folder, root_.Path() + "missing/");
    EXPECT_FALSE(fs::exists(root_.Path() + "missing"));
}

TEST_F(XFolderDialogTest, NewFolderTwiceGivesTheNameAndNameOneAndAFailureNamesTheFolderTried)
{
    dialog_.Folder = root_.Path() + "good/";
    dialog_.optEnableSizing = true;
    const bool ok = Run([&](TXFolderDlg& form) {
        // Creates "New Folder" under the selected folder and selects it; the second click under
        // good gets "New Folder1" because the first name is taken.
        form.NewFolderBtnClick();
        EXPECT_EQ(form.FolderEdit->text().toStdString(), root_.Path() + "good/New Folder");
        EXPECT_EQ(form.FolderTreeView->Path(), root_.Path() + "good/New Folder");
        ASSERT_TRUE(form.FolderTreeView->SetPath(root_.Path() + "good"));
        form.NewFolderBtnClick();
        EXPECT_EQ(form.FolderTreeView->Path(), root_.Path() + "good/New Folder1");
        EXPECT_EQ(form.FolderEdit->text().toStdString(), root_.Path() + "good/New Folder1");
        // The selected folder became a plain file: nothing can be made below it.
        ASSERT_TRUE(form.FolderTreeView->SetPath(root_.Path() + "bad"));
        // bad becomes a plain file while the tree still has it selected, so creating below it
        // fails with a warning naming the full path tried, and the edit stays at bad.
        fs::remove(root_.Path() + "bad");
        std::ofstream(root_.Path() + "bad") << "x";
        form.NewFolderBtnClick();
        EXPECT_EQ(form.FolderEdit->text().toStdString(), root_.Path() + "bad");
        // optEnableSizing allows the resize, and the info label must keep its place 4 px below the
        // top of OK afterwards.
        form.resize(form.width() + 60, form.height() + 40);
        EXPECT_EQ(form.InfoLabel->y(), form.OKBtn->y() + 4);
        EXPECT_TRUE(qbtest::SaveScreen(form, "XFolderDialog", "NewFolders"));
        form.CancelBtn->click();
    });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(fs::is_directory(root_.Path() + "good/New Folder"));
    EXPECT_TRUE(fs::is_directory(root_.Path() + "good/New Folder1"));
    EXPECT_EQ(shown_, std::vector<std::string>{"Unable to create the folder " + root_.Path() +
                                               "bad/New Folder. [warning]"});
}

}  // namespace
