// The main window's learning part off screen: marking rows of both lists through the Mark
// Message window (OK applies and saves, Cancel changes nothing even over an earlier choice),
// the user's clicks on a row's check box against ticks set by code ("Quick learn", clearing a
// choice the tick contradicts), removing a filtered term, writing to a sender whose address
// holds URL characters, the Word List Builder, the header viewer commands, and a due minute
// tick while one of the two windows is open.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScriptedServer.h"
#include "StubPrograms.h"
#include "TempRoot.h"
#include "app/HeaderF.h"
#include "app/MainF.h"
#include "app/MarkF.h"
#include "app/WordListF.h"
#include "app/qbEngineData.h"
#include "app/qbRunConnection.h"
#include "foundation/XComponent.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XShellUtils.h"
#include "foundation/XStringList.h"
#include "mail/KvPOP3.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterItem.h"
#include "mail/qbFilters.h"
#include "mail/qbMailLog.h"
#include "platform/IdleHook.h"
#include "support/Screens.h"
#include "tests/app/ModalHelper.h"
#include "tests/app/WindowTestSupport.h"
#include "ui/XListView.h"
#include "ui/XTrayHost.h"

namespace {

using qbtest::WaitFor;
using qbtest::QuietTray;

using Words = std::vector<std::string>;

// Counts every use of the run connection: each Dial, Connected and HangUp adds one to Calls, and
// Dial and Connected report success. A test can then expect Calls to stay 0 to show that no window
// went online.
struct CountingConnection : IRunConnection {
    int Calls = 0;
    bool Dial() override { return ++Calls, true; }
    bool Connected() override { return ++Calls, true; }
    void HangUp() override { ++Calls; }
};

// The fixture builds the main window and attaches its Mark Message window, header viewer and Word
// List Builder. Message boxes are captured instead of shown, and filters are saved under a
// temporary root.
class LearnWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The built-in English language is loaded and switched to before any form exists. The
        // tests compare window titles and box texts with Lg.Cap and Lg.Msg lookups.
        ASSERT_TRUE(wizard.AddLanguageStream(BuiltinEnglishStream()));
        ASSERT_TRUE(wizard.SwitchLanguage(0));
        CreateEngineObjects(&engine);
        // Filters are saved under the temporary root, so a test can tell whether a save happened
        // from whether the file exists. FiltersModified is cleared so an earlier change does not
        // count.
        FiltersFileName = root.Path() + "Filters.ini";
        FiltersModified = false;
        // The previous dialog procedure is kept for TearDown to restore. The replacement records
        // the text, caption and icon of every box in boxes and answers 1 without showing anything.
        oldDialog = XMessageDialog;
        XMessageDialog = [this](const std::string& text, const std::string& caption, int32_t icon, int32_t,
                                const TXMsgBoxButtons&) {
            boxes.push_back({text, caption, icon});
            return 1;
        };
        form.reset(TXForm::Create<TMainForm>(std::make_unique<QuietTray>()));
        mark.reset(TXForm::Create<TMarkForm>());
        viewer.reset(TXForm::Create<THeaderForm>());
        ignore.reset(TXForm::Create<TIgnoreListForm>(FilterBase()));
        // The builder is given the ignore list form, so ignore is created before builder here and
        // destroyed after it in TearDown.
        builder.reset(TXForm::Create<TWordListForm>(FilterBase(), *ignore));
        // The main form only points at these windows; the fixture's unique_ptrs own them.
        form->MarkForm = mark.get();
        form->HeaderForm = viewer.get();
        form->WordListForm = builder.get();
        // The connection is shared with the form so the test can read Calls after the form has had
        // it.
        connection = std::make_shared<CountingConnection>();
        form->RunConnection = connection;
        form->show();
    }
    void TearDown() override
    {
        // The main form is destroyed first because it points at the other windows. The builder
        // goes before the ignore list it was given. The dialog procedure and language are then
        // reset for the next test.
        form.reset();
        builder.reset();
        ignore.reset();
        viewer.reset();
        mark.reset();
        XMessageDialog = oldDialog;
        FiltersModified = false;
        Lg.Clear();
    }

    // A row of the left-on-server list (or of the deleted log) showing a new message.
    TXListItem* AddRow(TXCustomListView* list, const std::string& from, const std::string& email,
                       const std::string& subject)
    {
        // The log entry belongs to the fixture's log collection. The row only points at it through
        // Data, which ItemOf casts back.
        auto* item = log.Add();
        item->SetMFrom(from);
        item->SetEmail(email);
        item->SetMSubject(subject);
        TXListItem* row = list->AddItem();
        row->Data = item;
        // Column 1 holds the sender and column 3 the subject. Column 6 is left for the form to
        // fill and is read back by FilteredBy.
        row->SetSubItem(1, from);
        row->SetSubItem(3, subject);
        // Only a list with check boxes gets an explicit unticked state. A deleted-log row keeps no
        // check state, which the friendly-marking test checks through an invalid CheckStateRole.
        if (list->CheckBoxes()) row->SetChecked(false);
        QApplication::processEvents();
        return row;
    }
    // Valid only for rows made by AddRow, whose Data is a TqbMailLogItem.
    static TqbMailLogItem& ItemOf(TXListItem* row) { return *static_cast<TqbMailLogItem*>(row->Data); }
    static void Select(TXCustomListView* list, TXListItem* row)
    {
        // Clearing first leaves this row as the only selected row and the current item, which the
        // menu commands and popups act on.
        list->clearSelection();
        list->setCurrentItem(row);
        row->setSelected(true);
    }
    // A click of the left button on the row's check box.
    void ClickTick(TXListItem* row)
    {
        TXCustomListView& list = *form->ManualLog;
        QStyleOptionViewItem option;
        option.initFrom(&list);
        const QRect rowRect = list.visualItemRect(row);
        // The style option covers only column 0 of the row, where the check box is drawn. It is
        // placed at the column's viewport position so that horizontal scrolling is allowed for.
        option.rect = QRect(list.columnViewportPosition(0), rowRect.top(), list.columnWidth(0), rowRect.height());
        option.features = QStyleOptionViewItem::HasCheckIndicator;
        option.showDecorationSelected = true;
        const QPoint at = list.style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &list).center();
        const QPoint global = list.viewport()->mapToGlobal(at);
        const bool was = row->Checked();
        // Press and release go straight to the viewport, as a real click arrives. This lets the
        // form tell the user's click from SetChecked by code.
        for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, global, Qt::LeftButton, type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                              Qt::NoModifier);
            QApplication::sendEvent(list.viewport(), &event);
        }
        // If the computed point did not toggle the box, every later expectation about user ticks
        // would be meaningless, so the test stops here.
        ASSERT_NE(row->Checked(), was) << "the click missed the check box";
    }
    // Answers the next Mark Message window: act sets its boxes; ok: OK, else Cancel.
    void AnswerMark(std::function<void(TMarkForm*)> act, bool ok)
    {
        // This is armed before the command that opens the window, and act runs with the window
        // open. The command is triggered afterwards, and the expectations after the trigger see
        // the applied answer.
        qbtest::WhenModalOf<TMarkForm>([act, ok](TMarkForm& m) {
            act(&m);
            if (ok) {
                // A disabled QPushButton ignores click(), so OK is asserted enabled first. A
                // refused answer then fails here instead of silently doing nothing.
                ASSERT_TRUE(m.OKBtn->isEnabled());
                m.OKBtn->click();
            } else {
                m.CloseBtn->click();
            }
        });
    }
    // Reads the words of the filter's first item. Spam(i) and Friend(i) read the i-th built-in
    // spam or friend filter.
    static Words Terms(const TKvXSkinTFilterBase* f) { return f->Data()->GetItem(0)->TextList()->ToVector(); }
    Words Spam(int i) const { return Terms(FilterBase().BuiltinSpamFilters(i)); }
    Words Friend(int i) const { return Terms(FilterBase().BuiltinFriendFilters(i)); }
    // Column 6 names what decided the row; it is empty when nothing did.
    std::string FilteredBy(TXListItem* row) const { return row->SubItem(6); }

    struct Box {
        std::string Text, Caption;
        int32_t Icon;
    };
    qbtest::TempRoot root;
    TXLgWizard wizard{LgQuellboxAppID, LgQuellboxAppVer};
    TComponent engine;
    TqbMailLogCollection log;
    TXMessageDialogProc oldDialog;
    std::vector<Box> boxes;
    std::unique_ptr<TMainForm> form;
    std::unique_ptr<TMarkForm> mark;
    std::unique_ptr<THeaderForm> viewer;
    std::unique_ptr<TIgnoreListForm> ignore;
    std::unique_ptr<TWordListForm> builder;
    std::shared_ptr<CountingConnection> connection;
};

