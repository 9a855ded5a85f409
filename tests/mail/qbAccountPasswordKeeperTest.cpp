// Remembered passwords handed to a password keeper around the accounts file: what a save
// hands over and leaves out of the file, what a load takes back, the moves and removals of
// renamed, deleted and unticked accounts, a failed write, a keeper that is absent or refuses,
// the copy that carries every password in the file, working folders that keep apart items of
// one account, and the move of an item an earlier version kept for every folder. A load with no
// password to look up, nor a save with none to hand over or remove, asks the keeper nothing;
// a run looks up a password the load missed.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mail/qbAccounts.h"
#include "mail/qbMailLog.h"
#include "TestServers.h"
#include "support/TempRoot.h"

namespace {

// A keeper in memory: items by place, with switches for an absent keeper and refused stores.
// A place is written "kind|account|server|user", followed by "|" and its folder when that is
// not home, or by "|<earlier>" for a place without a folder.
class TFakeKeeper : public TqbPasswordKeeper {
public:
    std::string PlaceText(const TqbPasswordPlace& p) const
    {
        std::string text = std::string(p.Kind == pkSMTP ? "SMTP" : "POP3") + "|" + p.Account + "|" + p.Server + "|" + p.User;
        if (p.Folder.empty()) return text + "|<earlier>";
        return p.Folder == home ? text : text + "|" + p.Folder;
    }
    bool Available() override
    {
        ++asked;
        return available;
    }
    bool Store(const TqbPasswordPlace& place, const std::string& password) override
    {
        calls.push_back("store " + PlaceText(place));
        if (refuseStores) return false;
        items[PlaceText(place)] = password;
        return true;
    }
    bool Fetch(const TqbPasswordPlace& place, std::string& password) override
    {
        calls.push_back("fetch " + PlaceText(place));
        const auto it = items.find(PlaceText(place));
        if (it == items.end()) return false;
        password = it->second;
        return true;
    }
    void Remove(const TqbPasswordPlace& place) override
    {
        calls.push_back("remove " + PlaceText(place));
        items.erase(PlaceText(place));
    }

    std::string home;
    bool available = true;
    bool refuseStores = false;
    int asked = 0;  // calls of Available
    std::map<std::string, std::string> items;
    std::vector<std::string> calls;
};

class qbAccountPasswordKeeper : public ::testing::Test {
protected:
    void SetUp() override
    {
        accounts.PasswordKeeper = &keeper;
        keeper.home = KeeperFolderOf(FileName());
    }

    std::string FileName() const { return root.Path() + "Accounts.ini"; }

    static TqbAccountItem& Add(TqbAccounts& to, const std::string& name, bool remember, const std::string& password)
    {
        TqbAccountItem& a = *to.Items()->Add();
        a.Name = name;
        a.UserName = "user-" + name;
        a.POP3Server = "pop.example.org";
        a.SMTPServer = "smtp.example.org";
        a.Active = true;
        a.RememberPassword = remember;
        a.SessionPassword = password;
        return a;
    }

    // What the file holds, read without a keeper: account name -> "CPassword|SMTPCPassword".
    std::map<std::string, std::string> FilePasswords() const
    {
        TqbAccounts plain;
        EXPECT_TRUE(plain.LoadFromFile(FileName(), nullptr));
        std::map<std::string, std::string> found;
        for (int i = 0; i < plain.Items()->Count(); ++i) {
            const TqbAccountItem& a = *plain.Items()->GetItem(i);
            found[a.Name] = a.CPassword + "|" + a.SMTPCPassword;
        }
        return found;
    }

