// The setup window driven page by page off screen: the page lists of a minimal and a full
// package (a picture of every page), the licence gate, components, folder refusals, the
// summary, the install and import runs with their results on disk, Skip, the Finish launch,
// the close query, the start errors, a running copy, and a close request during the install.
#include "installer/gui/KvSetupForm.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "RunningCopy.h"
#include "foundation/gui/XQtStrings.h"
#include "installer/KvData.h"
#include "installer/KvlgStream.h"
#include "installer/SetupPackageUtil.h"
#include "WizardTest.h"
#include "installer/gui/KvInstApp.h"
#include "installer/gui/KvLoadForm.h"
#include "installer/gui/KvWizardParts.h"
#include "installer/KvXInstFileUtils.h"
#include "installer/KvXInstShellObjects.h"
#include "platform/FileSystem.h"
#include "platform/SpecialFolders.h"
#include "shared/gui/KvMessageBoxGui.h"
#include "foundation/gui/XMessageForm.h"
#include "shared/gui/KvRichEdOLE.h"
#include "shared/gui/KvShellTreeView.h"
#include "support/ChildProcess.h"
#include "support/Screens.h"
#include "support/StubPrograms.h"
#include "support/WindowSystem.h"

using namespace insttest;
using namespace kvinst;
namespace fs = std::filesystem;

namespace {

std::string Str(const QString& s) { return QStringToWin1252(s); }

// Waits (up to 30 s) until the file exists and is not empty.
bool WaitForFile(const std::string& path)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::error_code ec;
    while (std::chrono::steady_clock::now() < end) {
        if (fs::exists(path, ec) && fs::file_size(path, ec) > 0) return true;
        std::this_thread::yield();
    }
    return false;
}

class SetupFormTest : public WizardTest {
protected:
    void TearDown() override
    {
        start.reset();
        form.reset();
        WizardTest::TearDown();
    }
    std::string OldFolder() const { return root.Path() + "Old Quellbox/"; }

    // Everything a package can offer: readme, licence, two components (Quellbox fixed, the
    // notice sounds not), folder, group, an earlier version found in OldFolder and its import.
    void Full(TKvXPackDescription& d)
    {
        d.Readme = "Read me first.\r\nQuellbox keeps spam out of your mailboxes.";
        d.License = "You may use this program on one computer.";
        d.Copyright = "Copyright (c) Korvane";
        d.Welcome = "Welcome to Quellbox.";
        TKvXPackSearch search;
        search.FileName = OldFolder() + "quellbox";
        search.MinVersion = "4.0.0.0";
        search.MaxVersion = "4.99.0.0";
        d.Searches = {search};
        TKvXPackImport import;
        import.Masks = "Settings.ini";
        import.VersionFrom = "4.0";
        import.VersionTo = "4.99";
        d.Imports = {import};
        WriteVersioned(OldFolder() + "quellbox", "4.5.0.0");
        WriteFile(OldFolder() + "Settings.ini", "old settings");
        for (const char* group : {"Games", "Accessories"})
            fs::create_directories(platform::SpecialFolderPath(platform::sfPrograms) + group);
    }
    static void Colours(TKvXInstall& s)
    {
        s.Color1 = 0x00FFFFFF;
        s.Color3 = 0x00800000;
        s.Color4 = 0x00C0C0C0;
    }

    // The package (with the header colours), read through the start window, and the wizard.
    TSetupForm& Open(const TDescribePackage& describe, const TAdjustSetup& adjust = {})
    {
        package = MakeTestPackage(root.Path(), "Quellbox Setup.pkg", describe, [&](TKvXInstall& s) {
            Colours(s);
            if (adjust) adjust(s);
        });
        form = std::make_unique<TSetupForm>(std::vector<std::string>{"-setup", "-s:0", "-f:" + package.Path});
        // The start window reads the package, takes the language and hands over.
        start = std::make_unique<TLoadForm>(*form);
        start->Start();
        EXPECT_TRUE(form->isVisible());
        return *form;
    }
    void Screen(const std::string& name) { EXPECT_TRUE(qbtest::SaveScreen(*form, "KvSetupForm", name)); }
    // Types group (UTF-8) on the icons page and presses Next, saving a picture named screen of
    // the page first when one is named. Accepted: the summary page comes with the group as
    // MacroGroup, and Back returns to the icons page; the result is empty. Refused: the page
    // stays with one warning, whose text as shown (in UTF-8) is the result; Said is that warning.
    std::string TryGroup(const std::string& group, bool accepted, const std::string& screen = {})
    {
        return TryPage(*form->GroupEdit, group, accepted, screen, [&] { EXPECT_EQ(MacroGroup, group); });
    }
    // The same for a folder typed on the folder page.
    std::string TryFolder(const std::string& folder, bool accepted, const std::string& screen = {})
    {
        return TryPage(*form->FolderEdit, folder, accepted, screen, [] {});
    }
    std::string TryPage(QLineEdit& edit, const std::string& typed, bool accepted, const std::string& screen,
                        const std::function<void()>& checkAccepted)
    {
        const int page = form->CurrentPage;
        MessageRecorder shown;
        edit.setText(QString::fromUtf8(typed));
        if (!screen.empty()) Screen(screen);
        form->Next();
        if (accepted) {
            EXPECT_TRUE(shown.Shown.empty());
            EXPECT_NE(form->CurrentPage, page);
            checkAccepted();
            form->Back();
            return {};
        }
        EXPECT_EQ(form->CurrentPage, page);
        if (shown.Shown.size() != 1u) {
            ADD_FAILURE() << shown.Shown.size() << " messages";
            return {};
        }
        EXPECT_EQ(shown.Shown[0].Caption, "Warning");
        EXPECT_EQ(shown.Shown[0].Icon, 32515);
        Said = shown.Shown[0];
        return ShownText(Said).toStdString();
    }
    ShownMessage Said;

    std::string Caption() const { return Str(form->Header->PageLabel->text()); }

    std::unique_ptr<TSetupForm> form;
    std::unique_ptr<TLoadForm> start;
    TestPackage package;
};

}  // namespace