TEST_F(LearnWindow, MarkingAsSpamAppliesOnOkAndCancelChangesNothing)
{
    TXListItem* row = AddRow(form->ManualLog, "Cheap Pills", "pills@spam.example", "Buy cheap pills now");
    Select(form->ManualLog, row);
    AnswerMark([](TMarkForm* m) {
        EXPECT_TRUE(m->MarkAsSpam());
        EXPECT_EQ(m->windowTitle().toStdString(), Lg.Cap("yctrsbikxfys"));
        EXPECT_EQ(m->NameEdit->text().toStdString(), "Cheap Pills");
        // With the complex option off and only the name chosen, exactly the sender name "Cheap
        // Pills" lands in spam list 1. OK also ticks the row and writes Filters.ini.
        m->UseComplexChk->setChecked(false);
        m->NameChk->setChecked(true);
    }, true);
    form->actMarkSpam->trigger();
    EXPECT_TRUE(row->Checked());
    EXPECT_EQ(FilteredBy(row), Lg.Cap("ycgchcuspbfz"));
    // The row is ticked, but its DeleteReason stays drNone.
    EXPECT_EQ(ItemOf(row).DeleteReason, drNone);
    EXPECT_EQ(Spam(1), Words{"Cheap Pills"});
    ASSERT_TRUE(std::filesystem::exists(FiltersFileName));

    // The user unticks it with Unmark All (the choice stays), then opens the window again
    // and cancels: the row stays unticked and the term, taken out meanwhile, stays out.
    form->UnmarkAllBtn->click();
    EXPECT_FALSE(row->Checked());
    // The term is removed directly from the list. If Cancel reapplied the stored choice the term
    // would return, so the empty list shows that Cancel applied nothing.
    FilterBase().BuiltinSpamFilters(1)->RemoveWords("Cheap Pills");
    // The window reopens showing the earlier choice with NameChk ticked, yet Cancel leaves both
    // the tick and the list as they were.
    AnswerMark([](TMarkForm* m) { EXPECT_TRUE(m->NameChk->isChecked()); }, false);
    form->actMarkSpam->trigger();
    EXPECT_FALSE(row->Checked());
    EXPECT_EQ(Spam(1), Words{});

    // Friendly on the deleted log: the friend list, no tick.
    TXListItem* logged = AddRow(form->LogList, "Friend", "friend@example.org", "Hello");
    Select(form->LogList, logged);
    // The deleted log offers no complex option. Choosing the address puts it into friend list 2
    // and sets Friend, and no check state appears on the row.
    AnswerMark([](TMarkForm* m) {
        EXPECT_FALSE(m->MarkAsSpam());
        EXPECT_FALSE(m->UseComplexChk->isVisible());
        m->EmailChk->setChecked(true);
    }, true);
    form->actMarkDeletedFriendly->trigger();
    EXPECT_TRUE(ItemOf(logged).Friend);
    EXPECT_EQ(logged->data(0, Qt::CheckStateRole).isValid(), false);
    EXPECT_EQ(Friend(2), Words{"friend@example.org"});
    EXPECT_EQ(FilteredBy(logged), Lg.Cap("ycgchcuspbfz"));
}

