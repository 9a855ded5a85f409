// The error boxes of the install run as the user sees them: the names and the system's reason
// in the user's own letters, in the program's English texts.
#include <gtest/gtest.h>

#include <QLabel>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/gui/XTextBreaks.h"
#include "installer/KvXInstFileObjects.h"
#include "installer/KvXInstShellObjects.h"
#include "installer/KvXInstall.h"
#include "platform/SpecialFolders.h"
#include "shared/KvMessageText.h"
#include "shared/KvXLang.h"
#include "support/Screens.h"
#include "support/Unchangeable.h"
#include "support/UserLocale.h"

#include "WizardTest.h"

using namespace insttest;
namespace fs = std::filesystem;

namespace {

class InstallErrorBoxTest : public WizardTest {};

}  // namespace

// A link that cannot be written (a folder stands at its place) under a user's locale: the box
// names the link in its Cyrillic letters and says the system's reason in the user's language,
// read in the locale's encoding (UTF-8 for the Russian one, ISO-8859-1 for the Brazilian one),
// never as the code page.
TEST_F(InstallErrorBoxTest, TheSystemsReasonInTheUsersLetters)
{
    const std::string menu = platform::SpecialFolderPath(platform::sfPrograms);
    const std::string name = "\xd0\x9f\xd0\xbe\xd1\x87\xd1\x82\xd0\xb0";  // UTF-8, as on disk
    fs::create_directories(menu + name + ".desktop/inside");
    struct Case {
        const char* locale;
        const char* charset;
        const char* reason;  // UTF-8
    };
    const std::vector<Case> cases = {
        {"ru_RU.UTF-8", "UTF-8", "\xd0\xad\xd1\x82\xd0\xbe \xd0\xba\xd0\xb0\xd1\x82\xd0\xb0\xd0\xbb\xd0\xbe\xd0\xb3"},
        {"pt_BR.ISO-8859-1", "ISO-8859-1", "\xc3\x89 um diret\xc3\xb3rio"},
    };
    int ran = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        ran += qbtest::InUserLocale(c.locale, c.charset, [&] {
            TKvXInstall setup;
            setup.DefaultFolder = root.Path() + "Quellbox";
            setup.InitMacros();
            auto* icon = new TKvXInstIconObject;
            icon->LinkName = name + ".lnk";
            icon->Target = "/opt/q";
            icon->ErrorMode = 1;
            setup.Objects.Add(icon);
            setup.AfterLoad();
            MessageRecorder shown;
            TMemoryStream package;
            EXPECT_TRUE(setup.Install(&package));
            ASSERT_EQ(shown.Shown.size(), 1u);
            const QString expected = QString::fromUtf8("Unable to create file " + menu + name +
                                                       ".desktop\r\nThe system says: " + c.reason + ".");
            EXPECT_EQ(ShownText(shown.Shown[0]), expected);
            const std::unique_ptr<TXMessageForm> box = NamedBox(shown.Shown[0]);
            box->show();
            EXPECT_EQ(WithoutZeroWidthBreaks(box->findChild<QLabel*>("MessageLabel")->text()),
                      QString(expected).replace("\r\n", "\n"));
            EXPECT_TRUE(qbtest::SaveScreen(*box, "InstallErrorBox", std::string("Reason-") + c.locale));
        });
    }
    if (ran == 0) GTEST_SKIP() << "no user's locale can be made here";
}

// The boxes that say why something could not be made and what the user can do: a folder where
// a file stands (running the setup again would not help), and the uninstall data whose damaged
// file at its place cannot be moved aside (a file nobody may change).
TEST_F(InstallErrorBoxTest, TheBoxesSayWhyAndWhatToDo)
{
    const std::string r = root.Path();
    WriteFile(r + "Programs", "in the way");
    const std::string logs = r + "logs/";
    fs::create_directories(logs);
    WriteFile(logs + "Quellbox.ui3", "damaged");
    qbtest::ImmutableFile locked(logs + "Quellbox.ui3");
    struct Case {
        std::string picture;
        bool log;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"FileInTheWay", false,
         "Unable to create folder " + r + "Programs/Quellbox/\r\nThe system says: Not a directory.\r\nThe file " + r +
             "Programs stands where Setup has to make a folder. Move or rename that file, or choose another folder: "
             "running Setup again will not help while it is there."},
        {"LogNotMovedAside", true,
         "Error writing the uninstall data " + logs + "Quellbox.ui3\r\nThe system says: Operation not permitted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        if (c.log && !locked.Active()) {
            std::printf("skipped %s: no file can be made immutable here (root, and a file system that keeps the "
                        "flag)\n",
                        c.picture.c_str());
            continue;
        }
        TKvXInstall setup;
        setup.DefaultFolder = r + "Quellbox";
        setup.InitMacros();
        if (c.log) {
            setup.CreateUninstall = true;
            setup.SkipUninstallEntry = true;
            setup.LogNames = logs + "Quellbox.ui3";
            setup.UninstallerPath = r + "kvuinst3";
        } else {
            auto* folder = new TKvXInstFolderObject;
            folder->Folder = r + "Programs/Quellbox/";
            folder->ErrorMode = 2;
            setup.Objects.Add(folder);
        }
        setup.AfterLoad();
        MessageRecorder shown;
        TMemoryStream package;
        EXPECT_EQ(setup.Install(&package), c.log);
        ASSERT_EQ(shown.Shown.size(), 1u);
        EXPECT_EQ(ShownText(shown.Shown[0]), QString::fromUtf8(c.text));
        const std::unique_ptr<TXMessageForm> box = NamedBox(shown.Shown[0]);
        box->show();
        EXPECT_TRUE(qbtest::SaveScreen(*box, "InstallErrorBox", c.picture));
    }
    EXPECT_EQ(ReadFile(logs + "Quellbox.ui3"), "damaged");
}
