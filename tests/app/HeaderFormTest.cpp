// The header viewer off screen: downloads from dovecot (the source shown and kept, a second
// view without a connection, a message without Message-ID, a message deleted meanwhile over
// another connection, Stop and the close box in the middle of a transfer followed by another
// download, the login prompt of an account without a stored password, a remembered password
// looked up in the keyring before asking) and from a scripted
// server (a message count below the position, a connection dropped in the middle of RETR).
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedServer.h"
#include "TestServers.h"
#include "app/HeaderF.h"
#include "app/qbRunConnection.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XStringList.h"
#include "mail/KvPOP3.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "mail/qbMailLog.h"
#include "net/MailMessage.h"
#include "shared/KvMessages.h"
#include "support/Screens.h"
#include "tests/app/ModalHelper.h"
#include "tests/app/WindowTestSupport.h"
#include "ui/XDialogForms.h"
#include "ui/XLoginDialog.h"
#include "ui/XProgressBar.h"

namespace {

using qbtest::WaitFor;

// One password serves every server user, the keyring stub and the account's session password.
const char Password[] = "view-pw";

// Dial and Connected always succeed. Tests counts the calls to Connected, so a test can see
// whether a download checked the connection.
struct FakeConnection : IRunConnection {
    int Tests = 0;
    bool Dial() override { return true; }
    bool Connected() override
    {
        ++Tests;
        return true;
    }
    void HangUp() override {}
};

// The Message-ID line is added only for a non-empty messageId, and a blank line separates the
// header from the body.
std::string Mail(const std::string& subject, const std::string& messageId, const std::string& body = "Body\n")
{
    std::string text = "From: Sender <sender@example.org>\nTo: user@example.org\nSubject: " + subject + "\n";
    if (!messageId.empty()) text += "Message-ID: " + messageId + "\n";
    return text + "\n" + body;
}

// Appends numbered lines until the body reaches 3,000,000 characters. That keeps a transfer
// running long enough for the gauge to move before Stop or close arrives.
std::string LargeBody()
{
    std::string body;
    for (int i = 0; body.size() < 3'000'000; ++i) body += "line " + std::to_string(i) + " of a large message body, padded out a little\n";
    return body;
}

// The server is started once for the whole suite and shared. Each test gets a new form, account
// and fake connection.
class HeaderForm : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Every user gets Password. Messages are added only when the server started, and each test
        // asserts started first so that a missing server reports its error.
        server = std::make_unique<qbtest::TDovecotServer>();
        for (const char* user : {"view", "gone", "stop"}) server->AddUser(user, Password);
        started = server->Start();
        if (!started) return;
        server->AddMessage("view", Mail("With id", "<one@example.org>"));
        server->AddMessage("view", Mail("Without id", ""));
        server->AddMessage("gone", Mail("First", "<first@example.org>"));
        server->AddMessage("gone", Mail("Second", "<second@example.org>"));
        server->AddMessage("stop", Mail("Large", "<large@example.org>", LargeBody()));
    }
    static void TearDownTestSuite() { server.reset(); }

    void SetUp() override
    {
        // The built-in English is loaded and made current, so the Lg texts the tests compare
        // exist.
        ASSERT_TRUE(wizard.AddLanguageStream(BuiltinEnglishStream()));
        ASSERT_TRUE(wizard.SwitchLanguage(0));
        form.reset(TXForm::Create<THeaderForm>());
        connection = std::make_shared<FakeConnection>();
        // The viewer reaches the network through this stub, which lets a test count connection
        // checks.
        form->Connection = connection;
        account = accounts.Items()->Add();
        account->Name = "acc";
        account->POP3Server = "127.0.0.1";
        // A stored session password means downloads log in without asking; the login tests clear
        // it.
        account->SessionPassword = Password;
        account->TimeOut = 20;
        // The old hook is kept for TearDown. The replacement records each box text in boxes and
        // answers 1.
        oldDialog = XMessageDialog;
        XMessageDialog = [this](const std::string& text, const std::string&, int32_t, int32_t, const TXMsgBoxButtons&) {
            boxes.push_back(text);
            return 1;
        };
    }
    void TearDown() override
    {
        // The form is destroyed before the hook is restored and the language is cleared.
        form.reset();
        XMessageDialog = oldDialog;
        Lg.Clear();
    }

    // A message record as the checking run makes it: the header of message n on the server.
    void Fetch(const std::string& user, int32_t n, TqbMailLogItem& item)
    {
        // A separate client logs in and reads the header of message n. The item then keeps the ID
        // taken from that header and the position, as a checking run would.
        TKvPOP3 client;
        client.Host = "127.0.0.1";
        client.Port = server->Port();
        client.Username = user;
        client.Password = Password;
        ASSERT_TRUE(client.Connect()) << client.LastError().Text;
        TMailMessage message;
        ASSERT_TRUE(client.RetrieveHeader(n, message)) << client.LastError().Text;
        // For a message without a Message-ID this is the whole header, as
        // AMessageWithoutMessageIdDownloads checks.
        item.MsgID = StoredMessageID(message);
        item.Position = n;
        item.SetAccount(account->Name);
        client.Disconnect();
    }
    void UseDovecot(const std::string& user)
    {
        account->UserName = user;
        account->POP3Port = server->Port();
    }
    // Shows the viewer for the source of item and waits for the end of the download.
    void ViewSource(TqbMailLogItem& item)
    {
        // Download mode with Stop visible and View hidden means the download runs on show. The
        // wait allows 20000 ms for both DownloadMode and Downloading to clear.
        form->ViewItem = &item;
        form->ViewAccount = account;
        form->DownloadMode = true;
        form->ViewMsgBtn->hide();
        form->StopBtn->show();
        form->show();
        ASSERT_TRUE(WaitFor([this] { return !form->DownloadMode && !form->Downloading(); }, 20000));
    }
    std::string Memo() const { return form->HMemo->toPlainText().toStdString(); }

    // static inline lets the suite-wide server outlive the individual tests.
    static inline std::unique_ptr<qbtest::TDovecotServer> server;
    static inline bool started = false;
    TXLgWizard wizard{LgQuellboxAppID, LgQuellboxAppVer};
    std::unique_ptr<THeaderForm> form;
    std::shared_ptr<FakeConnection> connection;
    TqbAccounts accounts;
    TqbAccountItem* account = nullptr;
    TXMessageDialogProc oldDialog;
    std::vector<std::string> boxes;
};

