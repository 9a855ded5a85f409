// The help window: links (mailto to the mail program even when an alias names it, an alias
// opens its value, the right button does nothing), the size from DlgWidth at 120 dpi, the
// options, Save As writing the loaded page through a temporary file, and the warning when
// the page cannot be saved; with pictures of the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/XAppUtils.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XStringList.h"
#include "shared/KvMessageBox.h"
#include "shared/gui/KvRichEdOLE.h"
#include "support/Screens.h"
#include "support/StubPrograms.h"
#include "support/TempRoot.h"
#include "tests/ui/FileDialogAnswer.h"
#include "ui/KvXHelpDialog.h"

namespace {

namespace fs = std::filesystem;

// One page with one hyperlink field; the Save As test expects the saved file to hold exactly these
// bytes followed by "\r\n".
const char* const kPage =
    "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Quellbox help\\par "
    "{\\field{\\*\\fldinst HYPERLINK \"https://www.quellbox.example/\"}{\\fldrslt Website}}\\par}";

// Sets the process-wide ScreenPixelsPerInch for one scope and restores the earlier value on
// destruction, so later tests do not inherit it.
class ScopedPixelsPerInch {
public:
    explicit ScopedPixelsPerInch(int ppi) : old_(ScreenPixelsPerInch) { ScreenPixelsPerInch = ppi; }
    ~ScopedPixelsPerInch() { ScreenPixelsPerInch = old_; }

private:
    int old_;
};

// The list belongs to the returned pointer, so a caller that dereferences it inline uses it only
// until the end of that full expression.
std::unique_ptr<TStringList> Lines(const std::string& text)
{
    auto list = std::make_unique<TStringList>();
    list->SetText(text);
    return list;
}

// Runs the help window; inLoop runs once it is up and modal, and closes it.
bool RunHelp(TKvXHelpDialog& dialog, std::function<void(TKvXHelpDlg&)> inLoop)
{
    // A zero-delay single shot on the form posts inLoop, so it runs from inside Execute's modal
    // loop once the window is up. The dialog is captured by reference because Execute only returns
    // after the loop ends.
    dialog.SetOnExecute([&dialog, inLoop](TXForm* form) {
        QTimer::singleShot(0, form, [&dialog, inLoop] { inLoop(*dialog.HelpForm()); });
    });
    return dialog.Execute();
}

// Each test gets its own root folder, stub xdg-open and xdg-email programs whose calls are
// recorded, and message boxes recorded into shown_ instead of being shown.
class KvXHelpDialogTest : public testing::Test {
protected:
    KvXHelpDialogTest()
    {
        stubs_.Add("xdg-open", 0);
        stubs_.Add("xdg-email", 0);
        dialog_.FreeDlg = true;
        dialog_.SetLines(*Lines(kPage));
    }

