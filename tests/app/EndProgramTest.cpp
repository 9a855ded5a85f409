// The real quellbox program under Xvfb, ended from outside and run on a machine without a
// default route:
// - SIGTERM stores the layout and the settings left to the next save, as File > Exit does;
//   the next start finds them.
// - SIGTERM in the middle of a start-up check against dovecot (while the run starts, while a
//   second account's server has not answered yet) stops the run: only judged spam is gone,
//   the log holds it once, and the program ends with the settings saved.
// - In a network of the test's own, with the loopback only and no default route, the
//   start-up check deletes the spam of a server on 127.0.0.1.
// - A filter base that cannot be written at the end of a run shows the Retry/Cancel box;
//   given up there, it is written at exit.
// Every wait has a time-out and waits for the state it acts on.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

#include <cmath>

#include "TestServers.h"
#include "app/qbIni.h"
#include "foundation/XErrors.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "mail/qbFilterIni.h"
#include "mail/qbFilters.h"
#include "net/MailDate.h"
#include "support/OwnNetwork.h"
#include "tests/app/CheckRunLog.h"
#include "tests/app/ProgramUnderX.h"

namespace {

namespace fs = std::filesystem;

const char User[] = "end";
const char Password[] = "pw-end";
const char ProgressTitles[] = "^(Waiting for an Internet connection|Checking Mail)";

std::string Mail(const std::string& from, const std::string& subject, const std::string& id)
{
    return "From: " + from + "\nTo: end@example.org\nSubject: " + subject +
           "\nDate: Mon, 07 Dec 2026 10:00:00 +0000\nMessage-ID: <" + id + "@example.org>\n\nText of " + subject + "\n";
}

// A server on 127.0.0.1 that takes connections (the system queues them) and never answers:
// a run that reaches it waits there for the greeting.
class TSilentServer {
public:
    TSilentServer()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        port_ = ntohs(a.sin_port);
    }
    ~TSilentServer()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    uint16_t Port() const { return port_; }
    // A connection waits to be taken.
    bool Called() const
    {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

struct TTestAccount {
    std::string name;
    uint16_t port;
    std::string user;
    std::string password;
};

class EndProgramTest : public qbtest::ProgramUnderX {
protected:
    void SetUp() override
    {
        qbtest::ProgramUnderX::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(fs::create_directories(DataFolder()));
    }

    // The good message and the spam on the test's dovecot.
    void StartServer()
    {
        server_.AddUser(User, Password);
        ASSERT_TRUE(server_.Start()) << server_.Error();
        server_.AddMessage(User, Mail("Friend <friend@example.org>", "Lunch on Friday", "good"));
        server_.AddMessage(User, Mail("Shop <offers@spam.example>", "Cheap pills today", "spam"));
    }

    void WriteData(bool startupCheck, const std::vector<TTestAccount>& accounts, const std::string& friendPassword = "")
    {
        TQuellboxIni ini;
        ini.Reset();
        ini.StartHelp = false;
        ini.AutoClean = false;
        ini.StartupCheckMail = startupCheck;
        // Checked today: the run makes no update check.
        ini.CheckedDate = std::trunc(NowDateTime());
        ASSERT_TRUE(ini.SaveToFile(DataFolder() + "quellbox.ini", true));

        TqbAccounts list;
        for (const TTestAccount& mailbox : accounts) {
            TqbAccountItem* a = list.Items()->Add();
            a->Name = mailbox.name;
            a->POP3Server = "127.0.0.1";
            a->POP3Port = mailbox.port;
            a->UserName = mailbox.user;
            a->SessionPassword = mailbox.password;
            a->RememberPassword = true;
            a->Active = true;
            a->TimeOut = 30;
            a->FilteringMode = qbfmAuto;
        }
        ASSERT_TRUE(list.SaveToFile(DataFolder() + "Accounts.ini", nullptr)) << XError.GetMessage();

        TqbFilters filters(nullptr);
        // "Subject contains" is one of the spam lists active by default.
        filters.BuiltinSpamFilters(13)->AddWords("pills");
        if (!friendPassword.empty()) filters.FilterIni()->FrPassword()->Add(friendPassword);
        ASSERT_TRUE(filters.SaveFilterBase(DataFolder() + "Filters.ini", nullptr)) << XError.GetMessage();
    }
    TTestAccount Mailbox() const { return {"Local", server_.Port(), User, Password}; }

    std::vector<std::string> Logged() { return LoggedSubjects(DataFolder() + "quellbox.log"); }
    bool SpamLeft()
    {
        for (const std::string& m : server_.Messages(User))
            if (m.find("Cheap pills") != std::string::npos) return true;
        return false;
    }
    std::unique_ptr<TQuellboxIni> StoredSettings()
    {
        auto ini = std::make_unique<TQuellboxIni>();
        EXPECT_TRUE(ini->LoadFromFile(DataFolder() + "quellbox.ini"));
        return ini;
    }

    // SIGTERM; true when the program then ended with status 0.
    bool Terminate(qbtest::Process& program)
    {
        int code = -2;
        return ::kill(program.Pid(), SIGTERM) == 0 && program.WaitExit(60000, code) && code == 0;
    }
    // "WxH" of a window, as xdotool reports it.
    std::string Size(const std::string& window)
    {
        int code;
        const std::string out = Xdo({"getwindowgeometry", window}, code);
        const size_t at = out.find("Geometry: ");
        return at == std::string::npos ? std::string() : out.substr(at + 10, out.find('\n', at) - at - 10);
    }

    qbtest::TDovecotServer server_;
};

}  // namespace

TEST_F(EndProgramTest, TerminateStoresLayoutAndSettingsForTheNextStart)
{
    // An account that is never checked here (no run starts), so no accounts window opens.
    WriteData(false, {{"Idle", 1, "idle", "pw"}});
    auto running = Start();
    ASSERT_TRUE(running->Started());
    std::string window;
    ASSERT_TRUE(WaitFor([&] { return !(window = MainWindowId()).empty(); })) << "no main window";

    // A new size, and the minutes of the timed check (kept until the next save): the spin box
    // follows the check box in the row of the run's controls.
    ASSERT_TRUE(WaitFor([&] {
        Xdo({"windowsize", window, "910", "690"});
        return Size(window) == "910x690";
    }, 20000)) << Size(window);
    const int32_t minutes = StoredSettings()->AutoCleanMinutes;
    ASSERT_TRUE(KeysWhenReady(window, MainWindowTitle, {"Tab", "Tab", "Up", "Up", "Up"}));

    ASSERT_TRUE(Terminate(*running)) << "SIGTERM did not end the program as Exit does";
    const auto stored = StoredSettings();
    EXPECT_EQ(stored->Form_Width, 910);
    EXPECT_EQ(stored->Form_Height, 690);
    EXPECT_EQ(stored->AutoCleanMinutes, minutes + 3);

    // The next start opens the window as it was left.
    running = Start();
    ASSERT_TRUE(WaitFor([&] { return !(window = MainWindowId()).empty(); })) << "no main window";
    EXPECT_TRUE(WaitFor([&] { return Size(window) == "910x690"; }, 20000)) << Size(window);
    ASSERT_TRUE(Terminate(*running));
}

TEST_F(EndProgramTest, TerminateDuringAStartupCheckDeletesOnlyJudgedSpamAndLogsItOnce)
{
    StartServer();
    TSilentServer silent;
    ASSERT_NE(silent.Port(), 0);
    const struct {
        const char* name;
        bool secondAccount;  // a second account on the silent server
    } points[] = {
        {"as the run starts", false},
        {"while the second server keeps silent", true},
    };
    for (const auto& point : points) {
        SCOPED_TRACE(point.name);
        std::vector<TTestAccount> accounts{Mailbox()};
        if (point.secondAccount) accounts.push_back({"Silent", silent.Port(), "nobody", "pw"});
        WriteData(true, accounts);
        fs::remove(DataFolder() + "quellbox.log");
        if (!SpamLeft()) server_.AddMessage(User, Mail("Shop <offers@spam.example>", "Cheap pills today", "spam"));
        auto running = Start();
        ASSERT_TRUE(running->Started());
        if (point.secondAccount) {
            ASSERT_TRUE(WaitFor([&] { return silent.Called(); })) << "the run did not reach the second server";
            // The first account is done by then.
            EXPECT_FALSE(SpamLeft());
        } else {
            ASSERT_TRUE(WaitFor([&] { return !WindowId(ProgressTitles).empty(); })) << "no progress window";
        }
        ASSERT_TRUE(Terminate(*running));

        // Whenever the signal came: the good message stays, spam that is gone is logged once,
        // and the counters that were saved agree with the log.
        const std::vector<std::string> messages = server_.Messages(User);
        EXPECT_NE(messages[0].find("Lunch on Friday"), std::string::npos);
        const std::vector<std::string> logged = Logged();
        if (SpamLeft()) {
            EXPECT_TRUE(logged.empty());
        } else {
            EXPECT_EQ(logged, std::vector<std::string>{"Cheap pills today"});
        }
        EXPECT_EQ(StoredSettings()->MsgDeleted, static_cast<int>(logged.size()));
        if (point.secondAccount) { EXPECT_FALSE(SpamLeft()); }
    }
}

TEST_F(EndProgramTest, StartupCheckWithoutADefaultRouteReachesALocalServer)
{
    // Only the loopback: no default route, as on a machine off every network.
    qbtest::TOwnNetwork network;
    std::string error;
    if (!network.Enter(true, error)) GTEST_SKIP() << error;
    StartServer();
    WriteData(true, {Mailbox()});
    auto running = Start();
    ASSERT_TRUE(running->Started());
    ASSERT_TRUE(WaitFor([&] { return !SpamLeft(); })) << "the start-up check did not run";
    ASSERT_TRUE(WaitFor([&] { return !Logged().empty(); }));
    EXPECT_EQ(Logged(), std::vector<std::string>{"Cheap pills today"});
    EXPECT_EQ(server_.Messages(User).size(), 1u);
    ASSERT_TRUE(Terminate(*running));
}

TEST_F(EndProgramTest, FilterBaseUnwritableAtTheRunsEndShowsTheBoxAndIsWrittenAtExit)
{
    StartServer();
    // A friend's password in the subject: the run takes the sender into the filter base.
    server_.AddMessage(User, Mail("Pal <pal@example.org>", "Open sesame", "friend"));
    WriteData(false, {Mailbox()}, "sesame");
    auto running = Start();
    ASSERT_TRUE(running->Started());
    std::string window;
    ASSERT_TRUE(WaitFor([&] { return !(window = MainWindowId()).empty(); })) << "no main window";

    // The program has loaded the filter base; now nothing can be written in its place (a
    // folder there stops even root).
    const std::string filters = DataFolder() + "Filters.ini";
    const std::string kept = root_.Path() + "Filters.ini.kept";
    fs::rename(filters, kept);
    fs::create_directories(filters + "/in-the-way");

    ASSERT_TRUE(ClickWhenReady(window, MainWindowTitle, "Check Mail Now"));
    ASSERT_TRUE(WaitFor([&] { return !WindowId(ProgressTitles).empty(); })) << "no progress window";

    // The box (titled with the program's name alone) comes at the run's end; Esc is Cancel.
    std::string box;
    ASSERT_TRUE(WaitFor([&] { return !(box = WindowId("^Quellbox$")).empty(); })) << "no Retry/Cancel box";
    ASSERT_TRUE(KeysWhenReady(box, "^Quellbox$", {"Escape"}));
    ASSERT_TRUE(WaitFor([&] { return WindowId("^Quellbox$").empty(); })) << "the box stayed";
    EXPECT_FALSE(SpamLeft());

    // Writable again: File > Exit saves what the run added.
    fs::remove_all(filters);
    fs::rename(kept, filters);
    int code = -2;
    ASSERT_TRUE(ExitByKeys(*running, window, code)) << "Exit did not end the program";
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(FriendAddressListed(filters, "pal@example.org"));
}
