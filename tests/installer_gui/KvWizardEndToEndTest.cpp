// The build's Quellbox package put on a fresh machine through the setup window (welcome to
// Finish) and taken off again through the uninstall window, started with the log that the
// uninstall entry names: afterwards the machine holds what it held before, the folders and
// keys made on the way, the uninstaller's copy and its language file gone too. A second install of the same version goes into the proposed folder of the first and
// replaces its files; one beside an earlier major version goes through the upgrade pages when
// the package imports older data.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "installer/InstallerTestUtil.h"
#include "installer/KvData.h"
#include "installer/KvlgStream.h"
#include "installer/MachineState.h"
#include "installer/SetupPackageUtil.h"
#include "WizardTest.h"
#include "installer/gui/KvInstApp.h"
#include "installer/gui/KvLoadForm.h"
#include "installer/gui/KvSetupForm.h"
#include "installer/gui/KvUnInstForm.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/SpecialFolders.h"

using namespace insttest;
using namespace kvinst;
namespace fs = std::filesystem;

namespace {

const std::string kPackage = std::string(QB_BUILD_DIR) + "/package/quellbox-setup.pkg";
const char* const kEntryKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellbox";

class WizardEndToEndTest : public WizardTest {
protected:

    // The start window (its language taken), then welcome to Finish with Next, the licence
    // accepted on its page and, when given, folder typed on the folder page; the pages seen.
    std::vector<int> RunSetup(const std::string& folder = "")
    {
        ResetState();
        ClearProgramTermination();
        TSetupForm form({"-setup", "-s:0", "-f:" + kPackage});
        TLoadForm start(form);
        start.Start();
        if (!form.isVisible()) start.Next();
        EXPECT_TRUE(form.isVisible());
        std::vector<int> seen{form.CurrentPage};
        while (form.CurrentPage != TSetupForm::pgFinish && seen.size() < 20 && !ProgramTerminating()) {
            if (form.CurrentPage == TSetupForm::pgLicense) form.LicenseCheck->setChecked(true);
            if (form.CurrentPage == TSetupForm::pgFolder && !folder.empty())
                form.FolderEdit->setText(QString::fromStdString(folder));
            form.Next();
            seen.push_back(form.CurrentPage);
        }
        EXPECT_FALSE(ProgramTerminating());
        form.LaunchCheck->setChecked(false);
        form.Cancel();  // Finish
        EXPECT_TRUE(ProgramTerminating());
        return seen;
    }

};

}  // namespace

TEST_F(WizardEndToEndTest, InstallThroughTheWizardsAndRemoveAgain)
{
    ASSERT_TRUE(fs::exists(kPackage)) << kPackage;
    for (int folder : {platform::sfPrograms, platform::sfDesktopDirectory, platform::sfStartup})
        fs::create_directories(platform::SpecialFolderPath(folder));
    const std::set<std::string> filesBefore = Files(root.Path());
    const std::set<std::string> registryBefore = Registry();
    MessageRecorder shown;

    const std::vector<int> first = RunSetup();
    EXPECT_EQ(std::count(first.begin(), first.end(), int(TSetupForm::pgUpgrade)), 0);
    EXPECT_EQ(first.back(), int(TSetupForm::pgFinish));
    const std::string install = kv::ProgramFilesDir + "Korvane/Quellbox/";
    EXPECT_TRUE(fs::is_regular_file(install + "quellbox"));
    const std::string languageFile = LanguageFileNameIn(Kvui(), CurrentLanguageId);
    EXPECT_TRUE(fs::is_regular_file(languageFile));

    EXPECT_TRUE(shown.Shown.empty());

    // Again, the same version: the folder page takes the proposed folder of the first install
    // without a word, and the install replaces the program there (here changed, same version).
    {
        const std::string installed = ReadFile(install + "quellbox");
        WriteVersioned(install + "quellbox", "5.0.0.0");
        const std::vector<int> again = RunSetup();
        EXPECT_EQ(std::count(again.begin(), again.end(), int(TSetupForm::pgFolder)), 1);
        EXPECT_EQ(std::count(again.begin(), again.end(), int(TSetupForm::pgUpgrade)), 0);
        EXPECT_EQ(again.back(), int(TSetupForm::pgFinish));
        EXPECT_EQ(MacroInstall, install);
        EXPECT_EQ(ReadFile(install + "quellbox"), installed);
    }
    for (const ShownMessage& m : shown.Shown) ADD_FAILURE() << "message: " << m.Text;
    shown.Shown.clear();

    // Once more, beside an earlier major version in the first folder (which the folder page
    // refuses): the upgrade page comes when the package imports older data (the import runs
    // inside its Next).
    {
        WriteVersioned(install + "quellbox", "4.2.0.7");
        ResetState();
        TSetupForm probe({"-setup", "-s:0", "-f:" + kPackage});
        ASSERT_TRUE(probe.ReadSetup({}));
        const bool imports = probe.Package.SetupData.Imports.Count() > 0 && !MacroOld.empty();
        EXPECT_EQ(MacroOld, install);
        const std::vector<int> second = RunSetup(kv::ProgramFilesDir + "Korvane/Quellbox 2");
        EXPECT_EQ(std::count(second.begin(), second.end(), int(TSetupForm::pgUpgrade)), imports ? 1 : 0)
            << ::testing::PrintToString(second);
        EXPECT_TRUE(fs::is_regular_file(kv::ProgramFilesDir + "Korvane/Quellbox 2/quellbox"));
    }
    for (const ShownMessage& m : shown.Shown) ADD_FAILURE() << "message: " << m.Text;
    shown.Shown.clear();

    std::string command;
    {
        platform::TRegistry reg(platform::HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKeyReadOnly(kEntryKey));
        ASSERT_TRUE(reg.ReadString("UninstallString", command));
    }
    const std::vector<std::string> args = platform::SplitArgumentText(command);
    ASSERT_EQ(args.size(), 2u) << command;
    EXPECT_EQ(args[0], Kvui() + "kvuinst3");

    ResetState();
    ClearProgramTermination();
    TUnInstForm uninstall;
    uninstall.CloseWaitMs = 0;
    uninstall.Start({"\"" + args[1] + "\""});
    ASSERT_TRUE(uninstall.isVisible());
    uninstall.Next();
    EXPECT_EQ(uninstall.Page, TUnInstForm::pgFinish);
    uninstall.Cancel();
    EXPECT_TRUE(ProgramTerminating());
    EXPECT_TRUE(shown.Shown.empty());

    EXPECT_EQ(Minus(filesBefore, Files(root.Path())), std::vector<std::string>{});
    EXPECT_EQ(Minus(Files(root.Path()), filesBefore), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(languageFile));
    EXPECT_EQ(Minus(registryBefore, Registry()), std::vector<std::string>{});
    EXPECT_EQ(Minus(Registry(), registryBefore), std::vector<std::string>{});
}
