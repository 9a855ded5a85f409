// Importing accounts: version-4 account files and another accounts file, both made by our
// own writers, merged into an account collection with the clash question answered by script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mail/qbAccounts.h"
#include "mail/qbFilters.h"
#include "mail/qbImportQuestions.h"
#include "mail/qbOldAccount.h"
#include "qbImportTestUtil.h"
#include "support/TempRoot.h"

namespace {

using Strings = std::vector<std::string>;

// Starts with one account, "home", whose Reply and SMTPUserName are not version-4 settings. An
// overwrite from an old file can then be seen to keep them, and an overwrite from an accounts file
// to replace them.
class AccountImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TqbAccountItem* home = accounts.Items()->Add();
        home->Name = "home";
        home->EMail = "old@example.org";
        home->Reply = "yes";
        home->SMTPUserName = "kept";
    }
    // A version-4 account file.
    std::string saveOld(const std::string& accountName, const std::string& email, const std::string& file)
    {
        TKvTMailAccountItem old;
        old.AccountName = accountName;
        old.RealName = "Ann";
        old.UserName = "ann";
        old.EMail = email;
        old.CPassword = "secret";
        old.POP3Server = "pop.example.org";
        old.SMTPServer = "smtp.example.org";
        old.RememberPassword = true;
        old.Active = true;
        old.POP3Port = 110;
        old.SMTPPort = 25;
        old.TimeOut = 30;
        old.CustomMessage = "Please write again.";
        old.AutoReply = true;
        old.AutoReplyShangrila = true;
        const std::string name = root.Path() + file;
        // Uses EXPECT rather than ASSERT because gtest's fatal assertions can only be used in
        // functions that return void.
        EXPECT_TRUE(old.SaveToFile(name, false));
        return name;
    }
    // Lists the account names in collection order, so the tests check both which accounts exist
    // and where they sit.
    Strings names() const
    {
        Strings v;
        for (int i = 0; i < accounts.Items()->Count(); ++i) v.push_back(accounts.Items()->GetItem(i)->Name);
        return v;
    }

    qbtest::TempRoot root;
    qbtest::TImportTexts texts;
    qbtest::TScriptedDialogs dialogs;
    TqbAccounts accounts;
};

TEST_F(AccountImportTest, OldAccountTakesTheSettingsByName)
{
    // No name clashes, so no question is shown. The account is appended, and the filtering mode
    // passed here becomes its FilteringMode.
    accounts.Items()->ImportOldAccount(saveOld("Work", "ann@work.example", "Work.ini"), qbfmShangrilaAuto);
    EXPECT_TRUE(dialogs.Shown.empty());
    ASSERT_EQ(names(), (Strings{"home", "Work"}));
    const TqbAccountItem* a = accounts.Items()->GetItem(1);
    EXPECT_EQ(a->RealName, "Ann");
    EXPECT_EQ(a->UserName, "ann");
    EXPECT_EQ(a->EMail, "ann@work.example");
    EXPECT_EQ(a->POP3Server, "pop.example.org");
    EXPECT_EQ(a->SMTPServer, "smtp.example.org");
    EXPECT_TRUE(a->RememberPassword);
    EXPECT_TRUE(a->Active);
    EXPECT_EQ(a->POP3Port, 110);
    EXPECT_EQ(a->SMTPPort, 25);
    EXPECT_EQ(a->TimeOut, 30);
    EXPECT_EQ(a->CustomMessage, "Please write again.");
    EXPECT_TRUE(a->AutoReply);
    EXPECT_TRUE(a->AutoReplyShangrila);
    EXPECT_FALSE(a->AutoReplyNormal);
    EXPECT_EQ(a->FilteringMode, qbfmShangrilaAuto);
    // The old file's CPassword arrives as the session password, so the account can be checked
    // without asking for a password.
    EXPECT_EQ(a->SessionPassword, "secret");
    EXPECT_TRUE(a->IsCheckable());
}

