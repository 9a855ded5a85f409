// Accounts without a server: the usable-account test, lookups by name, copying, the password
// hand-over between the session and the file, the stored property order and the tables that
// steer a run (mode switches, spam filter decisions, error codes).
#include <gtest/gtest.h>

#include <cerrno>

#include "foundation/XErrors.h"
#include "foundation/XMessageDialog.h"
#include "net/MailError.h"
#include "mail/qbAccounts.h"
#include "mail/qbMailLog.h"

namespace {

// Each row gets its own TqbAccounts holding a single account, so AnyAccountCheckable for that
// collection must agree with that one item's IsCheckable. The rows show that an account is
// checkable only when it is Active and both POP3Server and UserName are non-empty. For example,
// the third row is active but has an empty server, so it is not checkable.
TEST(qbAccountItem, IsCheckableNeedsActiveServerAndUser)
{
    // Checkable is the expected result for both IsCheckable and AnyAccountCheckable on the
    // one-account collection built from this row.
    struct TRow {
        bool Active;
        const char* Server;
        const char* User;
        bool Checkable;
    };
    const TRow rows[] = {
        {true, "pop.example.org", "ann", true},   {false, "pop.example.org", "ann", false},
        {true, "", "ann", false},                 {true, "pop.example.org", "", false},
        {false, "", "", false},
    };
    for (const TRow& row : rows) {
        TqbAccounts accounts;
        TqbAccountItem& a = *accounts.Items()->Add();
        a.Active = row.Active;
        a.POP3Server = row.Server;
        a.UserName = row.User;
        // Streaming the inputs means a failure message names the row that broke.
        EXPECT_EQ(a.IsCheckable(), row.Checkable) << row.Active << " '" << row.Server << "' '" << row.User << "'";
        EXPECT_EQ(accounts.AnyAccountCheckable(), row.Checkable);
    }
    // A collection with no accounts at all reports that none is checkable.
    TqbAccounts none;
    EXPECT_FALSE(none.AnyAccountCheckable());
}

// An added item starts with empty strings, all flags false, port and timeout at 0, qbfmNone,
// crNone, no new results and no server messages. The other tests set only the fields they need on
// top of these defaults.
TEST(qbAccountItem, NewAccountIsEmpty)
{
    TqbAccountCollection c;
    const TqbAccountItem& a = *c.Add();
    EXPECT_TRUE(a.Name.empty() && a.UserName.empty() && a.POP3Server.empty() && a.CPassword.empty());
    EXPECT_FALSE(a.Active || a.RememberPassword || a.UseAPOP || a.AutoReply);
    EXPECT_EQ(a.POP3Port, 0);
    EXPECT_EQ(a.TimeOut, 0);
    EXPECT_EQ(a.FilteringMode, qbfmNone);
    EXPECT_EQ(a.CheckStatus, crNone);
    EXPECT_EQ(a.HasNewResults, 0);
    EXPECT_EQ(a.ServerMessages()->Count(), 0);
}

// FindByName compares names exactly, so "Home" finds nothing even though "home" exists.
// IndexOfName ignores case, so "HOME" gives 0 and "work" gives 1.
TEST(qbAccountCollection, FindByNameIsExactIndexOfNameIgnoresCase)
{
    TqbAccountCollection c;
    c.Add()->Name = "home";
    c.Add()->Name = "Work";
    EXPECT_EQ(c.FindByName("Home"), nullptr);
    EXPECT_EQ(c.FindByName("home"), c.GetItem(0));
    EXPECT_EQ(c.FindByName("Work"), c.GetItem(1));
    EXPECT_EQ(c.IndexOfName("HOME"), 0);
    EXPECT_EQ(c.IndexOfName("work"), 1);
}

// StorePassword copies SessionPassword into CPassword only when RememberPassword is set. Without
// that flag it empties CPassword, which is why "pw-old" is gone after the first call.
// RestorePassword copies the stored value back into the session.
TEST(qbAccountItem, StoreAndRestorePassword)
{
    TqbAccountItem a;
    a.SessionPassword = "pw-session";
    a.CPassword = "pw-old";
    a.StorePassword();
    EXPECT_TRUE(a.CPassword.empty()) << "stored without RememberPassword";
    a.RememberPassword = true;
    a.StorePassword();
    EXPECT_TRUE(a.CPassword == "pw-session");
    a.SessionPassword.clear();
    a.RestorePassword();
    EXPECT_TRUE(a.SessionPassword == "pw-session");
}

// Assign carries over the settings, Reply, both passwords, the result counters and CheckStatus.
// The target's ServerMessages list stays empty even though the source holds one message.
TEST(qbAccountItem, AssignCopiesSettingsAndResultsButNotMessages)
{
    TqbAccountCollection c;
    TqbAccountItem& a = *c.Add();
    a.Name = "Home";
    a.UserName = "ann";
    a.POP3Port = 110;
    a.FilteringMode = qbfmShangrilaAuto;
    a.SMTPCPassword = "x";
    a.Reply = "yes";
    a.SessionPassword = "pw";
    a.HasNewResults = 1;
    a.DeletedCount = 3;
    a.TotalDeletedMB = 1.5;
    a.CheckStatus = crDone;
    // This single message is what the last expectation checks was not copied to b.
    a.ServerMessages()->Add();
    TqbAccountItem& b = *c.Add();
    b.Assign(&a);
    EXPECT_EQ(b.Name, "Home");
    EXPECT_EQ(b.UserName, "ann");
    EXPECT_EQ(b.POP3Port, 110);
    EXPECT_EQ(b.FilteringMode, qbfmShangrilaAuto);
    EXPECT_EQ(b.Reply, "yes");
    EXPECT_TRUE(b.SessionPassword == "pw" && b.SMTPCPassword == "x");
    EXPECT_EQ(b.HasNewResults, 1);
    EXPECT_EQ(b.DeletedCount, 3);
    EXPECT_DOUBLE_EQ(b.TotalDeletedMB, 1.5);
    EXPECT_EQ(b.CheckStatus, crDone);
    EXPECT_EQ(b.ServerMessages()->Count(), 0);
}

// The expected list fixes both which properties are published and their order. Adding, removing or
// reordering a published property of TqbAccountItem therefore fails this test. TqbAccountIni
// publishes no properties at all.
TEST(qbAccountItem, PublishesNameAndTheSettingsInStoredOrder)
{
    const std::vector<std::string> expected = {
        "Name", "RealName", "UserName", "EMail", "CPassword", "POP3Server", "SMTPServer", "RememberPassword",
        "UseAPOP", "Active", "POP3Port", "SMTPPort", "TimeOut", "CustomMessage", "AutoReply",
        "AutoReplyAggressive", "AutoReplyNormal", "AutoReplyShangrila", "AutoReplyManual", "FilteringMode",
        "SMTPAuthentication", "SMTPSameSettings", "SMTPRememberPassword", "SMTPUseAPOP", "SMTPUserName",
        "SMTPCPassword", "Reply"};
    std::vector<std::string> names;
    // The names are collected in the order Properties() returns them, so the comparison also
    // checks that sequence.
    for (const TPropInfo* p : TqbAccountItem::StaticClass().Properties()) names.push_back(p->Name);
    EXPECT_EQ(names, expected);
    EXPECT_EQ(names.size(), 27u);  // Name and 26 settings
    EXPECT_EQ(TqbAccountIni::StaticClass().Properties().size(), 0u);
}

// qbfmNone neither filters nor deletes. The two manual modes filter without deleting, and the two
// auto modes both filter and delete.
TEST(qbCheckRules, ModeSwitches)
{
    struct TRow {
        TqbFilteringMode Mode;
        bool DoFilter;
        bool AutoDelete;
    };
    const TRow rows[] = {{qbfmNone, false, false},
                         {qbfmManual, true, false},
                         {qbfmAuto, true, true},
                         {qbfmShangrilaManual, true, false},
                         {qbfmShangrilaAuto, true, true}};
    for (const TRow& row : rows) {
        const TqbModeSwitches s = ModeSwitches(row.Mode);
        EXPECT_EQ(s.DoFilter, row.DoFilter) << int(row.Mode);
        EXPECT_EQ(s.AutoDelete, row.AutoDelete) << int(row.Mode);
    }
    // Casting 9 gives a value that matches no listed mode, and ModeSwitches does not filter for
    // it.
    EXPECT_FALSE(ModeSwitches(TqbFilteringMode(9)).DoFilter);
}

// The table pins SpamFilterDecision by cases. For a friend it returns 1 when DoubleCheck is set
// and 0 otherwise, whatever the mode, AlwaysDelete or Body. For anyone else, qbfmManual and
// qbfmAuto return 1 and qbfmShangrilaAuto returns -1 for every flag combination. In
// qbfmShangrilaManual, Body true with AlwaysDelete false gives -1, while the other two listed rows
// give 2.
TEST(qbCheckRules, SpamFilterDecisionTable)
{
    struct TRow {
        TqbFilteringMode Mode;
        bool Friend;
        bool DoubleCheck;
        bool AlwaysDelete;
        bool Body;
        int Decision;
    };
    const TRow rows[] = {
        // friends, in any mode: only filters that double-check friends judge them
        {qbfmManual, true, false, false, false, 0},
        {qbfmShangrilaAuto, true, false, true, true, 0},
        {qbfmShangrilaManual, true, true, false, true, 1},
        {qbfmAuto, true, true, true, false, 1},
        // the marking and deleting modes judge every other message
        {qbfmManual, false, false, false, true, 1},
        {qbfmAuto, false, false, true, false, 1},
        // friendly content only, deleting: unidentified at once
        {qbfmShangrilaAuto, false, false, false, false, -1},
        {qbfmShangrilaAuto, false, true, true, true, -1},
        // friendly content only, marking
        {qbfmShangrilaManual, false, false, true, true, 2},
        {qbfmShangrilaManual, false, false, false, true, -1},
        {qbfmShangrilaManual, false, false, false, false, 2},
    };
    // All five inputs are streamed so a mismatch names the exact row.
    for (const TRow& r : rows)
        EXPECT_EQ(SpamFilterDecision(r.Mode, r.Friend, r.DoubleCheck, r.AlwaysDelete, r.Body), r.Decision)
            << "mode " << int(r.Mode) << " friend " << r.Friend << " double " << r.DoubleCheck << " ad "
            << r.AlwaysDelete << " body " << r.Body;
}

// Socket errors give code 1002 with the errno as param, with or without APOP. A server reply gives
// 1020, or 1001 when the login was refused, or 1021 when the login was refused with APOP. Already
// connected gives 1022, and a protocol error gives 1001, or 1021 with APOP. A closed connection
// and an abort both give 1001.
TEST(qbCheckRules, MailErrorCodes)
{
    struct TRow {
        TMailErrorKind Kind;
        int32_t Number;
        bool Apop;
        bool LoginRefused;
        int32_t Code;
        int32_t Param;
    };
    const TRow rows[] = {
        {TMailErrorKind::mekSocket, ECONNREFUSED, false, false, 1002, ECONNREFUSED},
        {TMailErrorKind::mekSocket, ETIMEDOUT, true, false, 1002, ETIMEDOUT},
        {TMailErrorKind::mekServerReply, 0, false, false, 1020, 0},
        {TMailErrorKind::mekServerReply, 0, false, true, 1001, 0},
        {TMailErrorKind::mekServerReply, 0, true, true, 1021, 0},
        {TMailErrorKind::mekAlreadyConnected, 0, false, false, 1022, 0},
        {TMailErrorKind::mekProtocol, 0, false, false, 1001, 0},
        {TMailErrorKind::mekProtocol, 0, true, false, 1021, 0},
        {TMailErrorKind::mekConnectionClosed, 0, false, false, 1001, 0},
        {TMailErrorKind::mekAborted, 0, false, false, 1001, 0},
    };
    for (const TRow& r : rows) {
        TMailError e;
        e.Kind = r.Kind;
        e.Number = r.Number;
        // Starting code at 0 and param at -1 means a row passes only if MapMailError writes both
        // values. No row expects a param of -1.
        int32_t code = 0;
        int32_t param = -1;
        MapMailError(e, r.Apop, r.LoginRefused, code, param);
        EXPECT_EQ(code, r.Code) << MailErrorKindName(r.Kind) << " apop " << r.Apop << " login " << r.LoginRefused;
        EXPECT_EQ(param, r.Param) << MailErrorKindName(r.Kind);
    }
}

// With no run in progress, AbortCheck returns false and leaves Aborted unset. CheckAccount with no
// Current account creates no POP3 client.
TEST(qbAccounts, AbortCheckWithoutARunDoesNothing)
{
    TqbAccounts accounts;
    EXPECT_FALSE(accounts.AbortCheck());
    EXPECT_FALSE(accounts.Aborted);
    EXPECT_EQ(accounts.POP3(), nullptr);
    accounts.CheckAccount(false);  // no Current: nothing happens
    EXPECT_EQ(accounts.POP3(), nullptr);
}

// CreateAccountsObject stores the new object in the global Accounts and gives it the owner passed
// in. Deleting it sets the global back to nullptr, so later tests do not find a pointer to a freed
// object.
TEST(qbAccounts, CreateAccountsObjectSetsTheGlobalUntilDestroyed)
{
    TComponent owner;
    TqbAccounts* made = CreateAccountsObject(&owner, nullptr);
    EXPECT_EQ(Accounts, made);
    EXPECT_EQ(made->Owner(), &owner);
    delete made;
    EXPECT_EQ(Accounts, nullptr);
}

}  // namespace

