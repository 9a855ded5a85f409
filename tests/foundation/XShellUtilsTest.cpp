/*
 * Tests the helpers that open web addresses, start mail programs, run programs or documents, and
 * expand folder macros. A test gives each stub program a final status with Add; a nonzero status
 * makes the desktop tool count as failed, so the fallback path runs. After calling a helper, a
 * test compares the argument lists the stubs recorded. It also compares the message boxes that the
 * dialog hook captured. Registry values and XDG files written under the root decide which default
 * program is found, and the folder tests swap SpecialFolderProc for local functions through
 * ScopedFolders.
 */
#include "foundation/XShellUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "foundation/XDigitCodec.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XStreams.h"
#include "foundation/XSysUtils.h"
#include "platform/Registry.h"
#include "platform/SpecialFolders.h"
#include "support/StubPrograms.h"
#include "support/TempRoot.h"

namespace {

using qbtest::TCall;
using Calls = std::vector<TCall>;

// One recorded message box: its text, caption and icon.
struct TShown {
    std::string Text, Caption;
    int32_t Icon;
};

// A fresh root with stub helpers first in PATH, the program settings empty, no desktop
// default programs, the failure texts in the language, and every message box recorded.
class XShellUtilsTest : public testing::Test {
protected:
    XShellUtilsTest()
    {
        // Each word-list line has the form "key=value\r\n" with the value in BaseEncode form with
        // 36. This gives the texts "Cannot open %s" and "Open" that the failure tests check.
        auto line = [](const char* key, const char* text) { return std::string(key) + "=" + BaseEncode(text, 36) + "\r\n"; };
        TMemoryStream s(line(xkey::ShellOpenFailed, "Cannot open %s") + line(xkey::ShellOpenFailedCaption, "Open"));
        Lg.Clear();
        Lg.LoadWords(s, true);
        // Browser and mail settings are global, so they are cleared both here and in the
        // destructor. That keeps one test's program from being used by the next.
        BrowserPath = BrowserParams = MailProgramPath = MailProgramParams = "";
    }
    ~XShellUtilsTest() override
    {
        Lg.Clear();
        BrowserPath = BrowserParams = MailProgramPath = MailProgramParams = "";
    }

    // Writes value as the unnamed default value of key, creating the key if it is missing. ASSERT
    // stops the test when either step fails.
    void SetDefault(platform::HKEY root, const std::string& key, const std::string& value)
    {
        platform::TRegistry reg(root);
        ASSERT_TRUE(reg.OpenKey(key, true));
        ASSERT_TRUE(reg.WriteString("", value));
    }