TEST_F(AccountImportTest, OldAccountClashIgnoresCase)
{
    const std::string file = saveOld("HOME", "new@example.org", "Home.ini");
    // Each import uses one answer, in order: Cancel, then No, then Yes.
    dialogs.Answers = {mrCancel, mrNo, mrYes};
    accounts.Items()->ImportOldAccount(file, qbfmAuto);  // Cancel
    EXPECT_EQ(names(), (Strings{"home"}));
    EXPECT_EQ(accounts.Items()->GetItem(0)->EMail, "old@example.org");
    accounts.Items()->ImportOldAccount(file, qbfmAuto);  // No: added beside it, named apart
    // "No" adds the import under its own spelling with a 1 appended, because "HOME" would clash
    // with "home" once case is ignored.
    EXPECT_EQ(names(), (Strings{"home", "HOME1"}));
    // "Yes" overwrites index 0 in place, and the name takes the imported spelling.
    accounts.Items()->ImportOldAccount(file, qbfmAuto);  // Yes: the first match is overwritten
    EXPECT_EQ(names(), (Strings{"HOME", "HOME1"}));
    const TqbAccountItem* a = accounts.Items()->GetItem(0);
    EXPECT_EQ(a->EMail, "new@example.org");
    EXPECT_EQ(a->FilteringMode, qbfmAuto);
    EXPECT_EQ(a->Reply, "yes");           // not a version-4 setting: kept
    EXPECT_EQ(a->SMTPUserName, "kept");
    ASSERT_EQ(dialogs.Shown.size(), 3u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Replace the account HOME?");
}

TEST_F(AccountImportTest, UnreadableOldAccountIsReported)
{
    const std::string broken = root.Path() + "Broken.ini";
    // The quoted value is never closed, so parsing fails.
    std::ofstream(broken) << "object Broken: TKvTMailAccountItem\r\n  AccountName = 'unterminated\r\n";
    // A file that cannot be parsed and a file that does not exist each give exactly one warning
    // with the same text, and neither adds an account.
    for (const std::string& file : {broken, root.Path() + "Missing.ini"}) {
        dialogs.Shown.clear();
        accounts.Items()->ImportOldAccount(file, qbfmAuto);
        ASSERT_EQ(dialogs.Shown.size(), 1u) << file;
        EXPECT_EQ(dialogs.Shown[0].Text, "Cannot import the accounts of " + file);
        EXPECT_EQ(dialogs.Shown[0].Icon, miWarning);
    }
    EXPECT_EQ(names(), (Strings{"home"}));
}

// ---------------------------------------------------------------------------------------

class AccountBaseImportTest : public AccountImportTest {
protected:
    // Another copy's accounts file: "Home" (differs from "home" only in case), "home" and
    // "Work", each with a remembered password.
    std::string otherAccounts()
    {
        TqbAccounts other;
        for (const char* name : {"Home", "home", "Work"}) {
            TqbAccountItem* a = other.Items()->Add();
            a->Name = name;
            a->UserName = std::string("user-") + name;
            a->EMail = std::string(name) + "@example.net";
            a->POP3Server = "pop.example.net";
            a->Active = true;
            a->RememberPassword = true;
            a->SessionPassword = std::string("pw-") + name;
            a->SMTPAuthentication = true;
            a->TotalDeleted = 7;
        }
        // A subfolder keeps this "Accounts.ini" apart from the one a test may write at the root.
        std::filesystem::create_directories(root.Path() + "other");
        const std::string file = root.Path() + "other/Accounts.ini";
        EXPECT_TRUE(other.SaveToFile(file, nullptr));
        return file;
    }
};

TEST_F(AccountBaseImportTest, ExactNamesClashAndPasswordsCarryOver)
{
    const std::string file = otherAccounts();
    dialogs.Answers = {mrYes};
    accounts.Items()->ImportAccountBase(file);
    // Only "home" clashes (exact comparison); "Home" is added without a question.
    ASSERT_EQ(dialogs.Shown.size(), 1u);
    EXPECT_EQ(dialogs.Shown[0].Text, "Replace the account home?");
    // The clashing "home" is replaced in place at index 0. "Home" and "Work" are appended in the
    // order they appear in the file.
    ASSERT_EQ(names(), (Strings{"home", "Home", "Work"}));
    for (int i = 0; i < 3; ++i) {
        const TqbAccountItem* a = accounts.Items()->GetItem(i);
        SCOPED_TRACE(a->Name);
        EXPECT_EQ(a->SessionPassword, "pw-" + a->Name);  // a run does not ask for it
        EXPECT_EQ(a->UserName, "user-" + a->Name);
        EXPECT_TRUE(a->SMTPAuthentication);
        EXPECT_TRUE(a->IsCheckable());
    }
    // The fixture's "home" had Reply "yes". Unlike the version-4 import, "Yes" here replaces every
    // setting, so Reply comes back empty.
    EXPECT_EQ(accounts.Items()->GetItem(0)->Reply, "");  // Yes: every setting replaced
}

TEST_F(AccountBaseImportTest, NoAddsAndCancelSkips)
{
    const std::string file = otherAccounts();
    dialogs.Answers = {mrNo};
    accounts.Items()->ImportAccountBase(file);
    // No keeps both, the imported one under a name of its own, so no two accounts share one.
    EXPECT_EQ(names(), (Strings{"home", "Home", "home1", "Work"}));
    EXPECT_EQ(accounts.Items()->GetItem(0)->EMail, "old@example.org");
    // Index 2 is the imported "home", kept under the name "home1".
    EXPECT_EQ(accounts.Items()->GetItem(2)->EMail, "home@example.net");

    // After the first import, "Home", "home" and "Work" all exist, so three questions are asked
    // and the fourth answer is never used.
    dialogs.Answers = {mrCancel, mrCancel, mrCancel, mrCancel};
    dialogs.Shown.clear();
    accounts.Items()->ImportAccountBase(file);
    EXPECT_EQ(dialogs.Shown.size(), 3u);  // every name clashes now
    EXPECT_EQ(names(), (Strings{"home", "Home", "home1", "Work"}));
}

TEST_F(AccountBaseImportTest, UnreadableFileIsReportedAndNothingMerged)
{
    // The four files cover a damaged accounts file, garbage, a container of another kind, and a
    // missing file.
    const std::string damaged = qbtest::DamagedCopy(otherAccounts(), root.Path(), "damaged.ini");
    const std::string garbage = qbtest::GarbageFile(root.Path(), "garbage.ini");
    // A filter base is a container of another name.
    const std::string filterBase = root.Path() + "Filters.ini";
    TqbFilters filters;
    filters.PrebuiltFiltersFolder = root.Path();
    ASSERT_TRUE(filters.SaveFilterBase(filterBase, nullptr));
    // Each file must give exactly one report and leave the collection as it was.
    for (const std::string& file : {damaged, garbage, filterBase, root.Path() + "missing.ini"}) {
        dialogs.Shown.clear();
        accounts.Items()->ImportAccountBase(file);
        ASSERT_EQ(dialogs.Shown.size(), 1u) << file;
        EXPECT_EQ(dialogs.Shown[0].Text, "Cannot import the accounts of " + file);
        EXPECT_EQ(names(), (Strings{"home"}));
    }
}

}  // namespace
