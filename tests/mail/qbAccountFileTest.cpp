// The accounts file "Accounts.ini": round trip of every setting, passwords only when they are
// to be remembered, mode 0600, a missing or damaged file, and saving when modified (with the
// Retry/Cancel question when the save fails).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "support/TempRoot.h"
#include "foundation/XErrors.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XQStream.h"
#include "foundation/XRStreamFiler.h"
#include "foundation/XStringList.h"
#include "foundation/XSysUtils.h"
#include "mail/qbAccountFiler.h"
#include "mail/qbAccounts.h"
#include "mail/qbDataFiles.h"
#include "qbCheckTestUtil.h"

namespace {

// Each test gets its own TempRoot, and FileName appends "Accounts.ini" straight to Path(), so
// Path() has to end in a separator; the kept-aside name checked later is built the same way.
class qbAccountFile : public ::testing::Test {
protected:
    std::string FileName() const { return root.Path() + "Accounts.ini"; }

    // Sets every setting to something other than false, 0 or empty, so a property that is dropped
    // or falls back to a default on the round trip shows up. AutoReplyNormal stays false to keep
    // one false among the trues. The returned reference lets a test change one field after the
    // call.
    static TqbAccountItem& AddFull(TqbAccounts& accounts, const std::string& name, bool remember)
    {
        TqbAccountItem& a = *accounts.Items()->Add();
        a.Name = name;
        a.RealName = "Ann Example";
        a.UserName = "ann";
        a.EMail = "ann@example.org";
        a.POP3Server = "pop.example.org";
        a.SMTPServer = "smtp.example.org";
        a.RememberPassword = remember;
        a.UseAPOP = true;
        a.Active = true;
        a.POP3Port = 110;
        a.SMTPPort = 25;
        a.TimeOut = 45;
        // The CR LF pair checks that a line break inside a text value survives the file.
        a.CustomMessage = "line 1\r\nline 2";
        a.AutoReply = true;
        a.AutoReplyAggressive = true;
        a.AutoReplyNormal = false;
        a.AutoReplyShangrila = true;
        a.AutoReplyManual = true;
        a.FilteringMode = qbfmShangrilaManual;
        a.SMTPAuthentication = true;
        a.SMTPSameSettings = true;
        a.SMTPRememberPassword = true;
        a.SMTPUseAPOP = true;
        a.SMTPUserName = "ann-smtp";
        a.SMTPCPassword = "smtp-pw";
        a.Reply = "x";
        // Derived from the name, so each account has a different password: "Home" gives "pw-Home",
        // which the round trip test looks for after loading.
        a.SessionPassword = "pw-" + name;
        return a;
    }

