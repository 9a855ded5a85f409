// The small controls and routines: the link label (mail or browser, recorded by stand-in
// programs), the file search over a tree with links, and the rename helper.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QMouseEvent>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/XMessageDialog.h"
#include "foundation/XShellUtils.h"
#include "foundation/XStringList.h"
#include "foundation/gui/XAppUtilsGui.h"
#include "foundation/gui/XQtFont.h"
#include "support/Screens.h"
#include "support/StubPrograms.h"
#include "support/TempRoot.h"
#include "ui/XFindFiles.h"
#include "ui/XLinkLabel.h"
#include "ui/XTextWidth.h"

namespace {

namespace fs = std::filesystem;

class XLinkLabelTest : public testing::Test {
protected:
    XLinkLabelTest()
    {
        // Each program is registered under the temporary root. Its path goes into the global
        // BrowserPath or MailProgramPath, and the destructor empties both so later tests launch
        // nothing.
        BrowserPath = stubs_.Add("browser", 0);
        MailProgramPath = stubs_.Add("mailer", 0);
    }
    ~XLinkLabelTest() override { BrowserPath = MailProgramPath = ""; }

    // Members are initialised in declaration order, so root_ exists before stubs_ reads
    // root_.Path().
    qbtest::TempRoot root_;
    qbtest::StubPrograms stubs_{root_.Path()};
    std::vector<std::string> shown_;
    // Records each message text and answers mrOk without showing a box.
    TXMessageDialogScope dialogs_{[this](const std::string& text, const std::string&, int32_t, int32_t,
                                         const TXMsgBoxButtons&) {
        shown_.push_back(text);
        return mrOk;
    }};
};

TEST_F(XLinkLabelTest, AddressWithAtGoesToTheMailProgramOthersToTheBrowser)
{
    TXLinkLabel label;
    label.SetCaption("Write to us");
    int clicks = 0;
    label.OnClick = [&](TXLinkLabel*) { ++clicks; };
    label.Link = "support@example.org";
    // A link containing @ goes to the mail program with "mailto:" in front.
    label.Click();
    EXPECT_EQ(stubs_.WaitForCalls("mailer", 1), (std::vector<qbtest::TCall>{{"mailto:support@example.org"}}));
    label.Link = "https://example.org/help";
    const QPoint centre = label.rect().center();
    // A left press and release at the centre count as a click, just like Click().
    QMouseEvent press(QEvent::MouseButtonPress, centre, label.mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, label.mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&label, &press);
    QApplication::sendEvent(&label, &release);
    EXPECT_EQ(stubs_.WaitForCalls("browser", 1), (std::vector<qbtest::TCall>{{"https://example.org/help"}}));
    // The mail program still has exactly one call; the web link went only to the browser.
    EXPECT_EQ(stubs_.Calls("mailer").size(), 1u);
    label.Link.clear();
    label.Click();
    // OnClick ran for all three clicks, including the one with an empty link, which launches
    // nothing and shows no message.
    EXPECT_EQ(clicks, 3);
    EXPECT_TRUE(shown_.empty());
    // What is no web address is refused, and the user is told.
    label.Link = "file:///etc/passwd";
    label.Click();
    EXPECT_EQ(shown_.size(), 1u);
    // The refused link does not reach the browser.
    EXPECT_EQ(stubs_.Calls("browser").size(), 1u);
}

TEST_F(XLinkLabelTest, UsesTheLinkFontsAndIsAsHighAsItsFont)
{
    TXLinkLabel label;
    label.SetCaption("www.example.org");
    EXPECT_EQ(label.font(), FontToQFont(XFontLink()));
    // The label is exactly as high as a line of its font.
    EXPECT_EQ(label.height(), QFontMetrics(label.font()).height());
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    QApplication::sendEvent(&label, &enter);
    // Entering makes the label hot and switches it to the hot link font; leaving switches it back.
    EXPECT_TRUE(label.Hot());
    EXPECT_EQ(label.font(), FontToQFont(XFontLinkHot()));
    EXPECT_TRUE(qbtest::SaveScreen(label, "XLinkLabel", "Hot"));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    EXPECT_FALSE(label.Hot());
    EXPECT_EQ(label.font(), FontToQFont(XFontLink()));
    EXPECT_TRUE(qbtest::SaveScreen(label, "XLinkLabel", "Normal"));
}

// Creates or truncates the file and writes one byte.
void Touch(const std::string& path) { std::ofstream(path) << "x"; }

TEST(XFindFiles, WalksTheTreeWithoutFollowingFolderLinks)
{
    qbtest::TempRoot root;
    const std::string top = root.Path() + "old/";
    fs::create_directories(top + "sub/deeper");
    fs::create_directories(top + "match.dat");  // a folder whose name matches the mask
    Touch(top + "a.dat");
    Touch(top + "b.txt");
    Touch(top + "sub/c.DAT");
    Touch(top + "sub/deeper/d.dat");
    Touch(root.Path() + "outside.dat");
    // A link to a parent folder; following it would walk the tree again and again.
    ASSERT_EQ(::symlink("..", (top + "sub/up").c_str()), 0);                          // to a parent
    ASSERT_EQ(::symlink((root.Path() + "outside.dat").c_str(), (top + "link.dat").c_str()), 0);  // to a file

    TStringList found;
    found.Add("kept");
    // The search appends after "kept". Deeper folders come first, then sub, then the top's files.
    // "c.DAT" matches "*.dat", so case is ignored. The folder match.dat and b.txt are left out.
    // The file link is listed under its own name, and the parent link is not followed.
    FindFiles(top, "*.dat", found, true);
    EXPECT_EQ(found.Text(), "kept\r\n" + top + "sub/deeper/d.dat\r\n" + top + "sub/c.DAT\r\n" + top + "a.dat\r\n" +
                                top + "link.dat\r\n");
    // This call empties the list first, so "kept" is gone. It does not recurse, and it adds the
    // separator itself when the path has no trailing slash.
    ListFiles(top.substr(0, top.size() - 1), "*.dat", found, false);
    EXPECT_EQ(found.Text(), top + "a.dat\r\n" + top + "link.dat\r\n");
    // A missing folder gives an empty list rather than an error.
    ListFiles(root.Path() + "missing/", "*.*", found, true);
    EXPECT_EQ(found.Count(), 0);
}

TEST(XComponentRename, TriesTheNameThenNumberedNames)
{
    TComponent owner;
    auto* first = new TComponent(&owner);
    auto* second = new TComponent(&owner);
    auto* third = new TComponent(&owner);
    std::string name;
    // A free name comes back unchanged; taken names get 1, then 2, because HelpWindow1 is taken by
    // then.
    ASSERT_TRUE(ValidateComponentRename(first, "HelpWindow", name));
    EXPECT_EQ(name, "HelpWindow");
    first->SetName(name);
    ASSERT_TRUE(ValidateComponentRename(second, "HelpWindow", name));
    EXPECT_EQ(name, "HelpWindow1");
    second->SetName(name);
    ASSERT_TRUE(ValidateComponentRename(third, "HelpWindow", name));
    EXPECT_EQ(name, "HelpWindow2");
    // A name that is not a valid identifier is refused, and the output name is emptied.
    EXPECT_FALSE(ValidateComponentRename(third, "1 bad", name));
    EXPECT_EQ(name, "");
}

TEST(XTextWidth, MeasuresInTheGivenFont)
{
    TXFont& font = XFontBold();
    // Empty text measures 0, and any width matches Qt's horizontal advance for the converted font.
    EXPECT_EQ(TextWidthInFont("", font), 0);
    const int one = TextWidthInFont("Quellbox", font);
    EXPECT_GT(one, 0);
    EXPECT_GT(TextWidthInFont("Quellbox Quellbox", font), one);
    EXPECT_EQ(one, QFontMetrics(FontToQFont(font)).horizontalAdvance("Quellbox"));
}

}  // namespace