TEST_F(LearnWindow, UserTicksClearContradictedChoicesAndQuickLearnOpensTheWindow)
{
    TXListItem* spamRow = AddRow(form->ManualLog, "Spammer", "s@spam.example", "Offer");
    TXListItem* friendRow = AddRow(form->ManualLog, "Friend", "f@example.org", "Hi");
    // A spam choice on one row, a friendly one on the other.
    Select(form->ManualLog, spamRow);
    // A spam choice of the subject alone on one row, and a friendly choice of the name on the
    // other.
    AnswerMark([](TMarkForm* m) {
        m->UseComplexChk->setChecked(false);
        m->SubjectChk->setChecked(true);
    }, true);
    form->actMarkSpam->trigger();
    Select(form->ManualLog, friendRow);
    AnswerMark([](TMarkForm* m) { m->NameChk->setChecked(true); }, true);
    form->actMarkFriendly->trigger();
    ASSERT_TRUE(spamRow->Checked());
    ASSERT_TRUE(ItemOf(friendRow).Friend);

    // Mark All ticks the friendly row by code: its choice stays.
    form->MarkAllBtn->click();
    // Mark All and Unmark All tick by code, so neither clears either row's choice. After the last
    // Unmark All the spam row is ticked again by code, so that the next click unticks it.
    EXPECT_TRUE(ItemOf(friendRow).MarkOptions()->AnyChecked);
    form->UnmarkAllBtn->click();
    form->MarkAllBtn->click();
    EXPECT_TRUE(ItemOf(spamRow).MarkOptions()->AnyChecked);
    form->UnmarkAllBtn->click();
    spamRow->SetChecked(true);

    // The user's ticks: off on the spam row, on on the friendly row.
    ClickTick(spamRow);
    EXPECT_FALSE(ItemOf(spamRow).MarkOptions()->AnyChecked);
    EXPECT_EQ(FilteredBy(spamRow), "");
    EXPECT_EQ(form->ManualLog->currentItem(), spamRow);
    ClickTick(friendRow);
    EXPECT_FALSE(ItemOf(friendRow).MarkOptions()->AnyChecked);
    EXPECT_FALSE(ItemOf(friendRow).Friend);
    EXPECT_EQ(FilteredBy(friendRow), "");

    // Quick learn: a user's tick opens the spam window, an untick the friendly one; ticks by
    // code open nothing.
    form->QuickLearnChk->setChecked(true);
    EXPECT_TRUE(form->Settings().QuickLearn);
    // Holds, for each window that opened, whether it was the spam window.
    std::vector<bool> opened;
    QTimer poll;
    // The window opens once the click has been delivered.
    auto answer = [&] {
        qbtest::WhenModal(*mark, [&] {
            opened.push_back(mark->MarkAsSpam());
            mark->CloseBtn->click();
        }, poll);
    };
    answer();
    ClickTick(friendRow);  // off
    // The test waits until the answer has run and no modal window is left, because the window
    // opens only after the click has returned.
    ASSERT_TRUE(WaitFor([&] { return opened.size() == 1 && !QApplication::activeModalWidget(); }));
    answer();
    ClickTick(friendRow);  // on
    ASSERT_TRUE(WaitFor([&] { return opened.size() == 2 && !QApplication::activeModalWidget(); }));
    // friendRow was ticked by the earlier click, so the first click unticked it and opened the
    // friendly window (false). The second click ticked it and opened the spam window (true).
    EXPECT_EQ(opened, (std::vector<bool>{false, true}));
    // Mark All and the mark-for-deletion command tick by code, so opened must still hold two
    // entries.
    form->UnmarkAllBtn->click();
    form->MarkAllBtn->click();
    form->actMarkForDeletion->trigger();
    QApplication::processEvents();
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_TRUE(qbtest::SaveScreen(*form, "LearnWindow", "TickedRows"));
}

