// The account windows: the account list with Add, Edit, Copy, Delete and the close that
// stores the check marks, the account editor with its checks, modes and the two small
// dialogs, and an auto-reply sent with the login edited here to aiosmtpd requiring AUTH.
// Modal dialogs are answered from a zero timer inside their loop; message boxes by a test
// XMessageDialog.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "TestServers.h"
#include "app/AConfigureF.h"
#include "app/AccWorkF.h"
#include "app/AccountRows.h"
#include "app/ConfigureF.h"
#include "app/ConfigureSMTPF.h"
#include "app/UsersF.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XMessageDialog.h"
#include "foundation/gui/XQtColors.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "support/Screens.h"
#include "support/TempRoot.h"
#include "tests/app/AccountsWindowFixture.h"
#include "tests/app/ModalHelper.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/app/MessageRows.h"
#include "ui/XListView.h"

namespace {

// Converts between the program's Windows-1252 strings and QString, for typing into a line edit and
// for reading one back.
void Type(QLineEdit* edit, const std::string& text) { edit->setText(Win1252ToQString(text)); }
std::string Text(const QLineEdit* edit) { return QStringToWin1252(edit->text()); }

class AccountWindowsTest : public TAccountsWindowTest {
protected:
    // Builds a fresh account list window on top of the shared fixture.
    void SetUp() override
    {
        TAccountsWindowTest::SetUp();
        users.reset(TXForm::Create<TUsersForm>());
    }
    void TearDown() override
    {
        // The window is destroyed first, before the fixture's own teardown runs.
        users.reset();
        TAccountsWindowTest::TearDown();
    }
    TqbAccountItem* AddAccount(const std::string& name, bool active = true)
    {
        TqbAccountItem* a = main.accounts.Items()->Add();
        a->Name = name;
        a->Active = active;
        a->POP3Server = "pop." + name + ".example";
        a->UserName = name;
        return a;
    }
    // Makes the row current, which is what Edit, Copy and Delete act on.
    void Select(int row) { users->UsersList->setCurrentItem(users->UsersList->Item(row)); }
    // Fills the editor as a user would and presses OK.
    static void FillAndConfirm(TConfigureForm* f, const std::string& name, int mode)
    {
        // Fills just what OK needs: a name, a server, a user, matching passwords and a real mode.
        // mode is the ModeBox index, so 2 is stored as filtering mode 1.
        Type(f->AccountNameEdit, name);
        Type(f->POP3Edit, "pop.example");
        Type(f->UserNameEdit, "ann");
        Type(f->PasswordEdit, "pw");
        Type(f->VPasswordEdit, "pw");
        f->ModeBox->setCurrentIndex(mode);
        f->OKBtn->click();
    }

    std::unique_ptr<TUsersForm> users;
};

}  // namespace