TEST_F(SetupFormTest, MinimalPackageHasFourPages)
{
    MessageRecorder shown;
    TSetupForm& f = Open(MinimalPackage, NoDefaultFolder);
    EXPECT_EQ(f.PageList, (std::vector<int>{0, 6, 7, 10}));
    EXPECT_TRUE(f.isVisible());
    EXPECT_EQ(Str(f.windowTitle()), "Installing: Quellbox");
    EXPECT_EQ(f.CurrentPage, 0);
    EXPECT_TRUE(f.BackButton->isHidden());
    EXPECT_EQ(Str(f.NextButton->text()), "Next >");
    EXPECT_EQ(Str(f.CancelButton->text()), "Cancel");
    EXPECT_EQ(Str(f.WelcomeDefaultText->text()).substr(0, 30), "This will install Quellbox on ");
    EXPECT_TRUE(f.WelcomeText->isHidden());  // no welcome text in the package
    Screen("Minimal-0-Welcome");
    f.Next();
    EXPECT_EQ(f.CurrentPage, 6);
    EXPECT_EQ(Str(f.NextButton->text()), "Install");
    // No folder page: the data text's "inst folder" gives the install folder.
    EXPECT_EQ(MacroInstall, InstallFolder());
    // The desktop box is ticked unless the icons page says otherwise.
    EXPECT_EQ(f.Summary->SaveToString(),
              "Destination Folder:\r\n\t" + InstallFolder() + "\r\n\r\nCreate a desktop icon");
    Screen("Minimal-6-Start");
    f.Next();
    EXPECT_EQ(f.CurrentPage, 10);
    EXPECT_TRUE(shown.Shown.empty());
    EXPECT_TRUE(fs::exists(InstallFolder() + "quellbox"));
    EXPECT_TRUE(fs::exists(Kvui() + "Quellbox.ui3"));
    EXPECT_EQ(Str(f.CancelButton->text()), "Finish");
    EXPECT_TRUE(f.BackButton->isHidden());
    EXPECT_TRUE(f.NextButton->isHidden());
    Screen("Minimal-10-Finish");
}

