// The account, auto-reply and option windows' logic without a window: editor values to and
// from an account, the checks of OK, mode colours, the copy's name, the removal of an account
// with the rows that point at it, the auto-reply boxes, the log periods, sound tests and the
// auto-accept passwords with their file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "app/qbAccountEdit.h"
#include "app/qbAutoReplyEdit.h"
#include "app/qbOptionsEdit.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XStringList.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "mail/qbFilterIni.h"
#include "mail/qbFilters.h"
#include "mail/qbMailLog.h"
#include "support/TempRoot.h"
#include "tests/app/FakeMainWindow.h"

namespace {

// Records each file name passed to Play, in call order, so a test can check what would be heard
// without any audio output.
class TRecordingSoundPlayer : public ISoundPlayer {
public:
    void Play(const std::string& fileName) override { played.push_back(fileName); }
    std::vector<std::string> played;
};

// Gives the permission bits of path (0600 for a private file), or 0 when stat fails, so a missing
// file fails a 0600 check instead of passing it.
unsigned FileMode(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return st.st_mode & 0777;
}

// Loads the built-in English texts before each test so that message keys resolve through Lg, and
// clears Lg afterwards so no test sees another test's language.
class AccountEditTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(wizard.AddLanguageStream(BuiltinEnglishStream()));
        ASSERT_TRUE(wizard.SwitchLanguage(0));
    }
    void TearDown() override { Lg.Clear(); }
    // Appends an account with only its name set; every other field keeps the item's defaults.
    TqbAccountItem* AddAccount(const std::string& name)
    {
        TqbAccountItem* a = accounts.Items()->Add();
        a->Name = name;
        return a;
    }

    TXLgWizard wizard{LgQuellboxAppID, LgQuellboxAppVer};
    TqbAccounts accounts;
};

// A complete set of editor values with every option moved away from its default, so a round trip
// that dropped or reset any field would show. ModeIndex 4 is a real mode, not the placeholder 0.
TAccountEditValues FullValues()
{
    TAccountEditValues v;
    v.Name = "Work";
    v.RealName = "Ann Example";
    v.EMail = "ann@work.example";
    v.POP3Server = "pop.work.example";
    v.SMTPServer = "smtp.work.example";
    v.UserName = "ann";
    v.Password = v.VPassword = "pop-secret";
    v.RememberPassword = false;
    v.UseAPOP = true;
    v.SMTPAuthentication = true;
    v.ModeIndex = 4;
    v.POP3Port = 1110;
    v.SMTPPort = 2525;
    v.TimeOut = 30;
    v.SMTPSameSettings = false;
    v.SMTPRememberPassword = false;
    v.SMTPUseAPOP = true;
    v.SMTPUserName = "smtp-ann";
    v.SMTPPassword = "smtp-secret";
    return v;
}

}  // namespace

TEST_F(AccountEditTest, NewAccountDefaults)
{
    const TAccountEditValues v = NewAccountValues();
    EXPECT_EQ(v.Name, "New Account");
    EXPECT_EQ(v.RealName, "Your Name");
    EXPECT_EQ(v.UserName, "username");
    EXPECT_EQ(v.EMail, "name@example.com");
    EXPECT_TRUE(v.Password.empty() && v.VPassword.empty() && v.POP3Server.empty() && v.SMTPServer.empty());
    EXPECT_EQ(v.POP3Port, 110);
    EXPECT_EQ(v.SMTPPort, 25);
    // A time-out of 0 means the default; the advanced dialog's label says it is 60 seconds.
    EXPECT_EQ(v.TimeOut, 0);
    EXPECT_TRUE(v.RememberPassword);
    EXPECT_FALSE(v.UseAPOP || v.SMTPAuthentication);
    EXPECT_TRUE(v.SMTPSameSettings && v.SMTPRememberPassword);
    EXPECT_FALSE(v.SMTPUseAPOP);
    EXPECT_TRUE(v.SMTPUserName.empty() && v.SMTPPassword.empty());
    // Index 0 is the placeholder mode that CheckAccountEdit refuses as NoMode.
    EXPECT_EQ(v.ModeIndex, 0);
}

