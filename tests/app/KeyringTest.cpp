// Remembered passwords in a real desktop keyring: gnome-keyring-daemon in a private
// dbus-run-session the suite starts. The accounts file keeps empty passwords, a restart reads
// them back and a check run against dovecot logs in without asking; an older file is moved
// on the next save; the account window's rename, delete and unticking act on the items; two
// working folders keep the same account's items apart, and an item of an earlier version is
// moved to the folder that finds it; the portable copy carries the passwords in its file.
// Without a session bus, and in portable mode, the file keeps them and the account editor
// says so (pictures under screens/), as it does once the keyring stopped or ended. The editor's
// probe given up at the time-out leaves no item once it ends, and its late end brings the
// keyring back; a working folder with letters outside ASCII is named as text in the items,
// and an item written with its bytes read as Windows-1252 is still found.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>
#include <memory>
#include <string>

#include <qt6keychain/keychain.h>

#include "TestServers.h"
#include "app/ConfigureF.h"
#include "app/UsersF.h"
#include "app/qbAccountEdit.h"
#include "app/qbImport.h"
#include "app/qbKeyring.h"
#include "foundation/XErrors.h"
#include "foundation/XSysUtils.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbAccounts.h"
#include "mail/qbFilters.h"
#include "mail/qbMailLog.h"
#include "support/Screens.h"
#include "tests/app/AccountsWindowFixture.h"
#include "tests/app/KeyringSession.h"
#include "tests/app/ModalHelper.h"
#include "tests/app/WindowTestSupport.h"
#include "ui/XListView.h"

namespace {

const char DovecotPassword[] = "s3cret-Pop";

class KeyringTest : public TAccountsWindowTest {
protected:
    static void SetUpTestSuite()
    {
        session = &qbtest::TKeyringSession::Shared();
        startError = session->Error();
        session->Enter();
    }
    static void TearDownTestSuite() { qbtest::TKeyringSession::Leave(); }

    void SetUp() override
    {
        ASSERT_TRUE(startError.empty()) << startError;
        TAccountsWindowTest::SetUp();
        keyring.TimeoutMs = 30'000;
        main.accounts.PasswordKeeper = &keyring;
    }
    void TearDown() override
    {
        main.accounts.PasswordKeeper = nullptr;
        CardModeActive = false;
        TAccountsWindowTest::TearDown();
    }

    TqbAccountItem& AddAccount(TqbAccounts& to, const std::string& name, const std::string& password)
    {
        TqbAccountItem& a = *to.Items()->Add();
        a.Name = name;
        a.Active = true;
        a.POP3Server = "127.0.0.1";
        a.UserName = "user-" + name;
        a.RememberPassword = true;
        a.SessionPassword = password;
        a.POP3Port = 110;
        a.SMTPPort = 25;
        a.TimeOut = 10;
        return a;
    }

    // The passwords the accounts file holds, read without a keyring.
    static std::string FilePassword(int index, bool smtp = false)
    {
        TqbAccounts plain;
        EXPECT_TRUE(plain.LoadFromFile(AccountsFileName, nullptr));
        if (index >= plain.Items()->Count()) return "<no account>";
        const TqbAccountItem& a = *plain.Items()->GetItem(index);
        return smtp ? a.SMTPCPassword : a.CPassword;
    }

    // The item of an account's POP3 password as secret-tool lists it; empty when none.
    static std::string Item(const std::string& account, const std::string& user, TqbPasswordKind kind = pkPOP3,
                            const std::string& server = "127.0.0.1")
    {
        return session->Search("server", TqbKeyring::ItemLabel({kind, account, server, user, {}}));
    }

    // The item of an account's POP3 password kept for the folder of accountsFile.
    static std::string FolderItem(const std::string& accountsFile, const std::string& user)
    {
        return session->Search("user", user + "@127.0.0.1 in " + KeeperFolderOf(accountsFile));
    }

    // Fills in the account editor for the first account and shows it.
    std::unique_ptr<TConfigureForm> ShowEditor()
    {
        std::unique_ptr<TConfigureForm> editor(TXForm::Create<TConfigureForm>());
        editor->SetValues(AccountValues(*main.accounts.Items()->GetItem(0)));
        editor->show();
        return editor;
    }

    // The user attribute an earlier version wrote for place: the folder's bytes read as
    // Windows-1252.
    static QString Win1252Key(const TqbPasswordPlace& place)
    {
        return Win1252ToQString(place.User + "@" + place.Server + " in " + place.Folder);
    }

    // Writes an item as an earlier version kept it for place, under the user attribute key
    // (Win1252Key unless given).
    static void WriteEarlierItem(const TqbPasswordPlace& place, const QString& password, const QString& key = {})
    {
        WriteItem(Win1252ToQString(TqbKeyring::ItemLabel(place)), key.isEmpty() ? Win1252Key(place) : key, password);
    }