TEST_F(AccountWindowsTest, AddConfirmedOrCancelled)
{
    EXPECT_EQ(users->windowTitle(), "Configure E-Mail Accounts");
    EXPECT_EQ(users->UsersList->headerItem()->text(1), "Account Name");
    EXPECT_EQ(users->UsersList->headerItem()->text(5), "SMTP Server");

    // WhenModalOf arms a handler that runs once the next dialog of that type enters its modal
    // loop, so it must be set before the click that opens the dialog.
    qbtest::WhenModalOf<TConfigureForm>([](TConfigureForm& f) {
        EXPECT_EQ(Text(f.AccountNameEdit), "New Account");
        EXPECT_EQ(Text(f.NameEdit), "Your Name");
        EXPECT_EQ(f.PasswordEdit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(f.VPasswordEdit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(f.ModeBox->currentIndex(), 0);
        // The SMTP settings button is enabled only while SMTP authentication is ticked.
        EXPECT_FALSE(f.SMTPSettingsBtn->isEnabled());
        f.CancelBtn->click();
    });
    users->AddBtn->click();
    // Cancel adds nothing and leaves AccountsModified unset.
    EXPECT_EQ(main.accounts.Items()->Count(), 0);
    EXPECT_FALSE(AccountsModified);

    qbtest::WhenModalOf<TConfigureForm>([](TConfigureForm& f) { FillAndConfirm(&f, "Home", 2); });
    users->AddBtn->click();
    ASSERT_EQ(main.accounts.Items()->Count(), 1);
    const TqbAccountItem* a = main.accounts.Items()->GetItem(0);
    EXPECT_EQ(a->Name, "Home");
    EXPECT_EQ(a->SessionPassword, "pw");
    // ModeBox index 2 is stored as filtering mode 1, and the ports that were left alone fall back
    // to 110 and 25.
    EXPECT_EQ(a->FilteringMode, TqbFilteringMode(1));
    EXPECT_EQ(a->POP3Port, 110);
    EXPECT_EQ(a->SMTPPort, 25);
    EXPECT_TRUE(AccountsModified);
    ASSERT_EQ(users->UsersList->ItemCount(), 1);
    TXListItem* row = users->UsersList->Item(0);
    // A new account's row is ticked. SubItem(i) is header column i+1, so SubItem(0) is the name
    // and SubItem(3) the POP3 server.
    EXPECT_TRUE(row->Checked());
    EXPECT_EQ(row->SubItem(0), "Home");
    EXPECT_EQ(row->SubItem(3), "pop.example");
    // The row's image index is the editor's mode index.
    EXPECT_EQ(row->ImageIndex(), 2);
    EXPECT_EQ(users->RowAccount(row), a);
    // Closing makes the new account active and saves it.
    users->show();
    qbtest::SaveScreen(*users, "app", "UsersForm");
    // Every column shows whole: the columns side by side fit into the list.
    EXPECT_LE(users->UsersList->header()->length(), users->UsersList->viewport()->width());
    // Closing copies the tick marks into Active, saves because AccountsModified was set, and
    // clears the flag.
    users->CloseBtn->click();
    EXPECT_TRUE(main.accounts.Items()->GetItem(0)->Active);
    EXPECT_FALSE(AccountsModified);
    EXPECT_TRUE(std::filesystem::exists(AccountsFileName));
}

TEST_F(AccountWindowsTest, NewAccountRepliesWithTheDefaultTextAndEditKeepsItsOwn)
{
    // AutoReplyMessage is a global default; it is saved here and restored at the end so later
    // tests see the original text.
    const std::string saved = AutoReplyMessage;
    AutoReplyMessage = "Please write again with a note in the subject.";
    qbtest::WhenModalOf<TConfigureForm>([](TConfigureForm& f) { FillAndConfirm(&f, "Home", 2); });
    users->AddBtn->click();
    ASSERT_EQ(main.accounts.Items()->Count(), 1);
    TqbAccountItem* a = main.accounts.Items()->GetItem(0);
    // A new account takes whatever the default text is at the time it is created.
    EXPECT_EQ(a->CustomMessage, AutoReplyMessage);

    // The account's own text stays when it is edited, whatever the language says by then.
    a->CustomMessage = "My own words.";
    AutoReplyMessage = "Another default.";
    Select(0);
    qbtest::WhenModalOf<TConfigureForm>([](TConfigureForm& f) { f.OKBtn->click(); });
    users->EditBtn->click();
    EXPECT_EQ(a->CustomMessage, "My own words.");
    AutoReplyMessage = saved;
}

TEST_F(AccountWindowsTest, OkRefusesMissingModeMismatchAndBadNames)
{
    AddAccount("Home");
    // Answer(mrOk) answers every message box with OK and records its text in messages.
    auto scope = Answer(mrOk);
    TConfigureForm* f = users->ConfigureForm;
    // The editor is driven directly, without a modal loop. NameScope is the list that names are
    // checked against, and a null EditedAccount means a new account.
    f->NameScope = main.accounts.Items();
    f->EditedAccount = nullptr;
    f->SetValues(NewAccountValues());
    f->show();
    // The placeholder mode blocks OK.
    Type(f->PasswordEdit, "a");
    Type(f->VPasswordEdit, "a");
    f->OKBtn->click();
    EXPECT_TRUE(f->isVisible());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], Lg.Msg("ymtpktbjwkdb"));
    // A refusal for the missing mode leaves the typed passwords in place.
    EXPECT_EQ(Text(f->PasswordEdit), "a");
    // Different passwords: both emptied.
    f->ModeBox->setCurrentIndex(1);
    Type(f->VPasswordEdit, "b");
    f->OKBtn->click();
    EXPECT_TRUE(f->isVisible());
    EXPECT_EQ(messages.back(), Lg.Msg("ympnzwgnjegm"));
    // A mismatch empties both password fields, so both must be typed again.
    EXPECT_EQ(Text(f->PasswordEdit), "");
    EXPECT_EQ(Text(f->VPasswordEdit), "");
    // Names: empty, blank and another's (ignoring case) are refused.
    for (const char* name : {"", "  ", "HOME"}) {
        Type(f->AccountNameEdit, name);
        const size_t before = messages.size();
        f->OKBtn->click();
        EXPECT_TRUE(f->isVisible()) << '"' << name << '"';
        EXPECT_EQ(messages.size(), before + 1);
    }
    Type(f->AccountNameEdit, "Work");
    // Work is a free name and the mode and passwords are set by now, so OK accepts and hides the
    // window.
    f->OKBtn->click();
    EXPECT_FALSE(f->isVisible());
    EXPECT_EQ(f->result(), QDialog::Accepted);

    // On Edit the account's own name is accepted.
    f->EditedAccount = main.accounts.Items()->GetItem(0);
    // With Home as the edited account, its own name in other letter case passes.
    f->SetValues(AccountValues(*main.accounts.Items()->GetItem(0)));
    Type(f->AccountNameEdit, "home");
    f->show();
    f->OKBtn->click();
    EXPECT_FALSE(f->isVisible());
}

