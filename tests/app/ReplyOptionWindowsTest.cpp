// The auto-reply windows (switches per account, message editor and preview) and the option
// windows (export format, log options, sounds, auto-accept passwords with their term list).
// Modal dialogs are answered from a zero timer inside their loop; message boxes by a test
// XMessageDialog; sounds by a recording player.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QGroupBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/EditMsgF.h"
#include "app/ExportLogF.h"
#include "app/FrPasswordF.h"
#include "app/MaintenanceF.h"
#include "app/MessageF.h"
#include "app/PreviewMsgF.h"
#include "app/SoundF.h"
#include "app/EditFilterF.h"
#include "app/qbOptionsEdit.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XStringList.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "mail/qbFilterIni.h"
#include "mail/qbFilters.h"
#include "shared/gui/KvRichEdOLE.h"
#include "support/Screens.h"
#include "support/TempRoot.h"
#include "tests/app/AccountsWindowFixture.h"
#include "tests/app/ModalHelper.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/ui/FileDialogAnswer.h"
#include "ui/XListView.h"

namespace {

// Records each file name it is asked to play instead of playing it, so the test can check which
// files the sound window picks and in what order.
class TRecordingPlayer : public ISoundPlayer {
public:
    void Play(const std::string& fileName) override { played.push_back(fileName); }
    std::vector<std::string> played;
};

// Builds on TAccountsWindowTest and adds helpers that fill in an account and select a list row.
class ReplyOptionWindowsTest : public TAccountsWindowTest {
protected:
    TqbAccountItem* AddAccount(const std::string& name)
    {
        TqbAccountItem* a = main.accounts.Items()->Add();
        a->Name = name;
        a->RealName = "Ann";
        a->EMail = "ann@" + name + ".example";
        a->SMTPServer = "smtp.example";
        return a;
    }
    // Makes the row current the way a click would, so the form's selection handlers run. Row 0 is
    // the first account added.
    static void Select(TXCustomListView* list, int row) { list->setCurrentItem(list->Item(row)); }
};

}  // namespace

TEST_F(ReplyOptionWindowsTest, AutoReplyBoxesFollowTheSelectedAccount)
{
    // home has auto-reply switched on with the Normal reason. bare loses its SMTP server, which
    // later brings up the warning.
    TqbAccountItem* home = AddAccount("home");
    TqbAccountItem* bare = AddAccount("bare");
    bare->SMTPServer.clear();
    home->AutoReply = true;
    home->AutoReplyNormal = true;
    // The form reads the accounts when it is created, so they must be set up before this line.
    std::unique_ptr<TMessageForm> form(TXForm::Create<TMessageForm>());
    EXPECT_EQ(form->windowTitle(), "Auto Reply Options");
    ASSERT_EQ(form->UsersList->ItemCount(), 2);
    // Sub-item 0 holds the account name, and rows follow the order the accounts were added.
    EXPECT_EQ(form->UsersList->Item(1)->SubItem(0), "bare");
    // Nothing selected: every box off and disabled.
    EXPECT_FALSE(form->AutoReplyChk->isEnabled());
    EXPECT_FALSE(form->EditBtn->isEnabled());

    // Selecting shows the account without writing to it.
    Select(form->UsersList, 0);
    // Auto is ticked while Normal, one of its automatic reasons, is set on the account.
    EXPECT_TRUE(form->AutoReplyChk->isChecked());
    EXPECT_TRUE(form->AutoChk->isChecked());
    EXPECT_TRUE(form->NormalChk->isChecked());
    EXPECT_TRUE(form->ShangrilaChk->isEnabled());
    EXPECT_FALSE(form->ShangrilaChk->isChecked());
    EXPECT_TRUE(form->EditBtn->isEnabled());
    // Only showing the account leaves the modified flag false; clicking a box is what writes.
    EXPECT_FALSE(AccountsModified);
    form->show();
    qbtest::SaveScreen(*form, "app", "MessageForm");

    // Unticking Auto clears and disables the three automatic reasons; Manual stays.
    form->ManualChk->click();
    // The click writes to the account at once, not only when OK is pressed.
    EXPECT_TRUE(home->AutoReplyManual);
    form->AutoChk->click();
    EXPECT_FALSE(form->NormalChk->isChecked());
    EXPECT_FALSE(form->NormalChk->isEnabled());
    EXPECT_FALSE(form->NormalLabel->isEnabled());
    EXPECT_FALSE(home->AutoReplyNormal);
    EXPECT_TRUE(home->AutoReplyManual);
    EXPECT_TRUE(form->ManualChk->isChecked());
    // Any write through the boxes sets the flag, and OK later clears it by saving.
    EXPECT_TRUE(AccountsModified);

    // Switched off: all cleared; on again: Auto and Shangrila, the others stay off.
    form->AutoReplyChk->click();
    // Switching auto-reply off clears every reason and disables the reason boxes.
    EXPECT_FALSE(home->AutoReply || home->AutoReplyManual || home->AutoReplyShangrila);
    EXPECT_FALSE(form->ManualChk->isEnabled());
    EXPECT_TRUE(messages.empty());
    // Switching it on again gives a fixed starting set, Auto with Shangrila only. The earlier
    // Manual choice does not come back.
    form->AutoReplyChk->click();
    EXPECT_TRUE(home->AutoReply && home->AutoReplyShangrila);
    EXPECT_FALSE(home->AutoReplyAggressive || home->AutoReplyNormal || home->AutoReplyManual);
    EXPECT_TRUE(form->AutoChk->isChecked());
    EXPECT_TRUE(messages.empty());  // home has its sender data

    // An account without SMTP server: the warning, and the switch stays on.
    Select(form->UsersList, 1);
    {
        // The warning box is answered with OK for as long as scope lives, and its text is added to
        // messages.
        auto scope = Answer(mrOk);
        form->AutoReplyChk->click();
    }
    // Exactly one warning, compared through its language key.
    EXPECT_EQ(messages, (std::vector<std::string>{Lg.Msg("ymxxubuqesqu")}));
    // The warning does not undo the switch.
    EXPECT_TRUE(bare->AutoReply);
    EXPECT_TRUE(form->AutoReplyChk->isChecked());

    // Closing saves the accounts.
    form->OKBtn->click();
    // OK saves the accounts, which clears the modified flag and writes AccountsFileName.
    EXPECT_FALSE(AccountsModified);
    EXPECT_TRUE(std::filesystem::exists(AccountsFileName));
}

