/*
 * Tests the shell helpers by starting stub executables placed first in PATH and checking the
 * argument lists they record. The addresses passed to OpenURL and SendMail must reach xdg-open,
 * xdg-email or the registered association as single arguments, and failures must show exactly one
 * message box built from the loaded language texts. The fixture gives each test its own temporary
 * root and points the XDG config and data variables into it. It also records every dialog in
 * shown_ rather than displaying it. Further tests cover path macro expansion, the special-folder
 * fallbacks and the desktop entries CreateShellLink writes in place of .lnk files, which are read
 * back through the platform parsers.
 */
#include "shared/KvShellUtils.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "platform/DesktopEntry.h"
#include "platform/MimeApps.h"
#include "platform/PlatformFiles.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "shared/KvSysUtils.h"
#include "shared/KvXLang.h"
#include "shared/KvXRes.h"
#include "support/DesktopValidate.h"
#include "support/StubPrograms.h"
#include "support/TempRoot.h"

namespace {

using qbtest::TCall;
using Calls = std::vector<TCall>;

// One recorded message box, holding the text, caption and icon value exactly as the dialog
// callback received them.
struct TShown {
    std::string Text, Caption;
    int32_t Icon;
};

// A fresh root with stub helpers first in PATH, no desktop defaults, the failure texts in
// the current language, and every message box recorded.
class KvShellUtilsTest : public testing::Test {
protected:
    // Loads the three texts the failure messages are built from, then runs both Init functions so
    // that the folder globals are set for this test's root.
    KvShellUtilsTest()
    {
        TMemoryStream words(
            "MsgErrorNoDefaultBrowser=Unable to connect to %s#13#10Default web browser not found!\r\n"
            "MsgErrorNoDefaultMail=Unable to send mail to %s#13#10Default mail program not found!\r\n"
            "CapError=Error\r\n");
        // Clearing first keeps words from an earlier test out of this one; the destructor clears
        // again for the same reason.
        CurrentLanguage.Clear();
        CurrentLanguage.LoadWords(words, true);
        InitKvSysUtils();
        InitKvShellUtils();
    }
    ~KvShellUtilsTest() override { CurrentLanguage.Clear(); }

    // Writes the default value of the protocol's shell\open\command key, which OpenURL and
    // SendMail fall back to when the xdg helper fails; an ASSERT failing here ends only this
    // helper, not the calling test.
    void SetCommand(const std::string& protocol, const std::string& command)
    {
        platform::TRegistry reg(platform::HKEY_CLASSES_ROOT);
        ASSERT_TRUE(reg.OpenKey("\\" + protocol + "\\shell\\open\\command", true));
        ASSERT_TRUE(reg.WriteString("", command));
    }

