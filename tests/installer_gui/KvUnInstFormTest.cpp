// The uninstall window driven off screen: the start from a quoted log, the logs it refuses,
// the log chosen in the open dialog, the data text's install folder, the language of the
// install and the rights; the run itself (a second load that fails runs nothing), a close
// request during it, and the leftover folders with No, Yes, Delete and Delete All.
#include "installer/gui/KvUnInstForm.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextDocument>

#include <fcntl.h>
#include <stdio.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/gui/XQtStrings.h"
#include "installer/KvData.h"
#include "installer/KvSetupRead.h"
#include "installer/KvXInstFileObjects.h"
#include "installer/KvlgStream.h"
#include "installer/SetupPackageUtil.h"
#include "WizardTest.h"
#include "installer/gui/KvInstApp.h"
#include "installer/gui/KvWizardParts.h"
#include "platform/SpecialFolders.h"
#include "shared/gui/KvShellCtrls.h"
#include "support/BindMount.h"
#include "support/ChildProcess.h"
#include "support/Screens.h"
#include "support/WindowSystem.h"

using namespace insttest;
using namespace kvinst;
namespace fs = std::filesystem;

namespace {

std::string Str(const QString& s) { return QStringToWin1252(s); }

class UnInstFormTest : public WizardTest {
protected:
    void SetUp() override
    {
        WizardTest::SetUp();
        exeDir_ = kv::ExeDir;
    }
    void TearDown() override
    {
        form.reset();
        kv::ExeDir = exeDir_;
        WizardTest::TearDown();
    }
    std::string Log() const { return Kvui() + "Quellbox.ui3"; }
    std::string Leftover() const { return root.Path() + "Leftover/"; }
    std::string Outside() const { return root.Path() + "Outside/"; }

    // Installs a package (made by the packer) without windows; its log lists two leftover
    // folders when offerClean is set: Leftover (made here, with a file, a sub-folder and a
    // link to a folder outside) and one that never exists.
    // cleanFolders, when given, are the folders the log offers instead.
    void Install(bool offerClean = true, const std::vector<std::string>& cleanFolders = {})
    {
        const TestPackage p = MakeTestPackage(root.Path(), "setup.pkg", [&](TKvXPackDescription& d) {
            d.OfferCleanFolders = offerClean;
            d.CleanFolders = cleanFolders;
            if (cleanFolders.empty()) d.CleanFolders = {Leftover(), root.Path() + "Never"};
        }, [](TKvXInstall& s) {
            s.Color1 = 0x00FFFFFF;
            s.Color3 = 0x00800000;
            s.Color4 = 0x00C0C0C0;
        });
        TKvSetupPackage package;
        ASSERT_EQ(ReadSetupPackage({"-setup", "-s:0", "-f:" + p.Path}, package), TKvSetupReadResult::Ready);
        ASSERT_TRUE(package.SetupData.Install(package.PackageStream.get()));
        ASSERT_TRUE(fs::exists(Log()));
        WriteFile(Leftover() + "Settings.ini", "user data");
        WriteFile(Leftover() + "Logs/today.log", "log");
        WriteFile(Outside() + "keep.txt", "keep");
        fs::create_directory_symlink(Outside(), Leftover() + "link");
    }
    TUnInstForm& Start(const std::vector<std::string>& args)
    {
        form = std::make_unique<TUnInstForm>();
        form->CloseWaitMs = 0;
        form->Start(args);
        return *form;
    }
    void Screen(const std::string& name) { EXPECT_TRUE(qbtest::SaveScreen(*form, "KvUnInstForm", name)); }
    // A log written by hand (no records) that offers the folders (one a line), saved as name
    // below the root; its path.
    // adjust, when given, changes the log before it is saved (adds records, say).
    std::string HandLog(const std::string& name, const std::vector<std::string>& offered,
                        const std::string& installFolder = {}, const std::function<void(TKvXUndo&)>& adjust = {})
    {
        TKvXUndo log;
        log.Version = 3000;
        log.LanguageId = 9;
        log.DisplayName = "Quellbox";
        log.Color1 = 0x00FFFFFF;  // the header colours, as the setup writes them
        log.Color3 = 0x00800000;
        log.Color4 = 0x00C0C0C0;
        log.InstallFolder = installFolder;
        log.OfferCleanFolders = true;
        std::string list;
        for (const std::string& line : offered) list += line + "\r\n";
        log.DataText = "<clean folder>" + list + "</clean folder>";
        if (adjust) adjust(log);
        const std::string file = root.Path() + name;
        EXPECT_TRUE(log.SaveToFile(file));
        return file;
    }

    std::unique_ptr<TUnInstForm> form;
    std::string exeDir_;
};

// The row of path in the tree, up to three levels deep.
QModelIndex RowBelow(TKvShellFolderModel& m, const QModelIndex& parent, const std::string& path, int depth)
{
    if (m.canFetchMore(parent)) m.fetchMore(parent);
    for (int r = 0; r < m.rowCount(parent); ++r) {
        const QModelIndex row = m.index(r, 0, parent);
        if (m.PathOf(row) == path) return row;
        if (depth > 1) {
            const QModelIndex found = RowBelow(m, row, path, depth - 1);
            if (found.isValid()) return found;
        }
    }
    return {};
}

QModelIndex RowOf(TKvMultiShellTreeView& tree, const std::string& path)
{
    return RowBelow(tree.Model(), QModelIndex(), path, 3);
}

}  // namespace

