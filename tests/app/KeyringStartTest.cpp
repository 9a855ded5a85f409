// The start of the main window with a desktop keyring that does not answer (its daemon
// stopped): the window comes up once the keyring's time-out ended the one wait for it, the
// accounts' passwords are not read, and a later save of the accounts waits no more and keeps
// the passwords in the file, leaving the keyring's item as it was. With the keyring locked, a
// start that has no remembered password to read sends the keyring nothing (counted on the
// session bus), so it neither writes to it nor raises its unlock prompt: with accounts as the
// account editor makes them (its SMTP "Remember Password" ticked), their POP3 password not
// remembered or kept in the file, or an SMTP login whose password only a reply reads. The
// account editor shown to the user asks it, and that is when the prompt comes.
#include <QLabel>

#include <filesystem>

#include "app/ConfigureF.h"
#include "app/qbAccountEdit.h"
#include "app/qbKeyring.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbAccounts.h"
#include "tests/app/KeyringSession.h"
#include "tests/app/MainFormFixture.h"

namespace {

class KeyringStartTest : public TMainFormFixture {
protected:
    static void SetUpTestSuite() { qbtest::TKeyringSession::Shared().Enter(); }
    static void TearDownTestSuite() { qbtest::TKeyringSession::Leave(); }
    void SetUp() override
    {
        session = &qbtest::TKeyringSession::Shared();
        ASSERT_TRUE(session->Error().empty()) << session->Error();
        TMainFormFixture::SetUp();
    }
    void TearDown() override
    {
        if (session) session->PauseKeyring(false);
        UseKeyringForPasswords(nullptr);
        AccountsModified = false;
        TMainFormFixture::TearDown();
    }