    // Members are constructed in declaration order, so root_ exists before stubs_ and the
    // environment overrides take their paths from it.
    qbtest::TempRoot root_;
    qbtest::StubPrograms stubs_{root_.Path()};
    // With all four XDG locations inside the root, no desktop defaults or associations from the
    // real account are found.
    qbtest::ScopedEnv configHome_{"XDG_CONFIG_HOME", root_.Path() + "xdg-config"};
    qbtest::ScopedEnv configDirs_{"XDG_CONFIG_DIRS", root_.Path() + "xdg-config-dirs"};
    qbtest::ScopedEnv dataHome_{"XDG_DATA_HOME", root_.Path() + "xdg-data"};
    qbtest::ScopedEnv dataDirs_{"XDG_DATA_DIRS", root_.Path() + "xdg-data-dirs"};
    std::vector<TShown> shown_;
    // Every message box lands here: it must offer exactly one button, is recorded, and returns 1
    // as if that button were pressed.
    TKvMessageDialogScope dialogs_{[this](const std::string& text, const std::string& caption, int32_t icon, int32_t,
                                          const TKvMsgButtons& buttons) {
        EXPECT_EQ(buttons.size(), 1u);
        shown_.push_back({text, caption, icon});
        return int32_t(1);
    }};
};

// The space, quotes, semicolon, $(...) and backticks would each show up as split or changed
// arguments in a stub's recorded calls if the address were passed through a shell or split.
const std::string kHostileUrl = "http://example.org/a b\"c'd;e?x=$(touch /tmp/owned)&y=`id`";

TEST_F(KvShellUtilsTest, OpenURLHandsTheAddressOverAsOneArgument)
{
    // The second argument is the exit code of the stub; 0 makes OpenURL treat the helper as
    // successful.
    stubs_.Add("xdg-open", 0);
    EXPECT_TRUE(kv::OpenURL(kHostileUrl));
    // An uppercase scheme is accepted, and the address reaches xdg-open unchanged rather than
    // lowercased.
    EXPECT_TRUE(kv::OpenURL("HTTPS://example.org/"));
    EXPECT_EQ(stubs_.Calls("xdg-open"), (Calls{{kHostileUrl}, {"HTTPS://example.org/"}}));
    EXPECT_TRUE(shown_.empty());
}

TEST_F(KvShellUtilsTest, OpenURLWithAProgramPassesOnlyTheAddress)
{
    const std::string browser = stubs_.Add("my browser", 0);
    EXPECT_TRUE(kv::OpenURL(kHostileUrl, browser));
    // A program given explicitly may record its call after OpenURL returns, so the test waits for
    // one call instead of reading at once.
    EXPECT_EQ(stubs_.WaitForCalls("my browser", 1), (Calls{{kHostileUrl}}));
}

TEST_F(KvShellUtilsTest, OpenURLFallsBackToTheAssociationWithTheAddressApart)
{
    // A nonzero exit makes OpenURL try the http association instead.
    stubs_.Add("xdg-open", 3);
    const std::string browser = stubs_.Add("browser", 0);
    // The expected call shows the quoted program taken as the executable, the option kept, and
    // "%1" replaced by the whole address as one argument without its quotes.
    SetCommand("http", "\"" + browser + "\" -new-window \"%1\"");
    EXPECT_TRUE(kv::OpenURL(kHostileUrl));
    EXPECT_EQ(stubs_.WaitForCalls("browser", 1), (Calls{{"-new-window", kHostileUrl}}));
}

TEST_F(KvShellUtilsTest, OpenURLRefusesOtherSchemesAndReportsFailure)
{
    stubs_.Add("xdg-open", 0);
    // Only http and https pass: a file or javascript address, an option-like "-h", a bare path and
    // the empty string all return false before xdg-open runs, and without the third argument no
    // message appears.
    for (const std::string url : {"file:///etc/passwd", "javascript:alert(1)", "-h", "/bin/sh", ""})
        EXPECT_FALSE(kv::OpenURL(url)) << url;
    EXPECT_TRUE(stubs_.Calls("xdg-open").empty());
    EXPECT_TRUE(shown_.empty());

    // With the third argument true, failure shows the browser text, where %s takes the address and
    // #13#10 becomes CR LF.
    EXPECT_FALSE(kv::OpenURL("file:///etc/passwd", "", true));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Text, "Unable to connect to file:///etc/passwd\r\nDefault web browser not found!");
    EXPECT_EQ(shown_[0].Caption, "Error");
    EXPECT_EQ(shown_[0].Icon, 32515);

    // The stub now exits with 4 and no http association exists, so even an accepted address fails
    // and adds a second message.
    stubs_.Add("xdg-open", 4);
    EXPECT_FALSE(kv::OpenURL("http://example.org/", "", true));
    EXPECT_EQ(shown_.size(), 2u);
}

TEST_F(KvShellUtilsTest, SendMailPutsMailtoInFrontOnce)
{
    stubs_.Add("xdg-email", 0);
    EXPECT_TRUE(kv::SendMail("support@example.org"));
    EXPECT_TRUE(kv::SendMail("mailto:sales@example.org"));
    // Space and semicolon are percent-encoded (%20, %3B) while $ and the parentheses stay, and the
    // result still arrives as one argument.
    EXPECT_TRUE(kv::SendMail("a b;$(id)@example.org"));
    EXPECT_EQ(stubs_.Calls("xdg-email"), (Calls{{"mailto:support@example.org"},
                                                {"mailto:sales@example.org"},
                                                {"mailto:a%20b%3B$(id)@example.org"}}));
}

TEST_F(KvShellUtilsTest, SendMailFailureShowsTheMailMessage)
{
    stubs_.Add("xdg-email", 1);
    EXPECT_FALSE(kv::SendMail("x@example.org", "", true));
    ASSERT_EQ(shown_.size(), 1u);
    // The message names the address after mailto: was put in front.
    EXPECT_EQ(shown_[0].Text, "Unable to send mail to mailto:x@example.org\r\nDefault mail program not found!");
    const std::string mailer = stubs_.Add("mailer", 0);
    // An unquoted %1 still arrives as a single argument.
    SetCommand("mailto", "\"" + mailer + "\" -compose %1");
    ASSERT_TRUE(kv::SendMail("x@example.org"));
    EXPECT_EQ(stubs_.WaitForCalls("mailer", 1), (Calls{{"-compose", "mailto:x@example.org"}}));
}