TEST_F(LearnWindow, RemovingTheFilteredTermFromNormalAggressiveAndFriendLists)
{
    struct Case {
        int32_t Id;
        bool Spam;
        std::vector<int> Lists;
    };
    // Each case gives a filter id, whether its lists are spam lists, and the list numbers it is
    // tied to. The term goes into every listed filter and must be gone from all of them after one
    // trigger, with one information box naming it.
    const Case cases[] = {{-108, true, {13, 14}}, {-104, true, {6, 7}}, {-8, false, {5}}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Id);
        for (int i : k.Lists) {
            TKvXSkinTFilterBase* f = k.Spam ? FilterBase().BuiltinSpamFilters(i) : FilterBase().BuiltinFriendFilters(i);
            f->Data()->GetItem(0)->TextList()->Add("casino");
        }
        TXListItem* row = AddRow(form->LogList, "x", "x@y", "casino night");
        ItemOf(row).RFltID = k.Id;
        ItemOf(row).FilterTerm = "casino";
        Select(form->LogList, row);
        // The boxes are cleared per case, so the count of 1 belongs to this removal alone.
        boxes.clear();
        // The popup refreshes the commands' enabled state from the selected row before the command
        // is triggered.
        form->LogMenuPopup();
        EXPECT_TRUE(form->actRemoveDeletedFilteredTerm->isEnabled());
        form->actRemoveDeletedFilteredTerm->trigger();
        for (int i : k.Lists) EXPECT_EQ(k.Spam ? Spam(i) : Friend(i), Words{});
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].Text, SafeFormat(Lg.Msg("ymmzooirgszr"), std::string("casino")));
        EXPECT_EQ(boxes[0].Icon, miInformation);
    }
    // A row no word list decided: the command is off; a list-less id gives the warning.
    TXListItem* row = AddRow(form->ManualLog, "x", "x@y", "big");
    Select(form->ManualLog, row);
    form->ManualMenuPopup();
    EXPECT_FALSE(form->actRemoveFilteredTerm->isEnabled());
    ItemOf(row).RFltID = -100;
    // After the id is set the popup runs again, so the command is enabled for the trigger.
    form->ManualMenuPopup();
    boxes.clear();
    form->actRemoveFilteredTerm->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, Lg.Msg("ymyjbnhurkpr"));
    EXPECT_EQ(boxes[0].Icon, miWarning);
}