TEST_F(UnInstFormTest, RemovesTheInstallationFromAQuotedLog)
{
    Install();
    MessageRecorder shown;
    TUnInstForm& f = Start({"\"" + Log() + "\""});
    EXPECT_TRUE(shown.Shown.empty());
    EXPECT_FALSE(ProgramTerminating());
    ASSERT_TRUE(f.isVisible());
    EXPECT_EQ(f.LogPath, Log());
    EXPECT_EQ(Str(f.windowTitle()), "Removing Program From Your Computer");
    EXPECT_EQ(Str(f.Header->PageLabel->text()), "Confirm Uninstall");
    EXPECT_EQ(Str(f.StartTitle->text()), "Removing: Quellbox");
    EXPECT_NE(Str(f.StartText->text()).find("Removing files from folder:\r\n " + InstallFolder()), std::string::npos);
    EXPECT_FALSE(f.NextButton->isHidden());
    EXPECT_EQ(Str(f.CancelButton->text()), "Cancel");
    Screen("0-Start");

    int reports = 0;
    auto progress = f.Undo.OnProgress;
    f.Undo.OnProgress = [&](TObject* o, uint8_t stage, int32_t percent, const std::string& text) {
        progress(o, stage, percent, text);
        if (reports++ == 2) {
            EXPECT_EQ(f.Page, 1);
            EXPECT_FALSE(f.CancelButton->isEnabled());
            EXPECT_TRUE(f.NextButton->isHidden());
            EXPECT_FALSE(qbtest::ClickCloseBox(f));  // ignored while the run goes on
            Screen("1-Removing");
        }
    };
    f.Next();
    EXPECT_GT(reports, 2);
    EXPECT_TRUE(shown.Shown.empty());
    EXPECT_FALSE(ProgramTerminating());
    EXPECT_EQ(f.Page, 2);
    EXPECT_EQ(f.ProgressBar->value(), 100);
    EXPECT_FALSE(fs::exists(InstallFolder() + "quellbox"));
    EXPECT_FALSE(fs::exists(Log()));
    EXPECT_EQ(Str(f.Header->PageLabel->text()), "Uninstall Complete");
    EXPECT_EQ(Str(f.FinishText->text()), "The following files were created before or after the installation.");
    EXPECT_EQ(f.CleanFolders.Count(), 1);  // the folder that never existed is not offered
    EXPECT_FALSE(f.FolderTree->isHidden());
    EXPECT_FALSE(f.DeleteAllButton->isHidden());
    EXPECT_EQ(Str(f.CancelButton->text()), "Finish");
    EXPECT_TRUE(f.CancelButton->isEnabled());
    Screen("2-Finish-Leftovers");
    f.Cancel();
    EXPECT_TRUE(ProgramTerminating());
    EXPECT_TRUE(fs::exists(Leftover() + "Settings.ini"));  // Finish deletes nothing
}

TEST_F(UnInstFormTest, LeftoverFoldersAskBeforeTheyGo)
{
    Install();
    TUnInstForm& f = Start({Log()});
    {
        MessageRecorder shown;
        f.Next();
        EXPECT_TRUE(shown.Shown.empty());
    }
    const std::string listed = "Are you sure you want to delete these folders and their contents?\r\n  " +
                               RemoveBackslash(Leftover());
    // Delete without a selection does nothing; No keeps the folder and the tree.
    {
        MessageRecorder shown({7});
        f.Delete();
        EXPECT_TRUE(shown.Shown.empty());
        f.DeleteAll();
        ASSERT_EQ(shown.Shown.size(), 1u);  // one question; the folder that never existed is not listed
        EXPECT_EQ(shown.Shown[0].Text, listed);
        EXPECT_EQ(shown.Shown[0].Caption, "Confirm");
        EXPECT_EQ(shown.Shown[0].Icon, 32514);
        EXPECT_EQ(shown.Shown[0].Default, 1);  // No
        EXPECT_TRUE(fs::exists(Leftover() + "Settings.ini"));
        EXPECT_TRUE(RowOf(*f.FolderTree, RemoveBackslash(Leftover())).isValid());
    }
    // A file is deleted after its own question.
    for (const int answer : {7, 6}) {
        MessageRecorder shown({answer});
        const QModelIndex file = RowOf(*f.FolderTree, Leftover() + "Settings.ini");
        ASSERT_TRUE(file.isValid());
        f.FolderTree->setCurrentIndex(file);
        f.Delete();
        ASSERT_EQ(shown.Shown.size(), 1u);
        EXPECT_EQ(shown.Shown[0].Text, "Are you sure you want to delete " + Leftover() + "Settings.ini?");
        EXPECT_EQ(fs::exists(Leftover() + "Settings.ini"), answer == 7);
        EXPECT_EQ(RowOf(*f.FolderTree, Leftover() + "Settings.ini").isValid(), answer == 7);
    }
    // The link inside is a row of its own with nothing below it, as nothing behind it goes;
    // Delete on it would take the link alone (No here: Delete All takes it below).
    {
        MessageRecorder shown({7});
        const QModelIndex link = RowOf(*f.FolderTree, Leftover() + "link");
        ASSERT_TRUE(link.isValid());
        EXPECT_FALSE(f.FolderTree->Model().hasChildren(link));
        EXPECT_FALSE(RowOf(*f.FolderTree, Leftover() + "link/keep.txt").isValid());
        f.FolderTree->setCurrentIndex(link);
        f.Delete();
        ASSERT_EQ(shown.Shown.size(), 1u);
        EXPECT_EQ(shown.Shown[0].Text, "Are you sure you want to delete " + Leftover() + "link?");
        EXPECT_TRUE(fs::is_symlink(Leftover() + "link"));
        EXPECT_EQ(ReadFile(Outside() + "keep.txt"), "keep");
    }
    // Yes: the folder goes; the link inside goes as a link, the folder it points to stays.
    {
        MessageRecorder shown({6});
        f.DeleteAll();
        ASSERT_EQ(shown.Shown.size(), 1u);
        EXPECT_EQ(shown.Shown[0].Text, listed);
        EXPECT_FALSE(fs::exists(Leftover()));
        EXPECT_EQ(ReadFile(Outside() + "keep.txt"), "keep");
        EXPECT_FALSE(RowOf(*f.FolderTree, RemoveBackslash(Leftover())).isValid());
        // Nothing is left to offer: the page says so and the buttons rest.
        EXPECT_EQ(Str(f.FinishText->text()), "Nothing is left of the installation.");
        EXPECT_FALSE(f.DeleteButton->isEnabled());
        EXPECT_FALSE(f.DeleteAllButton->isEnabled());
        Screen("2-Finish-Deleted");
    }
    // Nothing left: Delete All asks nothing.
    MessageRecorder shown;
    f.DeleteAll();
    EXPECT_TRUE(shown.Shown.empty());
}