TEST_F(AccountWindowsTest, AdvancedSettingsPortsAndDefaults)
{
    // The editor keeps the advanced and SMTP settings in its Held fields; the sub-dialogs change
    // those fields and leave the account alone.
    TConfigureForm* f = users->ConfigureForm;
    f->SetValues(NewAccountValues());
    // Empty fields give the defaults.
    qbtest::WhenModalOf<TAConfigureForm>([](TAConfigureForm& a) {
        EXPECT_EQ(a.POP3PortEdit->text(), "110");
        EXPECT_EQ(a.SMTPPortEdit->text(), "25");
        EXPECT_EQ(a.TimeOutEdit->text(), "0");
        // An emptied or blank field yields the default (110, 25), while 45 is taken as typed.
        a.POP3PortEdit->clear();
        a.SMTPPortEdit->setText(" ");
        a.TimeOutEdit->setText("45");
        a.OKBtn->click();
    });
    f->AdvancedBtn->click();
    EXPECT_EQ(f->HeldPOP3Port, 110);
    EXPECT_EQ(f->HeldSMTPPort, 25);
    EXPECT_EQ(f->HeldTimeOut, 45);
    // Other values, then the Default buttons.
    qbtest::WhenModalOf<TAConfigureForm>([](TAConfigureForm& a) {
        a.POP3PortEdit->setText("995");
        a.SMTPPortEdit->setText("587");
        a.OKBtn->click();
    });
    f->AdvancedBtn->click();
    EXPECT_EQ(f->HeldPOP3Port, 995);
    EXPECT_EQ(f->HeldSMTPPort, 587);
    qbtest::WhenModalOf<TAConfigureForm>([](TAConfigureForm& a) {
        // Each Default button resets the text of its own field before OK reads them.
        a.DefaultPOP3Btn->click();
        a.DefaultSMTPBtn->click();
        a.DefaultTimeOutBtn->click();
        EXPECT_EQ(a.POP3PortEdit->text(), "110");
        EXPECT_EQ(a.SMTPPortEdit->text(), "25");
        EXPECT_EQ(a.TimeOutEdit->text(), "0");
        qbtest::SaveScreen(a, "app", "AConfigureForm");
        a.OKBtn->click();
    });
    f->AdvancedBtn->click();
    EXPECT_EQ(f->HeldPOP3Port, 110);
    EXPECT_EQ(f->HeldSMTPPort, 25);
    EXPECT_EQ(f->HeldTimeOut, 0);
    // Cancel keeps the held values.
    qbtest::WhenModalOf<TAConfigureForm>([](TAConfigureForm& a) {
        // CloseBtn leaves without storing, so the typed 1 is lost.
        a.POP3PortEdit->setText("1");
        a.CloseBtn->click();
    });
    f->AdvancedBtn->click();
    EXPECT_EQ(f->HeldPOP3Port, 110);
}

// A port that is no number or outside 1 to 65535, or such a time-out outside 0 to an hour, is
// refused where it is typed: the message names the field, which gets the focus, and the
// window stays open; nothing is stored.
TEST_F(AccountWindowsTest, AdvancedSettingsRefuseBadPortsAndTimeOutsNamingTheField)
{
    const auto scope = Answer(mrOk);
    TConfigureForm* f = users->ConfigureForm;
    f->SetValues(NewAccountValues());
    const struct {
        const char* pop3;
        const char* smtp;
        const char* timeOut;
        const char* field;  // in the message, as the user reads it
    } refused[] = {
        {"70000", "25", "0", "POP3 port"}, {"0", "25", "0", "POP3 port"},   {"-5", "25", "0", "POP3 port"},
        {"110", "65536", "0", "SMTP port"}, {"110", "0", "0", "SMTP port"}, {"110", "25", "-5", "time-out"},
        {"110", "25", "70000", "time-out"}, {"abc", "25", "0", "POP3 port"}, {"11O", "25", "0", "POP3 port"},
        {"110", "abc", "0", "SMTP port"},   {"110", "2 5", "0", "SMTP port"}, {"110", "25", "xyz", "time-out"},
        {"110", "25", "99999999999", "time-out"},
    };
    for (const auto& r : refused) {
        // Each row opens the dialog afresh, and SCOPED_TRACE names the row in any failure.
        SCOPED_TRACE(std::string(r.pop3) + "/" + r.smtp + "/" + r.timeOut);
        messages.clear();
        bool stayed = false;
        QLineEdit* focused = nullptr;
        // The handler types, presses OK, notes whether the dialog stayed open and where the focus
        // went, and then closes it so the modal loop ends.
        qbtest::WhenModalOf<TAConfigureForm>([&](TAConfigureForm& a) {
            a.POP3PortEdit->setText(r.pop3);
            a.SMTPPortEdit->setText(r.smtp);
            a.TimeOutEdit->setText(r.timeOut);
            a.OKBtn->click();
            stayed = a.isVisible();
            focused = qobject_cast<QLineEdit*>(a.focusWidget());
            // The refused field gets the focus: the time-out field, or else the POP3 or SMTP port
            // field, chosen by the field name in the row.
            if (std::string(r.field) == "time-out") EXPECT_EQ(focused, a.TimeOutEdit);
            else EXPECT_EQ(focused, std::string(r.field) == "POP3 port" ? a.POP3PortEdit : a.SMTPPortEdit);
            a.CloseBtn->click();
        });
        f->AdvancedBtn->click();
        EXPECT_TRUE(stayed);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_NE(messages[0].find(r.field), std::string::npos) << messages[0];
        // Nothing from a refused row reaches the held values, which stay at the defaults.
        EXPECT_EQ(f->HeldPOP3Port, 110);
        EXPECT_EQ(f->HeldSMTPPort, 25);
        EXPECT_EQ(f->HeldTimeOut, 0);
    }
    // The edges are taken; the label says what 0 does.
    messages.clear();
    qbtest::WhenModalOf<TAConfigureForm>([](TAConfigureForm& a) {
        EXPECT_EQ(a.TimeOutLabel->text(), "Time-out (seconds, 0 for the default of 60):");
        // 65535, 1 and 3600 are the inclusive ends of the ranges, so OK takes them without a
        // message.
        a.POP3PortEdit->setText("65535");
        a.SMTPPortEdit->setText("1");
        a.TimeOutEdit->setText("3600");
        EXPECT_TRUE(qbtest::SaveScreen(a, "app", "AConfigureForm-Edges"));
        a.OKBtn->click();
    });
    f->AdvancedBtn->click();
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(f->HeldPOP3Port, 65535);
    EXPECT_EQ(f->HeldSMTPPort, 1);
    EXPECT_EQ(f->HeldTimeOut, 3600);
}