TEST_F(LearnWindow, PopupMenusFollowTheSelectedRow)
{
    // With no row selected, every row command is off. A selected unticked row enables the three
    // mark commands; once it is ticked, only Mark as spam stays on.
    form->ManualMenuPopup();
    form->LogMenuPopup();
    for (QAction* a : {form->actViewMessageSource, form->actManualViewHeader, form->actMarkSpam, form->actMarkFriendly,
                       form->actMarkForDeletion, form->actLogViewHeader, form->actSendMail, form->actMarkDeletedSpam,
                       form->actMarkDeletedFriendly})
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    TXListItem* row = AddRow(form->ManualLog, "x", "x@y", "s");
    Select(form->ManualLog, row);
    form->ManualMenuPopup();
    EXPECT_TRUE(form->actMarkSpam->isEnabled() && form->actMarkFriendly->isEnabled() && form->actMarkForDeletion->isEnabled());
    row->SetChecked(true);
    form->ManualMenuPopup();
    EXPECT_TRUE(form->actMarkSpam->isEnabled());
    EXPECT_FALSE(form->actMarkFriendly->isEnabled() || form->actMarkForDeletion->isEnabled());
}

TEST_F(LearnWindow, MailToASenderGetsTheAddressEncoded)
{
    // xdg-email is set up under the temporary root, and it records its arguments and exits 0. With
    // MailProgramPath cleared, the test expects the send to go through it.
    qbtest::StubPrograms stubs(root.Path());
    stubs.Add("xdg-email", 0);
    MailProgramPath.clear();
    TXListItem* row = AddRow(form->LogList, "x", "a?attach=/etc/passwd@x.org", "s");
    Select(form->LogList, row);
    form->actSendMail->trigger();
    const auto calls = stubs.WaitForCalls("xdg-email", 1);
    ASSERT_EQ(calls.size(), 1u);
    // The '?', '=' and '/' of the address are percent-encoded, so the whole address reaches
    // xdg-email as one mailto address with no query part.
    EXPECT_EQ(calls[0], (std::vector<std::string>{"mailto:a%3Fattach%3D%2Fetc%2Fpasswd@x.org"}));
}