    qbtest::TKeyringSession* session = nullptr;
};

TEST_F(KeyringStartTest, AStoppedKeyringHoldsTheStartAndASaveNoLongerThanItsTimeOut)
{
    WriteSettings([](TQuellboxIni& ini) {
        ini.StartHelp = false;
        ini.StartupCheckMail = false;
    });
    // An earlier run kept the account's password in the keyring.
    const std::string accountsFile = DataFolder() + "Accounts.ini";
    {
        TqbKeyring earlier;
        TqbAccounts accounts;
        accounts.PasswordKeeper = &earlier;
        TqbAccountItem& a = *accounts.Items()->Add();
        a.Name = "Home";
        a.Active = true;
        a.POP3Server = "127.0.0.1";
        a.UserName = "user-Home";
        a.RememberPassword = true;
        a.SessionPassword = "kept-pw";
        a.POP3Port = 110;
        ASSERT_TRUE(accounts.SaveToFile(accountsFile, nullptr));
    }
    const std::string attribute = "user-Home@127.0.0.1 in " + KeeperFolderOf(accountsFile);
    ASSERT_NE(session->Search("user", attribute).find("secret = kept-pw"), std::string::npos);

    session->PauseKeyring(true);
    TqbKeyring keyring;  // the program's own time-out
    UseKeyringForPasswords(&keyring);
    Make();
    ASSERT_TRUE(form->Tray->Open());
    // Up after one wait for the keyring, which its time-out ended.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(keyring.TimedOut(), 1);
    ASSERT_TRUE(WaitForDataLoad());
    ASSERT_EQ(Accounts->Items()->Count(), 1);
    TqbAccountItem& home = *Accounts->Items()->GetItem(0);
    EXPECT_EQ(home.SessionPassword, "");
    EXPECT_TRUE(qbtest::SaveScreen(*form, "app", "MainForm-KeyringStopped"));

    // The user gives the password again; the save waits for nothing and the file keeps it.
    home.SessionPassword = "typed-pw";
    AccountsModified = true;
    ASSERT_TRUE(SaveAccountsIfModified());
    EXPECT_EQ(keyring.TimedOut(), 1);
    TqbAccounts plain;
    ASSERT_TRUE(plain.LoadFromFile(accountsFile, nullptr));
    EXPECT_EQ(plain.Items()->GetItem(0)->CPassword, "typed-pw");

    session->PauseKeyring(false);
    EXPECT_NE(session->Search("user", attribute).find("secret = kept-pw"), std::string::npos);
    // The request given up ends here, not among the requests a test after this one counts.
    EXPECT_TRUE(qbtest::WaitFor([&keyring] { return keyring.Outstanding() == 0; }));
}

// How many messages of the watch's output have this member ("... member=Prompt").
int Messages(const std::string& watched, const std::string& member)
{
    int count = 0;
    const std::string line = "; member=" + member + "\n";
    for (size_t at = watched.find(line); at != std::string::npos; at = watched.find(line, at + 1)) ++count;
    return count;
}

// How many calls of the watch's output went to the keyring's own interfaces (its service,
// collections, items, prompts), by its name or its connection's. A property read that the
// keyring library makes by itself when the daemon changed (a test before this one restarted
// it) is not among them.
int CallsToTheKeyring(const std::string& watched)
{
    int count = 0;
    for (size_t at = watched.find("method call "); at != std::string::npos; at = watched.find("method call ", at + 1)) {
        const std::string line = watched.substr(at, watched.find('\n', at) - at);
        if (line.find(" path=/org/freedesktop/secrets") != std::string::npos &&
            line.find(" interface=org.freedesktop.Secret.") != std::string::npos)
            ++count;
    }
    return count;
}

struct TLockedStart {
    const char* name;
    bool account;    // an accounts file with one account, as the account editor makes it
    bool remember;   // its "Remember Password", the password in the file
    bool smtpLogin;  // auto-replies log in with an SMTP login of its own, whose password the
                     // keyring keeps
};

void PrintTo(const TLockedStart& c, std::ostream* out) { *out << c.name; }

class KeyringLockedStartTest : public KeyringStartTest, public ::testing::WithParamInterface<TLockedStart> {
protected:
    void TearDown() override
    {
        if (session) {
            session->StopWatching();
            // An open keyring again for the tests after this one.
            EXPECT_TRUE(session->RestartKeyring());
        }
        KeyringStartTest::TearDown();
    }
};

TEST_P(KeyringLockedStartTest, AStartWithoutARememberedPasswordToReadSendsTheKeyringNothing)
{
    const TLockedStart& c = GetParam();
    WriteSettings([](TQuellboxIni& ini) {
        ini.StartHelp = false;
        ini.StartupCheckMail = false;
    });
    if (c.account) {
        // The editor's values, its defaults kept: "Remember Password" of the SMTP login ticked.
        TAccountEditValues v = NewAccountValues();
        v.Name = "Home";
        v.POP3Server = "127.0.0.1";
        v.SMTPServer = "127.0.0.1";
        v.UserName = "user-Home";
        v.Password = v.VPassword = "file-pw";
        v.RememberPassword = c.remember;
        v.ModeIndex = 2;
        ASSERT_TRUE(v.SMTPRememberPassword);
        if (c.smtpLogin) {
            v.SMTPAuthentication = true;
            v.SMTPSameSettings = false;
            v.SMTPUserName = "smtp-Home";
            v.SMTPPassword = "smtp-pw";
        }
        TqbAccounts accounts;  // without a keyring, as a time without one, or with it
        TqbKeyring open;
        if (c.smtpLogin) accounts.PasswordKeeper = &open;
        TqbAccountItem& a = *accounts.Items()->Add();
        a.Active = true;
        StoreAccountValues(v, a);
        ASSERT_TRUE(accounts.SaveToFile(DataFolder() + "Accounts.ini", nullptr));
        if (c.smtpLogin) {
            const std::string item =
                session->Search("user", "smtp-Home@127.0.0.1 in " + KeeperFolderOf(DataFolder() + "Accounts.ini"));
            ASSERT_NE(item.find("secret = smtp-pw"), std::string::npos) << item;
        }
    }
    ASSERT_TRUE(session->LockLoginKeyring());
    ASSERT_TRUE(session->WatchSecrets());

    TqbKeyring keyring;  // the program's own time-out
    UseKeyringForPasswords(&keyring);
    Make();  // with the accounts window and its editor, as the program makes them
    CloseModals();  // without an account the accounts window opens at the start
    ASSERT_TRUE(form->Tray->Open());
    ASSERT_TRUE(WaitForDataLoad());
    EXPECT_EQ(Accounts->Items()->Count(), c.account ? 1 : 0);
    const std::string started = session->Watched();
    ASSERT_FALSE(started.empty());
    EXPECT_EQ(CallsToTheKeyring(started), 0) << started;
    EXPECT_EQ(Messages(started, "Prompt"), 0) << started;
    EXPECT_EQ(keyring.TimedOut(), 0);

    // The editor shown to the user asks the keyring where a password would go: the probe
    // write meets the locked keyring, whose prompt is dismissed here (no display), so the
    // note says the file. The watch sees that prompt.
    StopClosingModals();
    keyring.TimeoutMs = 30'000;  // the dismissed prompt is waited for even on a loaded machine
    TConfigureForm& editor = *users->ConfigureForm;
    editor.SetValues(NewAccountValues());
    editor.show();
    const std::string shown = session->Watched();
    EXPECT_GE(Messages(shown, "CreateItem"), 1) << shown;
    EXPECT_GE(Messages(shown, "Prompt"), 1) << shown;
    EXPECT_TRUE(editor.PasswordNoteLabel->isVisible());
    EXPECT_EQ(QStringToWin1252(editor.PasswordNoteLabel->text()), Lg.Txt("ytwkpsfilenk"));
    EXPECT_TRUE(qbtest::SaveScreen(editor, "app", std::string("ConfigureForm-KeyringLocked") + c.name));
    editor.hide();
}

INSTANTIATE_TEST_SUITE_P(Starts, KeyringLockedStartTest,
                         ::testing::Values(TLockedStart{"NoAccount", false, false, false},
                                           TLockedStart{"NotRemembered", true, false, false},
                                           TLockedStart{"RememberedInTheFile", true, true, false},
                                           TLockedStart{"SMTPLoginInTheKeyring", true, false, true}),
                         [](const ::testing::TestParamInfo<TLockedStart>& info) { return std::string(info.param.name); });

}  // namespace