TEST_F(AccountWindowsTest, SmtpSettingsDialog)
{
    TConfigureForm* f = users->ConfigureForm;
    TAccountEditValues v = NewAccountValues();
    v.SMTPAuthentication = true;
    f->SetValues(v);
    // The SMTP settings button follows the authentication box both ways.
    EXPECT_TRUE(f->SMTPSettingsBtn->isEnabled());
    f->SMTPAuthenticationChk->click();
    EXPECT_FALSE(f->SMTPSettingsBtn->isEnabled());
    f->SMTPAuthenticationChk->click();

    qbtest::WhenModalOf<TConfigureSMTPForm>([](TConfigureSMTPForm& s) {
        // Same settings disables the own-login fields; New enables them.
        EXPECT_TRUE(s.SameBtn->isChecked());
        EXPECT_FALSE(s.UserNameEdit->isEnabled());
        EXPECT_FALSE(s.RememberChk->isEnabled());
        EXPECT_EQ(s.PasswordEdit->echoMode(), QLineEdit::Password);
        qbtest::SaveScreen(s, "app", "ConfigureSMTPForm-same");
        s.NewBtn->click();
        EXPECT_TRUE(s.UserNameEdit->isEnabled());
        EXPECT_TRUE(s.APOPChk->isEnabled());
        Type(s.UserNameEdit, "smtp-ann");
        Type(s.PasswordEdit, "one");
        Type(s.VPasswordEdit, "two");
        std::vector<std::string> shown;
        {
            // A scope local to the nested dialog catches the mismatch box, so it is recorded here
            // rather than in messages.
            TXMessageDialogScope scope([&](const std::string& text, const std::string&, int32_t, int32_t,
                                           const TXMsgBoxButtons&) {
                shown.push_back(text);
                return mrOk;
            });
            s.OKBtn->click();
        }
        EXPECT_EQ(shown, (std::vector<std::string>{Lg.Msg("ympnzwgnjegm")}));
        EXPECT_TRUE(s.isVisible());
        // As in the editor, a mismatch empties the password field.
        EXPECT_EQ(Text(s.PasswordEdit), "");
        Type(s.PasswordEdit, "smtp-secret");
        Type(s.VPasswordEdit, "smtp-secret");
        s.RememberChk->setChecked(false);
        qbtest::SaveScreen(s, "app", "ConfigureSMTPForm-own");
        s.OKBtn->click();
    });
    f->SMTPSettingsBtn->click();
    // OK stores the own login into the editor's held SMTP values.
    EXPECT_FALSE(f->HeldSMTPSameSettings);
    EXPECT_EQ(f->HeldSMTPUserName, "smtp-ann");
    EXPECT_EQ(f->HeldSMTPPassword, "smtp-secret");
    EXPECT_FALSE(f->HeldSMTPRememberPassword);

    // Cancel keeps them.
    qbtest::WhenModalOf<TConfigureSMTPForm>([](TConfigureSMTPForm& s) {
        // Reopening shows the held state: New checked and the verify field filled again.
        EXPECT_TRUE(s.NewBtn->isChecked());
        EXPECT_EQ(Text(s.VPasswordEdit), "smtp-secret");
        s.SameBtn->click();
        s.CancelBtn->click();
    });
    f->SMTPSettingsBtn->click();
    // Cancel after switching to Same keeps the own-login choice.
    EXPECT_FALSE(f->HeldSMTPSameSettings);
}