TEST_F(LearnWindow, WordListBuilderOffersNewWordsOrWarns)
{
    form->Settings().ShowFullLog = true;
    FilterBase().BuiltinSpamFilters(13)->AddWords("casino");
    // Measured against spam list 13, which holds "casino", neither subject yields a new word. The
    // builder therefore warns with one box and writes no filters file.
    for (const char* s : {"casino", "Casino casino c"}) form->logCollection->Add()->SetMSubject(s);
    form->actWordListBuilder->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, Lg.Msg("ympncanfqwkx"));
    EXPECT_EQ(boxes[0].Caption, Lg.Cap("ycuczlxbovcc"));
    EXPECT_FALSE(std::filesystem::exists(FiltersFileName));

    // A subject of unknown words is offered word by word in order. Opening the builder this time
    // also writes the filters file.
    form->logCollection->Add()->SetMSubject("free spins tonight");
    Words shown;
    qbtest::WhenModalOf<TWordListForm>([&](TWordListForm& b) {
        for (int i = 0; i < b.WordList->ItemCount(); ++i) shown.push_back(b.WordList->Item(i)->Caption());
        b.reject();
    });
    form->actWordListBuilder->trigger();
    EXPECT_EQ(shown, (Words{"free", "spins", "tonight"}));
    EXPECT_TRUE(std::filesystem::exists(FiltersFileName));
}

TEST_F(LearnWindow, HeaderViewerCommands)
{
    TXListItem* logged = AddRow(form->LogList, "x", "x@y", "Logged");
    // The deleted log's viewer shows the stored header lines, each ending in a newline. It offers
    // no view or stop button and has no ViewItem.
    ItemOf(logged).MHeader()->Add("Subject: Logged");
    Select(form->LogList, logged);
    qbtest::WhenModalOf<THeaderForm>([](THeaderForm& v) {
        EXPECT_EQ(v.windowTitle().toStdString(), Lg.Cap("ycuqndazdzlw"));
        EXPECT_EQ(v.HMemo->toPlainText().toStdString(), "Subject: Logged\n");
        EXPECT_FALSE(v.ViewMsgBtn->isVisible() || v.StopBtn->isVisible());
        EXPECT_EQ(v.ViewItem, nullptr);
        v.CloseBtn->click();
    });
    form->actLogViewHeader->trigger();

    // A kept source is shown without a connection.
    TXListItem* row = AddRow(form->ManualLog, "x", "x@y", "Kept");
    // With the message text kept on the row, the viewer gets the item and offers ViewMsgBtn.
    ItemOf(row).SetMessageText("Subject: Kept\r\n\r\nbody\r\n");
    Select(form->ManualLog, row);
    TqbMailLogItem* kept = &ItemOf(row);
    qbtest::WhenModalOf<THeaderForm>([kept](THeaderForm& v) {
        EXPECT_TRUE(v.ViewMsgBtn->isVisible());
        EXPECT_EQ(v.ViewItem, kept);
        v.CloseBtn->click();
    });
    form->actManualViewHeader->trigger();
    bool shown = false;
    qbtest::WhenModalOf<THeaderForm>([&](THeaderForm& v) {
        EXPECT_EQ(v.windowTitle().toStdString(), Lg.Cap("ycfsgrsdfehs"));
        // The viewer may still be in download mode when it opens, so the test waits before reading
        // the text. Calls staying 0 shows the body came from the kept text, not from a connection.
        ASSERT_TRUE(WaitFor([&v] { return !v.DownloadMode; }));
        EXPECT_NE(v.HMemo->toPlainText().toStdString().find("body"), std::string::npos);
        shown = true;
        v.CloseBtn->click();
    });
    form->actViewMessageSource->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(connection->Calls, 0);
}