// The leftover offer never names the home folder, "/", a special folder, a folder holding
// one, a link to a folder or a folder reached through a link; Delete All asks once for what
// it may delete.
TEST_F(UnInstFormTest, TheHomeSpecialAndLinkedFoldersAreNeverOffered)
{
    const char* oldHome = std::getenv("HOME");
    const std::string home = root.Path() + "home/";
    ::setenv("HOME", home.c_str(), 1);
    fs::create_directories(home + "Documents");
    WriteFile(home + "mail.txt", "the user's");
    WriteFile(Outside() + "sub/keep.txt", "keep");
    fs::create_directory_symlink(Outside(), root.Path() + "Linked");
    const std::vector<std::string> refused = {
        home, RemoveBackslash(home), "/", root.Path(), kv::ProgramFilesDir,
        platform::SpecialFolderPath(platform::sfPersonal), platform::SpecialFolderPath(platform::sfAppData),
        platform::SpecialFolderPath(platform::sfDesktopDirectory), root.Path() + "Linked",
        root.Path() + "Linked/sub", "relative/folder"};
    const TestPackage p = MakeTestPackage(root.Path(), "setup.pkg", [&](TKvXPackDescription& d) {
        d.CleanFolders = refused;
        d.CleanFolders.push_back(Leftover());
    });
    TKvSetupPackage package;
    ASSERT_EQ(ReadSetupPackage({"-setup", "-s:0", "-f:" + p.Path}, package), TKvSetupReadResult::Ready);
    ASSERT_TRUE(package.SetupData.Install(package.PackageStream.get()));
    WriteFile(Leftover() + "Settings.ini", "user data");
    const std::set<std::string> kept = [&] {
        std::set<std::string> files;
        for (const auto& e : fs::recursive_directory_iterator(home)) files.insert(e.path().string());
        return files;
    }();

    TUnInstForm& f = Start({Log()});
    {
        MessageRecorder shown;
        f.Next();
        EXPECT_TRUE(shown.Shown.empty());
    }
    ASSERT_EQ(f.CleanFolders.Count(), 1);
    EXPECT_EQ(f.CleanFolders[0], Leftover());
    MessageRecorder shown({6});
    f.DeleteAll();
    ASSERT_EQ(shown.Shown.size(), 1u);
    EXPECT_EQ(shown.Shown[0].Text, "Are you sure you want to delete these folders and their contents?\r\n  " +
                                       RemoveBackslash(Leftover()));
    EXPECT_FALSE(fs::exists(Leftover()));
    std::set<std::string> after;
    for (const auto& e : fs::recursive_directory_iterator(home)) after.insert(e.path().string());
    EXPECT_EQ(after, kept);
    EXPECT_EQ(ReadFile(Outside() + "sub/keep.txt"), "keep");
    // A protected folder given to the folder deletion directly is refused too.
    MessageRecorder again({6});
    EXPECT_FALSE(f.DeleteFolderAsked(RemoveBackslash(home)));
    EXPECT_TRUE(fs::exists(home + "mail.txt"));
    if (oldHome)
        ::setenv("HOME", oldHome, 1);
    else
        ::unsetenv("HOME");
}

// A record that cannot be undone (a file of the user's in the install folder keeps the
// folder) makes the finish page say that the uninstall was not completed and name it.
TEST_F(UnInstFormTest, APartlyFailedUninstallSaysWhatIsLeft)
{
    Install(false);
    WriteFile(InstallFolder() + "mine.txt", "the user's");
    TUnInstForm& f = Start({Log()});
    MessageRecorder shown;
    f.Next();
    EXPECT_TRUE(shown.Shown.empty());
    EXPECT_EQ(f.Page, 2);
    EXPECT_FALSE(f.Complete);
    const std::string text = Str(f.FinishText->text());
    EXPECT_EQ(text.rfind("Uninstall was not completed. These items could not be removed:\r\n  " + InstallFolder(), 0),
              0u)
        << text;
    EXPECT_EQ(text.find("Uninstall successfully completed"), std::string::npos);
    EXPECT_EQ(Str(f.Header->PageLabel->text()), "Uninstall Not Complete");
    EXPECT_FALSE(fs::exists(InstallFolder() + "quellbox"));
    EXPECT_TRUE(fs::exists(InstallFolder() + "mine.txt"));
    Screen("2-Finish-Incomplete");
}

// The finish page of a partly failed uninstall tells one story, with leftovers offered or
// not, before and after they are deleted: its caption says the uninstall is not complete, its
// text names what is left and never that nothing is left or that all went well.
TEST_F(UnInstFormTest, APartlyFailedUninstallHasOneTruthfulFinishPage)
{
    Install();
    WriteFile(InstallFolder() + "a.txt", "the user's");
    TUnInstForm& f = Start({Log()});
    {
        MessageRecorder shown;
        f.Next();
        EXPECT_TRUE(shown.Shown.empty());
    }
    const std::string failed = "Uninstall was not completed. These items could not be removed:\r\n  " + InstallFolder();
    const std::string offered = "\r\n\r\nThe following files were created before or after the installation.";
    const auto check = [&](const char* name, bool leftovers) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(f.Complete);
        EXPECT_EQ(Str(f.Header->PageLabel->text()), "Uninstall Not Complete");
        EXPECT_EQ(Str(f.Header->PageShLabel->text()), "Uninstall Not Complete");
        const std::string text = Str(f.FinishText->text());
        EXPECT_EQ(text.rfind(failed, 0), 0u) << text;
        EXPECT_EQ(text.find("\r\n\r\n") != std::string::npos, leftovers) << text;
        EXPECT_EQ(text.size() > offered.size() && text.compare(text.size() - offered.size(), offered.size(), offered) == 0,
                  leftovers)
            << text;
        for (const char* never : {"Nothing is left", "successfully"}) EXPECT_EQ(text.find(never), std::string::npos) << text;
        Screen(std::string("2-Finish-Incomplete-") + name);
    };
    check("Leftovers", true);
    MessageRecorder shown({6});
    f.DeleteAll();
    EXPECT_FALSE(fs::exists(Leftover()));
    check("LeftoversDeleted", false);
    f.Cancel();
    EXPECT_TRUE(ProgramTerminating());
    EXPECT_EQ(ProgramExitCode(), kvExitFailed);
}