TEST_F(HeaderForm, SourceIsShownAndKeptSoASecondViewConnectsNoMore)
{
    ASSERT_TRUE(started) << server->Error();
    UseDovecot("view");
    TqbMailLogItem item;
    Fetch("view", 1, item);
    TStringList header;
    header.Add("Subject: With id");
    // With a header set and the View button visible, the download starts only on the click below.
    form->SetHeaderText(&header);
    form->ViewMsgBtn->show();
    form->StopBtn->hide();
    form->ViewItem = &item;
    form->ViewAccount = account;
    form->show();
    EXPECT_TRUE(qbtest::SaveScreen(*form, "HeaderForm", "Header"));
    form->ViewMsgBtn->click();
    ASSERT_TRUE(WaitFor([this] { return !form->Downloading(); }, 20000));
    EXPECT_EQ(ErrorObject.Code, 0) << ErrorObject.Message;
    EXPECT_EQ(form->StatusText(), Lg.Txt("yttfxpkgoawk"));
    EXPECT_NE(item.MessageText().find("Message-ID: <one@example.org>"), std::string::npos);
    EXPECT_NE(item.MessageText().find("Body"), std::string::npos);
    EXPECT_NE(Memo().find("Subject: With id\nMessage-ID"), std::string::npos);
    EXPECT_FALSE(form->StopBtn->isVisible());
    // Connected was called exactly once for this download.
    EXPECT_EQ(connection->Tests, 1);
    EXPECT_TRUE(qbtest::SaveScreen(*form, "HeaderForm", "Done"));
    form->close();

    // Again: the kept source, no connection.
    form->HMemo->clear();
    ViewSource(item);
    // The count is still 1, so the kept text was shown without a connection. The server still
    // holds both messages, so viewing deleted nothing.
    EXPECT_EQ(connection->Tests, 1);
    EXPECT_NE(Memo().find("Body"), std::string::npos);
    EXPECT_EQ(server->Messages("view").size(), 2u);
}