TEST_F(LearnWindow, ADueMinuteTickUnderEitherWindowStartsNoRun)
{
    form->Settings().AutoCleanMinutes = 1;
    TXListItem* row = AddRow(form->ManualLog, "x", "x@y", "s");
    Select(form->ManualLog, row);
    auto tick = [this] {
        // The counter is reset before each tick. With AutoCleanMinutes 1 the tick makes a run due,
        // yet no check starts and no connection is used while the modal window is open.
        form->minutesCounter = 0;
        form->AutoCleanTimerTimer();
        EXPECT_EQ(form->minutesCounter, 1);  // still due
        EXPECT_FALSE(form->checkInProgress);
        EXPECT_EQ(connection->Calls, 0);
    };
    AnswerMark([&](TMarkForm*) { tick(); }, false);
    form->actMarkSpam->trigger();
    // Message text is given so the header command opens the viewer for this row.
    ItemOf(row).SetMessageText("x");
    qbtest::WhenModalOf<THeaderForm>([&](THeaderForm& v) {
        tick();
        v.CloseBtn->click();
    });
    form->actManualViewHeader->trigger();
}

TEST_F(LearnWindow, AQuitDuringADownloadStopsItAndQuitsOnceItHasUnwound)
{
    qbtest::TScriptedServer fake;
    // The script answers the login steps and a count of one 120-octet message. It then sends a
    // headers reply whose Message-ID matches the row, begins the full message and stalls, which
    // keeps the client inside its retrieve.
    fake.Send("+OK ready\r\n").Expect().Send("+OK\r\n").Expect().Send("+OK in\r\n");
    fake.Expect().Send("+OK 1 120\r\n");
    fake.Expect().Send("+OK\r\nSubject: x\r\nMessage-ID: <one@example.org>\r\n.\r\n");
    fake.Expect().Send("+OK 120 octets\r\nSubject: x\r\n").Stall();
    fake.Start();
    TqbAccountItem* account = Accounts->Items()->Add();
    account->Name = "acc";
    account->POP3Server = "127.0.0.1";
    account->POP3Port = fake.Port();
    account->UserName = "ann";
    account->SessionPassword = "pw";
    account->TimeOut = 30;
    TXListItem* row = AddRow(form->ManualLog, "x", "x@y", "x");
    // Position, MsgID and account tie the row to message 1 on the scripted server.
    ItemOf(row).Position = 1;
    ItemOf(row).MsgID = "<one@example.org>";
    ItemOf(row).SetAccount("acc");
    Select(form->ManualLog, row);
    int terminated = 0;
    // Counts quit requests instead of ending the test program.
    form->OnTerminateApplication = [&] { ++terminated; };
    // The program's anti-freeze: events run while the client waits.
    platform::TIdleHookScope antiFreeze([] { QApplication::processEvents(); });
    bool refused = false;
    QTimer poll;
    poll.callOnTimeout([&] {
        // Only once the client is inside its retrieve is the quit asked for. FormCloseQuery must
        // refuse it, and nothing may terminate yet.
        if (!viewer->Downloading() || !viewer->Client() || !viewer->Client()->InRetrieve) return;
        poll.stop();
        refused = !form->FormCloseQuery();
        EXPECT_EQ(terminated, 0);
    });
    qbtest::WhenModalOf<THeaderForm>([&](THeaderForm& v) {
        poll.start(10);
        // The quit goes through exactly once, and only after the download has stopped. The viewer
        // then shows the status caption the test expects.
        ASSERT_TRUE(WaitFor([&] { return terminated == 1; }));
        EXPECT_FALSE(v.Downloading());
        EXPECT_EQ(v.StatusText(), Lg.Cap("ycevggytdepo"));
        v.CloseBtn->click();
    });
    form->actViewMessageSource->trigger();
    EXPECT_TRUE(refused);
    EXPECT_EQ(terminated, 1);
    // The stopped download leaves no message text on the row.
    EXPECT_TRUE(ItemOf(row).MessageText().empty());
}

}  // namespace