TEST_F(KvShellUtilsTest, ShellOpenStartsProgramsWithSplitParameters)
{
    const std::string program = stubs_.Add("quellbox", 0);
    std::filesystem::create_directories(root_.Path() + "work dir");
    // The spaces around the program name are trimmed, and the parameters are split like a command
    // line, so the quoted "a b" stays one argument; the working folder itself contains a space.
    EXPECT_TRUE(kv::ShellOpen("open", " " + program + " ", "-tray \"a b\"", root_.Path() + "work dir"));
    EXPECT_EQ(stubs_.WaitForCalls("quellbox", 1), (Calls{{"-tray", "a b"}}));
    // A program that does not exist gives false.
    EXPECT_FALSE(kv::ShellOpen("open", root_.Path() + "missing"));
}

TEST_F(KvShellUtilsTest, ExpandPathMacrosTable)
{
    kv::ProgramFilesDir = "/pf/<tmp>/";  // replaced in order: a later macro in an earlier value is expanded too
    kv::TempDir = "/t/<pf>/";
    kv::WindowsDir = "/w/";
    kv::SystemDir = "/s/";
    kv::MyDocumentsDir = "/d/";
    kv::ExeDir = "/e/";
    kv::AppDataDir = "/a/";
    const struct {
        const char* in;
        const char* out;
    } rows[] = {
        {"<PF>Quellbox", "/pf//t/<pf>//Quellbox"},
        {"<tmp>x", "/t/<pf>/x"},
        {"<Win><SYS><mydoc><exe><appdata>", "/w//s//d//e//a/"},
        {"<x> <pf <appdata>>", "<x> <pf /a/>"},
        {"", ""},
    };
    // For example "<PF>Quellbox" first becomes "/pf/<tmp>/Quellbox"; the later <tmp> pass then
    // gives "/pf//t/<pf>//Quellbox", and <pf> is not visited again. Unknown and unclosed tags stay
    // as they are.
    for (const auto& row : rows) EXPECT_EQ(kv::ExpandPathMacros(row.in), row.out) << row.in;
}

TEST_F(KvShellUtilsTest, FoldersFallBackToTheDocuments)
{
    // After Init the folder globals equal what the platform reports for personal, app data and
    // profile.
    EXPECT_EQ(kv::MyDocumentsDir, platform::SpecialFolderPath(platform::sfPersonal));
    EXPECT_EQ(kv::AppDataDir, platform::SpecialFolderPath(platform::sfAppData));
    EXPECT_EQ(kv::HomeDir, platform::SpecialFolderPath(platform::sfProfile));
    // The replacement proc returns a folder only for the personal id; rerunning Init with it shows
    // that empty app data and home both fall back to the documents folder, and the old proc is
    // restored before the checks.
    const TSpecialFolderProc old = SpecialFolderProc;
    SpecialFolderProc = [](int id) { return id == platform::sfPersonal ? std::string("/docs/") : std::string(); };
    InitKvShellUtils();
    SpecialFolderProc = old;
    EXPECT_EQ(kv::AppDataDir, "/docs/");
    EXPECT_EQ(kv::HomeDir, "/docs/");
}

