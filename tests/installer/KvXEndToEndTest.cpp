// Quellbox put on the machine from the package the build made, and taken off again from its
// uninstall log, without windows: the files, versions and modes, the shell links, the
// uninstall entry, the log, a second install over the first, the autostart entry of the
// installed program, and a machine that after the uninstall holds what it held before; an
// upgrade from an earlier major version into another folder that imports the user's files of
// the earlier one.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "installer/InstallerTestUtil.h"
#include "installer/KvData.h"
#include "shared/KvXLang.h"
#include "installer/MachineState.h"
#include "installer/SetupPackageUtil.h"
#include "installer/KvXInstall.h"
#include "installer/KvXUndo.h"
#include "platform/Autostart.h"
#include "platform/MimeApps.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "shared/KvRStream.h"
#include "support/DesktopValidate.h"

using namespace insttest;
namespace fs = std::filesystem;

namespace {

const std::string kPackage = std::string(QB_BUILD_DIR) + "/package/quellbox-setup.pkg";
const char* const kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
const char* const kEntryKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quellbox";

bool SameBytes(const std::string& a, const std::string& b)
{
    std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
    std::vector<char> bx(1 << 20), by(1 << 20);
    while (x && y) {
        x.read(bx.data(), static_cast<std::streamsize>(bx.size()));
        y.read(by.data(), static_cast<std::streamsize>(by.size()));
        if (x.gcount() != y.gcount() || !std::equal(bx.begin(), bx.begin() + x.gcount(), by.begin())) return false;
    }
    return !x && !y;
}

class EndToEndTest : public InstallerTest {
protected:
    // Loads the package as the setup window does: the language container at 0, the setup
    // data behind it, and the version search; every component ticked (the wizard's start),
    // the install folder folder when one is given, and the import after the install when
    // upgrade is set.
    bool InstallPackage(const std::string& folder = "", bool upgrade = false, const std::string& file = kPackage)
    {
        TFileStream package(file, fmOpenRead | fmShareDenyWrite);
        TKvXResStream languages;
        if (!languages.OpenStream(kvrRead, 0, &package)) return false;
        TKvXInstall setup;
        setup.BaseOffset = languages.GetTotalSize();
        languages.Close();
        if (!setup.LoadFromStream(package, true)) return false;
        setup.SearchPreviousVersions();
        kvinst::CreateDesktopShortcut = true;
        kvinst::SelectedComponents.set(0).set(1);
        if (!folder.empty()) kvinst::MacroInstall = folder;
        if (!setup.Install(&package)) return false;
        if (upgrade) setup.Import();
        return true;
    }
    std::string Install() const { return kv::ProgramFilesDir + "Korvane/Quellbox/"; }
    std::string Kvui() const { return kv::ProgramFilesDir + "Uninstall Information/Korvane/"; }
};

}  // namespace