TEST_F(AccountEditTest, ValuesRoundTripThroughAnAccountWithTheSmtpLogin)
{
    TqbAccountItem* a = AddAccount("x");
    a->Active = true;
    a->AutoReply = true;
    const TAccountEditValues v = FullValues();
    // Storing maps ModeIndex 4 to filtering mode 3 (the index minus one) and the editor's password
    // to SessionPassword.
    StoreAccountValues(v, *a);
    EXPECT_EQ(a->Name, "Work");
    EXPECT_EQ(a->SessionPassword, "pop-secret");
    EXPECT_EQ(a->FilteringMode, TqbFilteringMode(3));
    EXPECT_TRUE(a->SMTPAuthentication);
    EXPECT_FALSE(a->SMTPSameSettings);
    EXPECT_EQ(a->SMTPUserName, "smtp-ann");
    EXPECT_EQ(a->SMTPCPassword, "smtp-secret");
    EXPECT_TRUE(a->SMTPUseAPOP);
    EXPECT_TRUE(a->Active);  // not the editor's
    EXPECT_TRUE(a->AutoReply);
    // Reading the account back must give exactly the stored values, which checks each field's
    // mapping in both directions.
    EXPECT_EQ(AccountValues(*a), v);
}

// An empty field stands for the default; a text that is no number is no value at all.
TEST_F(AccountEditTest, NumbersFromText)
{
    // none marks the rows whose text yields no value at all.
    const std::optional<int32_t> none;
    const struct {
        const char* text;
        int32_t def;
        std::optional<int32_t> expected;
    } rows[] = {{"", 110, 110},         {"  ", 25, 25},    {"995", 110, 995},         {" 25", 25, 25},
                {"25 ", 25, 25},        {"0", 110, 0},     {"-5", 0, -5},             {"abc", 110, none},
                {"12x", 25, none},      {"1 2", 25, none}, {"99999999999", 0, none}, {"$6E", 110, none},
                {"0x6E", 110, none},    {"1", 1, 1}};
    // Surrounding blanks are ignored (" 25" gives 25). Inner blanks, trailing letters, hex
    // prefixes and a value beyond 32 bits give none, while "-5" and "0" pass through as numbers,
    // since ranges are checked elsewhere.
    for (const auto& r : rows) EXPECT_EQ(NumberFromText(r.text, r.def), r.expected) << '"' << r.text << '"';
}

TEST_F(AccountEditTest, ChecksOfOkInTheirOrder)
{
    TqbAccountItem* home = AddAccount("Home");
    AddAccount("Club");
    TAccountEditValues ok = FullValues();
    const struct {
        const char* what;
        void (*change)(TAccountEditValues&);
        bool editingHome;
        TAccountEditCheck expected;
    } rows[] = {
        {"complete", [](TAccountEditValues&) {}, false, TAccountEditCheck::Ok},
        {"no mode", [](TAccountEditValues& v) { v.ModeIndex = 0; }, false, TAccountEditCheck::NoMode},
        {"no mode before mismatch", [](TAccountEditValues& v) { v.ModeIndex = 0; v.VPassword = "x"; }, false,
         TAccountEditCheck::NoMode},
        {"mismatch", [](TAccountEditValues& v) { v.VPassword = "pop-secreT"; }, false,
         TAccountEditCheck::PasswordMismatch},
        {"empty name", [](TAccountEditValues& v) { v.Name = ""; }, false, TAccountEditCheck::NameEmpty},
        {"blank name", [](TAccountEditValues& v) { v.Name = "  \t"; }, false, TAccountEditCheck::NameEmpty},
        {"taken ignoring case", [](TAccountEditValues& v) { v.Name = "HOME"; }, false, TAccountEditCheck::NameTaken},
        {"own name on edit", [](TAccountEditValues& v) { v.Name = "home"; }, true, TAccountEditCheck::Ok},
        {"another's name on edit", [](TAccountEditValues& v) { v.Name = "club"; }, true, TAccountEditCheck::NameTaken},
        {"blanks make another name", [](TAccountEditValues& v) { v.Name = " Home"; }, false, TAccountEditCheck::Ok},
    };
    for (const auto& r : rows) {
        // Each row starts from the passing values, so only its own change decides the result.
        TAccountEditValues v = ok;
        r.change(v);
        // editingHome passes Home as the edited account, whose own name is then no clash; nullptr
        // stands for a new account. The rows also fix the order of the checks: with no mode and a
        // mismatch together, NoMode wins. Names are compared ignoring case but not trimmed, so "
        // Home" is a different name, while "  \t" counts as empty.
        EXPECT_EQ(CheckAccountEdit(v, *accounts.Items(), r.editingHome ? home : nullptr), r.expected) << r.what;
    }
    // These two keys are pinned literally because the window tests look up the same keys; the
    // other checks only need a non-empty text.
    EXPECT_STREQ(AccountEditMessageKey(TAccountEditCheck::NoMode), "ymtpktbjwkdb");
    EXPECT_STREQ(AccountEditMessageKey(TAccountEditCheck::PasswordMismatch), "ympnzwgnjegm");
    EXPECT_FALSE(Lg.Msg(AccountEditMessageKey(TAccountEditCheck::NameEmpty)).empty());
    EXPECT_FALSE(Lg.Msg(AccountEditMessageKey(TAccountEditCheck::NameTaken)).empty());
    for (TAccountEditCheck check :
         {TAccountEditCheck::BadPOP3Port, TAccountEditCheck::BadSMTPPort, TAccountEditCheck::BadTimeOut})
        EXPECT_FALSE(Lg.Msg(AccountEditMessageKey(check)).empty());
}

