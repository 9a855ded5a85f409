// The real quellbox program checking mail end to end under Xvfb: a fresh working folder with
// one account on the test's dovecot (deleting spam by itself) and a spam word, the update
// check not due, so nothing leaves the machine. A click on Check Mail Now runs the check:
// the progress window comes and goes, the spam leaves the server and is in "quellbox.log",
// the good message stays; File > Exit stores the counters.
#include <cmath>

#include "TestServers.h"
#include "app/qbIni.h"
#include "foundation/XErrors.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "mail/qbFilters.h"
#include "net/MailDate.h"
#include "tests/app/CheckRunLog.h"
#include "tests/app/ProgramUnderX.h"

namespace {

using Clock = std::chrono::steady_clock;

const char User[] = "e2e";
const char Password[] = "pw-e2e";

std::string Mail(const std::string& from, const std::string& subject, const std::string& id)
{
    return "From: " + from + "\nTo: e2e@example.org\nSubject: " + subject +
           "\nDate: Mon, 07 Dec 2026 10:00:00 +0000\nMessage-ID: <" + id + "@example.org>\n\nText of " + subject + "\n";
}

// The progress window's titles during a run: waiting for the connection, then checking.
const char ProgressTitles[] = "^(Waiting for an Internet connection|Checking Mail)";

class CheckRunProgramTest : public qbtest::ProgramUnderX {
protected:
    void SetUp() override
    {
        qbtest::ProgramUnderX::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        server_.AddUser(User, Password);
        ASSERT_TRUE(server_.Start()) << server_.Error();
        server_.AddMessage(User, Mail("Friend <friend@example.org>", "Lunch on Friday", "good"));
        server_.AddMessage(User, Mail("Shop <offers@spam.example>", "Cheap pills today", "spam"));
        ASSERT_TRUE(std::filesystem::create_directories(DataFolder()));
        WriteSettings();
        WriteAccount();
        WriteFilters();
    }

    void WriteSettings()
    {
        TQuellboxIni ini;
        ini.Reset();
        ini.StartHelp = false;
        ini.AutoClean = false;
        ini.StartupCheckMail = false;
        // Checked today: the run makes no update check.
        ini.CheckedDate = std::trunc(NowDateTime());
        ASSERT_TRUE(ini.SaveToFile(DataFolder() + "quellbox.ini", true));
    }
    void WriteAccount()
    {
        TqbAccounts accounts;
        TqbAccountItem* a = accounts.Items()->Add();
        a->Name = "Local";
        a->POP3Server = "127.0.0.1";
        a->POP3Port = server_.Port();
        a->UserName = User;
        a->SessionPassword = Password;
        a->RememberPassword = true;
        a->Active = true;
        a->TimeOut = 20;
        a->FilteringMode = qbfmAuto;
        ASSERT_TRUE(accounts.SaveToFile(DataFolder() + "Accounts.ini", nullptr)) << XError.GetMessage();
    }
    void WriteFilters()
    {
        TqbFilters filters(nullptr);
        // "Subject contains" is one of the spam lists active by default.
        filters.BuiltinSpamFilters(13)->AddWords("pills");
        ASSERT_TRUE(filters.SaveFilterBase(DataFolder() + "Filters.ini", nullptr)) << XError.GetMessage();
    }

    // The subjects that "quellbox.log" holds.
    std::vector<std::string> LoggedSubjects() { return ::LoggedSubjects(DataFolder() + "quellbox.log"); }

    qbtest::TDovecotServer server_;
};

}  // namespace

TEST_F(CheckRunProgramTest, CheckMailNowDeletesTheSpamLogsItAndExitStoresTheCounters)
{
    auto running = Start();
    ASSERT_TRUE(running->Started());
    std::string window;
    ASSERT_TRUE(WaitFor([&] { return !(window = MainWindowId()).empty(); })) << "no main window";

    ASSERT_TRUE(ClickWhenReady(window, MainWindowTitle, "Check Mail Now"));
    ASSERT_TRUE(WaitFor([&] { return !WindowId(ProgressTitles).empty(); })) << "no progress window";
    ASSERT_TRUE(WaitFor([&] { return WindowId(ProgressTitles).empty(); })) << "the progress window stayed";

    const std::vector<std::string> left = server_.Messages(User);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].find("Lunch on Friday"), std::string::npos);
    EXPECT_EQ(LoggedSubjects(), std::vector<std::string>{"Cheap pills today"});

    // File > Exit by keys.
    int code = -2;
    ASSERT_TRUE(ExitByKeys(*running, window, code)) << "Exit did not end the program";
    EXPECT_EQ(code, 0);
    TQuellboxIni stored;
    ASSERT_TRUE(stored.LoadFromFile(DataFolder() + "quellbox.ini"));
    EXPECT_EQ(stored.MsgDeleted, 1);
    EXPECT_GT(stored.MBDeleted, 0);
    EXPECT_GT(stored.MailLastChecked, 0);
    EXPECT_EQ(LoggedSubjects(), std::vector<std::string>{"Cheap pills today"}) << "the log kept at exit";
}