    // Writes an item straight into the keyring.
    static void WriteItem(const QString& label, const QString& key, const QString& password)
    {
        QKeychain::WritePasswordJob write(label);
        write.setAutoDelete(false);
        write.setInsecureFallback(false);
        write.setKey(key);
        write.setTextData(password);
        bool done = false;
        QObject::connect(&write, &QKeychain::Job::finished, [&done] { done = true; });
        write.start();
        ASSERT_TRUE(qbtest::WaitFor([&done] { return done; }));
        ASSERT_EQ(write.error(), QKeychain::NoError) << write.errorString().toStdString();
    }

    static inline qbtest::TKeyringSession* session = nullptr;
    static inline std::string startError;
    TqbKeyring keyring;
};

TEST_F(KeyringTest, APasswordSavedGoesToTheKeyringAndARestartLogsInWithIt)
{
    qbtest::TDovecotServer dovecot;
    dovecot.AddUser("jo", DovecotPassword);
    ASSERT_TRUE(dovecot.Start()) << dovecot.Error();
    dovecot.AddMessage("jo", "From: a@example.org\nSubject: hello\n\nText\n");

    TqbAccountItem& home = AddAccount(main.accounts, "Home", DovecotPassword);
    home.UserName = "jo";
    home.POP3Port = dovecot.Port();
    home.SMTPServer = "smtp.example.org";
    home.SMTPRememberPassword = true;
    home.SMTPUserName = "smtp-user";
    home.SMTPCPassword = "smtp-\xe9t\xe9";  // Win1252
    AccountsModified = true;
    ASSERT_TRUE(SaveAccountsIfModified());

    EXPECT_EQ(FilePassword(0), "");
    EXPECT_EQ(FilePassword(0, true), "");
    const std::string item = Item("Home", "jo");
    EXPECT_NE(item.find("label = Quellbox POP3 password: Home"), std::string::npos) << item;
    EXPECT_NE(item.find("secret = s3cret-Pop"), std::string::npos) << item;
    EXPECT_NE(item.find("attribute.user = jo@127.0.0.1 in " + KeeperFolderOf(AccountsFileName)), std::string::npos)
        << item;
    const std::string smtp = Item("Home", "smtp-user", pkSMTP, "smtp.example.org");
    EXPECT_NE(smtp.find("label = Quellbox SMTP password: Home"), std::string::npos) << smtp;
    EXPECT_NE(smtp.find("secret = smtp-\xc3\xa9t\xc3\xa9"), std::string::npos) << smtp;

    // A restart: another accounts object and keyring read the file and the keyring.
    TqbFilters filters;
    TqbAccounts restarted;
    TqbKeyring again;
    restarted.Filters = &filters;
    restarted.PasswordKeeper = &again;
    ASSERT_TRUE(restarted.LoadFromFile(AccountsFileName, nullptr));
    ASSERT_EQ(restarted.Items()->Count(), 1);
    TqbAccountItem& loaded = *restarted.Items()->GetItem(0);
    EXPECT_EQ(loaded.SessionPassword, DovecotPassword);
    // The SMTP password is read only where an auto-reply logs in with it.
    EXPECT_EQ(loaded.SMTPCPassword, "");
    int asked = 0;
    restarted.OnAuthenticationNeeded = [&asked](TObject*) { ++asked; };
    restarted.Current = &loaded;
    restarted.CheckAccount(false);
    EXPECT_EQ(loaded.CheckStatus, crDone) << XError.GetCode() << " " << XError.GetMessage();
    EXPECT_EQ(asked, 0);
    ASSERT_EQ(loaded.RemainingMessages()->Count(), 1);
    EXPECT_EQ(loaded.SMTPCPassword, "");
    std::string password;
    ASSERT_TRUE(again.Fetch({pkSMTP, "Home", "smtp.example.org", "smtp-user", KeeperFolderOf(AccountsFileName)}, password));
    EXPECT_EQ(password, "smtp-\xe9t\xe9");
}

TEST_F(KeyringTest, AnOlderFileIsReadAsItStandsAndMovedToTheKeyringOnTheNextSave)
{
    {
        TqbAccounts older;
        AddAccount(older, "Old", "old-pw");
        ASSERT_TRUE(older.SaveToFile(AccountsFileName, nullptr));
    }
    ASSERT_EQ(FilePassword(0), "old-pw");
    ASSERT_TRUE(main.accounts.LoadFromFile(AccountsFileName, nullptr));
    EXPECT_EQ(main.accounts.Items()->GetItem(0)->SessionPassword, "old-pw");
    EXPECT_EQ(FolderItem(AccountsFileName, "user-Old"), "");

    AccountsModified = true;
    ASSERT_TRUE(SaveAccountsIfModified());
    EXPECT_EQ(FilePassword(0), "");
    EXPECT_NE(FolderItem(AccountsFileName, "user-Old").find("secret = old-pw"), std::string::npos);
}

TEST_F(KeyringTest, RenameDeleteAndUntickingInTheAccountWindowActOnTheItems)
{
    for (const char* name : {"Rename", "Delete", "Untick"}) AddAccount(main.accounts, name, std::string(name) + "-pw");
    AccountsModified = true;
    ASSERT_TRUE(SaveAccountsIfModified());
    for (const char* name : {"Rename", "Delete", "Untick"})
        ASSERT_NE(Item(name, std::string("user-") + name), "") << name;

    std::unique_ptr<TUsersForm> users(TXForm::Create<TUsersForm>());
    users->FillList();
    users->show();
    // Rename the first account in the editor.
    users->UsersList->setCurrentItem(users->UsersList->Item(0));
    qbtest::WhenModalOf<TConfigureForm>([](TConfigureForm& f) {
        f.AccountNameEdit->setText("Renamed");
        f.OKBtn->click();
    });
    users->EditBtn->click();
    // Untick "Remember Password" of the third.
    users->UsersList->setCurrentItem(users->UsersList->Item(2));
    qbtest::WhenModalOf<TConfigureForm>([](TConfigureForm& f) {
        f.RememberChk->setChecked(false);
        f.OKBtn->click();
    });
    users->EditBtn->click();
    // Delete the second.
    users->UsersList->setCurrentItem(users->UsersList->Item(1));
    {
        auto scope = Answer(mrYes);
        users->DeleteBtn->click();
    }
    users->close();  // saves

    EXPECT_EQ(Item("Rename", "user-Rename"), "");
    EXPECT_NE(Item("Renamed", "user-Rename").find("secret = Rename-pw"), std::string::npos);
    EXPECT_EQ(Item("Delete", "user-Delete"), "");
    EXPECT_EQ(Item("Untick", "user-Untick"), "");
    EXPECT_EQ(FilePassword(0), "");
    EXPECT_EQ(FilePassword(1), "");  // unticked: in neither place
    // The renamed account still has its password for this run and the next.
    EXPECT_EQ(main.accounts.Items()->GetItem(0)->SessionPassword, "Rename-pw");
}

TEST_F(KeyringTest, ThePortableCopyCarriesThePasswordsInItsFile)
{
    AddAccount(main.accounts, "Home", "home-pw");
    AccountsModified = true;
    ASSERT_TRUE(SaveAccountsIfModified());
    ASSERT_EQ(FilePassword(0), "");

    qbtest::TTempDir program;
    qbtest::TTempDir target;
    qbtest::WriteFile(program.Path() + "/quellbox", "program");
    const TPortableCopySource source{program.Path() + "/quellbox", program.Path() + "/", dir.Path()};
    ASSERT_TRUE(CopyPortable(source, target.Path() + "/", nullptr));
    TqbAccounts copied;
    ASSERT_TRUE(copied.LoadFromFile(target.Path() + "/Accounts.ini", nullptr));
    ASSERT_EQ(copied.Items()->Count(), 1);
    EXPECT_EQ(copied.Items()->GetItem(0)->CPassword, "home-pw");
    // The working file and the keyring stay as they were.
    EXPECT_EQ(FilePassword(0), "");
    EXPECT_NE(Item("Home", "user-Home").find("secret = home-pw"), std::string::npos);
}

TEST_F(KeyringTest, WithoutASessionBusOrInPortableModeTheFileKeepsThePasswordAndTheEditorSaysSo)
{
    const struct {
        const char* name;
        bool portable;
        const char* note;
    } cases[] = {{"NoSessionBus", false, "ytwkpsfilenk"}, {"Portable", true, "ytwkpscardnk"}};
    const std::string address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TqbKeyring absent;
        main.accounts.PasswordKeeper = &absent;
        main.accounts.Items()->Clear();
        if (c.portable)
            CardModeActive = true;
        else
            ::setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);
        AddAccount(main.accounts, c.name, "file-pw");
        AccountsModified = true;
        ASSERT_TRUE(SaveAccountsIfModified());
        EXPECT_EQ(FilePassword(0), "file-pw");
        TqbAccounts again;
        again.PasswordKeeper = &absent;
        ASSERT_TRUE(again.LoadFromFile(AccountsFileName, nullptr));
        EXPECT_EQ(again.Items()->GetItem(0)->SessionPassword, "file-pw");