TEST_F(HeaderForm, AMessageWithoutMessageIdDownloads)
{
    ASSERT_TRUE(started) << server->Error();
    UseDovecot("view");
    TqbMailLogItem item;
    Fetch("view", 2, item);
    ASSERT_NE(item.MsgID.find("Subject: Without id"), std::string::npos);  // the whole header
    ViewSource(item);
    EXPECT_EQ(ErrorObject.Code, 0) << ErrorObject.Message;
    // A message without an ID downloads without any box.
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(item.MessageText().find("Subject: Without id"), std::string::npos);
}

TEST_F(HeaderForm, AMessageDeletedMeanwhileIsReportedAndTheViewerCloses)
{
    ASSERT_TRUE(started) << server->Error();
    UseDovecot("gone");
    TqbMailLogItem item;
    Fetch("gone", 1, item);
    {
        // Another program takes the first message.
        TPop3Client other;
        other.Host = "127.0.0.1";
        other.Port = server->Port();
        other.Username = "gone";
        other.Password = Password;
        ASSERT_TRUE(other.Connect());
        ASSERT_TRUE(other.Delete(1));
        ASSERT_TRUE(other.Quit());
    }
    ViewSource(item);
    // One box, the viewer hidden, nothing kept or shown, and one message left on the server.
    EXPECT_EQ(ErrorObject.Code, hvMessageGone);
    EXPECT_EQ(boxes, std::vector<std::string>{Lg.Msg("ymycpzbedauj")});
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(item.MessageText().empty());
    EXPECT_TRUE(Memo().empty());
    EXPECT_EQ(server->Messages("gone").size(), 1u);
}

TEST_F(HeaderForm, StopAndTheCloseBoxBreakOffATransferAndAnotherDownloadWorks)
{
    ASSERT_TRUE(started) << server->Error();
    UseDovecot("stop");
    TqbMailLogItem item;
    Fetch("stop", 1, item);
    for (const char* how : {"stop", "close"}) {
        SCOPED_TRACE(how);
        bool asked = false;
        // On the first positive gauge value, once data is arriving, the Stop click or close is
        // queued with a zero timer so it runs from the event loop. asked keeps it from being
        // queued twice.
        auto conn = QObject::connect(form->WorkingGauge, &QProgressBar::valueChanged, [&, how](int value) {
            if (value <= 0 || asked) return;
            asked = true;
            QTimer::singleShot(0, form.get(), [&, how] {
                if (std::string(how) == "stop") {
                    EXPECT_TRUE(qbtest::SaveScreen(*form, "HeaderForm", "Downloading"));
                    form->StopBtn->click();
                } else {
                    form->close();
                }
            });
        });
        ViewSource(item);
        QObject::disconnect(conn);
        EXPECT_TRUE(asked);
        // Both ways set StopRequested and the stopped status and keep no text, but the memo shows
        // the part that arrived. Stop leaves the viewer visible, while close hides it and drops
        // its client.
        EXPECT_TRUE(form->StopRequested);
        EXPECT_EQ(form->StatusText(), Lg.Cap("ycevggytdepo"));
        EXPECT_TRUE(item.MessageText().empty());
        EXPECT_NE(Memo().find("line 1 of a large"), std::string::npos);  // the part that came
        EXPECT_EQ(form->isVisible(), std::string(how) == "stop");
        EXPECT_EQ(form->Client() == nullptr, std::string(how) == "close");
        // Closes the viewer so the next round starts hidden.
        form->close();
    }
    // After both breaks, a full download still works and keeps more than 3,000,000 characters.
    ViewSource(item);
    EXPECT_EQ(ErrorObject.Code, 0) << ErrorObject.Message;
    EXPECT_NE(item.MessageText().find("padded out a little"), std::string::npos);
    EXPECT_GT(item.MessageText().size(), 3'000'000u);
}