    qbtest::TempRoot root;
    TFakeKeeper keeper;
    TqbAccounts accounts;
};

TEST_F(qbAccountPasswordKeeper, ASaveHandsOverTheRememberedPasswordsAndALoadTakesThemBack)
{
    Add(accounts, "Home", true, "home-pw");
    TqbAccountItem& work = Add(accounts, "Work", true, "work-pw");
    work.SMTPRememberPassword = true;
    work.SMTPUserName = "smtp-user";
    work.SMTPCPassword = "smtp-pw";
    Add(accounts, "Forget", false, "forget-pw");
    Add(accounts, "Empty", true, "");
    ASSERT_TRUE(accounts.SaveToFile(FileName(), nullptr));

    EXPECT_EQ(keeper.items, (std::map<std::string, std::string>{
                                {"POP3|Home|pop.example.org|user-Home", "home-pw"},
                                {"POP3|Work|pop.example.org|user-Work", "work-pw"},
                                {"SMTP|Work|smtp.example.org|smtp-user", "smtp-pw"},
                            }));
    EXPECT_EQ(FilePasswords(), (std::map<std::string, std::string>{
                                   {"Home", "|"}, {"Work", "|"}, {"Forget", "|"}, {"Empty", "|"}}));
    // The session keeps its passwords.
    EXPECT_EQ(accounts.Items()->GetItem(1)->SessionPassword, "work-pw");
    EXPECT_EQ(accounts.Items()->GetItem(1)->SMTPCPassword, "smtp-pw");

    // A restart: the POP3 passwords come back from the keeper; the SMTP one stays there until
    // an auto-reply logs in with it.
    TqbAccounts again;
    again.PasswordKeeper = &keeper;
    keeper.calls.clear();
    ASSERT_TRUE(again.LoadFromFile(FileName(), nullptr));
    ASSERT_EQ(again.Items()->Count(), 4);
    EXPECT_EQ(again.Items()->GetItem(0)->SessionPassword, "home-pw");
    EXPECT_EQ(again.Items()->GetItem(1)->SessionPassword, "work-pw");
    EXPECT_EQ(again.Items()->GetItem(1)->SMTPCPassword, "");
    EXPECT_EQ(again.Items()->GetItem(2)->SessionPassword, "");
    EXPECT_EQ(again.Items()->GetItem(3)->SessionPassword, "");
    EXPECT_EQ(keeper.calls, (std::vector<std::string>{"fetch POP3|Home|pop.example.org|user-Home",
                                                      "fetch POP3|Work|pop.example.org|user-Work",
                                                      "fetch POP3|Empty|pop.example.org|user-Empty",
                                                      "fetch POP3|Empty|pop.example.org|user-Empty|<earlier>"}));
    // A save that changes nothing leaves the SMTP item where it is, unread.
    ASSERT_TRUE(again.SaveToFile(FileName(), nullptr));
    EXPECT_EQ(keeper.items["SMTP|Work|smtp.example.org|smtp-user"], "smtp-pw");
    EXPECT_EQ(FilePasswords()["Work"], "|");
    // The copy that travels with a portable program carries it: read for that.
    const std::string copy = root.Path() + "Copy.ini";
    ASSERT_TRUE(again.SaveToFileWithPasswords(copy, nullptr));
    TqbAccounts plain;
    ASSERT_TRUE(plain.LoadFromFile(copy, nullptr));
    EXPECT_EQ(plain.Items()->GetItem(1)->SMTPCPassword, "smtp-pw");
}

TEST_F(qbAccountPasswordKeeper, AnOlderFileIsReadAsItStandsAndTheNextSaveMovesItsPasswords)
{
    {
        TqbAccounts older;
        Add(older, "Home", true, "home-pw");
        TqbAccountItem& a = Add(older, "Work", true, "work-pw");
        a.SMTPRememberPassword = true;
        a.SMTPCPassword = "smtp-pw";
        ASSERT_TRUE(older.SaveToFile(FileName(), nullptr));
    }
    ASSERT_EQ(FilePasswords(), (std::map<std::string, std::string>{{"Home", "home-pw|"}, {"Work", "work-pw|smtp-pw"}}));

    ASSERT_TRUE(accounts.LoadFromFile(FileName(), nullptr));
    EXPECT_EQ(accounts.Items()->GetItem(0)->SessionPassword, "home-pw");
    EXPECT_EQ(accounts.Items()->GetItem(1)->SMTPCPassword, "smtp-pw");
    EXPECT_TRUE(keeper.items.empty());
    // Nothing was asked for what the file holds.
    EXPECT_TRUE(keeper.calls.empty());

    ASSERT_TRUE(accounts.SaveToFile(FileName(), nullptr));
    EXPECT_EQ(keeper.items.size(), 3u);
    EXPECT_EQ(keeper.items["POP3|Home|pop.example.org|user-Home"], "home-pw");
    EXPECT_EQ(FilePasswords(), (std::map<std::string, std::string>{{"Home", "|"}, {"Work", "|"}}));
}

TEST_F(qbAccountPasswordKeeper, WithoutAKeeperOrWhenItRefusesThePasswordStaysInTheFile)
{
    struct TCase {
        const char* name;
        bool available;
        bool refuse;
    } cases[] = {{"absent", false, false}, {"refusing", true, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TqbAccounts own;
        TFakeKeeper k;
        k.home = keeper.home;
        own.PasswordKeeper = &k;
        k.available = c.available;
        k.refuseStores = c.refuse;
        TqbAccountItem& a = Add(own, "Home", true, "home-pw");
        a.SMTPRememberPassword = true;
        a.SMTPCPassword = "smtp-pw";
        ASSERT_TRUE(own.SaveToFile(FileName(), nullptr));
        EXPECT_TRUE(k.items.empty());
        EXPECT_EQ(FilePasswords(), (std::map<std::string, std::string>{{"Home", "home-pw|smtp-pw"}}));
        // Read back as today.
        TqbAccounts again;
        again.PasswordKeeper = &k;
        ASSERT_TRUE(again.LoadFromFile(FileName(), nullptr));
        EXPECT_EQ(again.Items()->GetItem(0)->SessionPassword, "home-pw");
        if (!c.available) { EXPECT_TRUE(k.calls.empty()); }
    }
}

TEST_F(qbAccountPasswordKeeper, RenameDeleteUntickAndNewServerMoveOrRemoveTheItems)
{
    Add(accounts, "Home", true, "home-pw");
    Add(accounts, "Work", true, "work-pw");
    Add(accounts, "Club", true, "club-pw");
    TqbAccountItem& shop = Add(accounts, "Shop", true, "shop-pw");
    shop.SMTPRememberPassword = true;
    shop.SMTPCPassword = "smtp-pw";
    ASSERT_TRUE(accounts.SaveToFile(FileName(), nullptr));
    ASSERT_EQ(keeper.items.size(), 5u);

    // Through a restart, so the places known come from the load.
    TqbAccounts again;
    again.PasswordKeeper = &keeper;
    ASSERT_TRUE(again.LoadFromFile(FileName(), nullptr));
    again.Items()->GetItem(0)->Name = "House";                  // renamed
    again.Items()->GetItem(1)->RememberPassword = false;        // unticked
    again.Items()->GetItem(2)->POP3Server = "pop.example.net";  // another server
    again.Items()->GetItem(3)->SMTPRememberPassword = false;    // SMTP password no longer kept
    TqbAccountItem* copy = again.Items()->Add();                // a copy gets its own item
    copy->Assign(again.Items()->GetItem(2));
    copy->Name = "Club1";
    ASSERT_TRUE(again.SaveToFile(FileName(), nullptr));

    EXPECT_EQ(keeper.items, (std::map<std::string, std::string>{
                                {"POP3|House|pop.example.org|user-Home", "home-pw"},
                                {"POP3|Club|pop.example.net|user-Club", "club-pw"},
                                {"POP3|Club1|pop.example.net|user-Club", "club-pw"},
                                {"POP3|Shop|pop.example.org|user-Shop", "shop-pw"},
                            }));
    EXPECT_EQ(FilePasswords(), (std::map<std::string, std::string>{
                                   {"House", "|"}, {"Work", "|"}, {"Club", "|"}, {"Club1", "|"}, {"Shop", "|"}}));

    // Deleting an account removes its item at the next save.
    again.Items()->Delete(0);
    ASSERT_TRUE(again.SaveToFile(FileName(), nullptr));
    EXPECT_EQ(keeper.items.count("POP3|House|pop.example.org|user-Home"), 0u);
    EXPECT_EQ(keeper.items.size(), 3u);
}

TEST_F(qbAccountPasswordKeeper, AFailedWriteKeepsTheItemsTheOldFileNeeds)
{
    Add(accounts, "Home", true, "home-pw");
    ASSERT_TRUE(accounts.SaveToFile(FileName(), nullptr));
    accounts.Items()->GetItem(0)->Name = "House";
    // The target is a folder now: the write fails and the old file's item stays.
    const std::string blocked = root.Path() + "Blocked.ini";
    ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
    EXPECT_FALSE(accounts.SaveToFile(blocked, nullptr));
    EXPECT_EQ(keeper.items, (std::map<std::string, std::string>{{"POP3|Home|pop.example.org|user-Home", "home-pw"}}));
    // The next good save moves it.
    ASSERT_TRUE(accounts.SaveToFile(FileName(), nullptr));
    EXPECT_EQ(keeper.items, (std::map<std::string, std::string>{{"POP3|House|pop.example.org|user-Home", "home-pw"}}));
}

TEST_F(qbAccountPasswordKeeper, TheCopyWithPasswordsCarriesThemInTheFileAndLeavesTheKeeperAlone)
{
    TqbAccountItem& a = Add(accounts, "Home", true, "home-pw");
    a.SMTPRememberPassword = true;
    a.SMTPCPassword = "smtp-pw";
    Add(accounts, "Forget", false, "forget-pw");
    ASSERT_TRUE(accounts.SaveToFile(FileName(), nullptr));
    keeper.calls.clear();
    const std::string copy = root.Path() + "Copy.ini";
    ASSERT_TRUE(accounts.SaveToFileWithPasswords(copy, nullptr));
    EXPECT_TRUE(keeper.calls.empty());
    TqbAccounts plain;
    ASSERT_TRUE(plain.LoadFromFile(copy, nullptr));
    EXPECT_EQ(plain.Items()->GetItem(0)->CPassword, "home-pw");
    EXPECT_EQ(plain.Items()->GetItem(0)->SMTPCPassword, "smtp-pw");
    EXPECT_EQ(plain.Items()->GetItem(1)->CPassword, "");
    // The next save of the working file hands them over again.
    ASSERT_TRUE(accounts.SaveToFile(FileName(), nullptr));
    EXPECT_EQ(FilePasswords(), (std::map<std::string, std::string>{{"Home", "|"}, {"Forget", "|"}}));
}

TEST_F(qbAccountPasswordKeeper, EachWorkingFolderKeepsItsOwnItemsOfTheSameAccount)
{
    Add(accounts, "Work", true, "a-pw");
    ASSERT_TRUE(accounts.SaveToFile(FileName(), nullptr));
    const std::string aItem = "POP3|Work|pop.example.org|user-Work";
    ASSERT_EQ(keeper.items, (std::map<std::string, std::string>{{aItem, "a-pw"}}));

    // A second folder with the same account: whatever is done there, folder A's item stays.
    const struct {
        const char* name;
        void (*change)(TqbAccounts&);
    } cases[] = {
        {"saved with another password", [](TqbAccounts& b) { b.Items()->GetItem(0)->SessionPassword = "b-pw2"; }},
        {"deleted", [](TqbAccounts& b) { b.Items()->Delete(0); }},
        {"renamed", [](TqbAccounts& b) { b.Items()->GetItem(0)->Name = "Job"; }},
        {"unticked", [](TqbAccounts& b) { b.Items()->GetItem(0)->RememberPassword = false; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qbtest::TempRoot other;
        const std::string bFile = other.Path() + "Accounts.ini";
        const std::string bItem = aItem + "|" + KeeperFolderOf(bFile);
        {
            TqbAccounts b;
            b.PasswordKeeper = &keeper;
            Add(b, "Work", true, "b-pw");
            ASSERT_TRUE(b.SaveToFile(bFile, nullptr));
            EXPECT_EQ(keeper.items[bItem], "b-pw");
        }
        // Through a restart of folder B, so its places come from its load.
        TqbAccounts b;
        b.PasswordKeeper = &keeper;
        ASSERT_TRUE(b.LoadFromFile(bFile, nullptr));
        ASSERT_EQ(b.Items()->GetItem(0)->SessionPassword, "b-pw");
        c.change(b);
        ASSERT_TRUE(b.SaveToFile(bFile, nullptr));

        EXPECT_EQ(keeper.items[aItem], "a-pw");
        TqbAccounts a;
        a.PasswordKeeper = &keeper;
        ASSERT_TRUE(a.LoadFromFile(FileName(), nullptr));
        EXPECT_EQ(a.Items()->GetItem(0)->SessionPassword, "a-pw");
        // Folder B's own item went with its account where that was asked for.
        const bool kept = std::string(c.name) == "saved with another password";
        EXPECT_EQ(keeper.items.count(bItem), kept ? 1u : 0u);
        keeper.items.erase(bItem);
        keeper.items.erase("POP3|Job|pop.example.org|user-Work|" + KeeperFolderOf(bFile));
    }

    EXPECT_EQ(keeper.items, (std::map<std::string, std::string>{{aItem, "a-pw"}}));
    // An object that saved folder A and then saves into another folder leaves A's item alone.
    qbtest::TempRoot third;
    accounts.Items()->GetItem(0)->Name = "Moved";
    ASSERT_TRUE(accounts.SaveToFile(third.Path() + "Accounts.ini", nullptr));
    EXPECT_EQ(keeper.items[aItem], "a-pw");
    keeper.items.erase("POP3|Moved|pop.example.org|user-Work|" + KeeperFolderOf(third.Path() + "Accounts.ini"));

    // A link to the folder names the same folder.
    const std::string link = root.Path() + "link";
    ASSERT_EQ(::symlink(root.Path().c_str(), link.c_str()), 0);
    TqbAccounts viaLink;
    viaLink.PasswordKeeper = &keeper;
    ASSERT_TRUE(viaLink.LoadFromFile(link + "/Accounts.ini", nullptr));
    EXPECT_EQ(viaLink.Items()->GetItem(0)->SessionPassword, "a-pw");
}

TEST_F(qbAccountPasswordKeeper, AnItemOfAnEarlierVersionIsFoundOnceAndMovedToTheFolder)
{
    // What an earlier version left: an empty password in the file, the item without a folder.
    Add(accounts, "Work", true, "old-pw");
    ASSERT_TRUE(accounts.SaveToFile(FileName(), nullptr));
    keeper.items = {{"POP3|Work|pop.example.org|user-Work|<earlier>", "old-pw"}};
    qbtest::TempRoot other;
    const std::string bFile = other.Path() + "Accounts.ini";
    std::filesystem::copy_file(FileName(), bFile);

    // A keeper that refuses the new item: the password serves this run and the old item stays.
    keeper.refuseStores = true;
    TqbAccounts refused;
    refused.PasswordKeeper = &keeper;
    ASSERT_TRUE(refused.LoadFromFile(FileName(), nullptr));
    EXPECT_EQ(refused.Items()->GetItem(0)->SessionPassword, "old-pw");
    EXPECT_EQ(keeper.items.size(), 1u);
    keeper.refuseStores = false;

    ASSERT_TRUE(accounts.LoadFromFile(FileName(), nullptr));
    EXPECT_EQ(accounts.Items()->GetItem(0)->SessionPassword, "old-pw");
    EXPECT_EQ(keeper.items, (std::map<std::string, std::string>{{"POP3|Work|pop.example.org|user-Work", "old-pw"}}));
    // Found once: another folder finds it no more, and this one finds its own from now on.
    TqbAccounts b;
    b.PasswordKeeper = &keeper;
    ASSERT_TRUE(b.LoadFromFile(bFile, nullptr));
    EXPECT_EQ(b.Items()->GetItem(0)->SessionPassword, "");
    keeper.calls.clear();
    TqbAccounts again;
    again.PasswordKeeper = &keeper;
    ASSERT_TRUE(again.LoadFromFile(FileName(), nullptr));
    EXPECT_EQ(again.Items()->GetItem(0)->SessionPassword, "old-pw");
    EXPECT_EQ(keeper.calls, (std::vector<std::string>{"fetch POP3|Work|pop.example.org|user-Work"}));
    // Unticked and saved: the moved item goes like any other.
    again.Items()->GetItem(0)->RememberPassword = false;
    ASSERT_TRUE(again.SaveToFile(FileName(), nullptr));
    EXPECT_TRUE(keeper.items.empty());
}

TEST_F(qbAccountPasswordKeeper, ALoadOrSaveWithNoPasswordToLookUpOrHandOverAsksTheKeeperNothing)
{
    const struct {
        const char* name;
        bool remember;
        const char* password;  // what the file holds
        bool saveAsks;         // the save has a password to hand over
    } cases[] = {{"NoFile", false, nullptr, false},
                 {"NotRemembered", false, "pw", false},
                 {"InTheFile", true, "file-pw", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(FileName());
        if (c.password != nullptr) {
            TqbAccounts plain;
            Add(plain, c.name, c.remember, c.password);
            ASSERT_TRUE(plain.SaveToFile(FileName(), nullptr));
        }
        keeper.asked = 0;
        keeper.calls.clear();
        ASSERT_TRUE(accounts.LoadFromFile(FileName(), nullptr));
        EXPECT_EQ(keeper.asked, 0);
        EXPECT_TRUE(keeper.calls.empty());
        ASSERT_TRUE(accounts.SaveToFile(FileName(), nullptr));
        EXPECT_EQ(keeper.asked > 0, c.saveAsks);
        EXPECT_EQ(keeper.calls.empty(), !c.saveAsks);
    }
    // An item to remove is asked about too: the password is no longer remembered.
    keeper.asked = 0;
    accounts.Items()->GetItem(0)->RememberPassword = false;
    ASSERT_TRUE(accounts.SaveToFile(FileName(), nullptr));
    EXPECT_GT(keeper.asked, 0);
    EXPECT_TRUE(keeper.items.empty());
}

TEST_F(qbAccountPasswordKeeper, ARunLooksUpThePasswordTheLoadCouldNotGetOnceTheKeeperIsBack)
{
    TqbAccountItem& home = Add(accounts, "Home", true, "home-pw");
    home.POP3Server = "127.0.0.1";
    const qbtest::THeldPort dead;
    home.POP3Port = dead.Port();  // nothing answers: the run ends at the connection
    ASSERT_TRUE(accounts.SaveToFile(FileName(), nullptr));

    // The keeper did not answer at the start: no password, and a run would ask for one.
    keeper.available = false;
    ASSERT_TRUE(accounts.LoadFromFile(FileName(), nullptr));
    TqbAccountItem& loaded = *accounts.Items()->GetItem(0);
    ASSERT_EQ(loaded.SessionPassword, "");
    int asked = 0;
    accounts.OnAuthenticationNeeded = [&asked](TObject*) { ++asked; };
    accounts.Current = &loaded;
    accounts.CheckAccount(false);
    EXPECT_EQ(asked, 1);

    // Back by the next run, which takes the password from it instead of asking.
    keeper.available = true;
    accounts.CheckAccount(false);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(loaded.SessionPassword, "home-pw");
    // Found once: the runs after that ask the keeper nothing more.
    keeper.calls.clear();
    accounts.CheckAccount(false);
    EXPECT_TRUE(keeper.calls.empty());
}

// The SMTP login of auto-replies: as the account editor leaves it (the same settings as the
// POP3 login, no user name), with the POP3 login, or with one of its own (switched on or off).
TEST_F(qbAccountPasswordKeeper, TheSMTPPasswordIsLookedUpOnlyWhenAReplyLogsInWithItsOwnLogin)
{
    qbtest::TSmtpSink sink;
    sink.AddUser("user-Home", "home-pw");
    sink.AddUser("smtp-ann", "smtp-secret");
    ASSERT_TRUE(sink.Start()) << sink.Error();
    const struct {
        const char* name;
        bool authentication;
        bool sameSettings;
        const char* smtpUser;
        const char* login;  // the login of the reply sent; empty: none arrives
    } cases[] = {
        {"EditorDefaults", false, true, "", ""},
        {"POP3Login", true, true, "", "user-Home"},
        {"OwnLoginSwitchedOff", false, false, "smtp-ann", ""},
        {"OwnLogin", true, false, "smtp-ann", "smtp-ann"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TqbAccounts plain;  // the POP3 password in the file, the SMTP one in the keeper
            TqbAccountItem& a = Add(plain, "Home", true, "home-pw");
            a.SMTPServer = "127.0.0.1";
            a.SMTPPort = sink.Port();
            a.EMail = "ann@home.example";
            a.RealName = "Ann";
            a.TimeOut = 10;
            a.AutoReply = a.AutoReplyNormal = true;
            a.SMTPAuthentication = c.authentication;
            a.SMTPSameSettings = c.sameSettings;
            a.SMTPRememberPassword = true;  // the editor's default
            a.SMTPUserName = c.smtpUser;
            ASSERT_TRUE(plain.SaveToFile(FileName(), nullptr));
        }
        keeper.items = {{"SMTP|Home|127.0.0.1|smtp-ann", "smtp-secret"}};
        keeper.calls.clear();
        keeper.asked = 0;
        TqbAccounts again;
        again.PasswordKeeper = &keeper;
        ASSERT_TRUE(again.LoadFromFile(FileName(), nullptr));
        TqbAccountItem& home = *again.Items()->GetItem(0);
        again.Current = &home;
        again.SendAutoReplies();  // no reply to send
        EXPECT_EQ(keeper.asked, 0);

        TqbMailLogItem* deleted = home.DeletedMessages()->Add();
        deleted->DeleteReason = drFilter;
        deleted->SetEmail("from@spam.example");
        again.QueueAutoReply(deleted);
        const size_t before = sink.Received().size();
        again.SendAutoReplies();
        const bool own = std::string(c.name) == "OwnLogin";
        EXPECT_EQ(keeper.calls, own ? std::vector<std::string>{"fetch SMTP|Home|127.0.0.1|smtp-ann"}
                                    : std::vector<std::string>{});
        const std::vector<qbtest::TReceivedMail> received = sink.Received();
        ASSERT_EQ(received.size(), before + (*c.login ? 1 : 0));
        if (*c.login) {
            EXPECT_EQ(received.back().AuthLogin, c.login);
        }
        // Read once: the next reply asks the keeper no more.
        keeper.calls.clear();
        again.SendAutoReplies();
        EXPECT_TRUE(keeper.calls.empty());
    }
}

// An SMTP password the load left unread in the keeper follows its account at the next save.
TEST_F(qbAccountPasswordKeeper, AnUnreadSMTPPasswordMovesWithItsAccountOrGoesWithIt)
{
    const std::string item = "SMTP|Home|smtp.example.org|smtp-ann";
    const struct {
        const char* name;
        void (*change)(TqbAccounts&);
        std::map<std::string, std::string> items;  // the keeper's after the save
    } cases[] = {
        {"unchanged", [](TqbAccounts&) {}, {{item, "smtp-pw"}}},
        {"renamed", [](TqbAccounts& a) { a.Items()->GetItem(0)->Name = "House"; },
         {{"SMTP|House|smtp.example.org|smtp-ann", "smtp-pw"}}},
        {"new user name", [](TqbAccounts& a) { a.Items()->GetItem(0)->SMTPUserName = "smtp-bob"; },
         {{"SMTP|Home|smtp.example.org|smtp-bob", "smtp-pw"}}},
        {"copied",
         [](TqbAccounts& a) {
             TqbAccountItem* copy = a.Items()->Add();
             copy->Assign(a.Items()->GetItem(0));
             copy->Name = "Home1";
         },
         {{item, "smtp-pw"}, {"SMTP|Home1|smtp.example.org|smtp-ann", "smtp-pw"}}},
        {"deleted", [](TqbAccounts& a) { a.Items()->Delete(0); }, {}},
        {"unticked", [](TqbAccounts& a) { a.Items()->GetItem(0)->SMTPRememberPassword = false; }, {}},
        {"new password", [](TqbAccounts& a) { a.Items()->GetItem(0)->SMTPCPassword = "new-pw"; }, {{item, "new-pw"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        keeper.items.clear();
        {
            TqbAccounts first;  // the POP3 password not remembered, the SMTP login its own
            first.PasswordKeeper = &keeper;
            TqbAccountItem& a = Add(first, "Home", false, "");
            a.SMTPAuthentication = true;
            a.SMTPRememberPassword = true;
            a.SMTPUserName = "smtp-ann";
            a.SMTPCPassword = "smtp-pw";
            ASSERT_TRUE(first.SaveToFile(FileName(), nullptr));
            ASSERT_EQ(keeper.items, (std::map<std::string, std::string>{{item, "smtp-pw"}}));
        }
        TqbAccounts again;
        again.PasswordKeeper = &keeper;
        keeper.asked = 0;
        ASSERT_TRUE(again.LoadFromFile(FileName(), nullptr));
        ASSERT_EQ(again.Items()->GetItem(0)->SMTPCPassword, "");
        c.change(again);
        ASSERT_TRUE(again.SaveToFile(FileName(), nullptr));
        EXPECT_EQ(keeper.items, c.items);
        for (const auto& [name, passwords] : FilePasswords()) EXPECT_EQ(passwords, "|") << name;
        // Nothing to move or remove, nothing asked.
        if (std::string(c.name) == "unchanged") {
            EXPECT_EQ(keeper.asked, 0);
        }
    }

    // A keeper that does not answer at the save of a rename: the item stays where it was,
    // and the next save moves it.
    TqbAccounts again;
    again.PasswordKeeper = &keeper;
    ASSERT_TRUE(again.LoadFromFile(FileName(), nullptr));
    keeper.items = {{item, "smtp-pw"}};
    keeper.available = false;
    again.Items()->GetItem(0)->Name = "House";
    ASSERT_TRUE(again.SaveToFile(FileName(), nullptr));
    EXPECT_EQ(keeper.items, (std::map<std::string, std::string>{{item, "smtp-pw"}}));
    keeper.available = true;
    ASSERT_TRUE(again.SaveToFile(FileName(), nullptr));
    EXPECT_EQ(keeper.items, (std::map<std::string, std::string>{{"SMTP|House|smtp.example.org|smtp-ann", "smtp-pw"}}));
}

// The keyring names a folder by its absolute path, whether or not it is there yet.
TEST_F(qbAccountPasswordKeeper, AFolderIsNamedByItsAbsolutePath)
{
    char current[4096];
    ASSERT_NE(::getcwd(current, sizeof current), nullptr);
    const std::string here = KeeperFolderOf("Accounts.ini");
    EXPECT_EQ(here, KeeperFolderOf(std::string(current) + "/Accounts.ini"));
    EXPECT_EQ(here.front(), '/');
    const std::string missing = KeeperFolderOf("not-there-yet/sub/Accounts.ini");
    EXPECT_EQ(missing, std::string(current) + "/not-there-yet/sub");
    EXPECT_EQ(KeeperFolderOf(root.Path() + "gone//Accounts.ini"), root.Path() + "gone");
}

}  // namespace