    qbtest::TempRoot root;
};

TEST_F(qbAccountFile, RoundTripOfEverySetting)
{
    TqbAccounts out;
    AddFull(out, "Home", true);
    // The second account differs in both password handling (not remembered) and filtering mode, so
    // the two records are not copies of each other.
    AddFull(out, "work", false).FilteringMode = qbfmAuto;
    ASSERT_TRUE(out.SaveToFile(FileName(), nullptr)) << XError.GetCode() << " " << XError.GetMessage();

    TqbAccounts in;
    // This address is not in the file, so a count of 0 afterwards shows that LoadFromFile clears
    // what the object held before.
    in.BlockedAddresses()->Add("stale@example.org");
    ASSERT_TRUE(in.LoadFromFile(FileName(), nullptr)) << XError.GetCode() << " " << XError.GetMessage();
    EXPECT_EQ(in.BlockedAddresses()->Count(), 0);
    ASSERT_EQ(in.Items()->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        const TqbAccountItem& a = *out.Items()->GetItem(i);
        const TqbAccountItem& b = *in.Items()->GetItem(i);
        SCOPED_TRACE(a.Name);
        // Walks every property of the class through GetPropText, so a property added to
        // TqbAccountItem is compared without changing this test.
        for (const TPropInfo* p : TqbAccountItem::StaticClass().Properties()) {
            std::string va, vb;
            ASSERT_TRUE(GetPropText(a, *p, va) && GetPropText(b, *p, vb));
            // Compared without printing: two of them are passwords.
            EXPECT_TRUE(va == vb) << p->Name << " differs";
        }
    }
    const TqbAccountItem& home = *in.Items()->GetItem(0);
    const TqbAccountItem& work = *in.Items()->GetItem(1);
    EXPECT_TRUE(home.SessionPassword == "pw-Home") << "remembered password restored";
    // "work" was saved with RememberPassword false, so neither its stored password nor its session
    // password may come back.
    EXPECT_TRUE(work.CPassword.empty()) << "a password not to be remembered is not stored";
    EXPECT_TRUE(work.SessionPassword.empty());
    EXPECT_EQ(work.FilteringMode, qbfmAuto);
}

TEST_F(qbAccountFile, LayoutOfTheAccountGroup)
{
    TqbAccounts out;
    AddFull(out, "Home", true);
    // Added with only a name, so the record holds just the values a new item starts with.
    TqbAccountItem& bare = *out.Items()->Add();  // every setting false, 0 or empty
    bare.Name = "Bare";
    ASSERT_TRUE(out.SaveToFile(FileName(), nullptr)) << XError.GetCode() << " " << XError.GetMessage();

    TqbAccountFiler filer;
    std::unique_ptr<TXRStream> c = filer.NewContainer();
    ASSERT_TRUE(c->OpenFile(xrmRead, FileName(), 0, nullptr, DefaultRaise));
    EXPECT_EQ(c->Header(), DataFileHeader("Account"));
    const TXRGroupObject* g = c->Groups().FindByName("Account");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->Records.Count(), 3);  // the header record, then one per account
    // Record 0 holds a single object entry, and each account record holds a text entry followed by
    // a collection item entry.
    const std::vector<std::vector<int32_t>> types = {{etObject}, {etText, etCollectionItem}, {etText, etCollectionItem}};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(r);
        const TXRHeaderObject* record = g->Records.Record(r);
        EXPECT_EQ(record->Body.Kind, 2005u);
        std::vector<int32_t> got;
        for (const TXREntry& e : record->Entries) got.push_back(e.Type);
        EXPECT_EQ(got, types[static_cast<size_t>(r)]);
    }
    std::string text, object;
    // Record 2 is "Bare". Its entry 0 is the text entry, which is expected to be empty, and entry
    // 1 is the object in text form that is searched below.
    ASSERT_TRUE(c->ReadEntryString("Account", 2, 0, text, nullptr, DefaultRaise));
    EXPECT_TRUE(text.empty());
    ASSERT_TRUE(c->ReadEntryString("Account", 2, 1, object, nullptr, DefaultRaise));
    c->Close();
    // No setting has a default: false and 0 are written as well.
    EXPECT_NE(object.find("ObjClassName = 'TqbAccountItem'"), std::string::npos) << object;
    for (const char* line : {"RememberPassword = False", "Active = False", "POP3Port = 0", "TimeOut = 0",
                             "FilteringMode = qbfmNone"})
        EXPECT_NE(object.find(line), std::string::npos) << line << "\n" << object;
}