        std::unique_ptr<TConfigureForm> editor(TXForm::Create<TConfigureForm>());
        editor->SetValues(AccountValues(*main.accounts.Items()->GetItem(0)));
        editor->show();
        ASSERT_TRUE(editor->PasswordNoteLabel->isVisible());
        EXPECT_EQ(QStringToWin1252(editor->PasswordNoteLabel->text()), Lg.Txt(c.note));
        EXPECT_TRUE(qbtest::SaveScreen(*editor, "app", std::string("ConfigureForm-Keyring") + c.name));
        editor->hide();

        ::setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
        CardModeActive = false;
        EXPECT_EQ(Item(c.name, std::string("user-") + c.name), "");
    }
    // With the keyring answering, the note is gone.
    main.accounts.PasswordKeeper = &keyring;
    std::unique_ptr<TConfigureForm> editor(TXForm::Create<TConfigureForm>());
    editor->SetValues(AccountValues(*main.accounts.Items()->GetItem(0)));
    editor->show();
    EXPECT_FALSE(editor->PasswordNoteLabel->isVisible());
    EXPECT_TRUE(qbtest::SaveScreen(*editor, "app", "ConfigureForm-KeyringAnswers"));
}

TEST_F(KeyringTest, AKeyringThatDoesNotAnswerIsGivenUpAndThePasswordStaysInTheFile)
{
    session->PauseKeyring(true);
    TqbKeyring silent;
    silent.TimeoutMs = 300;
    main.accounts.PasswordKeeper = &silent;
    AddAccount(main.accounts, "Quiet", "quiet-pw");
    AccountsModified = true;
    ASSERT_TRUE(SaveAccountsIfModified());
    EXPECT_EQ(FilePassword(0), "quiet-pw");
    // Given up for the rest of the run: nothing is asked or waited for again.
    EXPECT_FALSE(silent.Available());
    TqbAccounts again;
    again.PasswordKeeper = &silent;
    ASSERT_TRUE(again.LoadFromFile(AccountsFileName, nullptr));
    EXPECT_EQ(again.Items()->GetItem(0)->SessionPassword, "quiet-pw");

    // Once the keyring answers again, the request left waiting ends (a new one queues behind
    // it) and nothing of it was stored.
    session->PauseKeyring(false);
    TqbKeyring awake;
    ASSERT_TRUE(awake.Available());
    EXPECT_EQ(Item("Quiet", "user-Quiet"), "");
    EXPECT_TRUE(qbtest::WaitFor([&silent] { return silent.Outstanding() == 0; }));
}