TEST_F(SetupFormTest, FullPackageHasEveryPage)
{
    TSetupForm& f = Open([this](TKvXPackDescription& d) { Full(d); });
    ASSERT_EQ(f.PageList, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    const std::vector<std::pair<const char*, const char*>> pages = {
        {"Welcome", "Installing"},
        {"Readme", "Readme"},
        {"License", "Software License Agreement"},
        {"Components", "Select Components"},
        {"Folder", "Select Destination Folder"},
        {"Icons", "Select Start Menu Folder"},
        {"Start", "Install"},
        {"Installing", "Installing"},
        {"Upgrade", "Import"},
        {"Upgrading", "Importing"},
        {"Finish", "Setup Complete"},
    };
    for (int i = 0; i < static_cast<int>(pages.size()); ++i) {
        f.ShowPageIdx(i);
        EXPECT_EQ(f.Notebook->currentIndex(), i);
        EXPECT_EQ(Caption(), pages[i].second) << i;
        EXPECT_EQ(Str(f.Header->PageShLabel->text()), pages[i].second);
        if (i == 7 || i == 9) {
            (i == 7 ? f.FileLabel : f.UpgradeFileLabel)->setText("quellbox");
            (i == 7 ? f.ProgressBar : f.UpgradeProgressBar)->setValue(40);
        }
        Screen("Full-" + std::string(i < 10 ? "0" : "") + std::to_string(i) + "-" + pages[i].first);
    }
    EXPECT_EQ(Str(f.CopyLabel->text()), "Copyright (c) Korvane");
    EXPECT_FALSE(f.WelcomeText->isHidden());
    EXPECT_EQ(f.ReadmeText->toPlainText().toStdString(), "Read me first.\nQuellbox keeps spam out of your mailboxes.");
    EXPECT_EQ(f.ComponentList->count(), 2);
    EXPECT_EQ(Str(f.FolderEdit->text()), RemoveBackslash(InstallFolder()));
    EXPECT_EQ(Str(f.FolderLabel->text()), "Setup will install Quellbox to the following folder");
    EXPECT_EQ(Str(f.GroupEdit->text()), "Korvane Quellbox");
    EXPECT_FALSE(f.DesktopCheck->isHidden());
    EXPECT_EQ(Str(f.UpgradeEdit->text()), OldFolder());
    EXPECT_FALSE(f.LaunchCheck->isHidden());
}

TEST_F(SetupFormTest, LicenceGatesNextAndBackComesOut)
{
    TSetupForm& f = Open([this](TKvXPackDescription& d) { Full(d); });
    f.Next();  // readme
    EXPECT_EQ(f.CurrentPage, 1);
    f.Next();
    ASSERT_EQ(f.CurrentPage, 2);
    EXPECT_FALSE(f.NextButton->isEnabled());
    f.Next();  // refused while the box is clear
    EXPECT_EQ(f.CurrentPage, 2);
    f.LicenseCheck->setChecked(true);
    EXPECT_TRUE(f.NextButton->isEnabled());
    f.LicenseCheck->setChecked(false);
    EXPECT_FALSE(f.NextButton->isEnabled());
    f.Back();
    EXPECT_EQ(f.CurrentPage, 1);
    EXPECT_TRUE(f.NextButton->isEnabled());
    f.Next();
    EXPECT_FALSE(f.NextButton->isEnabled());
    // Return presses Next, but not while Next is disabled nor when a button has the focus.
    f.setFocus();
    qbtest::PressKey(f, Qt::Key_Return);
    EXPECT_EQ(f.CurrentPage, 2);
    f.LicenseCheck->setChecked(true);
    f.BackButton->setFocus();
    qbtest::PressKey(f, Qt::Key_Return);
    EXPECT_EQ(f.CurrentPage, 2);
    f.setFocus();
    qbtest::PressKey(f, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(f.CurrentPage, 3);
}

TEST_F(SetupFormTest, ComponentsSummaryAndBackFromStart)
{
    TSetupForm& f = Open([this](TKvXPackDescription& d) { Full(d); });
    f.LicenseCheck->setChecked(true);
    f.ShowPageIdx(3);
    QListWidgetItem* quellbox = f.ComponentList->item(0);
    QListWidgetItem* sounds = f.ComponentList->item(1);
    EXPECT_EQ(Str(quellbox->text()), "Quellbox");
    EXPECT_EQ(quellbox->checkState(), Qt::Checked);
    EXPECT_EQ(sounds->checkState(), Qt::Checked);
    quellbox->setCheckState(Qt::Unchecked);  // fixed: stays ticked
    EXPECT_EQ(quellbox->checkState(), Qt::Checked);
    f.ComponentList->setCurrentRow(1);
    EXPECT_EQ(f.DescriptionText->toPlainText().toStdString(), "The sounds Quellbox can play when new mail has arrived and when a check has failed.");
    f.ComponentList->setCurrentRow(-1);
    EXPECT_TRUE(f.DescriptionText->toPlainText().isEmpty());
    f.ShowPageIdx(5);
    ASSERT_EQ(f.ExistingList->count(), 2);
    EXPECT_EQ(Str(f.ExistingList->item(0)->text()), "Accessories");
    f.ExistingList->setCurrentRow(1);
    EXPECT_EQ(Str(f.GroupEdit->text()), "Games");
    f.GroupEdit->setText("My Mail");
    f.ShowPageIdx(6);
    EXPECT_EQ(SelectedComponents.to_ulong(), 0b11u);
    EXPECT_TRUE(CreateDesktopShortcut);
    EXPECT_EQ(MacroGroup, "My Mail");
    EXPECT_EQ(f.Summary->SaveToString(), "Destination Folder:\r\n\t" + InstallFolder() +
                                             "\r\n\r\nStart Menu Folder:\r\n\tMy Mail\r\n\r\n"
                                             "Install Components:\r\n\tQuellbox\r\n\tNotice sounds\r\n\r\n"
                                             "Create a desktop icon");
    // Back to the components, the sounds unticked, forward again.
    f.Back();
    f.Back();
    f.Back();
    EXPECT_EQ(f.CurrentPage, 3);
    sounds->setCheckState(Qt::Unchecked);
    f.ShowPageIdx(5);
    f.DesktopCheck->setChecked(false);
    f.Next();
    EXPECT_EQ(f.CurrentPage, 6);
    EXPECT_EQ(SelectedComponents.to_ulong(), 0b01u);
    EXPECT_FALSE(CreateDesktopShortcut);
    EXPECT_EQ(f.Summary->SaveToString().find("Notice sounds"), std::string::npos);
    Screen("Start-Summary");
    f.Back();
    EXPECT_EQ(Str(f.NextButton->text()), "Next >");
}

TEST_F(SetupFormTest, FolderPageRefusals)
{
    const std::string holding = root.Path() + "holding/";
    WriteVersioned(holding + "quellbox", "4.2.0.0");
    struct Case {
        const char* name;
        uint8_t kind;
        bool keep;
        std::string folder;
        std::string message;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {"kind 0 finds an old version", 0, false, holding,
         "You are not allowed to install Quellbox in selected folder. Please select another folder."},
        {"kind 0, empty folder", 0, false, root.Path() + "fresh", ""},
        {"kind 1 without the version", 1, true, root.Path() + "fresh",
         "Setup was unable to find Quellbox in selected folder. To proceed with installation select folder that "
         "contains Quellbox."},
        {"kind 1 with the version", 1, true, holding, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MessageRecorder shown;
        TSetupForm& f = Open(
            [&](TKvXPackDescription& d) {
                MinimalPackage(d);
                TKvXPackSearch search;
                search.FileName = "<install>quellbox";
                search.MinVersion = "4.0.0.0";
                search.MaxVersion = "4.99.0.0";
                search.SearchKind = c.kind;
                d.Searches = {search};
            },
            [&](TKvXInstall& s) { s.KeepFolder1 = c.keep; });
        f.Next();
        ASSERT_EQ(f.CurrentPage, 4);
        if (c.keep) {
            // Kept folders: nothing found before, so the drive's root is proposed.
            EXPECT_EQ(Str(f.FolderLabel->text()), "Setup was unable to find Quellbox");
            EXPECT_EQ(Str(f.FolderEdit->text()), root.Path());
        }
        f.FolderEdit->setText(QString::fromStdString(c.folder));
        f.Next();
        if (c.message.empty()) {
            EXPECT_TRUE(shown.Shown.empty());
            EXPECT_EQ(f.CurrentPage, 6);
            EXPECT_EQ(MacroInstall, IncludeBackslash(c.folder));
        } else {
            ASSERT_EQ(shown.Shown.size(), 1u);
            EXPECT_EQ(shown.Shown[0].Text, c.message);
            EXPECT_EQ(shown.Shown[0].Caption, "Warning");
            EXPECT_EQ(shown.Shown[0].Icon, 32515);
            EXPECT_EQ(f.CurrentPage, 4);
        }
        start.reset();
        form.reset();
    }
}

// An earlier version in the default folder, and one in the first folder beside it: the
// folder page proposes the next folder beside them, which Next takes without a word.
TEST_F(SetupFormTest, AnEarlierVersionInTheDefaultFolderMovesTheProposal)
{
    const std::string proposal = kv::ProgramFilesDir + "Korvane/Quellbox";
    WriteVersioned(proposal + "/quellbox", "4.2.0.0");
    WriteVersioned(proposal + " 2/quellbox", "4.5.0.0");
    MessageRecorder shown;
    TSetupForm& f = Open([&](TKvXPackDescription& d) {
        MinimalPackage(d);
        TKvXPackSearch search;
        search.FileName = "<install>quellbox";
        search.MinVersion = "4.0.0.0";
        search.MaxVersion = "4.99.0.0";
        d.Searches = {search};
    });
    f.Next();
    ASSERT_EQ(f.CurrentPage, 4);
    EXPECT_EQ(Str(f.FolderEdit->text()), proposal + " 3");
    f.Next();
    EXPECT_TRUE(shown.Shown.empty());
    EXPECT_EQ(f.CurrentPage, 6);
    EXPECT_EQ(MacroInstall, proposal + " 3/");
}

TEST_F(SetupFormTest, EmptyOrRelativeFolderKeepsNextDisabled)
{
    fs::create_directories(root.Path() + "Apps");
    TSetupForm& f = Open(MinimalPackage);
    f.Next();
    ASSERT_EQ(f.CurrentPage, 4);
    for (const char* text : {"", "   ", "relative/folder", "Quellbox"}) {
        f.FolderEdit->setText(text);
        EXPECT_FALSE(f.NextButton->isEnabled()) << text;
        f.Next();
        EXPECT_EQ(f.CurrentPage, 4) << text;
    }
    // A Windows path maps below the root; the tree's choice adds the folder name.
    f.FolderEdit->setText("C:\\Programs\\Quellbox");
    EXPECT_TRUE(f.NextButton->isEnabled());
    ASSERT_TRUE(f.FolderTree->SetPath(root.Path() + "Apps"));
    EXPECT_EQ(Str(f.FolderEdit->text()), root.Path() + "Apps/Quellbox");
    Screen("Folder");
    f.Next();
    EXPECT_EQ(MacroInstall, root.Path() + "Apps/Quellbox/");
}

// A typed folder loses its "." and ".." before anything uses it: the install folder is the
// folder they lead to as text, never a path that climbs out of it later.
TEST_F(SetupFormTest, ATypedFolderLosesItsDotSegments)
{
    TSetupForm& f = Open(MinimalPackage);
    f.Next();
    ASSERT_EQ(f.CurrentPage, 4);
    const std::string r = root.Path();
    const std::vector<std::pair<std::string, std::string>> cases = {
        {r + "home/user/..", r + "home/"},
        {r + "Apps/./Quellbox", r + "Apps/Quellbox/"},
        {r + "Apps/x/../Quellbox/", r + "Apps/Quellbox/"},
        {r + "Apps//Quellbox/.", r + "Apps/Quellbox/"},
        {"/..", "/"},
    };
    for (const auto& [typed, folder] : cases) {
        f.FolderEdit->setText(QString::fromStdString(typed));
        f.Next();
        EXPECT_EQ(f.CurrentPage, 6) << typed;
        EXPECT_EQ(MacroInstall, folder) << typed;
        EXPECT_NE(f.Summary->SaveToString().find("\t" + folder + "\r\n"), std::string::npos) << typed;
        f.Back();
    }
}

// The icons page keeps a group that would lie beside or above the start menu (".." or "."
// in it, a leading "/" or a drive), or none at all, with a message, as the folder page keeps
// a folder it refuses; a plain name or a path of names goes on.
TEST_F(SetupFormTest, TheIconsPageRefusesAGroupOutsideTheStartMenu)
{
    TSetupForm& f = Open([this](TKvXPackDescription& d) { Full(d); });
    f.LicenseCheck->setChecked(true);
    f.ShowPageIdx(5);
    ASSERT_EQ(f.CurrentPage, TSetupForm::pgIcons);
    struct Case {
        std::string group;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"../x", false},     {"a/../../x", false}, {"..", false},        {"./x", false},
        {"a\\..\\..\\x", false}, {"/x", false}, {"\\x", false}, {"/", false},
        {"C:\\Menu", false}, {"", false},    {"x/..", false},      {"My Mail", true},
        {"Korvane/Quellbox", true}, {"..x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const std::string said = TryGroup(c.group, c.accepted, c.group == "../x" ? "Icons-Refused" : "");
        if (c.accepted) continue;
        EXPECT_EQ(said, "The Start Menu folder \"" + c.group +
                            "\" cannot be used. Type the name of a folder inside the Start Menu, "
                            "without \".\" or \"..\" parts and not beginning with \"/\".");
    }
}

namespace {

// A package of the folder and icons pages only: 0, 4, 5, 6, 7, 10.
void FolderAndGroupPages(TKvXPackDescription& d)
{
    MinimalPackage(d);
    d.GroupName = "Korvane Quellbox";
}

// The folders of the start menu's programs folder, as the bytes on disk.
std::set<std::string> ProgramGroups()
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(platform::SpecialFolderPath(platform::sfPrograms)))
        if (e.is_directory()) names.insert(e.path().filename().string());
    return names;
}

}  // namespace

// A folder and a group typed in the user's own letters (accents, Cyrillic, Chinese, a letter
// outside the basic plane), or a group picked from the list of existing ones, are on disk as
// the UTF-8 of what the pages show: the summary shows them so, the program lands in the
// folder, and the links in the group; a group picked from the list is that folder, never a
// second one beside it.
TEST_F(SetupFormTest, FoldersAndGroupsInTheUsersOwnLettersAreOnDiskAsShown)
{
    fs::create_directories(platform::SpecialFolderPath(platform::sfPrograms) + "B\xc3\xbcro");
    struct Case {
        const char* folder;  // UTF-8, below the root
        const char* group;   // UTF-8; picked from the list when picked is set
        bool picked;
    };
    const std::vector<Case> cases = {
        {"Programme \xc3\xbc", "Caf\xc3\xa9 \xc3\x9c \xd0\x9f\xd0\xbe\xd1\x87\xd1\x82\xd0\xb0", false},
        {"\xe7\xa8\x8b\xe5\xba\x8f \xf0\x9f\x93\xa7", "\xe9\x82\xae\xe4\xbb\xb6/\xc3\x9cnter", false},
        {"Apps \xc3\xa4", "B\xc3\xbcro", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        MessageRecorder shown;
        const std::set<std::string> groupsBefore = ProgramGroups();
        TSetupForm& f = Open(FolderAndGroupPages);
        f.Next();
        ASSERT_EQ(f.CurrentPage, TSetupForm::pgFolder);
        const QString folder = QString::fromUtf8(root.Path() + c.folder);
        f.FolderEdit->setText(folder);
        f.Next();
        ASSERT_EQ(f.CurrentPage, TSetupForm::pgIcons);
        const QString group = QString::fromUtf8(c.group);
        if (c.picked) {
            const QList<QListWidgetItem*> rows = f.ExistingList->findItems(group, Qt::MatchExactly);
            ASSERT_EQ(rows.size(), 1);
            f.ExistingList->setCurrentItem(rows[0]);
            EXPECT_EQ(f.GroupEdit->text(), group);
        } else {
            f.GroupEdit->setText(group);
        }
        f.Next();
        ASSERT_EQ(f.CurrentPage, TSetupForm::pgStart);
        EXPECT_EQ(MacroInstall, root.Path() + c.folder + "/");
        EXPECT_EQ(MacroGroup, c.group);
        EXPECT_EQ(f.Summary->toPlainText(), "Destination Folder:\n\t" + folder + "/\n\nStart Menu Folder:\n\t" + group +
                                                "\n\nCreate a desktop icon");
        if (&c == &cases[0]) Screen("Start-Summary-Programme-u-umlaut");
        f.Next();
        ASSERT_EQ(f.CurrentPage, TSetupForm::pgFinish);
        EXPECT_TRUE(shown.Shown.empty());
        EXPECT_TRUE(fs::exists(root.Path() + c.folder + "/quellbox"));
        const std::string groupFolder = platform::SpecialFolderPath(platform::sfPrograms) + c.group + "/";
        EXPECT_FALSE(fs::is_empty(groupFolder));  // the links
        std::set<std::string> groupsAfter = groupsBefore;
        groupsAfter.insert(std::string(c.group).substr(0, std::string(c.group).find('/')));
        EXPECT_EQ(ProgramGroups(), groupsAfter);
        start.reset();
        form.reset();
    }
}

// The icons page keeps a group whose name, or a part of it, is longer than the file system of
// the start menu takes (counted in the bytes that go to disk: a letter outside A to Z takes
// two or more), with a message that names the limit; the message box stays on the screen.
TEST_F(SetupFormTest, TheIconsPageRefusesAGroupTheFileSystemCannotHold)
{
    TSetupForm& f = Open(FolderAndGroupPages);
    f.ShowPageIdx(2);
    ASSERT_EQ(f.CurrentPage, TSetupForm::pgIcons);
    const int64_t longest = LongestNameBelow(platform::SpecialFolderPath(platform::sfPrograms));
    ASSERT_EQ(longest, 255) << "the names below assume the usual limit";
    std::string accents;
    for (int i = 0; i < 128; ++i) accents += "\xc3\xa9";  // 128 letters, 256 bytes
    struct Case {
        std::string group;  // UTF-8
        bool accepted;
    };
    const std::vector<Case> cases = {
        {std::string(300, 'a'), false},
        {"Korvane/" + std::string(256, 'b'), false},
        {std::string(256, 'c') + "/Quellbox", false},
        {accents, false},
        {accents.substr(2), true},
        {std::string(255, 'd'), true},
        {"Korvane/" + std::string(255, 'e'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group.size());
        const bool pictured = c.group.size() == 300;
        const std::string said = TryGroup(c.group, c.accepted, pictured ? "Icons-RefusedLongName" : "");
        if (c.accepted) continue;
        EXPECT_EQ(said, "The Start Menu folder \"" + c.group +
                            "\" cannot be used: its name, or a part of it between \"/\", is longer than the file "
                            "system takes (255 bytes; a letter outside A to Z takes two bytes or more). Type a "
                            "shorter name.");
        if (!pictured) continue;
        // The box as the user sees it: no wider than the screen, the reason in it.
        std::unique_ptr<TXMessageForm> box = NamedBox(Said);
        box->show();
        EXPECT_LE(box->width(), box->screen()->geometry().width());
        const QLabel* label = box->findChild<QLabel*>("MessageLabel");
        ASSERT_NE(label, nullptr);
        EXPECT_LE(label->geometry().right(), box->width());
        EXPECT_TRUE(label->text().endsWith("Type a shorter name."));
        EXPECT_TRUE(qbtest::SaveScreen(*box, "KvSetupForm", "Icons-RefusedLongName-Message"));
    }
}

namespace {

// A path of n bytes below nothing: parts of 200 bytes with "/" between them.
std::string PathOfParts(size_t n)
{
    std::string path(n, 'p');
    for (size_t i = 200; i + 1 < n; i += 201) path[i] = '/';
    return path;
}

const std::string kCyrillic = "\xd0\x9f\xd0\xbe\xd1\x87\xd1\x82\xd0\xb0";  // five letters, ten bytes
const std::string kChinese = "\xe9\x82\xae\xe4\xbb\xb6";                      // two letters, six bytes
const std::string kEnvelope = "\xf0\x9f\x93\xa7";                             // one letter, four bytes

std::string Times(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

// The icons page's refusals name a group in the user's own letters (Cyrillic, Chinese, a letter
// outside the basic plane) as it goes to disk, whatever the reason: a group outside the start
// menu, a part longer than a name may be, a whole path longer than the system takes.
TEST_F(SetupFormTest, TheIconsPageNamesARefusedGroupInTheUsersOwnLetters)
{
    TSetupForm& f = Open(FolderAndGroupPages);
    f.ShowPageIdx(2);
    ASSERT_EQ(f.CurrentPage, TSetupForm::pgIcons);
    const std::string menu = platform::SpecialFolderPath(platform::sfPrograms);
    ASSERT_EQ(LongestNameBelow(menu), 255) << "the names below assume the usual limits";
    ASSERT_EQ(platform::LongestPathIn(menu), 4096);
    enum TSaid { Outside, PartTooLong, PathTooLong };
    struct Case {
        std::string group;  // UTF-8
        TSaid said;
    };
    const std::string longPath = PathOfParts(4096);
    const std::vector<Case> cases = {
        {"/" + kCyrillic, Outside},
        {kChinese + "/..", Outside},
        {"../" + kEnvelope, Outside},
        {Times(kCyrillic, 26), PartTooLong},        // 130 letters, 260 bytes
        {"Korvane/" + Times(kChinese, 43), PartTooLong},  // 86 letters, 258 bytes
        {Times(kEnvelope, 64), PartTooLong},        // 64 letters, 256 bytes
        {kCyrillic + "/" + longPath, PathTooLong},
        {kEnvelope + "/" + longPath, PathTooLong},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group.substr(0, 40));
        const std::string said = TryGroup(c.group, false);
        const std::string start = "The Start Menu folder \"" + c.group + "\" cannot be used";
        switch (c.said) {
        case Outside:
            EXPECT_EQ(said, start + ". Type the name of a folder inside the Start Menu, without \".\" or \"..\" parts "
                                    "and not beginning with \"/\".");
            break;
        case PartTooLong:
            EXPECT_EQ(said, start + ": its name, or a part of it between \"/\", is longer than the file system "
                                    "takes (255 bytes; a letter outside A to Z takes two bytes or more). Type a "
                                    "shorter name.");
            break;
        case PathTooLong:
            EXPECT_EQ(said, start + ": its whole path, with room for the names of the links in it, is longer than "
                                    "the system takes (4096 bytes; a letter outside A to Z takes two bytes or more). "
                                    "Type a shorter name.");
            break;
        }
    }
}

// A group whose every part fits but whose whole path does not (twenty parts of 200 bytes) is
// told that its whole path is too long, not that a name is; one byte less, with room kept for
// the links' names, goes on.
TEST_F(SetupFormTest, TheIconsPageSaysWhenTheWholePathIsTooLong)
{
    TSetupForm& f = Open(FolderAndGroupPages);
    f.ShowPageIdx(2);
    ASSERT_EQ(f.CurrentPage, TSetupForm::pgIcons);
    const std::string menu = platform::SpecialFolderPath(platform::sfPrograms);
    ASSERT_EQ(platform::LongestPathIn(menu), 4096);
    std::string twenty;
    for (int i = 0; i < 20; ++i) twenty += (i ? "/" : "") + std::string(200, 'a' + i);
    // The longest group that fits: the menu, the group, "/", the room for a link's name and
    // the end of the text make 4096 bytes.
    const size_t fits = 4096 - menu.size() - 1 - static_cast<size_t>(kRoomForNames) - 1;
    const std::string said = TryGroup(twenty, false, "Icons-RefusedLongPath");
    EXPECT_EQ(said, "The Start Menu folder \"" + twenty +
                        "\" cannot be used: its whole path, with room for the names of the links in it, is longer "
                        "than the system takes (4096 bytes; a letter outside A to Z takes two bytes or more). Type a "
                        "shorter name.");
    const std::unique_ptr<TXMessageForm> box = NamedBox(Said);
    box->show();
    EXPECT_LE(box->width(), box->screen()->geometry().width());
    EXPECT_LE(box->height(), box->screen()->geometry().height());
    EXPECT_TRUE(box->findChild<QLabel*>("MessageLabel")->text().endsWith("Type a shorter name."));
    EXPECT_TRUE(qbtest::SaveScreen(*box, "KvSetupForm", "Icons-RefusedLongPath-Message"));
    EXPECT_NE(TryGroup(PathOfParts(fits + 1), false).find("\" cannot be used: its whole path"), std::string::npos);
    EXPECT_EQ(TryGroup(PathOfParts(fits), true), "");
}

// The folder page refuses a folder its file system cannot hold with the check the icons page
// makes of a group: a part longer than a name may be (300 letters typed), or a whole path
// longer than the system takes; the message names the folder in the user's own letters.
TEST_F(SetupFormTest, TheFolderPageRefusesAFolderTheFileSystemCannotHold)
{
    TSetupForm& f = Open(FolderAndGroupPages);
    f.Next();
    ASSERT_EQ(f.CurrentPage, TSetupForm::pgFolder);
    const std::string r = root.Path();
    ASSERT_EQ(platform::LongestNameIn(r), 255);
    ASSERT_EQ(platform::LongestPathIn(r), 4096);
    const std::string longPath = r + PathOfParts(4096 - r.size());
    struct Case {
        std::string folder;   // UTF-8
        const char* message;  // after the folder's name; nullptr: accepted
    };
    const std::string partTooLong = "\" cannot be used: its name, or a part of it between \"/\", is longer than the file "
                                    "system takes (255 bytes; a letter outside A to Z takes two bytes or more). Type a "
                                    "shorter name.";
    const std::vector<Case> cases = {
        {r + std::string(300, 'a'), partTooLong.c_str()},
        {r + std::string(256, 'b') + "/Quellbox", partTooLong.c_str()},
        {r + "Programme/" + Times(kCyrillic, 26), partTooLong.c_str()},
        {longPath, "\" cannot be used: its whole path, with room for the names of the files in it, is longer than "
                   "the system takes (4096 bytes; a letter outside A to Z takes two bytes or more). Choose a folder "
                   "with a shorter path."},
        {r + std::string(255, 'd'), nullptr},
        {r + "Programme/" + Times(kChinese, 42), nullptr},  // 252 bytes
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder.substr(r.size(), 40));
        const bool pictured = c.folder.size() == r.size() + 300;
        const std::string said = TryFolder(c.folder, c.message == nullptr, pictured ? "Folder-RefusedLongName" : "");
        if (!c.message) continue;
        EXPECT_EQ(said, "The folder \"" + c.folder + c.message);
        if (pictured) {
            EXPECT_TRUE(qbtest::SaveScreen(*NamedBox(Said), "KvSetupForm", "Folder-RefusedLongName-Message"));
        }
    }
}

// An error box of the install names a folder in the user's own letters: a payload file that
// cannot be written (a folder stands where it is to go) in a folder with accents and Cyrillic
// letters is named as it is on disk, with the system's reason.
TEST_F(SetupFormTest, AnInstallErrorNamesTheFolderInTheUsersOwnLetters)
{
    const std::string folder = root.Path() + "Programme \xc3\xbc " + kCyrillic + "/Quellbox/";
    fs::create_directories(folder + "quellbox/inside");
    MessageRecorder shown;
    TSetupForm& f = Open(FolderAndGroupPages);
    f.Next();
    ASSERT_EQ(f.CurrentPage, TSetupForm::pgFolder);
    f.FolderEdit->setText(QString::fromUtf8(folder));
    f.Next();
    f.Next();
    ASSERT_EQ(f.CurrentPage, TSetupForm::pgStart);
    f.Next();  // install: the program file cannot be written, which stops it
    EXPECT_TRUE(ProgramTerminating());
    EXPECT_EQ(ProgramExitCode(), kvExitFailed);
    ASSERT_EQ(shown.Shown.size(), 1u);
    const ShownMessage& m = shown.Shown[0];
    EXPECT_EQ(m.Caption, "Error");
    EXPECT_EQ(m.Icon, 32513);
    EXPECT_TRUE(ShownText(m).startsWith(
        QString::fromUtf8("Unable to create file " + folder + "quellbox\r\nThe system says: Is a directory.\r\n")))
        << ShownText(m).toStdString();
    const std::unique_ptr<TXMessageForm> box = NamedBox(m);
    box->show();
    EXPECT_TRUE(box->findChild<QLabel*>("MessageLabel")->text().contains(QString::fromUtf8(kCyrillic)));
    EXPECT_TRUE(qbtest::SaveScreen(*box, "KvSetupForm", "Error-UnableCreateFile-Cyrillic"));
}

// A step that fails (here the start-menu group, where a file of that name stands) is shown,
// the install goes on, and the finish page says that the setup is not complete; Finish then
// ends with the status of a failed install.
TEST_F(SetupFormTest, AFailedStepMakesTheSetupIncomplete)
{
    WriteFile(platform::SpecialFolderPath(platform::sfPrograms) + "Korvane Quellbox", "in the way");
    MessageRecorder shown;
    TSetupForm& f = Open(FolderAndGroupPages);
    f.ShowPageIdx(3);
    ASSERT_EQ(f.CurrentPage, TSetupForm::pgStart);
    f.Next();
    ASSERT_EQ(f.CurrentPage, TSetupForm::pgFinish);
    EXPECT_FALSE(shown.Shown.empty());
    EXPECT_TRUE(fs::exists(InstallFolder() + "quellbox"));
    EXPECT_EQ(Caption(), "Setup Not Complete");
    EXPECT_EQ(Str(f.FinishText->text()).rfind("Setup has installed Quellbox, but not every part of it", 0), 0u);
    Screen("Finish-Incomplete");
    f.LaunchCheck->setChecked(false);
    f.Cancel();  // Finish
    EXPECT_TRUE(ProgramTerminating());
    EXPECT_EQ(ProgramExitCode(), kvExitFailed);
}

// Without a folder page the summary page takes the data text's folder: an empty or relative
// one keeps Install disabled, and nothing is installed in the current folder.
TEST_F(SetupFormTest, WithoutAFolderPageAnEmptyOrRelativeFolderKeepsInstallDisabled)
{
    for (const char* folder : {"", "relative\\Quellbox"}) {
        SCOPED_TRACE(folder);
        MacroInstall.clear();
        TSetupForm& f = Open(
            [folder](TKvXPackDescription& d) {
                MinimalPackage(d);
                d.DefaultFolder = folder;
            },
            NoDefaultFolder);
        f.Next();
        ASSERT_EQ(f.CurrentPage, 6);
        EXPECT_FALSE(f.NextButton->isEnabled());
        f.Next();
        EXPECT_EQ(f.CurrentPage, 6);
        EXPECT_FALSE(fs::exists(Kvui() + "Quellbox.ui3"));
        EXPECT_FALSE(fs::exists("relative"));
        start.reset();
        form.reset();
    }
}

TEST_F(SetupFormTest, InstallImportAndFinishLaunch)
{
    MessageRecorder shown;
    qbtest::ScopedEnv launchLog("QB_LAUNCH_LOG", root.Path() + "launched.txt");
    TSetupForm& f = Open([this](TKvXPackDescription& d) { Full(d); }, [](TKvXInstall& s) {
        s.LaunchParams = "first \"two words\" 'single' $HOME;touch${IFS}pwned |cat `id` \"a \\\"quote\\\"\"";
    });
    f.LicenseCheck->setChecked(true);
    f.ShowPageIdx(3);
    f.ComponentList->item(1)->setCheckState(Qt::Unchecked);  // no sounds
    f.ShowPageIdx(5);
    f.Next();
    ASSERT_EQ(f.CurrentPage, 6);
    f.Next();  // install
    ASSERT_EQ(f.CurrentPage, 8);
    EXPECT_TRUE(shown.Shown.empty());
    EXPECT_TRUE(fs::exists(InstallFolder() + "quellbox"));
    EXPECT_FALSE(fs::exists(InstallFolder() + "mail.wav"));
    EXPECT_TRUE(fs::exists(Kvui() + "Quellbox.ui3"));
    EXPECT_TRUE(fs::exists(Kvui() + "000903st.lg"));  // the language of the install, for the uninstaller
    EXPECT_FALSE(fs::exists(InstallFolder() + "Settings.ini"));
    EXPECT_EQ(Str(f.NextButton->text()), "Import");
    EXPECT_EQ(Str(f.CancelButton->text()), "Skip");
    EXPECT_TRUE(f.BackButton->isHidden());
    Screen("Upgrade");
    f.Next();  // import
    EXPECT_EQ(f.CurrentPage, 10);
    EXPECT_EQ(ReadFile(InstallFolder() + "Settings.ini"), "old settings");
    EXPECT_FALSE(ProgramTerminating());
    Screen("Finish");
    f.Cancel();  // Finish: closes and starts the program
    EXPECT_TRUE(ProgramTerminating());
    EXPECT_TRUE(shown.Shown.empty());
    ASSERT_TRUE(WaitForFile(root.Path() + "launched.txt"));
    EXPECT_EQ(ReadFile(root.Path() + "launched.txt"),
              "first\ntwo words\n'single'\n$HOME;touch${IFS}pwned\n|cat\n`id`\na \"quote\"\n");
}

TEST_F(SetupFormTest, SkipLeavesTheOldDataAndAPresentLanguageFileStays)
{
    WriteFile(Kvui() + "000903st.lg", "mine");
    TSetupForm& f = Open([this](TKvXPackDescription& d) { Full(d); });
    f.LicenseCheck->setChecked(true);
    f.LaunchCheck->setChecked(false);
    f.ShowPageIdx(6);
    f.Next();
    ASSERT_EQ(f.CurrentPage, 8);
    f.Cancel();  // Skip
    EXPECT_EQ(f.CurrentPage, 10);
    EXPECT_FALSE(fs::exists(InstallFolder() + "Settings.ini"));
    EXPECT_EQ(ReadFile(Kvui() + "000903st.lg"), "mine");
    EXPECT_FALSE(ProgramTerminating());
}

TEST_F(SetupFormTest, CloseQueryOnEveryPageButFinish)
{
    TSetupForm& f = Open([this](TKvXPackDescription& d) { Full(d); });
    for (int idx : {0, 2, 6, 8}) {
        f.ShowPageIdx(idx);
        for (int32_t answer : {1, 2}) {
            ClearProgramTermination();
            MessageRecorder shown({answer});
            EXPECT_FALSE(qbtest::ClickCloseBox(f));
            ASSERT_EQ(shown.Shown.size(), 1u);
            const ShownMessage& m = shown.Shown[0];
            EXPECT_EQ(m.Caption, "Exit Setup");
            EXPECT_EQ(m.Text.substr(0, 40), "Setup is not complete. If you quit the S");
            EXPECT_EQ(m.Icon, 32515);
            EXPECT_EQ(m.Default, 0);
            EXPECT_EQ(m.Buttons, (std::vector<std::pair<std::string, int32_t>>{{"Resume", 1}, {"Exit Setup", 2}}));
            EXPECT_EQ(ProgramTerminating(), answer == 2) << idx;
        }
    }
    // Cancel and Esc ask the same (but Skip on the upgrade page).
    ClearProgramTermination();
    f.ShowPageIdx(0);
    {
        MessageRecorder shown({2});
        f.Cancel();
        EXPECT_EQ(shown.Shown.size(), 1u);
        EXPECT_TRUE(ProgramTerminating());
    }
    ClearProgramTermination();
    {
        MessageRecorder shown({1});
        qbtest::PressKey(f, Qt::Key_Escape);
        EXPECT_EQ(shown.Shown.size(), 1u);
        EXPECT_FALSE(ProgramTerminating());
    }
    ClearProgramTermination();
    f.LaunchCheck->setChecked(false);
    f.ShowPageIdx(10);
    MessageRecorder shown;
    EXPECT_TRUE(qbtest::ClickCloseBox(f));
    EXPECT_TRUE(shown.Shown.empty());
    EXPECT_TRUE(ProgramTerminating());
}

TEST_F(SetupFormTest, StartErrorsEndWithoutTheWizard)
{
    const TestPackage good = MakeTestPackage(root.Path(), "good.pkg");
    const TestPackage admin = MakeTestPackage(root.Path(), "admin.pkg", {}, [](TKvXInstall& s) { s.RequiresAdmin = true; });
    WriteFile(root.Path() + "damaged.pkg", ReadFile(good.Path).substr(0, static_cast<size_t>(good.SetupOffset) + 50));
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"-setup", "-f:" + good.Path}, "Error Starting Setup"},
        {{"-setup", "-s:77", "-f:" + good.Path}, "Error Starting Setup"},
        {{"-setup", "-s:0", "-f:" + root.Path() + "damaged.pkg"}, "Error Starting Setup"},
        {{"-setup", "-s:0", "-f:" + admin.Path}, "Warning"},
    };
    for (const auto& [args, caption] : cases) {
        ClearProgramTermination();
        MessageRecorder shown;
        TSetupForm f(args);
        EXPECT_FALSE(f.ReadSetup({}));
        EXPECT_TRUE(ProgramTerminating());
        ASSERT_EQ(shown.Shown.size(), 1u);
        EXPECT_EQ(shown.Shown[0].Caption, caption);
        EXPECT_FALSE(f.isVisible());
    }
}