    qbtest::TempRoot root_;
    qbtest::StubPrograms stubs_{root_.Path()};
    std::vector<std::string> shown_;
    // Each box is recorded as its text, then " [warning]" for miWarning, then the button count,
    // and answered with mrOk. The failed save below becomes "...protected! [warning] [1]".
    TKvMessageDialogScope boxes_{[this](const std::string& text, const std::string&, int32_t icon, int32_t,
                                        const TXMsgBoxButtons& buttons) {
        shown_.push_back(text + (icon == miWarning ? " [warning]" : "") + " [" + std::to_string(buttons.size()) + "]");
        return mrOk;
    }};
    TKvXHelpDialog dialog_;
};

TEST_F(KvXHelpDialogTest, LinksGoToTheMailProgramOrTheBrowserThroughTheAliases)
{
    // Aliases are "name=value" lines. The mailto alias is there to show it is ignored for mail
    // links.
    dialog_.SetURLAlias(*Lines("mailto:support=https://alias.example/\r\nHOME=https://www.quellbox.example/home\r\n"));
    const bool ok = RunHelp(dialog_, [](TKvXHelpDlg& form) {
        form.HelpRichEditURLClick("mailto:support", Qt::LeftButton);     // mail, whatever the alias says
        form.HelpRichEditURLClick("home", Qt::LeftButton);               // alias names ignore case
        form.HelpRichEditURLClick("https://other.example/", Qt::LeftButton);
        form.HelpRichEditURLClick("https://right.example/", Qt::RightButton);  // nothing
        EXPECT_TRUE(qbtest::SaveScreen(form, "KvXHelpDialog", "Page"));
        form.CloseBtn->click();
    });
    EXPECT_TRUE(ok);
    // The mailto link reaches xdg-email unchanged, and it is the only mail call.
    EXPECT_EQ(stubs_.WaitForCalls("xdg-email", 1), (std::vector<qbtest::TCall>{{"mailto:support"}}));
    // Only two browser calls are expected. "home" resolves through the HOME alias, the other link
    // passes as it is, and the right-button click adds none.
    EXPECT_EQ(stubs_.WaitForCalls("xdg-open", 2),
              (std::vector<qbtest::TCall>{{"https://www.quellbox.example/home"}, {"https://other.example/"}}));
    EXPECT_TRUE(shown_.empty());
}

TEST_F(KvXHelpDialogTest, SizeFollowsDlgWidthAtTheScreenResolutionAndTheOptions)
{
    ScopedPixelsPerInch ppi(120);
    dialog_.DlgWidth = 500;
    dialog_.DlgHeight = 408;
    RunHelp(dialog_, [](TKvXHelpDlg& form) {
        // 500 × 120 / 96 = 625, and likewise 408 × 120 / 96 = 510.
        EXPECT_EQ(form.width(), 625);
        EXPECT_EQ(form.height(), 510);
        EXPECT_FALSE(form.SaveBtn->isVisible());
        EXPECT_EQ(form.minimumSize(), form.maximumSize());  // no sizing
        EXPECT_EQ(form.windowTitle(), "Help");
        EXPECT_EQ(form.CloseBtn->text(), "Close");
        // geometry().right() is width - 1, so the close button ends ScalePixels(6) inside the
        // form's right edge.
        EXPECT_EQ(form.CloseBtn->geometry().right(), 625 - 1 - ScalePixels(6));
        EXPECT_TRUE(form.HelpRichEdit->isReadOnly());
        form.done(mrCancel);
    });
    dialog_.Options = TKvXHelpDialog::optEnableSizing | TKvXHelpDialog::optEnableSaving;
    dialog_.DlgWidth = 0;
    RunHelp(dialog_, [](TKvXHelpDlg& form) {
        EXPECT_EQ(form.width(), 625);  // kept
        EXPECT_TRUE(form.SaveBtn->isVisible());
        EXPECT_EQ(form.SaveBtn->text(), "Save As...");
        EXPECT_GE(form.SaveBtn->width(), form.CloseBtn->width());
        EXPECT_NE(form.minimumSize(), form.maximumSize());
        // After resizing, the close button stays anchored to the right edge and the rich edit
        // spans the full width.
        form.resize(700, 560);
        EXPECT_EQ(form.CloseBtn->geometry().right(), 700 - 1 - ScalePixels(6));
        EXPECT_EQ(form.HelpRichEdit->width(), 700);
        EXPECT_TRUE(qbtest::SaveScreen(form, "KvXHelpDialog", "Sizable120dpi"));
        form.done(mrCancel);
    });
}

TEST_F(KvXHelpDialogTest, SaveAsWritesTheLoadedPageAndAFailureIsShown)
{
    dialog_.Options = TKvXHelpDialog::optEnableSaving;
    const std::string target = root_.Path() + "help.rtf";
    RunHelp(dialog_, [&](TKvXHelpDlg& form) {
        EXPECT_EQ(form.SaveDlg.Filter(), "Rich text files (*.rtf)|*.rtf");
        qbtest::ChooseInNextFileDialog(root_.Path() + "help");  // ".rtf" comes from the default extension
        // The pending timer answers the chooser once it becomes the active modal widget inside
        // this call.
        form.SaveBtnClick();
        form.done(mrCancel);
    });
    std::ifstream in(target, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), std::string(kPage) + "\r\n");
    EXPECT_TRUE(shown_.empty());
    // The save goes through a temporary file, and none may be left in the root.
    for (const auto& entry : fs::directory_iterator(root_.Path()))
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();

    // The folder disappears after the name was chosen: the save fails and says so.
    const std::string folder = root_.Path() + "gone/";
    fs::create_directories(folder);
    // The handler runs after the name is chosen and before writing, so removing the folder there
    // makes the write itself fail. It is set on the form the dialog keeps for the next run.
    dialog_.HelpForm()->SaveDlg.SetOnCanClose([&](TOpenDialog*, bool&) { fs::remove_all(folder); });
    RunHelp(dialog_, [&](TKvXHelpDlg& form) {
        qbtest::ChooseInNextFileDialog(folder + "help.rtf");
        form.SaveBtnClick();
        form.done(mrCancel);
    });
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0], "Unable to save " + folder + "help.rtf\r\nDisk may be full or write protected! [warning] [1]");
    // The failed save must not recreate the removed folder.
    EXPECT_FALSE(fs::exists(folder));
}

TEST(KvXHelpDialog, SecondWindowGetsANumberedName)
{
    // Help forms of earlier tests still waiting for deferred deletion would keep their names, so
    // they are deleted first to let the first form get the plain name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);  // windows of earlier tests
    TKvXHelpDialog first;
    TKvXHelpDialog second;
    first.FreeDlg = second.FreeDlg = true;
    EXPECT_EQ(first.HelpForm()->objectName(), "KvXHelpDlg");
    // A second live form gets a number appended to the name.
    EXPECT_EQ(second.HelpForm()->objectName(), "KvXHelpDlg1");
}

}  // namespace