// A long account name takes the room beside its column before it is cut.
TEST_F(ReplyOptionWindowsTest, ALongAccountNameTakesTheRoomBesideItsColumn)
{
    // A name wider than the column's stored width of 200, so the column has to grow to show it.
    AddAccount("Alice at the Dovecot office mail account");
    AddAccount("home");
    std::unique_ptr<TMessageForm> form(TXForm::Create<TMessageForm>());
    form->show();
    ASSERT_TRUE(qbtest::WaitFor([&] { return form->isVisible(); }));
    TXCustomListView& list = *form->UsersList;
    // needed is the width that shows the whole name. room is what the viewport leaves beside the
    // stored widths of columns 0 and 1, and it can be negative.
    const int needed = list.WholeColumnWidth(1);
    const int room = list.viewport()->width() - list.ColumnStoredWidth(0) - list.ColumnStoredWidth(1);
    // As much of the name as the room allows, and the whole name where it suffices.
    ASSERT_TRUE(qbtest::WaitFor([&] { return list.columnWidth(1) == std::min(needed, 200 + std::max(0, room)); }));
    EXPECT_TRUE(qbtest::SaveScreen(*form, "app", "MessageForm-LongNameDesigned"));
    // Widening the form by the whole needed width leaves enough room for the full name.
    form->resize(form->width() + needed, form->height());
    ASSERT_TRUE(qbtest::WaitFor([&] { return list.columnWidth(1) >= needed; }));
    // The stored width stays 200; the wider display does not change it.
    EXPECT_EQ(list.ColumnStoredWidth(1), 200);
    EXPECT_TRUE(qbtest::SaveScreen(*form, "app", "MessageForm-LongName"));
}