TEST_F(AccountWindowsTest, EditRoundTripsEveryFieldAndKeepsEachAccountsSmtpLogin)
{
    TqbAccountItem* home = AddAccount("Home");
    TqbAccountItem* work = AddAccount("Work");
    home->SMTPAuthentication = true;
    home->SMTPSameSettings = false;
    home->SMTPUserName = "home-smtp";
    home->SMTPCPassword = "home-secret";
    home->SMTPRememberPassword = true;
    home->SessionPassword = "pop-home";
    home->FilteringMode = TqbFilteringMode(4);
    home->POP3Port = 1110;
    home->TimeOut = 9;
    // FillList rebuilds the rows from the accounts; filtering mode 4 shows as image 5.
    users->FillList();
    EXPECT_EQ(users->UsersList->Item(0)->ImageIndex(), 5);

    // Editing Home and confirming unchanged keeps every field.
    const TAccountEditValues before = AccountValues(*home);
    Select(0);
    qbtest::WhenModalOf<TConfigureForm>([&](TConfigureForm& f) {
        // The editor opens with exactly the account's values, and its mode index is the filtering
        // mode plus one.
        EXPECT_EQ(f.Values(), before);
        EXPECT_EQ(f.ModeBox->currentIndex(), 5);
        EXPECT_EQ(f.HeldSMTPUserName, "home-smtp");
        EXPECT_TRUE(f.SMTPSettingsBtn->isEnabled());
        f.OKBtn->click();
    });
    users->EditBtn->click();
    EXPECT_EQ(AccountValues(*home), before);
    // OK marks the accounts as modified even when nothing changed.
    EXPECT_TRUE(AccountsModified);

    // Work shows its own (empty) SMTP login, not Home's, and gets one of its own.
    Select(1);
    qbtest::WhenModalOf<TConfigureForm>([](TConfigureForm& f) {
        EXPECT_EQ(f.HeldSMTPUserName, "");
        EXPECT_EQ(f.HeldSMTPPassword, "");
        EXPECT_FALSE(f.SMTPAuthenticationChk->isChecked());
        f.SMTPAuthenticationChk->click();
        // A nested WhenModalOf answers the SMTP dialog that is opened from inside the editor's own
        // modal loop.
        qbtest::WhenModalOf<TConfigureSMTPForm>([](TConfigureSMTPForm& s) {
            EXPECT_EQ(Text(s.UserNameEdit), "");
            s.NewBtn->click();
            Type(s.UserNameEdit, "work-smtp");
            Type(s.PasswordEdit, "work-secret");
            Type(s.VPasswordEdit, "work-secret");
            s.OKBtn->click();
        });
        f.SMTPSettingsBtn->click();
        Type(f.SMTPEdit, "smtp.work.example");
        Type(f.PasswordEdit, "pop-work");
        Type(f.VPasswordEdit, "pop-work");
        f.ModeBox->setCurrentIndex(3);
        f.OKBtn->click();
    });
    users->EditBtn->click();
    EXPECT_TRUE(work->SMTPAuthentication);
    EXPECT_FALSE(work->SMTPSameSettings);
    EXPECT_EQ(work->SMTPUserName, "work-smtp");
    EXPECT_EQ(work->SMTPCPassword, "work-secret");
    EXPECT_EQ(work->SessionPassword, "pop-work");
    // ModeBox 3 is stored as filtering mode 2, and SubItem(4) is the SMTP server column.
    EXPECT_EQ(work->FilteringMode, TqbFilteringMode(2));
    EXPECT_EQ(users->UsersList->Item(1)->SubItem(4), "smtp.work.example");
    EXPECT_EQ(users->UsersList->Item(1)->ImageIndex(), 3);
    // Home's SMTP login is untouched; each account keeps a login of its own.
    EXPECT_EQ(home->SMTPUserName, "home-smtp");
    EXPECT_EQ(home->SMTPCPassword, "home-secret");

    // Cancel changes nothing.
    AccountsModified = false;
    // The flag was reset just before, so it can show that Cancel does not set it.
    Select(0);
    qbtest::WhenModalOf<TConfigureForm>([](TConfigureForm& f) {
        Type(f.AccountNameEdit, "Changed");
        f.CancelBtn->click();
    });
    users->EditBtn->click();
    EXPECT_EQ(home->Name, "Home");
    EXPECT_FALSE(AccountsModified);
    // Without a selection nothing opens.
    users->UsersList->clearSelection();
    // No handler is armed here, so the test relies on Edit opening no dialog when there is no
    // current row.
    users->UsersList->setCurrentItem(nullptr);
    users->EditBtn->click();
}

TEST_F(AccountWindowsTest, CopyOfAnInactiveAccountIsTickedAndNamedOnward)
{
    // The source is inactive, yet each copy comes out ticked, and closing stores the ticks into
    // Active.
    AddAccount("Home", false);
    users->FillList();
    EXPECT_FALSE(users->UsersList->Item(0)->Checked());
    Select(0);
    users->CopyBtn->click();
    // Selecting row 0 again copies Home rather than Home1, so the second copy is named Home2.
    Select(0);
    users->CopyBtn->click();
    ASSERT_EQ(users->UsersList->ItemCount(), 3);
    EXPECT_EQ(users->UsersList->Item(1)->SubItem(0), "Home1");
    EXPECT_EQ(users->UsersList->Item(2)->SubItem(0), "Home2");
    EXPECT_TRUE(users->UsersList->Item(1)->Checked());
    EXPECT_TRUE(users->UsersList->Item(2)->Checked());
    EXPECT_TRUE(AccountsModified);
    users->show();
    // close goes through the same store of tick marks as CloseBtn.
    users->close();
    EXPECT_FALSE(main.accounts.Items()->GetItem(0)->Active);
    EXPECT_TRUE(main.accounts.Items()->GetItem(1)->Active);
    EXPECT_TRUE(main.accounts.Items()->GetItem(2)->Active);
}