TEST_F(KeyringTest, TwoWorkingFoldersWithTheSameAccountKeepTheirOwnPasswords)
{
    AddAccount(main.accounts, "Work", "a-pw");
    AccountsModified = true;
    ASSERT_TRUE(SaveAccountsIfModified());
    ASSERT_NE(FolderItem(AccountsFileName, "user-Work").find("secret = a-pw"), std::string::npos);

    // Folder B adds the same account with another password, saves, then deletes it.
    qbtest::TTempDir other;
    const std::string bFile = other.Path() + "/Accounts.ini";
    {
        TqbAccounts b;
        TqbKeyring k;
        b.PasswordKeeper = &k;
        AddAccount(b, "Work", "b-pw");
        ASSERT_TRUE(b.SaveToFile(bFile, nullptr));
    }
    EXPECT_NE(FolderItem(bFile, "user-Work").find("secret = b-pw"), std::string::npos);
    EXPECT_NE(FolderItem(AccountsFileName, "user-Work").find("secret = a-pw"), std::string::npos);
    {
        TqbAccounts b;
        TqbKeyring k;
        b.PasswordKeeper = &k;
        ASSERT_TRUE(b.LoadFromFile(bFile, nullptr));
        ASSERT_EQ(b.Items()->GetItem(0)->SessionPassword, "b-pw");
        b.Items()->Delete(0);
        ASSERT_TRUE(b.SaveToFile(bFile, nullptr));
    }
    EXPECT_EQ(FolderItem(bFile, "user-Work"), "");

    // Folder A's next start still has its own password, and a check would not ask for it.
    TqbAccounts restarted;
    TqbKeyring again;
    restarted.PasswordKeeper = &again;
    ASSERT_TRUE(restarted.LoadFromFile(AccountsFileName, nullptr));
    EXPECT_EQ(restarted.Items()->GetItem(0)->SessionPassword, "a-pw");
    EXPECT_NE(FolderItem(AccountsFileName, "user-Work").find("secret = a-pw"), std::string::npos);
}

TEST_F(KeyringTest, AnItemWithoutAFolderIsFoundOnceAndMovedToTheFolderThatLoadsIt)
{
    AddAccount(main.accounts, "Old", "old-pw");
    AccountsModified = true;
    ASSERT_TRUE(SaveAccountsIfModified());
    // As the version before kept it: the user attribute without the folder.
    TqbPasswordPlace own{pkPOP3, "Old", "127.0.0.1", "user-Old", KeeperFolderOf(AccountsFileName)};
    TqbPasswordPlace earlier = own;
    earlier.Folder.clear();
    keyring.Remove(own);
    ASSERT_TRUE(keyring.Store(earlier, "old-pw"));
    ASSERT_NE(session->Search("user", "user-Old@127.0.0.1").find("secret = old-pw"), std::string::npos);

    TqbAccounts restarted;
    TqbKeyring again;
    restarted.PasswordKeeper = &again;
    ASSERT_TRUE(restarted.LoadFromFile(AccountsFileName, nullptr));
    EXPECT_EQ(restarted.Items()->GetItem(0)->SessionPassword, "old-pw");
    EXPECT_EQ(session->Search("user", "user-Old@127.0.0.1"), "");
    EXPECT_NE(FolderItem(AccountsFileName, "user-Old").find("secret = old-pw"), std::string::npos);
}