TEST_F(ReplyOptionWindowsTest, MessageIsTakenOnOkOnlyAndPreviewed)
{
    TqbAccountItem* home = AddAccount("home");
    home->CustomMessage = "Old text";
    // Globals that the preview puts around the message. Their two placeholders come out empty
    // here.
    AutoReplyHeader = "Your mail <!--SUBJECT--> to <!--email--> was deleted.";
    AutoReplyFooter = "-- Quellbox";
    std::unique_ptr<TMessageForm> form(TXForm::Create<TMessageForm>());
    Select(form->UsersList, 0);

    // The close box discards the edit.
    qbtest::WhenModalOf<TEditMsgForm>([](TEditMsgForm& e) {
        EXPECT_EQ(e.RE->SaveToString(), "Old text");
        e.RE->setPlainText("Thrown away");
        // Rejecting acts as the close box: the typed text is dropped.
        e.reject();
    });
    form->EditBtn->click();
    EXPECT_EQ(home->CustomMessage, "Old text");
    EXPECT_FALSE(AccountsModified);

    // Second round: type two lines, open the preview from inside the editor's loop, then close
    // with CloseBtn, which keeps the text.
    qbtest::WhenModalOf<TEditMsgForm>([](TEditMsgForm& e) {
        e.RE->setPlainText("First line\nSecond line");
        qbtest::SaveScreen(e, "app", "EditMsgForm");
        // Registered before Button1 is clicked, so it is waiting when the preview's own loop
        // starts.
        qbtest::WhenModalOf<TPreviewMsgForm>([&e](TPreviewMsgForm& p) {
            // Header, message and footer are joined by CR LF, and the typed "\n" also comes back
            // as CR LF.
            EXPECT_EQ(p.RE->SaveToString(), "Your mail  to  was deleted.\r\nFirst line\r\nSecond line\r\n-- Quellbox");
            EXPECT_TRUE(p.RE->isReadOnly());
            // The preview opens 20 pixels right of and below the editor's frame corner.
            EXPECT_EQ(p.pos(), e.frameGeometry().topLeft() + QPoint(20, 20));
            qbtest::SaveScreen(p, "app", "PreviewMsgForm");
            p.CloseBtn->click();
        });
        e.Button1->click();
        e.CloseBtn->click();
    });
    form->EditBtn->click();
    EXPECT_EQ(home->CustomMessage, "First line\r\nSecond line");
    EXPECT_TRUE(AccountsModified);
    // Cleared so later tests see no header or footer.
    AutoReplyHeader.clear();
    AutoReplyFooter.clear();
}

TEST_F(ReplyOptionWindowsTest, ExportFormatChoice)
{
    std::unique_ptr<TExportLogForm> form(TXForm::Create<TExportLogForm>());
    // Text is the preselected format.
    EXPECT_TRUE(form->TextBtn->isChecked());
    EXPECT_EQ(form->GroupBox->title(), "Export log as:");
    qbtest::SaveScreen(*form, "app", "ExportLogForm");
}

TEST_F(ReplyOptionWindowsTest, ClearOldEntriesNowActsEvenWhenCancelled)
{
    // The Session log box shows the opposite of ShowFullLog, so true here leaves it unchecked.
    main.ini.ShowFullLog = true;
    main.ini.DeleteLog = true;
    main.ini.DeleteLogDays = 7;
    std::unique_ptr<TMaintenanceForm> form(TXForm::Create<TMaintenanceForm>());
    form->LoadFrom(main.ini);
    EXPECT_FALSE(form->SessionLogChk->isChecked());
    EXPECT_TRUE(form->AutoClearChk->isChecked());
    // DeleteLogDays 7 selects the entry at index 1.
    EXPECT_EQ(form->AutoClearBox->currentIndex(), 1);
    EXPECT_EQ(form->AutoClearBox->itemText(4), "a year");
    qbtest::SaveScreen(*form, "app", "MaintenanceForm");

    // Clear now acts on the entry chosen at that moment and writes its days to main.ini, even
    // though the dialog then closes through Close.
    qbtest::WhenModalOf<TMaintenanceForm>([](TMaintenanceForm& m) {
        m.AutoClearBox->setCurrentIndex(4);
        m.ClearNowBtn->click();
        m.CloseBtn->click();
    });
    EXPECT_EQ(form->exec(), QDialog::Rejected);
    EXPECT_EQ(main.ini.DeleteLogDays, 356);
    // The main window's calls, in the order the clearing makes them.
    EXPECT_EQ(main.calls, (std::vector<std::string>{"reset", "delete 356", "reload file"}));
    main.ini.DeleteLogDays = 90;
    // A second value loads and reads back unchanged.
    form->LoadFrom(main.ini);
    EXPECT_EQ(form->ChosenDays(), 90);
}