TEST_F(AccountWindowsTest, DeleteAsksAndLeavesNoRowPointingAtTheAccount)
{
    TqbAccountItem* home = AddAccount("Home");
    TqbAccountItem* club = AddAccount("Club");
    std::vector<TObject*> kept;
    for (int i = 0; i < 3; ++i) kept.push_back(AddKeptMessage(*home, "home " + std::to_string(i)));
    kept.push_back(AddKeptMessage(*club, "club"));
    users->FillList();
    main.accounts.Current = home;

    // The main window's three lists: left on server (messages), statistics and progress
    // (accounts).
    TXCustomListView leftOnServer;
    // The statistics list holds accounts as row data, like the progress form, while leftOnServer
    // holds messages.
    TXCustomListView statistics;
    std::unique_ptr<TAccWorkForm> progress(TXForm::Create<TAccWorkForm>());
    for (TObject* m : kept) leftOnServer.AddItem()->Data = m;
    for (TqbAccountItem* a : {home, club}) {
        statistics.AddItem()->Data = a;
        progress->AddRow(a);
    }
    // onForget drops the account's rows from all three lists when DeleteAccount calls it.
    main.onForget = [&](const TqbAccountItem& account) {
        RemoveAccountRows(leftOnServer, account);
        RemoveAccountRows(statistics, account);
        progress->RemoveAccountRows(&account);
    };

    Select(0);
    {
        // No leaves everything in place: one question shown, two accounts, no change flag.
        auto scope = Answer(mrNo);
        users->DeleteBtn->click();
    }
    EXPECT_EQ(messages, (std::vector<std::string>{Lg.Msg("ymbvlhmsbfid")}));
    EXPECT_EQ(main.accounts.Items()->Count(), 2);
    EXPECT_FALSE(AccountsModified);
    {
        // Yes deletes Home: its row goes from every list and Current is cleared.
        auto scope = Answer(mrYes);
        users->DeleteBtn->click();
    }
    EXPECT_EQ(main.accounts.Items()->Count(), 1);
    EXPECT_EQ(users->UsersList->ItemCount(), 1);
    EXPECT_EQ(users->RowAccount(users->UsersList->Item(0)), club);
    EXPECT_EQ(main.accounts.Current, nullptr);
    EXPECT_TRUE(AccountsModified);
    // Every remaining row is read: under ASan a freed account or message would show.
    ASSERT_EQ(leftOnServer.ItemCount(), 1);
    EXPECT_EQ(MessageSubject(leftOnServer.Item(0)->Data), "club");
    ASSERT_EQ(statistics.ItemCount(), 1);
    EXPECT_EQ(static_cast<TqbAccountItem*>(statistics.Item(0)->Data)->Name, "Club");
    ASSERT_EQ(progress->AccountList->topLevelItemCount(), 1);
    EXPECT_EQ(progress->RowAccount(0)->Name, "Club");
}

TEST_F(AccountWindowsTest, CloseStoresCheckMarksAndSavesOnlyChanges)
{
    AddAccount("Home");
    AddAccount("Club");
    // The main window's timer follows AutoClean on each close, and the fixture counts one timer
    // call per close.
    main.ini.AutoClean = true;
    users->FillList();
    users->show();
    users->close();
    EXPECT_FALSE(std::filesystem::exists(AccountsFileName));  // nothing changed, nothing written
    EXPECT_EQ(main.timerCalls, 1);
    EXPECT_TRUE(main.timerEnabled);

    main.ini.AutoClean = false;
    users->show();
    // Unticking a row greys its name column, while the ticked row stays in the window text colour.
    users->UsersList->Item(1)->SetChecked(false);
    const QPalette& palette = users->UsersList->palette();
    EXPECT_EQ(users->UsersList->Item(0)->foreground(1).color(), ColorToQColor(clWindowText, palette));
    EXPECT_EQ(users->UsersList->Item(1)->foreground(1).color(), ColorToQColor(clGrayText, palette));
    qbtest::SaveScreen(*users, "app", "UsersForm-unticked");
    users->reject();  // Esc
    // Rejecting stores the ticks and saves the change just as Close does.
    EXPECT_FALSE(main.accounts.Items()->GetItem(1)->Active);
    EXPECT_TRUE(main.accounts.Items()->GetItem(0)->Active);
    EXPECT_FALSE(AccountsModified);
    ASSERT_TRUE(std::filesystem::exists(AccountsFileName));
    struct stat st {};
    ASSERT_EQ(::stat(AccountsFileName.c_str(), &st), 0);
    // The saved accounts file can be read and written by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(main.timerEnabled);
    EXPECT_EQ(main.timerCalls, 2);

    // Loading the file back shows the unticked account stored as inactive.
    TqbAccounts loaded;
    ASSERT_TRUE(loaded.LoadFromFile(AccountsFileName, nullptr));
    ASSERT_EQ(loaded.Items()->Count(), 2);
    EXPECT_FALSE(loaded.Items()->GetItem(1)->Active);
}