TEST_F(HeaderForm, AnAccountWithoutPasswordAsksAndKeepsNothing)
{
    ASSERT_TRUE(started) << server->Error();
    UseDovecot("view");
    TqbMailLogItem item;
    Fetch("view", 1, item);
    account->SessionPassword.clear();
    TXLoginDialog login;
    form->LoginDlg = &login;
    QTimer poll;
    bool asked = false;
    // Polls for the login window to become modal, checks the user name, types Password and
    // accepts.
    qbtest::WhenModalIs(poll, [&](QWidget& modal) { return &modal == login.LoginForm(); }, [&](QWidget&) {
        asked = true;
        EXPECT_EQ(login.UserEdit()->text().toStdString(), "view");
        login.PasswordEdit()->setText(Password);
        login.LoginForm()->accept();
    }, "login window");
    ViewSource(item);
    EXPECT_TRUE(asked);
    EXPECT_EQ(ErrorObject.Code, 0) << ErrorObject.Message;
    EXPECT_FALSE(item.MessageText().empty());
    // The typed password is kept neither on the account nor in the dialog.
    EXPECT_TRUE(account->SessionPassword.empty());
    EXPECT_TRUE(login.Password.empty());
}

// A keyring that keeps one POP3 password for every place.
class TOnePasswordKeeper : public TqbPasswordKeeper {
public:
    // Store always fails and Remove does nothing. Fetch counts each lookup and returns Password
    // only for POP3 places.
    bool Available() override { return true; }
    bool Store(const TqbPasswordPlace&, const std::string&) override { return false; }
    bool Fetch(const TqbPasswordPlace& place, std::string& password) override
    {
        ++fetches;
        if (place.Kind != pkPOP3) return false;
        password = Password;
        return true;
    }
    void Remove(const TqbPasswordPlace&) override {}
    int fetches = 0;
};

TEST_F(HeaderForm, ARememberedPasswordTheStartDidNotReadIsLookedUpBeforeAsking)
{
    ASSERT_TRUE(started) << server->Error();
    UseDovecot("view");
    TqbMailLogItem item;
    Fetch("view", 1, item);
    // The keyring keeps the password; the start could not read it.
    TOnePasswordKeeper keeper;
    accounts.PasswordKeeper = &keeper;
    // A remembered password with an empty session password sends the viewer to the keyring before
    // it would ask.
    account->RememberPassword = true;
    account->SessionPassword.clear();
    TXLoginDialog login;
    form->LoginDlg = &login;
    bool asked = false;
    QTimer poll;
    // Rejects the login window if it ever becomes modal, so an unwanted prompt fails the test
    // instead of hanging it.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal != login.LoginForm()) return;
        asked = true;
        login.LoginForm()->reject();
    });
    poll.start(10);
    ViewSource(item);
    poll.stop();
    // keeper is a local that dies before the fixture's accounts, so the pointer is cleared here.
    accounts.PasswordKeeper = nullptr;
    EXPECT_FALSE(asked);
    EXPECT_EQ(keeper.fetches, 1);
    EXPECT_EQ(ErrorObject.Code, 0) << ErrorObject.Message;
    EXPECT_FALSE(item.MessageText().empty());
    // Looked up once: the password stays for this run, as after a check.
    EXPECT_EQ(account->SessionPassword, Password);
}