TEST_F(ReplyOptionWindowsTest, SoundBrowseAndTest)
{
    // mail.wav and failed.wav in SoundFolder are the program's default sounds, and own.mp3 is the
    // user's own mail sound. gone.wav is never created.
    std::ofstream(dir.Path() + "mail.wav") << "x";
    std::ofstream(dir.Path() + "failed.wav") << "x";
    const std::string own = dir.Path() + "own.mp3";
    std::ofstream(own) << "x";
    TRecordingPlayer player;
    // The form plays through the recorder, so the test actions reach played.
    std::unique_ptr<TSoundForm> form(TXForm::Create<TSoundForm>(&player));
    form->SoundFolder = dir.Path();
    main.ini.EnableSound = false;
    main.ini.DefaultSound = true;
    main.ini.MailSound = own;
    main.ini.FailedSound = dir.Path() + "gone.wav";
    form->LoadFrom(main.ini);
    // The filter lists pairs of description and patterns, separated by |.
    EXPECT_EQ(form->OpenDialog1.Filter, "Sound files (*.mid;*.mp3;*.wav)|*.mid;*.mp3;*.wav|All files (*.*)|*.*");
    EXPECT_EQ(form->OpenDialog1.Title, "Open file");
    form->show();
    qbtest::SaveScreen(*form, "app", "SoundForm");

    // Default sounds: the program's files, even with sound off and an own file held.
    form->actMailSoundTest->trigger();
    // Both default files play although EnableSound is false, so testing a sound ignores that
    // setting.
    form->actFailedSoundTest->trigger();
    // Own files: the held ones; a missing one is not played.
    form->DefaultSoundChk->setChecked(false);
    form->actMailSoundTest->trigger();
    // The own failed sound gone.wav does not exist and is skipped, so three plays in all.
    form->actFailedSoundTest->trigger();
    EXPECT_EQ(player.played, (std::vector<std::string>{dir.Path() + "mail.wav", dir.Path() + "failed.wav", own}));

    // Browse starts at the held file and takes the chosen one; a cancelled choice keeps it.
    const std::string chosen = dir.Path() + "chosen.wav";
    std::ofstream(chosen) << "x";
    std::vector<std::string> starts;
    // Serves the first dialog, the Browse for the failed sound. It records the folder the dialog
    // opened in and accepts chosen.wav.
    qbtest::AnswerNextFileDialog([&](QFileDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Open file");
        // The slash is added to match the form dir.Path() gives.
        starts.push_back(FileNameFromQString(d.directory().absolutePath()) + "/");
        d.selectFile(FileNameToQString(chosen));
        static_cast<QDialog&>(d).accept();
    });
    form->actFailedSound->trigger();
    // The next dialog, for the mail sound, is cancelled with an empty choice.
    qbtest::ChooseInNextFileDialog("");
    form->actMailSound->trigger();
    // Only the first dialog records a folder. It opened in the folder of the held failed sound,
    // although that file is missing.
    EXPECT_EQ(starts, (std::vector<std::string>{dir.Path()}));
    EXPECT_EQ(form->HeldFailedSound, chosen);
    // The cancelled choice leaves the held mail sound unchanged.
    EXPECT_EQ(form->HeldMailSound, own);
    form->EnableSoundChk->setChecked(true);
    // Writes the check boxes and held files back to the ini.
    form->SaveTo(main.ini);
    EXPECT_TRUE(main.ini.EnableSound);
    EXPECT_FALSE(main.ini.DefaultSound);
    EXPECT_EQ(main.ini.FailedSound, chosen);
}