TEST_F(KeyringTest, AKeyringThatStopsHoldsTheAccountsWindowsSaveOnlyForItsTimeOut)
{
    AddAccount(main.accounts, "Home", "home-pw");
    AddAccount(main.accounts, "Club", "club-pw");
    AccountsModified = true;
    ASSERT_TRUE(SaveAccountsIfModified());
    // A keyring that answered, as at the start, with the time-out the program uses.
    TqbKeyring stopping;
    ASSERT_EQ(stopping.TimeoutMs, TqbKeyring::DefaultTimeoutMs);
    main.accounts.PasswordKeeper = &stopping;
    ASSERT_TRUE(stopping.Available());
    session->PauseKeyring(true);

    std::unique_ptr<TUsersForm> users(TXForm::Create<TUsersForm>());
    users->FillList();
    users->show();
    users->UsersList->setCurrentItem(users->UsersList->Item(0));
    std::string note;
    qbtest::WhenModalOf<TConfigureForm>([&note](TConfigureForm& f) {
        if (f.PasswordNoteLabel->isVisible()) note = QStringToWin1252(f.PasswordNoteLabel->text());
        EXPECT_TRUE(qbtest::SaveScreen(f, "app", "ConfigureForm-KeyringStopped"));
        f.PasswordEdit->setText("new-pw");
        f.VPasswordEdit->setText("new-pw");
        f.OKBtn->click();
    });
    users->EditBtn->click();
    users->close();  // saves

    // One wait, ended by the time-out: none more for the save of two accounts, whose
    // passwords are in the file, as the editor said.
    EXPECT_EQ(stopping.TimedOut(), 1);
    EXPECT_EQ(note, Lg.Txt("ytwkpsfilenk"));
    EXPECT_FALSE(AccountsModified);
    EXPECT_EQ(FilePassword(0), "new-pw");
    EXPECT_EQ(FilePassword(1), "club-pw");
    session->PauseKeyring(false);
    EXPECT_NE(Item("Home", "user-Home").find("secret = home-pw"), std::string::npos);
    // The request given up ends here, not among the requests a test after this one counts.
    EXPECT_TRUE(qbtest::WaitFor([&stopping] { return stopping.Outstanding() == 0; }));
}

TEST_F(KeyringTest, OnceTheKeyringEndedTheEditorSaysThePasswordGoesToTheFile)
{
    AddAccount(main.accounts, "Home", "home-pw");
    AccountsModified = true;
    ASSERT_TRUE(SaveAccountsIfModified());
    ASSERT_FALSE(ShowEditor()->PasswordNoteLabel->isVisible());

    // The daemon ends; the next request starts another one, whose keyring is locked.
    ASSERT_TRUE(session->EndKeyring());
    std::unique_ptr<TConfigureForm> editor = ShowEditor();
    EXPECT_TRUE(editor->PasswordNoteLabel->isVisible());
    EXPECT_EQ(QStringToWin1252(editor->PasswordNoteLabel->text()), Lg.Txt("ytwkpsfilenk"));
    EXPECT_TRUE(qbtest::SaveScreen(*editor, "app", "ConfigureForm-KeyringEnded"));
    editor->hide();
    // What it said is what the save does.
    main.accounts.Items()->GetItem(0)->SessionPassword = "typed-pw";
    AccountsModified = true;
    ASSERT_TRUE(SaveAccountsIfModified());
    EXPECT_EQ(FilePassword(0), "typed-pw");

    // The keyring back for the tests that follow.
    ASSERT_TRUE(session->RestartKeyring());
    TqbKeyring back;
    EXPECT_TRUE(back.AvailableNow());
}

TEST_F(KeyringTest, AProbeGivenUpLeavesNoItemAndItsLateAnswerBringsTheKeyringBack)
{
    AddAccount(main.accounts, "Home", "home-pw");
    // A keyring that answered, then stops. (Generous waits wherever the keyring answers, so
    // that a loaded machine gives nothing up; a short one where it cannot.)
    TqbKeyring late;
    main.accounts.PasswordKeeper = &late;
    late.TimeoutMs = 30'000;
    ASSERT_TRUE(late.Available());
    late.TimeoutMs = 300;
    session->PauseKeyring(true);

    // The editor asks where a password would go: the probe write is given up.
    std::unique_ptr<TConfigureForm> editor = ShowEditor();
    EXPECT_EQ(late.TimedOut(), 1);
    EXPECT_EQ(late.Outstanding(), 1);
    EXPECT_TRUE(editor->PasswordNoteLabel->isVisible());
    EXPECT_FALSE(late.Available());
    EXPECT_TRUE(qbtest::SaveScreen(*editor, "app", "ConfigureForm-KeyringLate"));

    // The keyring goes on: the probe item its late write made is removed at once, and the
    // keyring is back, which the open editor shows.
    session->PauseKeyring(false);
    ASSERT_TRUE(qbtest::WaitFor([&late] { return late.Outstanding() == 0; }));
    EXPECT_EQ(session->Search("user", "keyring probe"), "");
    EXPECT_FALSE(editor->PasswordNoteLabel->isVisible());
    EXPECT_TRUE(qbtest::SaveScreen(*editor, "app", "ConfigureForm-KeyringBack"));
    // A save now goes to the keyring, with no wait more.
    late.TimeoutMs = 30'000;
    ASSERT_TRUE(late.Available());
    AccountsModified = true;
    ASSERT_TRUE(SaveAccountsIfModified());
    EXPECT_EQ(late.TimedOut(), 1);
    EXPECT_EQ(FilePassword(0), "");
    EXPECT_NE(Item("Home", "user-Home").find("secret = home-pw"), std::string::npos);

    // The program ends while a probe is still out: its end waits for the late write and
    // removes the item.
    {
        TqbKeyring ending;
        ending.TimeoutMs = 30'000;
        ASSERT_TRUE(ending.Available());
        ending.TimeoutMs = 300;
        session->PauseKeyring(true);
        EXPECT_FALSE(ending.AvailableNow());
        EXPECT_EQ(ending.Outstanding(), 1);
        session->PauseKeyring(false);
        ending.TimeoutMs = 30'000;  // the bound of the end's wait
    }
    EXPECT_EQ(session->Search("user", "keyring probe"), "");
}