// A scripted server for what dovecot does not do.
TEST_F(HeaderForm, ACountBelowThePositionIsAGoneMessageWithoutTop)
{
    qbtest::TScriptedServer fake;
    // Greeting, then one reply per expected command. The last reply reports a count of 1, below
    // the item's position 2.
    fake.Send("+OK ready\r\n").Expect().Send("+OK\r\n").Expect().Send("+OK in\r\n").Expect().Send("+OK 1 120\r\n").Expect();
    fake.Start();
    account->UserName = "ann";
    account->POP3Port = fake.Port();
    TqbMailLogItem item;
    item.Position = 2;
    item.MsgID = "<two@example.org>";
    ViewSource(item);
    EXPECT_EQ(ErrorObject.Code, hvMessageGone);
    EXPECT_EQ(boxes.size(), 1u);
    ASSERT_TRUE(fake.WaitForEnd(10000));
    // rfind with position 0 tests for a prefix: no TOP or RETR may have been sent once the count
    // showed the message missing.
    for (const std::string& line : fake.Received()) {
        EXPECT_EQ(line.rfind("TOP", 0), std::string::npos) << line;
        EXPECT_EQ(line.rfind("RETR", 0), std::string::npos) << line;
    }
}

TEST_F(HeaderForm, AConnectionDroppedInTheMiddleOfRetrIsAFailedTransfer)
{
    qbtest::TScriptedServer fake;
    fake.Send("+OK ready\r\n").Expect().Send("+OK\r\n").Expect().Send("+OK in\r\n");
    fake.Expect().Send("+OK 1 120\r\n");
    // The TOP reply carries the matching ID. The RETR reply then stops without the terminating
    // dot, and the server closes the connection.
    fake.Expect().Send("+OK\r\nSubject: x\r\nMessage-ID: <one@example.org>\r\n.\r\n");
    fake.Expect().Send("+OK 120 octets\r\nSubject: x\r\nMessage-ID: <one@example.org>\r\n").Close();
    fake.Start();
    account->UserName = "ann";
    account->POP3Port = fake.Port();
    TqbMailLogItem item;
    item.Position = 1;
    item.MsgID = "<one@example.org>";
    ViewSource(item);
    // A dropped RETR gives hvTransferFailed, keeps no text and shows no box, while the memo still
    // shows the header that arrived.
    EXPECT_EQ(ErrorObject.Code, hvTransferFailed);
    EXPECT_EQ(form->StatusText(), Lg.Txt("ytjtwgbmepgh"));
    EXPECT_TRUE(item.MessageText().empty());
    EXPECT_TRUE(boxes.empty());
    EXPECT_NE(Memo().find("Subject: x"), std::string::npos);
}

TEST_F(HeaderForm, ConnectFailuresGiveTheirCodes)
{
    struct Case {
        const char* Name;
        std::function<void(qbtest::TScriptedServer&)> Script;
        bool Apop;
        int32_t Code;
    };
    // A refused third command gives hvConnectFailed, a greeting with a timestamp followed by a
    // refused APOP gives hvApopFailed, and an -ERR greeting gives hvServerError.
    const Case cases[] = {
        {"login refused", [](auto& s) { s.Send("+OK ready\r\n").Expect().Send("+OK\r\n").Expect().Send("-ERR no\r\n"); }, false,
         hvConnectFailed},
        {"apop refused", [](auto& s) { s.Send("+OK ready <1.2@x>\r\n").Expect().Send("-ERR no\r\n"); }, true, hvApopFailed},
        {"greeting refused", [](auto& s) { s.Send("-ERR busy\r\n"); }, false, hvServerError},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        qbtest::TScriptedServer fake;
        k.Script(fake);
        fake.Start();
        account->UserName = "ann";
        account->POP3Port = fake.Port();
        account->UseAPOP = k.Apop;
        TqbMailLogItem item;
        item.Position = 1;
        ViewSource(item);
        EXPECT_EQ(ErrorObject.Code, k.Code) << ErrorObject.Message;
        // Only hvConnectFailed shares the status text of a dropped transfer; the other two codes
        // share a different one.
        EXPECT_EQ(form->StatusText(), k.Code == hvConnectFailed ? Lg.Txt("ytjtwgbmepgh") : Lg.Cap("ycfmcagvkqtq"));
        // Closes the viewer so the next case starts hidden.
        form->close();
    }
}

}  // namespace