TEST_F(EndToEndTest, InstallTwiceThenUninstall)
{
    ASSERT_TRUE(fs::exists(kPackage)) << kPackage;
    // What was there before: a Run value of another program naming Quellbox's path, and a
    // key of the maker's that the install must not take away.
    {
        platform::TRegistry reg(platform::HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kRunKey, true));
        ASSERT_TRUE(reg.WriteString("Other", "\"/usr/bin/other\" \"" + Install() + "quellbox\""));
        ASSERT_TRUE(reg.OpenKey("\\Software\\Korvane", true));
        ASSERT_TRUE(reg.WriteString("Kept", "1"));
    }
    // The desktop's own folders exist before.
    for (int folder : {platform::sfPrograms, platform::sfDesktopDirectory, platform::sfStartup})
        fs::create_directories(platform::SpecialFolderPath(folder));
    const std::set<std::string> filesBefore = Files(root.Path());
    const std::set<std::string> registryBefore = Registry();

    ASSERT_TRUE(InstallPackage());
    for (const char* name : {"quellbox", "quellbox.svg", "mail.wav", "failed.wav"})
        EXPECT_TRUE(fs::is_regular_file(Install() + name)) << name;
    EXPECT_FALSE(fs::exists(Install() + "kvuinst3")) << "the uninstaller lives in the uninstall information folder";
    struct stat st {};
    ASSERT_EQ(::stat((Install() + "quellbox").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    ASSERT_EQ(::stat((Install() + "mail.wav").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(ReadFile(Install() + "mail.wav"), ReadFile(std::string(QB_SOURCE_DIR) + "/app/sounds/mail.wav"));
    // The package carries the program itself.
    EXPECT_TRUE(SameBytes(Install() + "quellbox", std::string(QB_BUILD_DIR) + "/quellbox"));

    const std::string menuLink = platform::SpecialFolderPath(platform::sfPrograms) + "Korvane Quellbox/Quellbox.desktop";
    const std::string desktopLink = platform::SpecialFolderPath(platform::sfDesktopDirectory) + "Quellbox.desktop";
    EXPECT_NE(ReadFile(menuLink).find(Install() + "quellbox"), std::string::npos) << menuLink;
    EXPECT_NE(ReadFile(desktopLink).find(Install() + "quellbox"), std::string::npos) << desktopLink;
    // The start menu offers the uninstall entry's command; every link has the program's
    // picture and passes the validator.
    const std::string uninstallLink =
        platform::SpecialFolderPath(platform::sfPrograms) + "Korvane Quellbox/Uninstall Quellbox.desktop";
    {
        std::string value;
        ASSERT_TRUE(platform::DesktopEntryValue(ReadFile(uninstallLink), "Exec", value)) << uninstallLink;
        std::vector<std::string> argv;
        ASSERT_TRUE(platform::ParseDesktopExec(value, argv));
        EXPECT_EQ(argv, (std::vector<std::string>{Kvui() + "kvuinst3", Kvui() + "Quellbox.ui3"}));
        // The uninstaller is found in the program's group only, not among the mail programs.
        EXPECT_FALSE(platform::DesktopEntryValue(ReadFile(uninstallLink), "Categories", value)) << uninstallLink;
        ASSERT_TRUE(platform::DesktopEntryValue(ReadFile(menuLink), "Categories", value)) << menuLink;
        EXPECT_EQ(value, "Network;Email;");
        for (const std::string& link : {menuLink, desktopLink}) {
            ASSERT_TRUE(platform::DesktopEntryValue(ReadFile(link), "Icon", value)) << link;
            EXPECT_EQ(value, Install() + "quellbox.svg");
        }
    }
    if (qbtest::HaveDesktopValidator()) {
        for (const std::string& link : {menuLink, desktopLink, uninstallLink}) {
            bool ok = false;
            EXPECT_EQ(qbtest::ValidateDesktopFile(link, ok), "") << link;
        }
    }

    const std::string log = Kvui() + "Quellbox.ui3";
    {
        platform::TRegistry reg(platform::HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKeyReadOnly(kEntryKey));
        std::string value;
        ASSERT_TRUE(reg.ReadString("UninstallString", value));
        EXPECT_EQ(value, "\"" + Kvui() + "kvuinst3\" \"" + log + "\"");
        ASSERT_TRUE(reg.ReadString("DisplayName", value));
        EXPECT_EQ(value, "Quellbox");
        ASSERT_TRUE(reg.ReadString("DisplayVersion", value));
        EXPECT_EQ(value, "5.0.0.0");
        ASSERT_TRUE(reg.ReadString("DisplayIcon", value));
        EXPECT_EQ(value, Install() + "quellbox");
        ASSERT_TRUE(reg.ReadString("Comments", value));
        EXPECT_EQ(value, "Folder: " + Install() + "\r\n");
    }
    EXPECT_TRUE(fs::is_regular_file(Kvui() + "kvuinst3"));
    TKvXUndo first;
    ASSERT_TRUE(first.LoadFromFile(log, true));
    EXPECT_EQ(first.LogName, log);
    EXPECT_EQ(first.InstallFolder, Install());
    EXPECT_EQ(first.DisplayName, "Quellbox");
    const int records = first.Objects.Count();
    EXPECT_GT(records, 15);

    // A second install over the first: the same key, one log with no record twice. The first
    // is of the same major version, so it is no previous installation, and its program (here
    // changed, with the same version) is replaced.
    const std::string installedProgram = ReadFile(Install() + "quellbox");
    WriteVersioned(Install() + "quellbox", "5.0.0.0");
    ResetState();
    ASSERT_TRUE(InstallPackage());
    EXPECT_EQ(kvinst::MacroOld, "");
    EXPECT_EQ(ReadFile(Install() + "quellbox"), installedProgram);
    {
        platform::TRegistry reg(platform::HKEY_CURRENT_USER);
        std::vector<std::string> keys;
        ASSERT_TRUE(reg.OpenKeyReadOnly("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall"));
        ASSERT_TRUE(reg.GetKeyNames(keys));
        EXPECT_EQ(keys, std::vector<std::string>{"Quellbox"});
    }
    TKvXUndo merged;
    ASSERT_TRUE(merged.LoadFromFile(log, true));
    EXPECT_EQ(merged.Objects.Count(), records);

    // The installed program set itself to start at log-in.
    {
        platform::TRegistry reg(platform::HKEY_CURRENT_USER);
        ASSERT_TRUE(reg.OpenKey(kRunKey, false));
        ASSERT_TRUE(reg.WriteString("Korvane Quellbox", "\"" + Install() + "QUELLBOX\" /a "));
        std::string error;
        ASSERT_TRUE(platform::WriteAutostartEntry("Korvane Quellbox", Install() + "quellbox", {"/a"}, error)) << error;
        ASSERT_TRUE(fs::exists(platform::AutostartEntryFile("Korvane Quellbox")));
    }

    ResetState();
    TKvXUndo uninstall;
    ASSERT_TRUE(uninstall.LoadFromFile(log, true));
    uninstall.Execute(true);
    // Only the uninstaller's folder stays (the uninstaller copy is in it).
    ASSERT_EQ(uninstall.Objects.Count(), 1);
    EXPECT_EQ(uninstall.Objects.Items(0)->TypeCode, -1011);
    EXPECT_EQ(uninstall.Objects.Items(0)->GetDisplayText(), Kvui());
    EXPECT_FALSE(fs::exists(platform::AutostartEntryFile("Korvane Quellbox")));

    // Nothing of the user's is gone; what is new is only what is kept on purpose.
    EXPECT_EQ(Minus(filesBefore, Files(root.Path())), std::vector<std::string>{});
    // (The uninstall window removes these when it ends; the folders the install made on the
    // way are gone unless they hold the uninstaller.)
    const std::vector<std::string> keptFiles = {
        kv::ProgramFilesDir + "Uninstall Information/",
        Kvui(),
        Kvui() + "kvuinst3",
    };
    EXPECT_EQ(Minus(Files(root.Path()), filesBefore), keptFiles);
    EXPECT_EQ(Minus(registryBefore, Registry()), std::vector<std::string>{});
    for (const std::string& added : Minus(Registry(), registryBefore))
        EXPECT_NE(std::string("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall").find(added), std::string::npos)
            << added << " is left";
}

TEST_F(EndToEndTest, UpgradeIntoAnotherFolderImportsTheUsersFiles)
{
    ASSERT_TRUE(fs::exists(kPackage)) << kPackage;
    ASSERT_TRUE(InstallPackage());
    // The first install stands for one of the generation before: its program carries a 4.x version.
    WriteVersioned(Install() + "quellbox", "4.2.0.7");
    // The user's own prebuilt filter and language file beside the first install, and one of
    // each that the new folder holds already.
    WriteFile(Install() + "mine.flt", "my filter");
    WriteFile(Install() + "deqb.xlg", "my language");
    WriteFile(Install() + "kept.flt", "old filter");
    WriteFile(Install() + "notes.txt", "not imported");
    const std::string other = root.Path() + "Programs/Quellbox 5/";
    WriteFile(other + "kept.flt", "new filter");

    ResetState();
    ASSERT_TRUE(InstallPackage(other, true));
    EXPECT_EQ(kvinst::MacroOld, Install());
    EXPECT_EQ(kvinst::OldVersion.Major, 4u);
    EXPECT_EQ(kvinst::OldVersion.Minor, 2u);
    EXPECT_TRUE(fs::is_regular_file(other + "quellbox"));
    EXPECT_EQ(ReadFile(other + "mine.flt"), "my filter");
    EXPECT_EQ(ReadFile(other + "deqb.xlg"), "my language");
    EXPECT_EQ(ReadFile(other + "kept.flt"), "new filter");
    EXPECT_FALSE(fs::exists(other + "notes.txt"));
    EXPECT_EQ(ReadFile(Install() + "mine.flt"), "my filter");

    // The log names the new folder and the data folder as folders to clean, expanded.
    TKvXUndo log;
    ASSERT_TRUE(log.LoadFromFile(Kvui() + "Quellbox.ui3", false));
    EXPECT_TRUE(log.OfferCleanFolders);
    EXPECT_EQ(log.InstallFolder, other);
    EXPECT_EQ(GetTagValue("clean folder", log.DataText),
              other + "\r\n" + platform::AppDataFolder() + "Korvane/Quellbox/");
}

// A payload damaged in the package (the last one, so that the others are copied first): the
// install stops saying that the package is damaged (running the setup again cannot help),
// and takes away what it had made, so the machine is as before; no log is left.
TEST_F(EndToEndTest, ADamagedPayloadStopsTheInstallAndUndoesIt)
{
    ASSERT_TRUE(fs::exists(kPackage)) << kPackage;
    std::string bytes = ReadFile(kPackage);
    {
        TMemoryStream stream(bytes);
        TKvXResStream languages;
        ASSERT_TRUE(languages.OpenStream(kvrRead, 0, &stream));
        const int64_t setupOffset = languages.GetTotalSize();
        languages.Close();
        TKvXResStream setup;
        ASSERT_TRUE(setup.OpenStream(kvrRead, setupOffset, &stream));
        const TKvXResCustomRDObject* files = setup.Tables().FindTable("files");
        ASSERT_NE(files, nullptr);
        ASSERT_GE(files->GetCount(), 2u);
        TKvXResEntry e;
        files->GetEntry(files->GetCount() - 1, e);
        bytes[static_cast<size_t>(setupOffset + e.Offset + e.StoredSize / 2)] ^= 0x55;
    }
    const std::string damaged = root.Path() + "damaged.pkg";
    WriteFile(damaged, bytes);
    const std::set<std::string> filesBefore = Files(root.Path());
    const std::set<std::string> registryBefore = Registry();

    kvinst::TData english;  // the messages in English
    MessageRecorder shown;
    EXPECT_FALSE(InstallPackage("", false, damaged));
    CurrentLanguage.Clear();
    ASSERT_EQ(shown.Shown.size(), 1u);
    EXPECT_EQ(shown.Shown[0].Text.rfind("The setup package is damaged: the file " + Install(), 0), 0u)
        << shown.Shown[0].Text;
    EXPECT_EQ(shown.Shown[0].Text.find("run Setup again"), std::string::npos) << shown.Shown[0].Text;
    EXPECT_EQ(Minus(Files(root.Path()), filesBefore), std::vector<std::string>{});
    EXPECT_EQ(Minus(filesBefore, Files(root.Path())), std::vector<std::string>{});
    EXPECT_EQ(Minus(Registry(), registryBefore), std::vector<std::string>{});
}