    // Members are built in declaration order, so root_ exists before stubs_ and the environment
    // overrides use its path. They are destroyed in reverse, which restores the variables before
    // the root goes away.
    qbtest::TempRoot root_;
    qbtest::StubPrograms stubs_{root_.Path()};
    qbtest::ScopedEnv configHome_{"XDG_CONFIG_HOME", root_.Path() + "xdg-config"};
    qbtest::ScopedEnv configDirs_{"XDG_CONFIG_DIRS", root_.Path() + "xdg-config-dirs"};
    qbtest::ScopedEnv dataHome_{"XDG_DATA_HOME", root_.Path() + "xdg-data"};
    qbtest::ScopedEnv dataDirs_{"XDG_DATA_DIRS", root_.Path() + "xdg-data-dirs"};
    std::vector<TShown> shown_;
    // The hook accepts only one-button boxes, records each box and answers mrOk.
    TXMessageDialogScope dialogs_{[this](const std::string& text, const std::string& caption, int32_t icon, int32_t,
                                         const TXMsgBoxButtons& buttons) {
        EXPECT_EQ(buttons.size(), 1u);
        shown_.push_back({text, caption, icon});
        return int32_t(mrOk);
    }};
};

TEST_F(XShellUtilsTest, OpenURLHandsTheDesktopExactlyTheAddress)
{
    stubs_.Add("xdg-open", 0);
    // Blanks, quotes and shell syntax in the address must reach xdg-open unchanged as a single
    // argument. An upper-case scheme is accepted too.
    const std::string url = "http://example.org/a b\"c'd?x=1&y=$(id)";
    EXPECT_TRUE(OpenURL(url));
    EXPECT_TRUE(OpenURL("HTTPS://example.org/"));
    EXPECT_EQ(stubs_.Calls("xdg-open"), (Calls{{url}, {"HTTPS://example.org/"}}));
    EXPECT_TRUE(shown_.empty());
}

TEST_F(XShellUtilsTest, OpenURLFallsBackToTheRegisteredHttpCommand)
{
    // xdg-open ends with 4, so OpenURL falls back to the http command registered for the current
    // user. The quotes around the program are removed, and "%1" becomes the address as one
    // argument.
    stubs_.Add("xdg-open", 4);
    const std::string browser = stubs_.Add("registered browser", 0);
    SetDefault(platform::HKEY_CURRENT_USER, "Software\\Classes\\http\\shell\\open\\command",
               "\"" + browser + "\" -new-window \"%1\"");
    const std::string url = "http://example.org/with blank";
    EXPECT_TRUE(OpenURL(url, "", true));
    EXPECT_EQ(stubs_.Calls("xdg-open"), (Calls{{url}}));
    EXPECT_EQ(stubs_.WaitForCalls("registered browser", 1), (Calls{{"-new-window", url}}));
    EXPECT_TRUE(shown_.empty());
}

TEST_F(XShellUtilsTest, OpenURLWithABrowserGivesItOnlyTheAddress)
{
    stubs_.Add("xdg-open", 0);
    const std::string chosen = stubs_.Add("chosen", 0);
    const std::string given = stubs_.Add("given", 0);
    // The BrowserPath setting takes over from xdg-open, and a browser given in the call takes over
    // from the setting. Either one gets the address alone.
    BrowserPath = chosen;
    BrowserParams = "--private";  // kept with the settings, not passed
    EXPECT_TRUE(OpenURL("https://example.org/1"));
    EXPECT_TRUE(OpenURL("https://example.org/2 \"x\"", given));
    EXPECT_EQ(stubs_.WaitForCalls("chosen", 1), (Calls{{"https://example.org/1"}}));
    EXPECT_EQ(stubs_.WaitForCalls("given", 1), (Calls{{"https://example.org/2 \"x\""}}));
    EXPECT_TRUE(stubs_.Calls("xdg-open").empty());
}

TEST_F(XShellUtilsTest, OpenURLRefusesWhatIsNoWebAddress)
{
    stubs_.Add("xdg-open", 0);
    BrowserPath = stubs_.Add("browser", 0);
    const std::string calculator = stubs_.Add("calculator", 0);
    // The rejected targets are a file address, a program path, a bare name, a script address, an
    // ftp address, a malformed "http:/x" and the empty string. With the third argument true, each
    // one gives exactly one warning box naming the target.
    for (const std::string& target : {std::string("file:///etc/passwd"), calculator, std::string("calculator"),
                                      std::string("javascript:alert(1)"), std::string("ftp://example.org/"),
                                      std::string("http:/x"), std::string()}) {
        shown_.clear();
        EXPECT_FALSE(OpenURL(target, "", true)) << target;
        ASSERT_EQ(shown_.size(), 1u) << target;
        EXPECT_EQ(shown_[0].Text, "Cannot open " + target);
        EXPECT_EQ(shown_[0].Caption, "Open");
        EXPECT_EQ(shown_[0].Icon, miWarning);
    }
    shown_.clear();
    // Without the third argument, a refusal shows no box.
    EXPECT_FALSE(OpenURL("file:///etc/passwd"));
    EXPECT_TRUE(shown_.empty());
    // None of the refused targets started any program.
    EXPECT_TRUE(stubs_.Calls("xdg-open").empty());
    EXPECT_TRUE(stubs_.Calls("browser").empty());
    EXPECT_TRUE(stubs_.Calls("calculator").empty());
}

TEST_F(XShellUtilsTest, OpenURLFailureWithoutAnyBrowserShowsTheAddress)
{
    stubs_.Add("xdg-open", 2);
    EXPECT_FALSE(OpenURL("http://example.org/%s", "", true));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Text, "Cannot open http://example.org/%s");  // an argument, never a format
}