// The offer when an installed file could not be removed and lies in an offered folder (here
// the install folder itself, where a folder of the user's stands in the way of the program's
// file): the finish page names the file and says that the offered folder holds it as well as
// files of the user's, never that everything in it was made before or after the install.
TEST_F(UnInstFormTest, TheOfferSaysWhenItHoldsTheInstallationsOwnFiles)
{
    Install(true, {InstallFolder()});
    ASSERT_TRUE(fs::remove(InstallFolder() + "quellbox"));
    WriteFile(InstallFolder() + "quellbox/loans.flt", "the user's");  // the program's file cannot go
    WriteFile(InstallFolder() + "mine.txt", "the user's");
    TUnInstForm& f = Start({Log()});
    {
        MessageRecorder shown;
        f.Next();
        EXPECT_TRUE(shown.Shown.empty());
    }
    ASSERT_EQ(f.CleanFolders.Count(), 1);
    const std::string text = Str(f.FinishText->text());
    EXPECT_NE(text.find("\r\n  " + InstallFolder() + "quellbox"), std::string::npos) << text;
    EXPECT_NE(text.find("These folders hold files that were created before or after the installation, and the files "
                        "of the installation named above that could not be removed."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("The following files were created before or after the installation."), std::string::npos);
    EXPECT_EQ(Str(f.Header->PageLabel->text()), "Uninstall Not Complete");
    Screen("2-Finish-Incomplete-OwnFilesOffered");
}

// A record of a file whose folder below the install folder has become a link stays in the log
// (nothing is reached through the link), and the finish page lists it as left whether or not
// the link's target holds a file of that name; the file of a folder that stayed a folder goes
// and is not listed.
TEST_F(UnInstFormTest, ARecordKeptByALinkOnTheWayIsListedAsLeft)
{
    struct Case {
        const char* title;
        bool link;
        bool targetHoldsName;
    };
    const Case cases[] = {{"LinkToAFolderWithoutTheFile", true, false},
                          {"LinkToAFolderWithTheFile", true, true},
                          {"AFolderOfItsOwn", false, false}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string installed = root.Path() + "Prog" + std::to_string(++n) + "/";
        const std::string outside = root.Path() + "Elsewhere" + std::to_string(n) + "/";
        const std::string file = installed + "s/keep.txt";
        WriteFile(outside + "other.txt", "the user's");
        if (c.targetHoldsName) WriteFile(outside + "keep.txt", "the user's");
        if (c.link) {
            fs::create_directories(installed);
            fs::create_directory_symlink(outside, installed + "s");
        } else {
            WriteFile(file, "installed");
        }
        const std::string log = HandLog("links.ui3", {}, installed, [&](TKvXUndo& l) {
            auto* record = new TKvXInstDelFileObject;
            record->FileName = file;
            l.Objects.Add(record);
        });

        TUnInstForm& f = Start({log});
        {
            MessageRecorder shown;
            f.Next();
            EXPECT_TRUE(shown.Shown.empty());
        }
        ASSERT_EQ(f.Page, 2);
        const std::string text = Str(f.FinishText->text());
        EXPECT_EQ(f.Complete, !c.link) << text;
        EXPECT_EQ(text.find("These items could not be removed:\r\n  " + file) != std::string::npos, c.link) << text;
        EXPECT_EQ(ReadFile(outside + "other.txt"), "the user's");
        if (c.targetHoldsName) {
            EXPECT_EQ(ReadFile(outside + "keep.txt"), "the user's");
        }
        if (!c.link) {
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

// With a folder of the user's (the projects in the home folder) bind-mounted inside an offered
// folder, the tree does not list what the mount shows, Delete refuses the mount, and Delete
// All takes the leftovers around it but nothing through it: the folder stays, with a warning,
// and so do the user's files.
TEST_F(UnInstFormTest, DeleteAllStaysOnTheOfferedFoldersFileSystem)
{
    const std::string projects = root.Path() + "home/user/projects/";
    WriteFile(projects + "p.txt", "the user's");
    WriteFile(Leftover() + "Settings.ini", "leftover");
    fs::create_directories(Leftover() + "projects");
    qbtest::BindMount bound(projects, Leftover() + "projects");
    if (!bound.Mounted()) GTEST_SKIP() << "bind mounts are not allowed here";
    TUnInstForm& f = Start({HandLog("mounted.ui3", {Leftover()})});
    f.Next();
    ASSERT_EQ(f.CleanFolders.Count(), 1);
    const QModelIndex mount = RowOf(*f.FolderTree, Leftover() + "projects");
    ASSERT_TRUE(mount.isValid());
    EXPECT_FALSE(f.FolderTree->Model().hasChildren(mount));
    EXPECT_FALSE(RowOf(*f.FolderTree, Leftover() + "projects/p.txt").isValid());
    EXPECT_TRUE(RowOf(*f.FolderTree, Leftover() + "Settings.ini").isValid());
    Screen("2-Finish-MountInside");
    {
        // Delete on the mount itself: refused, as nothing below it is the offer's.
        MessageRecorder shown({6});
        f.FolderTree->setCurrentIndex(mount);
        f.Delete();
        ASSERT_EQ(shown.Shown.size(), 1u);
        EXPECT_EQ(shown.Shown[0].Text, "Unable to delete " + Leftover() + "projects");
        EXPECT_EQ(ReadFile(projects + "p.txt"), "the user's");
    }
    MessageRecorder shown({6});
    f.DeleteAll();
    ASSERT_EQ(shown.Shown.size(), 2u);
    EXPECT_EQ(shown.Shown[1].Text, "Unable to delete " + RemoveBackslash(Leftover()));
    EXPECT_EQ(ReadFile(projects + "p.txt"), "the user's");
    EXPECT_FALSE(fs::exists(Leftover() + "Settings.ini"));
    EXPECT_TRUE(fs::exists(Leftover() + "projects/p.txt"));
}

// A folder on the way to the row chosen for Delete is exchanged with a link to a folder
// outside while the question is open: the deletion, which goes from the offered folder by
// handles, never reaches through the link; it is refused with a warning and the outside
// file or folder of the same name stays.
TEST_F(UnInstFormTest, DeleteNeverReachesThroughALinkPutOnTheWayMeanwhile)
{
    WriteFile(Leftover() + "Logs/today.log", "leftover");
    WriteFile(Leftover() + "Logs/old/1.log", "leftover");
    WriteFile(Outside() + "today.log", "keep");
    WriteFile(Outside() + "old/1.log", "keep");
    TUnInstForm& f = Start({HandLog("swap.ui3", {Leftover()})});
    f.Next();
    ASSERT_EQ(f.CleanFolders.Count(), 1);
    for (const std::string row : {"Logs/today.log", "Logs/old"}) {
        const QModelIndex index = RowOf(*f.FolderTree, Leftover() + row);
        ASSERT_TRUE(index.isValid()) << row;
        f.FolderTree->setCurrentIndex(index);
        MessageRecorder shown({6});
        shown.OnShow = [&](const ShownMessage&) {
            if (fs::is_symlink(Leftover() + "Logs")) return;
            fs::rename(Leftover() + "Logs", Leftover() + "Logs.real");
            fs::create_directory_symlink(Outside(), Leftover() + "Logs");
        };
        f.Delete();
        ASSERT_EQ(shown.Shown.size(), 2u) << row;
        EXPECT_EQ(shown.Shown[1].Text, "Unable to delete " + Leftover() + row);
        EXPECT_EQ(ReadFile(Outside() + "today.log"), "keep");
        EXPECT_EQ(ReadFile(Outside() + "old/1.log"), "keep");
        fs::remove(Leftover() + "Logs");
        fs::rename(Leftover() + "Logs.real", Leftover() + "Logs");
        f.FolderTree->Reload();
        f.FolderTree->ExpandWithin(TUnInstForm::kTreeRows, TUnInstForm::kTreeDepth);
    }
}

// The user's projects are bound onto the offered folder after the finish page showed it: what
// the mount shows is not the offer's, so Delete of a folder or file in it and Delete All are
// refused with a warning each, and nothing of the projects changes.
TEST_F(UnInstFormTest, NothingGoesFromAnOfferedFolderMountedOnMeanwhile)
{
    const std::string projects = root.Path() + "home/user/projects/";
    WriteFile(projects + "sub/p.txt", "the user's");
    WriteFile(projects + "Settings.ini", "the user's");
    WriteFile(Leftover() + "sub/old.log", "leftover");
    WriteFile(Leftover() + "Settings.ini", "leftover");
    TUnInstForm& f = Start({HandLog("mounted.ui3", {Leftover()})});
    f.Next();
    ASSERT_EQ(f.CleanFolders.Count(), 1);
    qbtest::BindMount bound(projects, Leftover());
    if (!bound.Mounted()) GTEST_SKIP() << "bind mounts are not allowed here";
    for (const std::string& path : {Leftover() + "sub", Leftover() + "Settings.ini"}) {
        MessageRecorder shown({6});
        const QModelIndex row = RowOf(*f.FolderTree, path);  // as shown before, or after the tree's reload
        ASSERT_TRUE(row.isValid()) << path;
        f.FolderTree->setCurrentIndex(row);
        f.Delete();
        ASSERT_EQ(shown.Shown.size(), 2u) << path;
        EXPECT_EQ(shown.Shown[1].Text, "Unable to delete " + path);
    }
    {
        MessageRecorder shown({6});
        f.DeleteAll();
        ASSERT_EQ(shown.Shown.size(), 2u);
        EXPECT_EQ(shown.Shown[1].Text, "Unable to delete " + RemoveBackslash(Leftover()));
    }
    EXPECT_EQ(ReadFile(projects + "sub/p.txt"), "the user's");
    EXPECT_EQ(ReadFile(projects + "Settings.ini"), "the user's");
}

// At the moment between the last look at the offered folder and the removal, a process that
// may write above it exchanges the folder above it, or the offered folder itself, with a
// same-named folder of the user's elsewhere (renameat2 RENAME_EXCHANGE). The offered folder is
// held by its handle from the look to the removal: what goes is what was offered, wherever it
// now is, and nothing of the user's folder; the offered folder's own name, now the user's,
// is not removed (a warning says so).
TEST_F(UnInstFormTest, WhatWasOfferedGoesWhileAFolderOnTheWayIsExchanged)
{
    enum Button { kDeleteAll, kDeleteFolder, kDeleteFile };
    struct Case {
        const char* name;
        Button button;
        const char* exchanged;  // below the root, with its partner in "other/"
        const char* gone;       // the offered item, below the root, where it now lies
        bool warned;
    };
    const std::vector<Case> cases = {
        {"Delete All, the folder above", kDeleteAll, "place", "other/Leftover", false},
        {"Delete All, the offered folder", kDeleteAll, "place/Leftover", "other/Leftover/Logs", true},
        {"Delete of a folder, the folder above", kDeleteFolder, "place", "other/Leftover/Logs", false},
        {"Delete of a folder, the offered folder", kDeleteFolder, "place/Leftover", "other/Leftover/Logs", false},
        {"Delete of a file, the offered folder", kDeleteFile, "place/Leftover", "other/Leftover/Settings.ini", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string r = root.Path() + c.name + "/";
        const std::string offered = r + "place/Leftover/";
        WriteFile(offered + "Settings.ini", "leftover");
        WriteFile(offered + "Logs/today.log", "leftover");
        // The user's folder of the same name elsewhere, with the same names in it.
        const std::vector<std::string> users = {"Leftover/Settings.ini", "Leftover/Logs/today.log", "Leftover/mine.txt"};
        for (const std::string& u : users) WriteFile(r + "other/" + u, "the user's");
        TUnInstForm& f = Start({HandLog("exchange.ui3", {offered})});
        f.Next();
        ASSERT_EQ(f.CleanFolders.Count(), 1);
        const std::string a = r + c.exchanged;
        const std::string b = r + "other" + std::string(c.exchanged).substr(std::string("place").size());
        int exchanges = 0;
        f.BeforeRemoval = [&](const std::string&) {
            exchanges += ::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0;
        };
        MessageRecorder shown({6});
        if (c.button == kDeleteAll) {
            f.DeleteAll();
        } else {
            const std::string item = offered + (c.button == kDeleteFolder ? "Logs" : "Settings.ini");
            const QModelIndex row = RowOf(*f.FolderTree, item);
            ASSERT_TRUE(row.isValid());
            f.FolderTree->setCurrentIndex(row);
            f.Delete();
        }
        EXPECT_EQ(exchanges, 1);
        ASSERT_EQ(shown.Shown.size(), c.warned ? 2u : 1u);
        if (c.warned) {
            EXPECT_EQ(shown.Shown[1].Text, "Unable to delete " + RemoveBackslash(offered));
        }
        EXPECT_FALSE(fs::exists(r + c.gone));
        // The user's folder now lies where the offered one was.
        for (const std::string& u : users) EXPECT_EQ(ReadFile(r + "place/" + u), "the user's") << u;
        form.reset();
    }
}

// The finish page's tree shows a link as a link: a row marked as one with nothing below it,
// whether it names a folder or a file, as nothing behind it goes with the folder.
TEST_F(UnInstFormTest, TheTreeShowsALinkAsALink)
{
    WriteFile(Leftover() + "Settings.ini", "leftover");
    WriteFile(Leftover() + "Logs/today.log", "leftover");
    WriteFile(Outside() + "keep.txt", "keep");
    WriteFile(Outside() + "more/notes.txt", "keep");
    fs::create_directory_symlink(Outside(), Leftover() + "Documents");
    fs::create_symlink(Outside() + "keep.txt", Leftover() + "keep.txt");
    TUnInstForm& f = Start({HandLog("links.ui3", {Leftover()})});
    f.Next();
    ASSERT_EQ(f.CleanFolders.Count(), 1);
    TKvShellFolderModel& m = f.FolderTree->Model();
    for (const char* link : {"Documents", "keep.txt"}) {
        const QModelIndex row = RowOf(*f.FolderTree, Leftover() + link);
        ASSERT_TRUE(row.isValid()) << link;
        EXPECT_FALSE(m.IsFolder(row)) << link;
        EXPECT_FALSE(m.hasChildren(row)) << link;
        EXPECT_FALSE(m.canFetchMore(row)) << link;
    }
    EXPECT_FALSE(RowOf(*f.FolderTree, Leftover() + "Documents/keep.txt").isValid());
    EXPECT_FALSE(RowOf(*f.FolderTree, Leftover() + "Documents/more").isValid());
    EXPECT_TRUE(f.FolderTree->isExpanded(RowOf(*f.FolderTree, Leftover() + "Logs")));
    EXPECT_TRUE(f.TreeWhole);
    EXPECT_TRUE(m.itemFromIndex(RowOf(*f.FolderTree, Leftover() + "Documents"))->font().italic());
    EXPECT_FALSE(m.itemFromIndex(RowOf(*f.FolderTree, Leftover() + "Settings.ini"))->font().italic());
    f.FolderTree->setCurrentIndex(RowOf(*f.FolderTree, Leftover() + "Logs/today.log"));
    Screen("2-Finish-LinkInTheTree");
}

// With a folder of the user's (the projects in the home folder) bind-mounted onto the folder a
// log offers, what the mount shows is not the installation's: the folder is not offered, the
// finish page shows no tree, and a deletion of it asked for anyway is refused with a warning;
// nothing of the projects goes.
TEST_F(UnInstFormTest, AnOfferedFolderThatIsAMountIsNotOffered)
{
    const std::string projects = root.Path() + "home/user/projects/";
    WriteFile(projects + "p.txt", "the user's");
    WriteFile(projects + "src/main.c", "int main() {}");
    fs::create_directories(Leftover());
    qbtest::BindMount bound(projects, Leftover());
    if (!bound.Mounted()) GTEST_SKIP() << "bind mounts are not allowed here";
    TUnInstForm& f = Start({HandLog("mounted.ui3", {Leftover()})});
    f.Next();
    EXPECT_EQ(f.CleanFolders.Count(), 0);
    EXPECT_TRUE(f.FolderTree->isHidden());
    EXPECT_TRUE(f.DeleteAllButton->isHidden());
    Screen("2-Finish-OfferedFolderMountedOn");
    MessageRecorder shown({6});
    EXPECT_FALSE(f.DeleteFolderAsked(RemoveBackslash(Leftover())));
    ASSERT_EQ(shown.Shown.size(), 1u);
    EXPECT_EQ(shown.Shown[0].Text, "Unable to delete " + RemoveBackslash(Leftover()));
    f.DeleteAll();
    EXPECT_EQ(shown.Shown.size(), 1u);
    EXPECT_EQ(ReadFile(projects + "p.txt"), "the user's");
    EXPECT_EQ(ReadFile(Leftover() + "src/main.c"), "int main() {}");
}

// An install folder whose name looks like markup is named on the start page as it is on disk,
// also in a language whose welcome names it on its first line, where a label would take the
// whole text for markup (tags shown as bold, "&lt;" as "<").
TEST_F(UnInstFormTest, TheStartPageNamesAFolderThatLooksLikeMarkupAsItIs)
{
    const std::string installed = root.Path() + "<b>Mail</b> &lt;2&gt;/";
    TUnInstForm& f = Start({HandLog("hand.ui3", {}, installed)});
    TMemoryStream words("TxtUninstallWelcome=Removing %s from %s.\r\n");
    CurrentLanguage.ClearAndLoadWords(words, true);
    const QString text = f.StartText->text();
    EXPECT_EQ(text, QString::fromUtf8("Removing Quellbox from " + installed + "."));
    ASSERT_TRUE(Qt::mightBeRichText(text)) << "the folder as a label set to guess would take it";
    EXPECT_EQ(f.StartText->textFormat(), Qt::PlainText);
    Screen("1-Start-FolderLikeMarkup");
}

// An install folder and leftover folders in the user's own letters (accents and Cyrillic,
// Chinese, a letter outside the basic plane): the start page, the finish page's list of what
// is left, the Delete and Delete All questions and the warnings name each as it is on disk.
TEST_F(UnInstFormTest, FoldersInTheUsersOwnLettersAreNamedSo)
{
    struct Case {
        const char* title;
        std::string name;  // UTF-8, as on disk
    };
    const std::vector<Case> cases = {
        {"Cyrillic", "Caf\xc3\xa9 \xc3\x9c \xd0\x9f\xd0\xbe\xd1\x87\xd1\x82\xd0\xb0"},
        {"CJK", "\xe9\x82\xae\xe4\xbb\xb6"},
        {"emoji", "Post \xf0\x9f\x93\xa7"},
    };
    const auto utf8 = [](const std::string& s) { return QString::fromUtf8(s); };
    WriteFile(Outside() + "keep.txt", "keep");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string installed = root.Path() + "Programme " + c.name + "/";
        const std::string leftover = Leftover() + c.name;
        WriteFile(installed + "data/mine.txt", "the user's");  // keeps the folder: left
        WriteFile(leftover + "/x " + c.name + ".txt", "leftover");
        fs::create_directory_symlink(Outside(), leftover + "/link " + c.name);
        const std::string log = HandLog("hand.ui3", {leftover}, installed, [&](TKvXUndo& l) {
            auto* record = new TKvXInstDelFolderObject;
            record->Folder = installed + "data/";
            l.Objects.Add(record);
        });

        TUnInstForm& f = Start({log});
        EXPECT_TRUE(f.StartText->text().contains(utf8("Removing files from folder:\r\n " + installed)))
            << f.StartText->text().toStdString();
        {
            MessageRecorder shown;
            f.Next();
            EXPECT_TRUE(shown.Shown.empty());
        }
        ASSERT_EQ(f.CleanFolders.Count(), 1);
        EXPECT_EQ(f.FinishText->text(),
                  utf8("Uninstall was not completed. These items could not be removed:\r\n  " + installed +
                       "data/\r\n\r\nThe following files were created before or after the installation."));
        if (&c == &cases[0]) Screen("2-Finish-Cyrillic");
        // A file: the question names it; No keeps it.
        {
            MessageRecorder shown({7});
            const QModelIndex file = RowOf(*f.FolderTree, leftover + "/x " + c.name + ".txt");
            ASSERT_TRUE(file.isValid());
            f.FolderTree->setCurrentIndex(file);
            f.Delete();
            ASSERT_EQ(shown.Shown.size(), 1u);
            EXPECT_EQ(ShownText(shown.Shown[0]),
                      utf8("Are you sure you want to delete " + leftover + "/x " + c.name + ".txt?"));
        }
        // A folder: the question names it; one reached through a link is refused with a warning.
        {
            MessageRecorder shown({7});
            EXPECT_TRUE(f.DeleteFolderAsked(leftover));
            EXPECT_FALSE(f.DeleteFolderAsked(leftover + "/link " + c.name));
            ASSERT_EQ(shown.Shown.size(), 2u);
            EXPECT_EQ(ShownText(shown.Shown[0]),
                      utf8("Are you sure you want to delete folder " + leftover + " and its contents?"));
            EXPECT_EQ(ShownText(shown.Shown[1]), utf8("Unable to delete " + leftover + "/link " + c.name));
            EXPECT_EQ(shown.Shown[1].Caption, "Warning");
        }
        // Delete All: the question lists it; Yes deletes it.
        {
            MessageRecorder shown({6});
            f.DeleteAll();
            ASSERT_EQ(shown.Shown.size(), 1u);
            const ShownMessage& m = shown.Shown[0];
            EXPECT_EQ(ShownText(m),
                      utf8("Are you sure you want to delete these folders and their contents?\r\n  " + leftover));
            EXPECT_EQ(m.Caption, "Confirm");
            EXPECT_EQ(m.Default, 1);  // No
            if (&c == &cases[0]) {
                const std::unique_ptr<TXMessageForm> box = NamedBox(m);
                box->show();
                EXPECT_EQ(box->findChild<QLabel*>("MessageLabel")->text(),
                          utf8("Are you sure you want to delete these folders and their contents?\n  " + leftover));
                EXPECT_TRUE(qbtest::SaveScreen(*box, "KvUnInstForm", "DeleteAll-Question-Cyrillic"));
            }
            EXPECT_FALSE(fs::exists(leftover));
            EXPECT_EQ(ReadFile(Outside() + "keep.txt"), "keep");
        }
        form.reset();
    }
}

// A log crafted or damaged to name the home folder, the documents or "/" through "." and
// "..", links or its install folder: nothing of the user's is offered, and Delete All takes
// only the true leftovers; the tree of the run is as before apart from them.
TEST_F(UnInstFormTest, DotsAndLinksInALogNeverReachTheUsersFolders)
{
    const char* oldHome = std::getenv("HOME");
    const std::string home = root.Path() + "home/user/";
    ::setenv("HOME", home.c_str(), 1);
    WriteFile(home + "mail.txt", "the user's");
    WriteFile(root.Path() + "home/other/notes.txt", "beside the home folder");
    const std::string documents = platform::SpecialFolderPath(platform::sfPersonal);
    WriteFile(documents + "letter.txt", "a document");
    WriteFile(Leftover() + "Settings.ini", "user data");
    WriteFile(Leftover() + "up/x.txt", "inside");
    fs::create_directory_symlink(root.Path() + "home", root.Path() + "homes");
    const std::vector<std::string> lines = {home + "..",
                                            documents + "..",
                                            "/",
                                            "/..",
                                            "a/./b",
                                            root.Path() + "homes/user",
                                            root.Path() + "homes/user/..",
                                            Leftover() + "up/.."};
    const std::string file = HandLog("crafted.ui3", lines, home + "../");
    const auto tree = [&] {
        std::set<std::string> paths;
        for (const auto& e : fs::recursive_directory_iterator(root.Path())) paths.insert(e.path().string());
        return paths;
    };
    std::set<std::string> expected;
    for (const std::string& path : tree()) {
        if (path.rfind(RemoveBackslash(Leftover()), 0) != 0) expected.insert(path);
    }

    TUnInstForm& f = Start({file});
    // The start page names the folder without "..".
    EXPECT_NE(Str(f.StartText->text()).find(" " + root.Path() + "home/\r\n"), std::string::npos)
        << Str(f.StartText->text());
    {
        MessageRecorder shown;
        f.Next();
        EXPECT_TRUE(shown.Shown.empty());
    }
    ASSERT_EQ(f.CleanFolders.Count(), 1);
    EXPECT_EQ(f.CleanFolders[0], RemoveBackslash(Leftover()));
    Screen("2-Finish-CraftedLog");
    MessageRecorder shown({6});
    f.DeleteAll();
    ASSERT_EQ(shown.Shown.size(), 1u);
    EXPECT_EQ(shown.Shown[0].Text, "Are you sure you want to delete these folders and their contents?\r\n  " +
                                       RemoveBackslash(Leftover()));
    EXPECT_EQ(tree(), expected);
    EXPECT_EQ(ReadFile(home + "mail.txt"), "the user's");
    if (oldHome)
        ::setenv("HOME", oldHome, 1);
    else
        ::unsetenv("HOME");
}

// A leftover folder that holds more than the tree lists: the walk stops at its bound and the
// finish page says that only part is listed.
TEST_F(UnInstFormTest, AHugeLeftoverIsListedInPart)
{
    for (int i = 0; i <= TUnInstForm::kTreeRows; ++i) WriteFile(Leftover() + "many/" + std::to_string(i), "");
    std::string deep = Leftover() + "deep";
    for (int level = 0; level <= TUnInstForm::kTreeDepth; ++level) deep += "/d";
    WriteFile(deep + "/x.txt", "");
    TUnInstForm& f = Start({HandLog("hand.ui3", {Leftover()})});
    f.Next();
    EXPECT_FALSE(f.TreeWhole);
    EXPECT_EQ(Str(f.FinishText->text()),
              "The following files were created before or after the installation.\r\n"
              "Only part of what these folders hold is listed; open a folder to see more.");
    EXPECT_FALSE(f.DeleteAllButton->isHidden());
    Screen("2-Finish-PartlyListed");
}

TEST_F(UnInstFormTest, WithoutCleanFoldersTheTreeStaysHidden)
{
    Install(false);
    TUnInstForm& f = Start({Log()});
    f.Next();
    EXPECT_EQ(f.Page, 2);
    EXPECT_EQ(Str(f.FinishText->text()), "Uninstall successfully completed");
    EXPECT_TRUE(f.FolderTree->isHidden());
    EXPECT_TRUE(f.DeleteButton->isHidden());
    EXPECT_TRUE(fs::exists(Leftover()));
    Screen("2-Finish");
}

TEST_F(UnInstFormTest, RefusedLogsEndBeforeAnyChange)
{
    const TestPackage p = MakeTestPackage(root.Path(), "setup.pkg");
    TKvXInstall setup;
    setup.BaseOffset = p.SetupOffset;
    ASSERT_TRUE(setup.LoadFromFile(p.Path, true));
    ASSERT_TRUE(setup.SaveToFile(root.Path() + "setup.ui3"));  // a setup data file: format 3002
    WriteFile(root.Path() + "text.ui3", "not a log");
    for (const std::string& log : {root.Path() + "missing.ui3", root.Path() + "setup.ui3", root.Path() + "text.ui3"}) {
        ClearProgramTermination();
        MessageRecorder shown;
        TUnInstForm& f = Start({log});
        EXPECT_TRUE(ProgramTerminating()) << log;
        EXPECT_FALSE(f.isVisible());
        ASSERT_EQ(shown.Shown.size(), 1u);
        EXPECT_EQ(shown.Shown[0].Text, "Unable to open uninstall data file " + log);
        EXPECT_EQ(shown.Shown[0].Caption, "Error Starting Uninstall");
        EXPECT_EQ(shown.Shown[0].Icon, 32513);
    }
}

TEST_F(UnInstFormTest, WithoutALogTheUserPicksOne)
{
    kv::ExeDir = root.Path() + "exe/";
    std::vector<std::pair<std::string, std::string>> asked;
    for (bool pick : {false, true}) {
        ClearProgramTermination();
        MessageRecorder shown;
        form = std::make_unique<TUnInstForm>();
        form->ChooseLog = [&](const std::string& filter, const std::string& folder) {
            asked.emplace_back(filter, folder);
            return pick ? root.Path() + "picked.ui3" : std::string();
        };
        form->Start({});
        EXPECT_TRUE(ProgramTerminating());
        // Cancelled: ends without a word; picked (a missing file here): its message.
        EXPECT_EQ(shown.Shown.size(), pick ? 1u : 0u);
        if (pick) {
            EXPECT_EQ(shown.Shown[0].Text, "Unable to open uninstall data file " + root.Path() + "picked.ui3");
        }
    }
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].first, "Korvane Uninstall log (*.ui3)|*.ui3");
    EXPECT_EQ(asked[0].second, root.Path() + "exe/");
}

TEST_F(UnInstFormTest, FolderFromTheDataTextLanguageAndRights)
{
    // A German language file beside the uninstaller, as the setup wrote it.
    kv::ExeDir = root.Path() + "exe/";
    TKvXLanguage german;
    german.Header.LangID = 7;
    german.Header.Kind = 1;
    german.Header.Version = 3;
    german.Header.Strings[0] = "Deutsch";
    TMemoryStream words("LangID=$0007\r\nLangName=Deutsch\r\nCapRemovingProgramFromYourComputer=Programm entfernen\r\n"
                        "CapRemoving=Entfernen\r\nCapConfirmUninstall=Deinstallation best\xE4tigen\r\nCapNext=Weiter\r\n"
                        "CapCancel=Abbrechen\r\nTxtUninstallWelcome=%s und alle seine Bestandteile werden von Ihrem "
                        "Computer entfernt.#13#10#13#10Dateien werden aus diesem Ordner entfernt:#13#10 %s#13#10#13#10"
                        "Klicken Sie auf Weiter, oder auf Abbrechen, um das Programm zu beenden.\r\n");
    german.LoadWords(words, true);
    fs::create_directories(kv::ExeDir);
    ASSERT_TRUE(SaveLanguageFile(german, LanguageFileNameIn(kv::ExeDir, 7)));

    struct Case {
        int32_t language;
        bool requiresAdmin;
        std::string title;
    };
    for (const Case& c : {Case{7, false, "Programm entfernen"}, Case{12, false, "Removing Program From Your Computer"},
                          Case{9, true, ""}}) {
        ClearProgramTermination();
        kvinst::InitMacros();
        data = std::make_unique<TData>();  // English again
        TKvXUndo log;
        log.Version = 3000;
        log.LanguageId = c.language;
        log.RequiresAdmin = c.requiresAdmin;
        log.DisplayName = "Quellbox";
        log.DataText = "<inst folder><pf>Korvane\\Quellbox</inst folder>";
        log.Color1 = 0x00FFFFFF;  // the header colours, as the setup writes them
        log.Color3 = 0x00800000;
        log.Color4 = 0x00C0C0C0;
        const std::string file = root.Path() + "hand.ui3";
        ASSERT_TRUE(log.SaveToFile(file));
        MessageRecorder shown;
        TUnInstForm& f = Start({file});
        if (c.requiresAdmin) {
            ASSERT_EQ(shown.Shown.size(), 1u);
            EXPECT_EQ(shown.Shown[0].Text,
                      "This installation can only be uninstalled by a user with administrative privileges.");
            EXPECT_EQ(shown.Shown[0].Caption, "");  // the application's title
            EXPECT_EQ(shown.Shown[0].Icon, 32515);
            EXPECT_TRUE(ProgramTerminating());
            continue;
        }
        EXPECT_TRUE(shown.Shown.empty());
        EXPECT_EQ(Str(f.windowTitle()), c.title);
        // No install folder in the log: the data text's, expanded.
        EXPECT_NE(Str(f.StartText->text()).find(" " + kv::ProgramFilesDir + "Korvane/Quellbox"), std::string::npos)
            << Str(f.StartText->text());
        if (c.language == 7) {
            EXPECT_EQ(Str(f.NextButton->text()), "Weiter >");
            EXPECT_EQ(Str(f.StartText->text()).rfind("Quellbox und alle", 0), 0u) << Str(f.StartText->text());
            Screen("0-Start-German");
        }
    }
}

TEST_F(UnInstFormTest, ALogThatNoLongerReadsRunsNothing)
{
    Install();
    TUnInstForm& f = Start({Log()});
    ASSERT_TRUE(f.isVisible());
    const std::string bytes = ReadFile(Log());
    WriteFile(Log(), bytes.substr(0, bytes.size() / 2));
    MessageRecorder shown;
    f.Next();
    ASSERT_EQ(shown.Shown.size(), 1u);
    EXPECT_EQ(shown.Shown[0].Text, "Unable to open uninstall data file " + Log());
    EXPECT_TRUE(ProgramTerminating());
    EXPECT_TRUE(fs::exists(InstallFolder() + "quellbox"));
}

TEST_F(UnInstFormTest, RunningCopyIsClosedOrNothingIsRemoved)
{
    Install();
    for (bool obey : {false, true}) {
        SCOPED_TRACE(obey ? "obeys" : "ignores");
        ClearProgramTermination();
        qbtest::ChildProcess copy({"--child", "running-copy", "Korvane Quellbox", "Quellbox", obey ? "1" : "0"});
        ASSERT_EQ(copy.ReadLine(), "ready");
        MessageRecorder shown({2});  // Cancel when asked to close it by hand
        TUnInstForm& f = Start({Log()});
        f.CloseWaitMs = obey ? 30000 : 0;  // the obeying copy ends long before
        f.Next();
        EXPECT_EQ(copy.ReadLine(), "asked");
        if (!obey) {
            ASSERT_EQ(shown.Shown.size(), 1u);
            EXPECT_EQ(shown.Shown[0].Text,
                      "Unable to automatically close Quellbox!\r\nExit from Quellbox and then click OK.");
            EXPECT_TRUE(ProgramTerminating());
            EXPECT_TRUE(fs::exists(InstallFolder() + "quellbox"));
            EXPECT_TRUE(fs::exists(Log()));
            continue;
        }
        EXPECT_EQ(copy.Wait(), 0);
        EXPECT_TRUE(shown.Shown.empty());
        EXPECT_EQ(f.Page, 2);
        EXPECT_FALSE(fs::exists(InstallFolder() + "quellbox"));
    }
}

TEST_F(UnInstFormTest, EscapeIsCancel)
{
    Install();
    TUnInstForm& f = Start({Log()});
    qbtest::PressKey(f, Qt::Key_Escape);
    EXPECT_TRUE(ProgramTerminating());
    EXPECT_TRUE(fs::exists(InstallFolder() + "quellbox"));  // nothing removed on page 0
}