// A long account name takes the room beside the columns before it is cut: no room is left
// over while a column is cut, the short columns keep their widths, and nothing of the room is
// kept as a width.
TEST_F(AccountWindowsTest, ALongAccountNameTakesTheRoomBesideTheColumns)
{
    const std::string name = "Alice at the Dovecot office mail account";
    for (const std::string& n : {name, std::string("Home")}) {
        TqbAccountItem* a = AddAccount(n);
        a->UserName = "alice";
        a->EMail = "al@ex.org";
        a->POP3Server = "pop.ex.org";
    }
    users->FillList();
    users->show();
    ASSERT_TRUE(qbtest::WaitFor([&] { return users->isVisible(); }));
    TXCustomListView& list = *users->UsersList;
    // A column is whole when its width reaches the width its longest text needs.
    auto whole = [&](int column) { return list.columnWidth(column) >= list.WholeColumnWidth(column); };
    // Either every column is whole, or the columns together fill the viewport, so no spare room is
    // left while any column is cut.
    auto noRoomBesideCutColumns = [&] {
        int total = 0;
        bool allWhole = true;
        for (int column = 0; column < list.columnCount(); ++column) {
            total += list.columnWidth(column);
            allWhole = allWhole && whole(column);
        }
        return allWhole || total >= list.viewport()->width();
    };
    ASSERT_TRUE(qbtest::WaitFor(noRoomBesideCutColumns));
    // 110 is the designed width of each column; the stored widths must stay at it while the shown
    // widths change.
    EXPECT_GE(list.columnWidth(1), 110);
    // At the window's own size the columns with short texts lend what they do not use to
    // the name, keeping their own texts and titles whole.
    ASSERT_TRUE(qbtest::WaitFor([&] { return list.columnWidth(1) > 110 + 40; }));
    // Columns 2 onward hold short texts: each is shown whole, is no wider than designed, and keeps
    // its stored width.
    for (int column = 2; column < list.columnCount(); ++column) {
        EXPECT_TRUE(whole(column)) << column;
        EXPECT_LE(list.columnWidth(column), 110) << column;
        EXPECT_EQ(list.ColumnStoredWidth(column), 110) << column;
    }
    EXPECT_EQ(list.ColumnStoredWidth(1), 110);
    EXPECT_TRUE(qbtest::SaveScreen(*users, "app", "UsersForm-LongNameDesigned"));

    // A wider window: the name shows whole, the columns whose texts fit keep their widths.
    users->resize(users->width() + list.WholeColumnWidth(1), users->height());
    // Widening the window by the name's whole width gives the name column room to show whole.
    ASSERT_TRUE(qbtest::WaitFor([&] { return whole(1); }));
    for (int column = 2; column < list.columnCount(); ++column) EXPECT_EQ(list.columnWidth(column), 110) << column;
    EXPECT_EQ(list.ColumnStoredWidth(1), 110);
    EXPECT_TRUE(qbtest::SaveScreen(*users, "app", "UsersForm-LongName"));
    users->reject();
}

TEST_F(AccountWindowsTest, EditorPicturesInEveryMode)
{
    TConfigureForm* f = users->ConfigureForm;
    f->SetValues(NewAccountValues());
    f->show();
    // Each of the six modes paints the swatch with its ModeColor.
    for (int mode = 0; mode <= 5; ++mode) {
        f->ModeBox->setCurrentIndex(mode);
        EXPECT_EQ(f->ModeSwatchColor(), ModeColor(mode));
        qbtest::SaveScreen(*f, "app", "ConfigureForm-mode" + std::to_string(mode));
    }
    EXPECT_EQ(f->ModeBox->itemText(1), "DO NOT APPLY FILTERING - check only account");
    // The text of the last mode comes from the language, not from a fixed string.
    EXPECT_EQ(f->ModeBox->itemText(5), Win1252ToQString(Lg.Txt("ytlmoorclavs")));
    f->hide();
}