TEST_F(XShellUtilsTest, SendMailWithTheDesktop)
{
    // A bare address gets "mailto:" put in front of it. An address that already has the scheme
    // keeps it in its own case, along with its query.
    stubs_.Add("xdg-email", 0);
    EXPECT_TRUE(SendMail("someone@example.org"));
    EXPECT_TRUE(SendMail("mailto:someone@example.org"));
    EXPECT_TRUE(SendMail("MailTo:other@example.org?subject=Hi"));
    // An address from a message cannot add headers or attachments to the mail.
    EXPECT_TRUE(SendMail("x?attach=/home/u/.ssh/id_rsa&y@example.org"));
    EXPECT_TRUE(SendMail("a,other@example.org;b:c#d"));
    EXPECT_EQ(stubs_.Calls("xdg-email"),
              (Calls{{"mailto:someone@example.org"},
                     {"mailto:someone@example.org"},
                     {"MailTo:other@example.org?subject=Hi"},
                     {"mailto:x%3Fattach%3D%2Fhome%2Fu%2F.ssh%2Fid_rsa%26y@example.org"},
                     {"mailto:a%2Cother@example.org%3Bb%3Ac%23d"}}));
}

TEST_F(XShellUtilsTest, SendMailFallsBackToTheRegisteredMailtoCommand)
{
    // xdg-email ends with 1, so the mailto command registered under the classes root runs with
    // "%1" replaced by the mailto address.
    stubs_.Add("xdg-email", 1);
    const std::string mailer = stubs_.Add("mailer", 0);
    SetDefault(platform::HKEY_CLASSES_ROOT, "mailto\\shell\\open\\command", "\"" + mailer + "\" -compose %1");
    EXPECT_TRUE(SendMail("a@example.org", "", true));
    EXPECT_EQ(stubs_.WaitForCalls("mailer", 1), (Calls{{"-compose", "mailto:a@example.org"}}));
    EXPECT_TRUE(shown_.empty());
}

TEST_F(XShellUtilsTest, SendMailWithAMailProgram)
{
    stubs_.Add("xdg-email", 0);
    // MailProgramPath takes over from xdg-email. Its parameters are split at blanks, with quotes
    // grouping "to field", and the mailto address goes last with its blank escaped as %20.
    MailProgramPath = stubs_.Add("my mailer", 0);
    MailProgramParams = "-compose \"to field\"";
    EXPECT_TRUE(SendMail("a b@example.org"));
    EXPECT_EQ(stubs_.WaitForCalls("my mailer", 1), (Calls{{"-compose", "to field", "mailto:a%20b@example.org"}}));

    // Parameters with a placeholder start nothing.
    MailProgramParams = "-compose %1";
    // The refusal shows one box with the mailto address, does not start the program again and does
    // not try xdg-email.
    EXPECT_FALSE(SendMail("a@example.org", "", true));
    ASSERT_EQ(shown_.size(), 1u);
    EXPECT_EQ(shown_[0].Text, "Cannot open mailto:a@example.org");
    EXPECT_EQ(stubs_.Calls("my mailer").size(), 1u);
    EXPECT_TRUE(stubs_.Calls("xdg-email").empty());
}