TEST_F(qbAccountFile, PasswordNotToBeRememberedNeverReachesTheFile)
{
    TqbAccounts out;
    // The password is an unusual string, so finding it by chance in the raw bytes is unlikely.
    AddFull(out, "Home", false).SessionPassword = "Zq7-unremembered";
    ASSERT_TRUE(out.SaveToFile(FileName(), nullptr));
    std::ifstream f(FileName(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    // The records are compressed: look at the loaded value as well as the raw bytes.
    EXPECT_EQ(bytes.find("Zq7-unremembered"), std::string::npos);
    TqbAccounts in;
    ASSERT_TRUE(in.LoadFromFile(FileName(), nullptr));
    // Checks the loaded value as well, because the compressed bytes could hide the password from a
    // plain search.
    EXPECT_TRUE(in.Items()->GetItem(0)->CPassword.empty());
}

TEST_F(qbAccountFile, SmtpPasswordIsStoredOnlyWhenRemembered)
{
    // RememberPassword stays true in both passes, so only the SMTP flag decides whether
    // SMTPCPassword is written.
    for (bool remember : {true, false}) {
        SCOPED_TRACE(remember);
        TqbAccounts out;
        TqbAccountItem& a = AddFull(out, "Home", true);
        a.SMTPRememberPassword = remember;
        ASSERT_TRUE(out.SaveToFile(FileName(), nullptr));
        TqbAccounts in;
        ASSERT_TRUE(in.LoadFromFile(FileName(), nullptr));
        EXPECT_TRUE(in.Items()->GetItem(0)->SMTPCPassword == (remember ? "smtp-pw" : "")) << "compared without printing";
        // Saving must not clear the in-memory SMTP password, even when that password is left out
        // of the file.
        EXPECT_TRUE(out.Items()->GetItem(0)->SMTPCPassword == "smtp-pw") << "the running account keeps it";
    }
}

TEST_F(qbAccountFile, FileHasMode0600)
{
    {
        // The file already exists with mode 0644. A result of 0600 therefore shows that the save
        // sets the mode itself rather than keeping the old one.
        std::ofstream old(FileName());
        old << "older content";
    }
    ::chmod(FileName().c_str(), 0644);
    TqbAccounts out;
    AddFull(out, "Home", true);
    ASSERT_TRUE(out.SaveToFile(FileName(), nullptr));
    struct stat st {};
    ASSERT_EQ(::stat(FileName().c_str(), &st), 0);
    // The mask drops the file-type bits and keeps only the permission, setuid, setgid and sticky
    // bits.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST_F(qbAccountFile, MissingFileGivesNoAccounts)
{
    TqbAccounts in;
    in.Items()->Add()->Name = "stale";
    // A missing file counts as success, and it still empties the collection.
    EXPECT_TRUE(in.LoadFromFile(FileName(), nullptr));
    EXPECT_EQ(in.Items()->Count(), 0);
}

TEST_F(qbAccountFile, DamagedFileIsKeptAsideBeforeTheNextSave)
{
    const std::string junk = "this is not an accounts file";
    {
        std::ofstream f(FileName(), std::ios::binary);
        f << junk;
    }
    TqbAccounts in;
    // The junk bytes fail the kind check, so the load returns false and XError holds xeWrongKind.
    EXPECT_FALSE(in.LoadFromFile(FileName(), nullptr));
    EXPECT_EQ(XError.GetCode(), xeWrongKind) << XError.GetMessage();
    AddFull(in, "New", true);
    // This save first moves the damaged file to "Accounts.damaged.ini" next to it, byte for byte,
    // and then writes a file that loads again with exactly one account.
    ASSERT_TRUE(in.SaveToFile(FileName(), nullptr)) << XError.GetCode();
    EXPECT_EQ(in.KeptAsideFileName(), root.Path() + "Accounts.damaged.ini");
    std::ifstream kept(in.KeptAsideFileName(), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(kept)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, junk);
    TqbAccounts again;
    ASSERT_TRUE(again.LoadFromFile(FileName(), nullptr));
    EXPECT_EQ(again.Items()->Count(), 1);
}

TEST_F(qbAccountFile, SaveIfModified)
{
    TComponent owner;
    // The calls below work on the global Accounts, AccountsFileName and AccountsModified. The end
    // of the test resets all three.
    CreateAccountsObject(&owner, nullptr);
    AddFull(*Accounts, "Home", true);
    AccountsFileName = FileName();

    AccountsModified = false;
    // Nothing is modified, so the call returns true without writing a file.
    EXPECT_TRUE(SaveAccountsIfModified());
    EXPECT_FALSE(FileOrDirExists(FileName())) << "nothing written when not modified";

    AccountsModified = true;
    EXPECT_TRUE(SaveAccountsIfModified());
    EXPECT_FALSE(AccountsModified);
    EXPECT_TRUE(FileOrDirExists(FileName()));

    // A save that fails: the user is asked; Retry tries again, Cancel keeps the flag.
    qbtest::LoadEngineTexts();
    // No folder can be created under /proc, so every save to this path fails.
    AccountsFileName = "/proc/qb-not-writable/Accounts.ini";
    std::vector<std::string> asked;
    // Answers are used from the front. The first failure gets Retry, which leads to a second
    // attempt. That attempt fails too and gets Cancel, so exactly two questions are asked, the
    // call returns false and the flag stays set.
    std::vector<int32_t> answers = {mrRetry, mrCancel};
    // While the scope lives, it takes the place of the message box and checks the question's
    // shape: a warning with no caption, two buttons, Retry first and Retry as the default.
    TXMessageDialogScope dialog([&](const std::string& text, const std::string& caption, int32_t icon,
                                    int32_t defaultIndex, const TXMsgBoxButtons& buttons) {
        asked.push_back(text);
        EXPECT_TRUE(caption.empty());
        EXPECT_EQ(icon, miWarning);
        EXPECT_EQ(defaultIndex, 0);
        EXPECT_EQ(buttons.size(), 2u);
        EXPECT_EQ(buttons[0].ModalResult, mrRetry);
        const int32_t answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    });
    AccountsModified = true;
    EXPECT_FALSE(SaveAccountsIfModified());
    EXPECT_TRUE(AccountsModified);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_NE(asked[0].find(AccountsFileName), std::string::npos) << asked[0];
    EXPECT_EQ(asked[0], "Unable to save " + AccountsFileName);
    // The text shown to the user must not contain the session password.
    EXPECT_EQ(asked[0].find("pw-Home"), std::string::npos);
    Lg.Clear();

    AccountsModified = false;
    // Restoring the globals keeps the unwritable path and the modified flag out of later tests.
    AccountsFileName.clear();
    delete Accounts;
}

}  // namespace