TEST_F(AccountEditTest, PortsAndTimeOutsInTheirRanges)
{
    const struct {
        std::optional<int32_t> pop3, smtp, timeOut;
        TAccountEditCheck expected;
    } rows[] = {
        {110, 25, 0, TAccountEditCheck::Ok},
        {65535, 1, 3600, TAccountEditCheck::Ok},
        {70000, 25, 0, TAccountEditCheck::BadPOP3Port},
        {0, 25, 0, TAccountEditCheck::BadPOP3Port},
        {-5, 70000, -5, TAccountEditCheck::BadPOP3Port},  // the first one outside
        {110, 65536, 0, TAccountEditCheck::BadSMTPPort},
        {110, -5, 0, TAccountEditCheck::BadSMTPPort},
        {110, 25, -5, TAccountEditCheck::BadTimeOut},
        {110, 25, 3601, TAccountEditCheck::BadTimeOut},
        {std::nullopt, 25, 0, TAccountEditCheck::BadPOP3Port},  // no number
        {110, std::nullopt, 0, TAccountEditCheck::BadSMTPPort},
        {110, 25, std::nullopt, TAccountEditCheck::BadTimeOut},
    };
    // Ports must lie in 1 to 65535 and the time-out in 0 to 3600. The checks run POP3, then SMTP,
    // then time-out, and report the first failure, as the -5/70000/-5 row shows. A missing value
    // fails its own check. value_or(-99) only marks a missing value in the failure message.
    for (const auto& r : rows)
        EXPECT_EQ(CheckAccountNumbers(r.pop3, r.smtp, r.timeOut), r.expected)
            << r.pop3.value_or(-99) << " " << r.smtp.value_or(-99) << " " << r.timeOut.value_or(-99);
}

TEST_F(AccountEditTest, ModeColours)
{
    // Six entries, one for each mode index 0 to 5.
    const int32_t expected[] = {0xFFFFFF, 0x00FF00, 0x808000, 0x00FFFF, 0x0080FF, 0x0000FF};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ModeColor(i), expected[i]) << i;
    // Any index outside 0 to 5 gives the same colour as index 0.
    EXPECT_EQ(ModeColor(-1), 0xFFFFFF);
    EXPECT_EQ(ModeColor(6), 0xFFFFFF);
}

TEST_F(AccountEditTest, CopyTakesTheNextFreeName)
{
    TqbAccountItem* home = AddAccount("Home");
    home->Active = false;
    home->SessionPassword = "pw";
    home->SMTPCPassword = "smtp";
    home->TotalDeleted = 4;
    // Each copy takes the name plus the lowest free number: Home1 first, then Home2, because Home1
    // now exists. Passwords and counters are copied, and the source keeps its name.
    TqbAccountItem* first = CopyAccount(*accounts.Items(), *home);
    TqbAccountItem* second = CopyAccount(*accounts.Items(), *home);
    EXPECT_EQ(first->Name, "Home1");
    EXPECT_EQ(second->Name, "Home2");
    EXPECT_EQ(home->Name, "Home");
    EXPECT_EQ(first->SessionPassword, "pw");
    EXPECT_EQ(first->SMTPCPassword, "smtp");
    EXPECT_EQ(first->TotalDeleted, 4);
    EXPECT_EQ(accounts.Items()->Count(), 3);
}