TEST_F(KvShellUtilsTest, CreateShellLinkWritesADesktopEntryThatParsesBack)
{
    const std::string link = root_.Path() + "Quellbox Help.lnk";
    const std::string target = "/opt/kor vane/quellbox";
    // The comment holds a backslash and a percent sign; the parameters hold quoted parts, escaped
    // quotes and $HOME. The Exec value must parse back to exactly these arguments, with $HOME left
    // literal.
    kv::CreateShellLink(link, "Spam filter \\ 100%", target, "-open \"my file.txt\" \"say \\\"hi\\\"\" $HOME",
                        "/opt/kor vane/", "", 0);
    const std::string file = root_.Path() + "Quellbox Help.desktop";
    EXPECT_FALSE(std::filesystem::exists(link));
    std::string text, error;
    ASSERT_TRUE(platform::ReadFileBounded(file, 1 << 16, text, error));
    std::string value;
    ASSERT_TRUE(platform::DesktopEntryValue(text, "Name", value));
    EXPECT_EQ(value, "Quellbox Help");
    ASSERT_TRUE(platform::DesktopEntryValue(text, "Comment", value));
    EXPECT_EQ(value, "Spam filter \\ 100%");
    ASSERT_TRUE(platform::DesktopEntryValue(text, "Path", value));
    EXPECT_EQ(value, "/opt/kor vane/");
    // No Icon key is written when no icon is given and no picture lies beside the target.
    EXPECT_FALSE(platform::DesktopEntryValue(text, "Icon", value));
    ASSERT_TRUE(platform::DesktopEntryValue(text, "Categories", value));
    EXPECT_EQ(value, "Network;Email;");
    ASSERT_TRUE(platform::DesktopEntryValue(text, "Exec", value));
    std::vector<std::string> argv;
    ASSERT_TRUE(platform::ParseDesktopExec(value, argv));
    EXPECT_EQ(argv, (std::vector<std::string>{target, "-open", "my file.txt", "say \"hi\"", "$HOME"}));

    // A name without .lnk is used as it stands, a given icon path is written as Icon, and an empty
    // working folder writes no Path key.
    kv::CreateShellLink(root_.Path() + "plain", "", "quellbox", "", "", "/icons/qb.png", 3);
    ASSERT_TRUE(platform::ReadFileBounded(root_.Path() + "plain", 1 << 16, text, error));
    ASSERT_TRUE(platform::DesktopEntryValue(text, "Icon", value));
    EXPECT_EQ(value, "/icons/qb.png");
    EXPECT_FALSE(platform::DesktopEntryValue(text, "Path", value));
    // A link that is no mail program (the uninstaller's) names no categories.
    kv::CreateShellLink(root_.Path() + "Uninstall.lnk", "", "kvuinst3", "", "", "", 0, "");
    ASSERT_TRUE(platform::ReadFileBounded(root_.Path() + "Uninstall.desktop", 1 << 16, text, error));
    EXPECT_FALSE(platform::DesktopEntryValue(text, "Categories", value));

    // A missing parent folder and a control character in the comment both throw EFCreateError; the
    // failed entry leaves no file behind.
    EXPECT_THROW(kv::CreateShellLink(root_.Path() + "missing/x.lnk", "", "q", "", "", "", 0), EFCreateError);
    EXPECT_THROW(kv::CreateShellLink(root_.Path() + "bad.lnk", "a\x01" "b", "q", "", "", "", 0), EFCreateError);
    EXPECT_FALSE(std::filesystem::exists(root_.Path() + "bad.desktop"));
}

// A link to a program with its picture beside it shows that picture; the link of a setup in
// any language with accents passes desktop-file-validate without a warning.
TEST_F(KvShellUtilsTest, ShellLinksShowTheProgramsPictureAndValidate)
{
    const std::string program = root_.Path() + "Caf\xC3\xA9/quellbox";
    std::filesystem::create_directories(root_.Path() + "Caf\xC3\xA9");
    std::ofstream(program) << "#!/bin/sh\n";
    // A file named as the program plus ".svg" is taken as the link's Icon.
    std::ofstream(program + ".svg") << "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
    const std::string link = root_.Path() + "Quellbox Hilfe.lnk";
    // The comment is given with single bytes above 127 and read back as two-byte UTF-8 sequences,
    // so CreateShellLink converts it before writing.
    kv::CreateShellLink(link, "H\xE4lt Spam aus Ihren Postf\xE4" "chern fern", program, "/a", root_.Path(), "", 0);
    const std::string file = root_.Path() + "Quellbox Hilfe.desktop";
    std::string text, error, value;
    ASSERT_TRUE(platform::ReadFileBounded(file, 1 << 16, text, error));
    ASSERT_TRUE(platform::DesktopEntryValue(text, "Icon", value));
    EXPECT_EQ(value, program + ".svg");
    ASSERT_TRUE(platform::DesktopEntryValue(text, "Comment", value));
    EXPECT_EQ(value, "H\xC3\xA4lt Spam aus Ihren Postf\xC3\xA4" "chern fern");
    ASSERT_TRUE(platform::DesktopEntryValue(text, "Name", value));
    EXPECT_EQ(value, "Quellbox Hilfe");
    if (!qbtest::HaveDesktopValidator()) GTEST_SKIP() << "desktop-file-validate is needed (scripts/install-deps.sh)";
    bool ok = false;
    // The validator's output must be empty, meaning no warnings, and ok reports that it succeeded.
    EXPECT_EQ(qbtest::ValidateDesktopFile(file, ok), "");
    EXPECT_TRUE(ok);
}

// The .lnk extension is replaced whatever its case, a .desktop name is kept, and "lnk" without a
// dot is not an extension.
TEST(ShellLinkFileNameTest, Table)
{
    EXPECT_EQ(platform::ShellLinkFileName("/a/Quellbox.lnk"), "/a/Quellbox.desktop");
    EXPECT_EQ(platform::ShellLinkFileName("/a/Quellbox.LNK"), "/a/Quellbox.desktop");
    EXPECT_EQ(platform::ShellLinkFileName("/a/Quellbox.desktop"), "/a/Quellbox.desktop");
    EXPECT_EQ(platform::ShellLinkFileName("/a/lnk"), "/a/lnk");
}

}  // namespace
