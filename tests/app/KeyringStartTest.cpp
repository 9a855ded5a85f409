// The start of the main window with a desktop keyring that does not answer (its daemon
// stopped): the window comes up once the keyring's time-out ended the one wait for it, the
// accounts' passwords are not read, and a later save of the accounts waits no more and keeps
// the passwords in the file, leaving the keyring's item as it was.
#include "app/qbKeyring.h"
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
}

}  // namespace