TEST_F(AccountEditTest, DeleteForgetsEveryReferenceFirst)
{
    TqbAccountItem* home = AddAccount("Home");
    TqbAccountItem* club = AddAccount("Club");
    TqbMailLogItem* kept = home->RemainingMessages()->Add();
    TqbMailLogItem* deleted = home->DeletedMessages()->Add();
    TqbMailLogItem* listed = home->ServerMessages()->Add();
    TqbMailLogItem* other = club->RemainingMessages()->Add();
    TqbMailLogItem loose;
    // An account's data is the account itself and the entries of its three message lists. Another
    // account's entries, a loose entry and nullptr do not belong to it.
    for (const TObject* data : {static_cast<const TObject*>(home), static_cast<const TObject*>(kept),
                                static_cast<const TObject*>(deleted), static_cast<const TObject*>(listed)})
        EXPECT_TRUE(DataBelongsToAccount(data, *home));
    for (const TObject* data : {static_cast<const TObject*>(club), static_cast<const TObject*>(other),
                                static_cast<const TObject*>(&loose), static_cast<const TObject*>(nullptr)})
        EXPECT_FALSE(DataBelongsToAccount(data, *home));

    TFakeMainWindow main;
    std::vector<const TObject*> rows{home, kept, club, other};
    // onForget plays the main window dropping every row whose data belongs to the account.
    // DeleteAccount must call it exactly once, recorded as "forget Home", with the account still
    // readable, since the lambda tests each row against it.
    main.onForget = [&](const TqbAccountItem& account) {
        std::erase_if(rows, [&](const TObject* data) { return DataBelongsToAccount(data, account); });
    };
    accounts.Current = home;
    DeleteAccount(accounts, home, &main);
    EXPECT_EQ(rows, (std::vector<const TObject*>{club, other}));
    // Deleting the current account clears Current, so Current never points at a removed item.
    EXPECT_EQ(accounts.Current, nullptr);
    EXPECT_EQ(accounts.Items()->Count(), 1);
    EXPECT_EQ(main.calls, (std::vector<std::string>{"forget Home"}));

    // Current names another account: it stays.
    accounts.Current = club;
    TqbAccountItem* third = AddAccount("Third");
    // A null main window is accepted, and Current is left alone because it names a different
    // account.
    DeleteAccount(accounts, third, nullptr);
    EXPECT_EQ(accounts.Current, club);
}

TEST_F(AccountEditTest, AutoReplyBoxes)
{
    TqbAccountItem* a = AddAccount("Home");
    a->AutoReply = true;
    a->AutoReplyNormal = true;
    // The box order is switch, Auto, Aggressive, Normal, Shangrila, Manual. With the switch and
    // Normal set, Auto comes out ticked as well.
    TAutoReplyBoxes b = AutoReplyBoxes(*a);
    EXPECT_EQ(b, (TAutoReplyBoxes{true, true, false, true, false, false}));
    EXPECT_EQ(AutoReplyEnabledStates(b), (TAutoReplyEnabled{true, true, true, true, true, true}));

    // Switched off: everything cleared, only the switch enabled.
    b.AutoReply = false;
    AutoReplySwitchClicked(b);
    EXPECT_EQ(b, TAutoReplyBoxes{});
    EXPECT_EQ(AutoReplyEnabledStates(b), (TAutoReplyEnabled{true, false, false, false, false, false}));
    // On again: Auto and Shangrila ticked, the others as they were (off).
    b.AutoReply = true;
    AutoReplySwitchClicked(b);
    EXPECT_EQ(b, (TAutoReplyBoxes{true, true, false, false, true, false}));
    // A switch-on keeps what was ticked.
    TAutoReplyBoxes kept{true, false, true, false, false, true};
    AutoReplySwitchClicked(kept);
    EXPECT_EQ(kept, (TAutoReplyBoxes{true, true, true, false, true, true}));

    // Auto off clears the three automatic reasons and disables them; Manual stays.
    TAutoReplyBoxes all{true, false, true, true, true, true};
    AutoReplyAutoClicked(all);
    EXPECT_EQ(all, (TAutoReplyBoxes{true, false, false, false, false, true}));
    EXPECT_EQ(AutoReplyEnabledStates(all), (TAutoReplyEnabled{true, true, false, false, false, true}));
    all.Auto = true;
    AutoReplyAutoClicked(all);
    // Turning Auto back on ticks Shangrila again as the default reason, just as a switch-on does,
    // and Manual stays as it was.
    EXPECT_EQ(all, (TAutoReplyBoxes{true, true, false, false, true, true}));

    // Each reason box is written to its own account flag, so only Aggressive and Manual end up set
    // among the reasons.
    StoreAutoReplyBoxes(TAutoReplyBoxes{true, true, true, false, false, true}, *a);
    EXPECT_TRUE(a->AutoReply && a->AutoReplyAggressive && a->AutoReplyManual);
    EXPECT_FALSE(a->AutoReplyNormal || a->AutoReplyShangrila);
}