// An auto-reply sent with the SMTP login edited in the dialogs, to aiosmtpd that requires AUTH.
class AccountSmtpLoginTest : public AccountWindowsTest {
protected:
    // One SMTP server is shared by the whole suite and knows both the POP3 and the SMTP login. If
    // it cannot start, every test fails in SetUp with the reason.
    static void SetUpTestSuite()
    {
        sink = std::make_unique<qbtest::TSmtpSink>();
        sink->AddUser("ann", "pop-secret");
        sink->AddUser("smtp-ann", "smtp-secret");
        if (!sink->Start()) {
            sinkError = sink->Error();
            sink.reset();
        }
    }
    static void TearDownTestSuite() { sink.reset(); }
    void SetUp() override
    {
        AccountWindowsTest::SetUp();
        if (!sink) GTEST_FAIL() << sinkError;
    }
    // Adds the account through the editor; own: the SMTP login of its own.
    void AddThroughTheDialogs(bool own, bool rememberSmtp)
    {
        // own true picks New with a login of its own, and false picks Same so the POP3 login is
        // used. The advanced dialog points the SMTP port at the test server.
        qbtest::WhenModalOf<TConfigureForm>([own, rememberSmtp](TConfigureForm& f) {
            Type(f.NameEdit, "Ann Example");
            Type(f.EMailEdit, "ann@home.example");
            Type(f.SMTPEdit, "127.0.0.1");
            f.SMTPAuthenticationChk->click();
            qbtest::WhenModalOf<TConfigureSMTPForm>([own, rememberSmtp](TConfigureSMTPForm& s) {
                (own ? s.NewBtn : s.SameBtn)->click();
                if (own) {
                    Type(s.UserNameEdit, "smtp-ann");
                    Type(s.PasswordEdit, "smtp-secret");
                    Type(s.VPasswordEdit, "smtp-secret");
                    s.RememberChk->setChecked(rememberSmtp);
                }
                s.OKBtn->click();
            });
            f.SMTPSettingsBtn->click();
            qbtest::WhenModalOf<TAConfigureForm>([](TAConfigureForm& a) {
                a.SMTPPortEdit->setText(QString::number(sink->Port()));
                // A bound on a hang only: a busy machine may keep the server waiting a while.
                a.TimeOutEdit->setText("120");
                a.OKBtn->click();
            });
            f.AdvancedBtn->click();
            Type(f.AccountNameEdit, "Home");
            Type(f.POP3Edit, "127.0.0.1");
            Type(f.UserNameEdit, "ann");
            Type(f.PasswordEdit, "pop-secret");
            Type(f.VPasswordEdit, "pop-secret");
            f.ModeBox->setCurrentIndex(2);
            f.OKBtn->click();
        });
        // The nested handlers all run during this click: the editor first, then the SMTP and
        // advanced dialogs as their buttons are clicked inside it.
        users->AddBtn->click();
    }
    // Queues one reply for the account and sends it; the login the server saw.
    std::string SendOne(TqbAccountItem* account)
    {
        // Turns auto-reply on, queues one reply, sends it, and returns the AUTH login of the
        // newest message received, or a marker when the count did not grow by exactly one.
        account->AutoReply = true;
        account->AutoReplyNormal = true;
        main.accounts.Current = account;
        const size_t before = sink->Received().size();
        QueueFilteredReply(main.accounts, *account, "from@spam.example", "Hi");
        main.accounts.SendAutoReplies();
        const auto received = sink->Received();
        if (received.size() != before + 1) return "(nothing sent)";
        return received.back().AuthLogin;
    }
    static std::unique_ptr<qbtest::TSmtpSink> sink;
    static std::string sinkError;
};

std::unique_ptr<qbtest::TSmtpSink> AccountSmtpLoginTest::sink;
std::string AccountSmtpLoginTest::sinkError;

TEST_F(AccountSmtpLoginTest, RepliesLogInWithTheEditedLogin)
{
    AddThroughTheDialogs(true, false);
    ASSERT_EQ(main.accounts.Items()->Count(), 1);
    TqbAccountItem* account = main.accounts.Items()->GetItem(0);
    // The reply logs in with the own SMTP login, not the POP3 one.
    EXPECT_EQ(SendOne(account), "smtp-ann");

    // The file is private and holds the SMTP password only when remembered.
    users->show();
    // Closing saves the accounts. The SMTP password was not to be remembered, so the file holds
    // only the user name.
    users->close();
    struct stat st {};
    ASSERT_EQ(::stat(AccountsFileName.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    {
        TqbAccounts loaded;
        ASSERT_TRUE(loaded.LoadFromFile(AccountsFileName, nullptr));
        ASSERT_EQ(loaded.Items()->Count(), 1);
        EXPECT_EQ(loaded.Items()->GetItem(0)->SMTPUserName, "smtp-ann");
        EXPECT_EQ(loaded.Items()->GetItem(0)->SMTPCPassword, "");
    }
    // Once the password is to be remembered, saving again writes it to the file.
    account->SMTPRememberPassword = true;
    AccountsModified = true;
    ASSERT_TRUE(SaveAccountsIfModified());
    TqbAccounts loaded;
    ASSERT_TRUE(loaded.LoadFromFile(AccountsFileName, nullptr));
    EXPECT_EQ(loaded.Items()->GetItem(0)->SMTPCPassword, "smtp-secret");
}

TEST_F(AccountSmtpLoginTest, SameSettingsLogInWithThePop3Login)
{
    AddThroughTheDialogs(false, true);
    ASSERT_EQ(main.accounts.Items()->Count(), 1);
    // With Same settings the reply logs in as the POP3 user.
    EXPECT_EQ(SendOne(main.accounts.Items()->GetItem(0)), "ann");
}