TEST_F(KeyringTest, AFolderWithLettersOutsideAsciiIsNamedAsTextAndItsEarlierItemsAreFound)
{
    qbtest::TTempDir root;
    const std::string folder = root.Path() + "/r-B\xc3\xbcro";  // UTF-8, as the file system names it
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string file = folder + "/Accounts.ini";
    const std::string text = KeeperFolderOf(file);
    ASSERT_NE(text.find("r-B\xc3\xbcro"), std::string::npos);
    {
        TqbAccounts accounts;
        accounts.PasswordKeeper = &keyring;
        AddAccount(accounts, "Work", "work-pw");
        AddAccount(accounts, "Old", "");  // its password is where an earlier version put it
        ASSERT_TRUE(accounts.SaveToFile(file, nullptr));
    }
    const std::string work = FolderItem(file, "user-Work");
    EXPECT_NE(work.find("secret = work-pw"), std::string::npos) << work;
    EXPECT_NE(work.find("attribute.user = user-Work@127.0.0.1 in " + text + "\n"), std::string::npos) << work;

    // The earlier item: the folder's bytes read as Windows-1252 ("r-B\xc3\x83\xc2\xbcro" in UTF-8).
    const TqbPasswordPlace old{pkPOP3, "Old", "127.0.0.1", "user-Old", text};
    const QString earlierKey = Win1252Key(old);
    ASSERT_EQ(TqbKeyring::EarlierItemKeys(old), std::vector<QString>{earlierKey});
    ASSERT_NE(earlierKey, TqbKeyring::ItemKey(old));
    ASSERT_TRUE(earlierKey.endsWith(QString::fromUtf8("r-B\xc3\x83\xc2\xbcro")));
    ASSERT_NO_FATAL_FAILURE(WriteEarlierItem(old, "old-pw"));

    // A restart finds it; the next save puts it under the folder's text and removes it.
    TqbAccounts again;
    TqbKeyring restarted;
    again.PasswordKeeper = &restarted;
    ASSERT_TRUE(again.LoadFromFile(file, nullptr));
    EXPECT_EQ(again.Items()->GetItem(1)->SessionPassword, "old-pw");
    ASSERT_TRUE(again.SaveToFile(file, nullptr));
    EXPECT_NE(FolderItem(file, "user-Old").find("secret = old-pw"), std::string::npos);
    EXPECT_EQ(session->Search("user", earlierKey.toStdString()), "");
    EXPECT_NE(FolderItem(file, "user-Work").find("secret = work-pw"), std::string::npos);
}

// Stops the keyring as the removal of the probe item is about to start (its start is a
// queued call to the job).
class TStopAtProbeRemoval : public QObject {
public:
    explicit TStopAtProbeRemoval(qbtest::TKeyringSession& session) : session_(session)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TStopAtProbeRemoval() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool Stopped() const { return stopped_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const auto* removal = qobject_cast<const QKeychain::DeletePasswordJob*>(watched);
        if (!stopped_ && event->type() == QEvent::MetaCall && removal != nullptr &&
            removal->key() == QStringLiteral("keyring probe")) {
            session_.PauseKeyring(true);
            stopped_ = true;
        }
        return false;
    }

private:
    qbtest::TKeyringSession& session_;
    bool stopped_ = false;
};

TEST_F(KeyringTest, AProbeRemovalGivenUpIsWaitedForAtTheEnd)
{
    {
        TqbKeyring ending;
        ending.TimeoutMs = 30'000;
        ASSERT_TRUE(ending.Available());
        ending.TimeoutMs = 300;
        {
            // The probe item is written; the keyring stops before it is removed again.
            TStopAtProbeRemoval stop(*session);
            EXPECT_FALSE(ending.AvailableNow());
            ASSERT_TRUE(stop.Stopped());
        }
        EXPECT_EQ(ending.TimedOut(), 1);
        EXPECT_EQ(ending.Outstanding(), 1);
        session->PauseKeyring(false);
        ending.TimeoutMs = 30'000;  // the bound of the end's wait
    }
    EXPECT_EQ(session->Search("user", "keyring probe"), "");
}