TEST_F(SetupFormTest, RunningCopyIsClosedOrTheSetupCancelled)
{
    for (bool obey : {true, false}) {
        SCOPED_TRACE(obey ? "obeys" : "ignores");
        ClearProgramTermination();
        qbtest::ChildProcess copy({"--child", "running-copy", "Korvane Quellbox", "Quellbox", obey ? "1" : "0"});
        ASSERT_EQ(copy.ReadLine(), "ready");
        MessageRecorder shown({2});  // Cancel when asked to close it by hand
        fs::remove_all(InstallFolder());  // what the first round installed
        fs::remove_all(Kvui());
        TSetupForm& f = Open(MinimalPackage, NoDefaultFolder);
        f.CloseWaitMs = obey ? 30000 : 0;  // the obeying copy ends long before
        f.Next();
        f.Next();
        EXPECT_EQ(copy.ReadLine(), "asked");
        if (obey) {
            EXPECT_EQ(copy.Wait(), 0);
            EXPECT_TRUE(shown.Shown.empty());
            EXPECT_EQ(f.CurrentPage, 10);
            EXPECT_TRUE(fs::exists(InstallFolder() + "quellbox"));
        } else {
            ASSERT_EQ(shown.Shown.size(), 1u);
            EXPECT_EQ(shown.Shown[0].Text,
                      "Unable to automatically close Quellbox!\r\nExit from Quellbox and then click OK.");
            EXPECT_EQ(shown.Shown[0].Caption, "Warning");
            EXPECT_EQ(shown.Shown[0].Buttons.size(), 2u);
            EXPECT_TRUE(ProgramTerminating());
            EXPECT_FALSE(fs::exists(InstallFolder()));
            EXPECT_FALSE(fs::exists(Kvui() + "Quellbox.ui3"));
        }
        start.reset();
        form.reset();
    }
}