TEST_F(XShellUtilsTest, RunMailProgramChoosesTheProgram)
{
    // None anywhere.
    EXPECT_FALSE(RunMailProgram());
    std::string program, parameters;
    EXPECT_FALSE(GetDefaultMailClient(program, parameters));

    // The desktop's default mail handler.
    const std::string desktopMailer = stubs_.Add("desktop mailer", 0);
    std::filesystem::create_directories(root_.Path() + "xdg-config");
    std::filesystem::create_directories(root_.Path() + "xdg-data/applications");
    // mimeapps.list names mailer.desktop as the mailto handler, and that file's Exec line supplies
    // the program. GetDefaultMailClient removes the program's quotes, keeps the quoted parameter
    // text as written and drops the %u code.
    std::ofstream(root_.Path() + "xdg-config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/mailto=mailer.desktop\n";
    std::ofstream(root_.Path() + "xdg-data/applications/mailer.desktop")
        << "[Desktop Entry]\nExec=\"" << desktopMailer << "\" --compose \"a b\" %u\n";
    ASSERT_TRUE(GetDefaultMailClient(program, parameters));
    EXPECT_EQ(program, desktopMailer);
    EXPECT_EQ(parameters, "--compose \"a b\"");
    // An empty program means the default client, and the second argument is not passed on. The
    // stub receives "--compose" and "a b" as two arguments.
    EXPECT_TRUE(RunMailProgram("", "ignored"));
    EXPECT_EQ(stubs_.WaitForCalls("desktop mailer", 1), (Calls{{"--compose", "a b"}}));

    // The client named in the registry comes first.
    const std::string registered = stubs_.Add("registered mailer", 0);
    // The Clients\Mail default value names a client whose open command gives the program and its
    // parameters. It is chosen ahead of the desktop handler.
    SetDefault(platform::HKEY_LOCAL_MACHINE, "Software\\Clients\\Mail", "Stub Mail");
    SetDefault(platform::HKEY_LOCAL_MACHINE, "Software\\Clients\\Mail\\Stub Mail\\shell\\open\\command",
               "\"" + registered + "\" -mail");
    ASSERT_TRUE(GetDefaultMailClient(program, parameters));
    EXPECT_EQ(program, registered);
    EXPECT_EQ(parameters, "-mail");
    EXPECT_TRUE(RunMailProgram());
    EXPECT_EQ(stubs_.WaitForCalls("registered mailer", 1), (Calls{{"-mail"}}));

    // The chosen program, without parameters.
    MailProgramPath = stubs_.Add("chosen mailer", 0);
    MailProgramParams = "-compose";
    // A MailProgramPath setting, or a program given in the call, starts with no arguments.
    // "-compose" and "-x" are both dropped, and the registered mailer is not started again.
    EXPECT_TRUE(RunMailProgram());
    const std::string given = stubs_.Add("given mailer", 0);
    EXPECT_TRUE(RunMailProgram(given, "-x"));
    EXPECT_EQ(stubs_.WaitForCalls("chosen mailer", 1), (Calls{{}}));
    EXPECT_EQ(stubs_.WaitForCalls("given mailer", 1), (Calls{{}}));
    EXPECT_EQ(stubs_.Calls("registered mailer").size(), 1u);
}

TEST_F(XShellUtilsTest, ShellExecStartsProgramsAndOpensDocuments)
{
    stubs_.Add("xdg-open", 0);
    stubs_.Add("tool", 0);
    const std::string document = root_.Path() + "read me.txt";
    std::ofstream(document) << "text\n";
    // A program found in PATH starts with its parameters split, with quotes grouping "b c". A
    // document or a folder goes to xdg-open alone, without parameters. Missing paths, unknown
    // programs, an empty name and an smb address fail.
    EXPECT_TRUE(ShellExec("open", "tool", "-a \"b c\"", root_.Path()));
    EXPECT_EQ(stubs_.WaitForCalls("tool", 1), (Calls{{"-a", "b c"}}));
    EXPECT_TRUE(ShellExec("open", document, "-ignored"));
    EXPECT_TRUE(ShellExec("open", root_.Path()));
    EXPECT_EQ(stubs_.Calls("xdg-open"), (Calls{{document}, {root_.Path()}}));
    EXPECT_FALSE(ShellExec("open", root_.Path() + "missing"));
    EXPECT_FALSE(ShellExec("open", "no-such-tool-here"));
    EXPECT_FALSE(ShellExec("open", ""));
    EXPECT_FALSE(ShellExec("open", "smb://server/share"));
}

// Replacement folder lookup. The program files folder holds a macro, the application data folder
// already ends with a slash, and every other id is unknown.
std::string Stubbed(int id)
{
    switch (id) {
    case platform::sfProgramFiles: return "/opt/<tmp>sub";  // a folder holding a later macro shows the order
    case platform::sfPersonal: return "/home/u/Docs";
    case platform::sfAppData: return "/home/u/.data/";
    default: return "";
    }
}

// Reports every folder as unknown.
std::string NoFolders(int) { return ""; }

// Swaps the global SpecialFolderProc and puts the previous one back on scope exit. This also
// happens when an ASSERT leaves the test early.
class ScopedFolders {
public:
    explicit ScopedFolders(TSpecialFolderProc proc) : previous_(SpecialFolderProc) { SpecialFolderProc = proc; }
    ~ScopedFolders() { SpecialFolderProc = previous_; }

private:
    TSpecialFolderProc previous_;
};

TEST(XShellUtils, ExpandPathMacros)
{
    qbtest::TempRoot root;
    // With the TempRoot in place, folders lie under it: ProgramFiles, Temp, Windows,
    // Windows/System, Documents and AppData. Macros match in any case and each occurrence is
    // expanded. Unknown or unclosed macros stay as they are, and <exe> gives AppDir().
    const std::string r = root.Path();
    const struct {
        const char* text;
        std::string expanded;
    } cases[] = {
        {"<pf>Korvane/", r + "ProgramFiles/Korvane/"},
        {"<PF>x", r + "ProgramFiles/x"},
        {"<Tmp>a<WIN>b<sys>c", r + "Temp/a" + r + "Windows/b" + r + "Windows/System/c"},
        {"<mydoc><appdata>", r + "Documents/" + r + "AppData/"},
        {"<exe>quellbox.ini", AppDir() + "quellbox.ini"},
        {"<pf><pf>", r + "ProgramFiles/" + r + "ProgramFiles/"},
        {"<other> <pf", "<other> <pf"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ExpandPathMacros(c.text), c.expanded) << c.text;
    EXPECT_EQ(ProgramFilesDir(), r + "ProgramFiles/");
    EXPECT_EQ(MyDocumentsDir(), r + "Documents/");
    EXPECT_EQ(AppDataDir(), r + "AppData/");

    ScopedFolders folders(&Stubbed);
    // Tracing "<pf>x": <pf> becomes "/opt/<tmp>sub/", and the <tmp> inside is then expanded, which
    // gives "/opt/" + r + "Temp/sub/x".
    EXPECT_EQ(ExpandPathMacros("<pf>x"), "/opt/" + r + "Temp/sub/x");
}

TEST(XShellUtils, FolderFallBacks)
{
    qbtest::TempRoot root;
    EXPECT_EQ(GetSpecialFolder(platform::sfDesktop), root.Path() + "Desktop/");
    // An id the lookup does not know gives an empty string.
    EXPECT_EQ(GetSpecialFolder(0x7777), "");
    {
        ScopedFolders folders(&Stubbed);
        // The getters add a trailing slash where one is missing and keep one that is already
        // there. They do not expand the "<tmp>" text.
        EXPECT_EQ(GetMyDocumentsDir(), "/home/u/Docs/");
        EXPECT_EQ(GetAppDataDir(), "/home/u/.data/");
        EXPECT_EQ(GetProgramFilesDir(), "/opt/<tmp>sub/");
    }
    ScopedFolders folders(&NoFolders);
    EXPECT_EQ(GetAppDataDir(), "");
    // With no folders known, Program Files comes from the ProgramFiles variable. An absolute path
    // is used with a slash added, and a drive path maps to a folder under the root. An unset,
    // empty or unexpanded "%Unset%" value falls back to root + "Program Files/".
    const struct {
        std::optional<std::string> programFilesVariable;
        std::string programFiles;
    } cases[] = {
        {std::nullopt, root.Path() + "Program Files/"},
        {"/srv/programs", "/srv/programs/"},
        {"C:\\Programs", root.Path() + "Programs/"},
        {"%Unset%", root.Path() + "Program Files/"},
        {"", root.Path() + "Program Files/"},
    };
    for (const auto& c : cases) {
        // A nullopt value removes the variable for the scope.
        qbtest::ScopedEnv variable("ProgramFiles", c.programFilesVariable);
        EXPECT_EQ(GetProgramFilesDir(), c.programFiles) << c.programFilesVariable.value_or("(unset)");
    }
}

TEST(XShellUtils, AppDataWithoutItsFolderIsTheDocumentsFolder)
{
    qbtest::TempRoot root;
    // documents is static so that the lambda can read it without a capture, which keeps the lambda
    // convertible to the TSpecialFolderProc function pointer.
    static std::string documents;
    documents = root.Path() + "Documents/";
    ScopedFolders folders([](int id) { return id == platform::sfPersonal ? documents : std::string(); });
    // Only Documents is known here, so the getter, the cached directory and the macro all fall
    // back to it.
    EXPECT_EQ(GetAppDataDir(), documents);
    EXPECT_EQ(AppDataDir(), documents);
    EXPECT_EQ(ExpandPathMacros("<appdata>Korvane/"), documents + "Korvane/");
}

}  // namespace