TEST_F(KeyringTest, AfterARemovalGivenUpTheEarlierItemWaitsForTheNextRemoval)
{
    // A place whose password was found where an earlier version wrote it.
    const TqbPasswordPlace place{pkPOP3, "Old", "127.0.0.1", "user-Old", "/home/r-B\xc3\xbcro"};
    const QString earlierKey = Win1252Key(place);
    ASSERT_NO_FATAL_FAILURE(WriteEarlierItem(place, "old-pw"));
    std::string password;
    ASSERT_TRUE(keyring.Fetch(place, password));
    ASSERT_EQ(password, "old-pw");

    // The keyring stops: the removal of the place's own item is given up, and the keyring is
    // not asked again for the earlier one.
    keyring.TimeoutMs = 300;
    session->PauseKeyring(true);
    keyring.Remove(place);
    EXPECT_EQ(keyring.TimedOut(), 1);
    session->PauseKeyring(false);
    ASSERT_TRUE(qbtest::WaitFor([this] { return keyring.Outstanding() == 0; }));

    // Back, the next removal takes the earlier item too.
    keyring.TimeoutMs = 30'000;
    ASSERT_TRUE(keyring.Available());
    keyring.Remove(place);
    EXPECT_EQ(session->Search("user", earlierKey.toStdString()), "");
    EXPECT_FALSE(keyring.Fetch(place, password));
}