TEST_F(SetupFormTest, CloseRequestDuringTheInstallIsIgnored)
{
    MessageRecorder shown;
    TSetupForm& f = Open(MinimalPackage, NoDefaultFolder);
    auto progress = f.Package.SetupData.OnProgress;
    int requests = 0;
    bool accepted = false;
    f.Package.SetupData.OnProgress = [&](TObject* o, uint8_t stage, int32_t percent, const std::string& text) {
        progress(o, stage, percent, text);
        if (requests++ == 0) {
            EXPECT_TRUE(f.Busy());
            EXPECT_FALSE(f.CancelButton->isEnabled());
            accepted = qbtest::ClickCloseBox(f);
            Screen("Installing");
        }
    };
    f.Next();
    f.Next();
    EXPECT_GT(requests, 0);
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(shown.Shown.empty());  // no question
    EXPECT_FALSE(ProgramTerminating());
    EXPECT_EQ(f.CurrentPage, 10);
    EXPECT_TRUE(fs::exists(Kvui() + "Quellbox.ui3"));
}

TEST_F(SetupFormTest, LinksInTheTextBoxesOpenWebPagesAndMail)
{
    qbtest::StubPrograms stubs(root.Path());
    stubs.Add("xdg-open", 0);
    stubs.Add("xdg-email", 0);
    TSetupForm& f = Open([this](TKvXPackDescription& d) { Full(d); });
    MessageRecorder shown;
    emit f.ReadmeText->URLClick("https://example.org/quellbox?a=1&b=2", Qt::LeftButton);
    EXPECT_EQ(stubs.WaitForCalls("xdg-open", 1), (std::vector<qbtest::TCall>{{"https://example.org/quellbox?a=1&b=2"}}));
    emit f.LicenseText->URLClick("mailto:support@example.org", Qt::LeftButton);
    EXPECT_EQ(stubs.WaitForCalls("xdg-email", 1), (std::vector<qbtest::TCall>{{"mailto:support@example.org"}}));
    emit f.ReadmeText->URLClick("https://example.org/right", Qt::RightButton);  // only the left button opens
    EXPECT_TRUE(shown.Shown.empty());
    // Anything but a web or mail address is refused, and said so.
    emit f.DescriptionText->URLClick("file:///etc/passwd", Qt::LeftButton);
    ASSERT_EQ(shown.Shown.size(), 1u);
    EXPECT_NE(shown.Shown[0].Text.find("file:///etc/passwd"), std::string::npos);
    EXPECT_EQ(stubs.Calls("xdg-open").size(), 1u);
}