namespace {

// Each of the ports 0, -1, 65536 and 70000 lies outside 1 to 65535. For each one, CheckAccount
// marks the account crFailed with frBadPort and sets the global XError code to qbeConnectFailed.
// The status callback still sees rsConnecting before rsFailed, so the port is rejected only after
// the connecting status has been published.
TEST(qbAccounts, PortOutOfRangeFailsWithoutConnecting)
{
    for (const int32_t port : {0, -1, 65536, 70000}) {
        // Each failure is labelled with the port that caused it.
        SCOPED_TRACE(port);
        TqbAccounts accounts;
        TqbAccountItem& a = *accounts.Items()->Add();
        a.Name = "Home";
        a.POP3Server = "127.0.0.1";
        a.UserName = "ann";
        a.SessionPassword = "pw";
        a.POP3Port = port;
        accounts.Current = &a;
        std::vector<TqbRunStatus> statuses;
        // The lambda captures accounts by reference and records Status() each time it changes
        // while CheckAccount runs.
        accounts.OnStatusChanged = [&](TObject*) { statuses.push_back(accounts.Status()); };
        accounts.CheckAccount(false);
        EXPECT_EQ(a.CheckStatus, crFailed);
        EXPECT_EQ(a.FailReason, frBadPort);
        EXPECT_EQ(XError.GetCode(), qbeConnectFailed);
        EXPECT_EQ(statuses, (std::vector<TqbRunStatus>{rsConnecting, rsFailed}));
    }
}

}  // namespace