TEST_F(AccountEditTest, RepliesNeedTheSenderData)
{
    TqbAccountItem* a = AddAccount("Home");
    a->EMail = "ann@home.example";
    a->SMTPServer = "smtp.home.example";
    a->RealName = "Ann";
    // With auto-reply off nothing is needed. Once it is on, the e-mail, the SMTP server and the
    // real name are each required; the loop clears one field at a time through a member pointer
    // and restores it.
    EXPECT_FALSE(AutoReplyNeedsSenderData(*a));
    a->AutoReply = true;
    EXPECT_FALSE(AutoReplyNeedsSenderData(*a));
    for (std::string TqbAccountItem::*field :
         {&TqbAccountItem::EMail, &TqbAccountItem::SMTPServer, &TqbAccountItem::RealName}) {
        const std::string value = a->*field;
        a->*field = "";
        EXPECT_TRUE(AutoReplyNeedsSenderData(*a));
        a->*field = value;
    }
}

TEST_F(AccountEditTest, PreviewEmptiesBothPlaceholders)
{
    // Both placeholders are replaced by nothing, and the three parts are joined with CRLF (text,
    // body, end), so three empty parts give two CRLFs.
    EXPECT_EQ(AutoReplyPreviewText("About <!--subject--> for <!--EMAIL-->.", "Body\r\nline", "-- end"),
              "About  for .\r\nBody\r\nline\r\n-- end");
    EXPECT_EQ(AutoReplyPreviewText("", "", ""), "\r\n\r\n");
}

TEST_F(AccountEditTest, LogPeriods)
{
    const int32_t days[] = {1, 7, 30, 90, 356};
    // Index i of the period list maps to these day counts and back; the loop is bounded by
    // AutoClearItemCount, so the table must hold that many entries.
    for (int i = 0; i < AutoClearItemCount; ++i) {
        EXPECT_EQ(AutoClearDays(i), days[i]);
        EXPECT_EQ(AutoClearIndex(days[i]), i);
    }
    EXPECT_EQ(AutoClearDays(-1), 356);  // no selection
    // A day count with no matching entry maps to the last index, 4.
    EXPECT_EQ(AutoClearIndex(365), 4);
    EXPECT_EQ(AutoClearIndex(0), 4);
}

TEST_F(AccountEditTest, SoundTests)
{
    qbtest::TempRoot dir;
    const std::string own = dir.Path() + "own.wav";
    std::ofstream(dir.Path() + "mail.wav") << "x";
    std::ofstream(own) << "x";
    TRecordingSoundPlayer player;
    // The program's sound even when an own file is held.
    EXPECT_TRUE(PlaySoundTest(player, TNoticeSound::Mail, true, own, dir.Path()));
    // With the flag false the own file is played, so the recording holds the program's file first
    // and then the own file.
    EXPECT_TRUE(PlaySoundTest(player, TNoticeSound::Mail, false, own, dir.Path()));
    // Missing files: nothing is played.
    EXPECT_FALSE(PlaySoundTest(player, TNoticeSound::Failed, true, own, dir.Path()));
    // A missing own file or an empty name plays nothing and returns false.
    EXPECT_FALSE(PlaySoundTest(player, TNoticeSound::Mail, false, dir.Path() + "gone.wav", dir.Path()));
    EXPECT_FALSE(PlaySoundTest(player, TNoticeSound::Mail, false, "", dir.Path()));
    // Only the two calls that returned true reached the player.
    EXPECT_EQ(player.played, (std::vector<std::string>{dir.Path() + "mail.wav", own}));
}