// Working folders whose names are not valid UTF-8 (as a file system may name them, e.g. in
// Latin-1): each keeps its own item of the same account, however little the names differ.
TEST_F(KeyringTest, TwoFoldersWhoseNamesDifferOnlyOutsideUtf8KeepTheirOwnPasswords)
{
    const struct {
        const char* name;
        std::string a;
        std::string b;
    } cases[] = {
        {"Latin1Letters", "r-B\xfcro", "r-B\xf6ro"},
        {"LoneContinuationBytes", "r-\x80", "r-\xbf"},
        {"CutSequences", "r-\xc3", "r-\xe2\x82"},
        {"Overlong", "r-\xc0\xaf", "r-\xc1\xaf"},
        // One name spells the other's escaped byte in letters.
        {"SpelledEscape", "r-\\xFC\xfe", "r-\xfc\xfe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qbtest::TTempDir root;
        const std::string aFile = root.Path() + "/" + c.a + "/Accounts.ini";
        const std::string bFile = root.Path() + "/" + c.b + "/Accounts.ini";
        for (const std::string* name : {&c.a, &c.b})
            ASSERT_TRUE(std::filesystem::create_directory(root.Path() + "/" + *name));
        const TqbPasswordPlace aPlace{pkPOP3, "Work", "127.0.0.1", "user-Work", KeeperFolderOf(aFile)};
        const TqbPasswordPlace bPlace{pkPOP3, "Work", "127.0.0.1", "user-Work", KeeperFolderOf(bFile)};
        ASSERT_NE(TqbKeyring::ItemKey(aPlace), TqbKeyring::ItemKey(bPlace));
        for (const auto& [file, password] : {std::pair{aFile, "a-pw"}, std::pair{bFile, "b-pw"}}) {
            TqbAccounts accounts;
            TqbKeyring k;
            accounts.PasswordKeeper = &k;
            AddAccount(accounts, "Work", password);
            ASSERT_TRUE(accounts.SaveToFile(file, nullptr));
        }
        // Each folder's start reads its own password.
        for (const auto& [file, password] : {std::pair{aFile, "a-pw"}, std::pair{bFile, "b-pw"}}) {
            TqbAccounts accounts;
            TqbKeyring k;
            accounts.PasswordKeeper = &k;
            ASSERT_TRUE(accounts.LoadFromFile(file, nullptr));
            EXPECT_EQ(accounts.Items()->GetItem(0)->SessionPassword, password);
        }
        // Deleting the account in B leaves A's password; deleting it in A too leaves none.
        for (const std::string& file : {bFile, aFile}) {
            TqbAccounts accounts;
            TqbKeyring k;
            accounts.PasswordKeeper = &k;
            ASSERT_TRUE(accounts.LoadFromFile(file, nullptr));
            accounts.Items()->Delete(0);
            ASSERT_TRUE(accounts.SaveToFile(file, nullptr));
            if (file == bFile) {
                TqbAccounts a;
                TqbKeyring again;
                a.PasswordKeeper = &again;
                ASSERT_TRUE(a.LoadFromFile(aFile, nullptr));
                EXPECT_EQ(a.Items()->GetItem(0)->SessionPassword, "a-pw");
            }
        }
        for (const TqbPasswordPlace* place : {&aPlace, &bPlace})
            EXPECT_EQ(session->Search("user", TqbKeyring::ItemKey(*place).toStdString()), "");
    }
}

TEST_F(KeyringTest, AFolderNotInUtf8FindsTheItemOfThePreviousVersionOnceAndMovesIt)
{
    qbtest::TTempDir root;
    const std::string folder = root.Path() + "/r-B\xfcro";
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    const std::string file = folder + "/Accounts.ini";
    {
        TqbAccounts accounts;  // as it was saved: an empty password in the file
        TqbKeyring k;
        accounts.PasswordKeeper = &k;
        AddAccount(accounts, "Work", "");
        ASSERT_TRUE(accounts.SaveToFile(file, nullptr));
    }
    // The previous version named the folder with U+FFFD for each byte outside UTF-8.
    const TqbPasswordPlace place{pkPOP3, "Work", "127.0.0.1", "user-Work", KeeperFolderOf(file)};
    const std::string replaced = "user-Work@127.0.0.1 in " + KeeperFolderOf(root.Path() + "/x") + "/r-B\xef\xbf\xbdro";
    ASSERT_EQ(TqbKeyring::EarlierItemKeys(place).front().toStdString(), replaced);
    ASSERT_NO_FATAL_FAILURE(WriteEarlierItem(place, "old-pw", QString::fromStdString(replaced)));
    ASSERT_EQ(TqbKeyring::ItemKey(place).toStdString(),
              "user-Work@127.0.0.1 in (not UTF-8) " + KeeperFolderOf(root.Path() + "/x") + "/r-B\\xFCro");

    TqbAccounts accounts;
    TqbKeyring k;
    accounts.PasswordKeeper = &k;
    ASSERT_TRUE(accounts.LoadFromFile(file, nullptr));
    EXPECT_EQ(accounts.Items()->GetItem(0)->SessionPassword, "old-pw");
    ASSERT_TRUE(accounts.SaveToFile(file, nullptr));
    EXPECT_EQ(session->Search("user", replaced), "");
    EXPECT_NE(session->Search("user", TqbKeyring::ItemKey(place).toStdString()).find("secret = old-pw"),
              std::string::npos);
}

// A probe item of an earlier run, written after it ended (its keyring stopped meanwhile).
TEST_F(KeyringTest, AProbeItemLeftByAnEarlierRunGoesWithTheNextRequest)
{
    const QString probe = QStringLiteral("keyring probe");
    ASSERT_NO_FATAL_FAILURE(WriteItem(QStringLiteral("Quellbox"), probe, probe));
    ASSERT_NE(session->Search("user", "keyring probe"), "");
    // A start without a remembered password to read leaves it: the keyring is not asked only
    // for that.
    AddAccount(main.accounts, "Home", "home-pw").RememberPassword = false;
    AccountsModified = true;
    ASSERT_TRUE(SaveAccountsIfModified());
    {
        TqbAccounts restarted;
        TqbKeyring again;
        restarted.PasswordKeeper = &again;
        ASSERT_TRUE(restarted.LoadFromFile(AccountsFileName, nullptr));
    }
    ASSERT_NE(session->Search("user", "keyring probe"), "");
    // The next request removes it, whatever it is for.
    {
        TqbKeyring next;
        std::string password;
        EXPECT_FALSE(next.Fetch({pkPOP3, "Home", "127.0.0.1", "user-Home", KeeperFolderOf(AccountsFileName)}, password));
        EXPECT_EQ(next.TimedOut(), 0);
    }
    EXPECT_EQ(session->Search("user", "keyring probe"), "");

    // Found by a first request that was given up: removed once that request ends.
    ASSERT_NO_FATAL_FAILURE(WriteItem(QStringLiteral("Quellbox"), probe, probe));
    TqbKeyring late;
    late.TimeoutMs = 300;
    session->PauseKeyring(true);
    EXPECT_FALSE(late.Available());
    EXPECT_EQ(late.TimedOut(), 1);
    session->PauseKeyring(false);
    ASSERT_TRUE(qbtest::WaitFor([&late] { return late.Outstanding() == 0; }));
    EXPECT_EQ(session->Search("user", "keyring probe"), "");
}

// Last, as the suite's keyring stays locked.
TEST_F(KeyringTest, ALockedKeyringLeftShutKeepsThePasswordsInTheFileAndItsItems)
{
    AddAccount(main.accounts, "Home", "home-pw");
    AccountsModified = true;
    ASSERT_TRUE(SaveAccountsIfModified());
    ASSERT_NE(Item("Home", "user-Home").find("secret = home-pw"), std::string::npos);
    ASSERT_TRUE(session->LockLoginKeyring());

    // A restart: the item is not given (its prompt is dismissed) and nothing waits for it.
    TqbKeyring shut;
    main.accounts.PasswordKeeper = &shut;
    ASSERT_TRUE(main.accounts.LoadFromFile(AccountsFileName, nullptr));
    EXPECT_EQ(main.accounts.Items()->GetItem(0)->SessionPassword, "");
    // The user types the password again: the keyring refuses it, so it is kept in the file
    // with the other account's; the old item stays.
    main.accounts.Items()->GetItem(0)->SessionPassword = "typed-pw";
    AddAccount(main.accounts, "Club", "club-pw");
    AccountsModified = true;
    ASSERT_TRUE(SaveAccountsIfModified());
    EXPECT_EQ(FilePassword(0), "typed-pw");
    EXPECT_EQ(FilePassword(1), "club-pw");
    EXPECT_FALSE(shut.Available());
    EXPECT_NE(Item("Home", "user-Home").find("label = Quellbox POP3 password: Home"), std::string::npos);

    std::unique_ptr<TConfigureForm> editor(TXForm::Create<TConfigureForm>());
    editor->SetValues(AccountValues(*main.accounts.Items()->GetItem(0)));
    editor->show();
    ASSERT_TRUE(editor->PasswordNoteLabel->isVisible());
    EXPECT_EQ(QStringToWin1252(editor->PasswordNoteLabel->text()), Lg.Txt("ytwkpsfilenk"));
}

}  // namespace