TEST_F(ReplyOptionWindowsTest, PasswordListAddsEditsRemovesAndClears)
{
    std::unique_ptr<TFrPasswordForm> form(TXForm::Create<TFrPasswordForm>());
    TTermListView* list = form->WordList;
    form->show();
    TStringList start;
    start.Add("one");
    start.Add("two");
    list->Fill(start);
    // A click into the list with nothing selected adds an empty term in edit.
    QMouseEvent click(QEvent::MouseButtonRelease, QPointF(5, 150), QPointF(5, 150), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // The release lands on no row, as the third item added by it shows.
    QApplication::sendEvent(list->viewport(), &click);
    EXPECT_EQ(list->ItemCount(), 3);
    EXPECT_TRUE(list->Editing());
    // Ends the edit so the next key goes to the list rather than the editor.
    list->CommitEdit();
    // Down on the last row adds; on another row it only moves.
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    // The new empty term is the current last row, so Down adds a fourth.
    QApplication::sendEvent(list, &down);
    EXPECT_EQ(list->ItemCount(), 4);
    list->CommitEdit();
    list->setCurrentItem(list->Item(0));
    QApplication::sendEvent(list, &down);
    EXPECT_EQ(list->ItemCount(), 4);
    // From row 0, Down only moves to row 1.
    EXPECT_EQ(list->Selected(), list->Item(1));
    // Enter edits the selected term; with Ctrl it does nothing of the kind.
    QKeyEvent ctrlEnter(QEvent::KeyPress, Qt::Key_Return, Qt::ControlModifier);
    QApplication::sendEvent(list, &ctrlEnter);
    EXPECT_FALSE(list->Editing());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(list, &enter);
    EXPECT_TRUE(list->Editing());
    list->CommitEdit();
    // Removes the current term "two", leaving "one" and the two empty terms that were added.
    form->RemoveBtn->click();
    EXPECT_EQ(list->Captions(), (std::vector<std::string>{"one", "", ""}));
    {
        // Clear asks first, and No keeps all three terms.
        auto scope = Answer(mrNo);
        form->ClearBtn->click();
    }
    EXPECT_EQ(list->ItemCount(), 3);
    {
        auto scope = Answer(mrYes);
        form->ClearBtn->click();
    }
    EXPECT_EQ(list->ItemCount(), 0);
    // Both clicks showed the same question, so it was recorded twice.
    EXPECT_EQ(messages, (std::vector<std::string>(2, Lg.Msg("ymyvfbmtbaha"))));
}

TEST_F(ReplyOptionWindowsTest, FriendPasswordsStoredTrimmedOnceAndPrivately)
{
    // Filters is the global the form saves through. It points to a local here and is reset at the
    // end.
    TqbFilters filters(nullptr);
    Filters = &filters;
    FiltersFileName = dir.Path() + "Filters.ini";
    FiltersModified = false;
    std::unique_ptr<TFrPasswordForm> form(TXForm::Create<TFrPasswordForm>());
    EXPECT_EQ(form->WordList->headerItem()->text(0), "List of Passwords");
    EXPECT_FALSE(form->DescriptionMemo->toPlainText().isEmpty());
    filters.FilterIni()->FrPassword()->Add("kept");
    TStringList shown;
    for (const std::string& entry : FriendPasswordEntries(*filters.FilterIni()->FrPassword())) shown.Add(entry);
    form->WordList->Fill(shown);
    form->show();
    // A padded term, a blank one, a copy of the stored term, and a copy of the first once trimmed.
    for (const char* typed : {"  open sesame ", "   ", "kept", "open sesame"}) {
        form->AddBtn->click();
        // Sets the captions directly on each new last item, with no edit open.
        form->WordList->Item(form->WordList->ItemCount() - 1)->SetCaption(typed);
    }
    qbtest::SaveScreen(*form, "app", "FrPasswordForm");
    // Cancel stores nothing.
    form->CloseBtn->click();
    // Closing without OK leaves the one stored term and writes no file.
    EXPECT_EQ(filters.FilterIni()->FrPassword()->Count(), 1);
    EXPECT_FALSE(std::filesystem::exists(FiltersFileName));

    form->show();
    // OK trims every term and drops the blank one and the repeats, keeping first-seen order.
    form->OKBtn->click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(FriendPasswordEntries(*filters.FilterIni()->FrPassword()),
              (std::vector<std::string>{"kept", "open sesame"}));
    struct stat st {};
    ASSERT_EQ(::stat(FiltersFileName.c_str(), &st), 0);
    // The file is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    TqbFilters loaded(nullptr);
    ASSERT_TRUE(loaded.LoadFilterBase(FiltersFileName, nullptr));
    EXPECT_EQ(FriendPasswordEntries(*loaded.FilterIni()->FrPassword()),
              (std::vector<std::string>{"kept", "open sesame"}));

    // A save that fails is reported with the file and left for the next save.
    FiltersFileName = dir.Path() + "no/such/folder/Filters.ini";
    form->show();
    {
        auto scope = Answer(mrOk);
        form->OKBtn->click();
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find(FiltersFileName), std::string::npos);
    // The flag stays set, so a later save tries again.
    EXPECT_TRUE(FiltersModified);

    // The auto-reply button asks the main window.
    form->spSkinButton1->click();
    // Nothing else in this test called the main window, so the auto-reply call is the only one
    // recorded.
    EXPECT_EQ(main.calls, (std::vector<std::string>{"auto reply"}));
    Filters = nullptr;
    FiltersModified = false;
}