TEST_F(AccountEditTest, FriendPasswordsTrimmedSortedOnce)
{
    // The list is sorted and ignores duplicates. SetFriendPasswords replaces the old entry, trims
    // each text, drops the blank ones and keeps a single copy of a word given twice with different
    // padding.
    TStringList passwords(true, TDuplicates::dupIgnore);
    passwords.Add("old");
    SetFriendPasswords(passwords, {"  letmein ", "   ", "", "abc", "letmein", "\tabc"});
    EXPECT_EQ(FriendPasswordEntries(passwords), (std::vector<std::string>{"abc", "letmein"}));
}

TEST_F(AccountEditTest, FriendPasswordsFileIsPrivateAndReadBack)
{
    qbtest::TempRoot dir;
    const std::string file = dir.Path() + "Filters.ini";
    {
        TqbFilters filters(nullptr);
        SetFriendPasswords(*filters.FilterIni()->FrPassword(), {" secret word ", "pass"});
        // FiltersModified is cleared first so that the successful save can be seen to leave it
        // clear.
        FiltersModified = false;
        EXPECT_TRUE(SaveFriendPasswords(filters, file));
        EXPECT_FALSE(FiltersModified);
    }
    // The written file can be read and written by its owner only.
    EXPECT_EQ(FileMode(file), 0600u);
    TqbFilters loaded(nullptr);
    ASSERT_TRUE(loaded.LoadFilterBase(file, nullptr));
    // Loading the file back gives the trimmed entries in sorted order.
    EXPECT_EQ(FriendPasswordEntries(*loaded.FilterIni()->FrPassword()), (std::vector<std::string>{"pass", "secret word"}));
}

TEST_F(AccountEditTest, FailedPasswordSaveIsReportedAndLeftForTheNextSave)
{
    qbtest::TempRoot dir;
    // The folder "missing" does not exist, so the save must fail.
    const std::string file = dir.Path() + "missing/Filters.ini";
    std::vector<std::string> shown;
    // Captures the shown text instead of opening a real box; the box must be a warning with a
    // single button.
    TXMessageDialogScope scope([&](const std::string& text, const std::string&, int32_t icon, int32_t,
                                   const TXMsgBoxButtons& buttons) {
        shown.push_back(text);
        EXPECT_EQ(icon, miWarning);
        EXPECT_EQ(buttons.size(), 1u);
        return mrOk;
    });
    TqbFilters filters(nullptr);
    FiltersModified = false;
    EXPECT_FALSE(SaveFriendPasswords(filters, file));
    // A failed save sets FiltersModified, so a later save tries again, and the message names the
    // file.
    EXPECT_TRUE(FiltersModified);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find(file), std::string::npos);
    // Cleared again so the global flag does not leak into later tests.
    FiltersModified = false;
}

TEST_F(AccountEditTest, DamagedFilesHoldingPasswordsAreKeptAsidePrivately)
{
    qbtest::TempRoot dir;
    for (const char* name : {"Filters.ini", "Accounts.ini"}) {
        const std::string file = dir.Path() + name;
        std::ofstream(file) << "not a container";
        // Each file starts readable by others and does not hold the expected format. Loading must
        // fail and put a copy aside with mode 0600, whatever the original mode was.
        ASSERT_EQ(::chmod(file.c_str(), 0644), 0);
        bool ok = true;
        std::string aside;
        if (std::string(name) == "Filters.ini") {
            TqbFilters filters(nullptr);
            ok = filters.LoadFilterBase(file, nullptr);
            aside = filters.KeptAsideFile();
        } else {
            TqbAccounts accounts;
            ok = accounts.LoadFromFile(file, nullptr);
            aside = accounts.KeptAsideFileName();
        }
        EXPECT_FALSE(ok) << name;
        ASSERT_FALSE(aside.empty()) << name;
        EXPECT_EQ(FileMode(aside), 0600u) << name;
    }
}
