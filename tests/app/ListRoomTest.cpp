// The room of the main window's lists and of the progress window over two starts: the
// progress window fits the column widths stored at the last start (a long account name, and
// the last column stored at its own width, not at the room it filled), and the left-on-server
// list of a wide window gives its room to the columns whose texts are cut before the short
// last column, and the Statistics panel and the deleted log lend a long account name the room
// of their columns with short texts.
#include <QHeaderView>
#include <QScrollBar>

#include <functional>
#include <string>
#include <vector>

#include "app/qbIni.h"
#include "app/qbSettings.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "mail/qbMailLog.h"
#include "tests/app/MainFormFixture.h"

namespace {

class ListRoomTest : public TMainFormFixture {
protected:
    // Each column's width, own width and whole width, and the view's width.
    static std::string Columns(const TXCustomListView& list)
    {
        std::string text;
        for (int c = 0; c < list.columnCount(); ++c)
            text += std::to_string(list.columnWidth(c)) + "/" + std::to_string(list.ColumnStoredWidth(c)) + "/" +
                    std::to_string(list.WholeColumnWidth(c)) + " ";
        return text + "view " + std::to_string(list.viewport()->width());
    }
    // Every column lies within the list's view: nothing needs the horizontal scroll bar.
    static void ExpectColumnsInView(const QTreeView& list)
    {
        const int last = list.header()->count() - 1;
        EXPECT_LE(list.header()->sectionViewportPosition(last) + list.columnWidth(last), list.viewport()->width());
        EXPECT_LE(list.header()->length(), list.viewport()->width());
        EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    }
    // Starts the program in a window 1270 pixels wide, with the accounts named (or the
    // checkable accounts) and the settings changed as given.
    void StartWide(const std::vector<std::string>& accounts, const std::function<void(TQuellboxIni&)>& change)
    {
        WriteSettings([&](TQuellboxIni& ini) {
            ini.StartHelp = false;
            ini.Form_Width = 1270;
            ini.Form_Height = 600;
            if (change) change(ini);
        });
        const std::string file = DataFolder() + "Accounts.ini";
        ASSERT_TRUE(accounts.empty() ? WriteCheckableAccountsFile(file) : WriteCheckableAccountsFile(file, accounts));
        Make();
        ASSERT_TRUE(form->Tray->Open());
        ASSERT_TRUE(WaitForDataLoad());
        ASSERT_EQ(form->width(), 1270);
    }
    // Starts the program, shows the progress window with the account's row as a run fills it.
    void StartAndShowProgress()
    {
        Make();
        ASSERT_TRUE(form->Tray->Open());
        ASSERT_TRUE(WaitForDataLoad());
        ASSERT_EQ(Accounts->Items()->Count(), 1);
        form->AddWorkRow(Accounts->Items()->GetItem(0));
        accWork->SetRow(0, "Finished", "3 (2.40 KB)", "1 (1.20 KB)");
        accWork->show();
        ASSERT_TRUE(WaitFor([this] { return accWork->isVisible(); }));
        QApplication::processEvents();
    }
};

}  // namespace

TEST_F(ListRoomTest, TheProgressWindowFitsItsStoredColumnsAtTheNextStart)
{
    const std::string name = "Alice at the Dovecot office mail account";
    ASSERT_EQ(name.size(), 40u);
    WriteSettings([](TQuellboxIni& ini) { ini.StartHelp = false; });
    ASSERT_TRUE(WriteCheckableAccountsFile(DataFolder() + "Accounts.ini", {name}));

    StartAndShowProgress();
    TXCustomListView* list = accWork->AccountList;
    EXPECT_GE(list->columnWidth(0), list->WholeColumnWidth(0));
    ExpectColumnsInView(*list);
    // The user widens the window: the last column fills the room, and keeps its own width.
    accWork->resize(accWork->width() + 200, accWork->height());
    QApplication::processEvents();
    ExpectColumnsInView(*list);
    const int ownLast = list->ColumnStoredWidth(3);
    EXPECT_GT(list->columnWidth(3), ownLast);
    accWork->hide();
    ASSERT_TRUE(form->FormCloseQuery());
    const std::string stored = ReadSettings()->AccWorkColumnWidths;
    EXPECT_EQ(ColumnWidthsFromText(stored, AccWorkColumnCount)[3], ownLast);

    // The next start: the stored widths, the window fitted to them.
    form.reset();
    StartAndShowProgress();
    list = accWork->AccountList;
    EXPECT_EQ(list->ColumnStoredWidth(0), ColumnWidthsFromText(stored, AccWorkColumnCount)[0]);
    EXPECT_GE(list->columnWidth(0), list->WholeColumnWidth(0));
    ExpectColumnsInView(*list);
    EXPECT_GE(list->columnWidth(3), list->WholeColumnWidth(3)) << "\"Messages Deleted\" shows whole";
    EXPECT_TRUE(qbtest::SaveScreen(*accWork, "ListRoomTest", "ProgressSecondStart"));
    // Stored again, the widths are the same: nothing grows from start to start.
    accWork->hide();
    ASSERT_TRUE(form->FormCloseQuery());
    EXPECT_EQ(ReadSettings()->AccWorkColumnWidths, stored);
}

// At 1270 pixels the left-on-server list has room beside its designed columns: the sender,
// the subject and the size get what they lack to show whole before the short Term column
// takes the rest; the widths stored are still the columns' own.
TEST_F(ListRoomTest, AWideWindowGivesItsRoomToTheCutColumnsFirst)
{
    ASSERT_NO_FATAL_FAILURE(StartWide({}, {}));
    TXCustomListView& list = *form->ManualLog;
    form->StoreLayout();
    const std::string own = form->qbIni->ManualColumnWidths;

    const char* texts[] = {"12/14/2026 09:15",
                           "Gregory Pygmy of the long name",
                           "gregory.pygmy@example.org",
                           "Your quarterly account statement",
                           "1484.06 KB",
                           "home",
                           "Spam Words in Subject",
                           "offer"};
    for (int i = 0; i < 3; ++i)
        list.AddItem([&](TXListItem& row) {
            for (int column = 0; column < 8; ++column) row.SetSubItem(column, texts[column]);
        });
    ASSERT_TRUE(WaitFor([&] { return list.columnWidth(4) >= list.WholeColumnWidth(4); }, 3000)) << Columns(list);
    for (int column : {2, 3, 4, 5, 6, 7}) EXPECT_GE(list.columnWidth(column), list.WholeColumnWidth(column)) << column;
    ExpectColumnsInView(list);
    int total = 0;
    for (int column = 0; column < list.columnCount(); ++column) total += list.columnWidth(column);
    EXPECT_EQ(total, list.viewport()->width()) << "the short Term column has what the others leave";
    EXPECT_TRUE(qbtest::SaveScreen(*form, "ListRoomTest", "MainWindow1270"));
    form->StoreLayout();
    EXPECT_EQ(form->qbIni->ManualColumnWidths, own);
}

// At the window's designed width a long account name in the Statistics panel takes the room
// that the columns beside it do not use ("Failed", nothing deleted, a short lifetime count),
// as the accounts list does; the widths stored are still the columns' own.
TEST_F(ListRoomTest, TheStatisticsLendTheRoomOfShortColumnsToACutAccountName)
{
    const std::string name = "Alice at the Dovecot office mail account of the long name";
    WriteSettings([](TQuellboxIni& ini) { ini.StartHelp = false; });
    ASSERT_TRUE(WriteCheckableAccountsFile(DataFolder() + "Accounts.ini", {name}));
    Make();
    ASSERT_TRUE(form->Tray->Open());
    ASSERT_TRUE(WaitForDataLoad());
    TXCustomListView& list = *form->AccountLog;
    ASSERT_EQ(list.ItemCount(), 1);
    form->StoreLayout();
    const std::string own = form->qbIni->AccountColumnWidths;
    // As a run that failed leaves the row.
    list.Item(0)->SetSubItem(2, Lg.Cap("yctkyubkblfa"));
    list.Item(0)->SetSubItem(3, std::string());
    ASSERT_TRUE(WaitFor([&] { return list.columnWidth(2) >= list.WholeColumnWidth(2); }, 30000)) << Columns(list);
    for (int column : {3, 4, 5}) EXPECT_GE(list.columnWidth(column), list.WholeColumnWidth(column)) << column;
    ExpectColumnsInView(list);
    EXPECT_TRUE(qbtest::SaveScreen(*form, "ListRoomTest", "StatisticsLongAccountName"));
    form->StoreLayout();
    EXPECT_EQ(form->qbIni->AccountColumnWidths, own);
}

// At 1270 pixels the deleted log cuts a long account name when the sender, the address and
// the subject take the room beside the columns; the Term column with a short term and the
// empty Reply column lend it what they do not use. The widths the user stored are kept: they
// are the columns' own widths at the next store.
TEST_F(ListRoomTest, TheDeletedLogLendsTheRoomOfShortColumnsToACutAccountName)
{
    const std::string name = "Alice at the Dovecot office mail account";
    // The user's widths: each column's title whole, a wide Term column.
    const std::string userWidths = "20,140,150,150,220,80,110,170,150,60,";
    ASSERT_NO_FATAL_FAILURE(StartWide({name}, [&](TQuellboxIni& ini) { ini.DeletedColumnWidths = userWidths; }));
    TXCustomListView& list = *form->LogList;
    form->StoreLayout();
    ASSERT_EQ(form->qbIni->DeletedColumnWidths, userWidths);

    for (int i = 0; i < 3; ++i) {
        TqbMailLogItem* item = form->logCollection->Add();
        item->MDate = 46000.39 + i;
        item->SetMFrom("Gregory Pygmy " + std::to_string(i));
        item->SetEmail("gregory.pygmy.of.the.long.name@example.org");
        item->SetMSubject("Your quarterly account statement and the offer of the month");
        item->MBytes = 1519680;
        item->SetAccount(name);
        item->Filter = "Spam Words in Subject";
        item->FilterTerm = "offer";
        form->AddMailRow(&list, item);
    }
    const int account = 6, term = 8;
    EXPECT_TRUE(WaitFor([&] { return list.columnWidth(account) >= list.WholeColumnWidth(account); }, 3000))
        << Columns(list);
    for (int column = 1; column < list.columnCount(); ++column) {
        if (column == 3 || column == 4) continue;  // the long address and subject take what is left
        EXPECT_GE(list.columnWidth(column), list.WholeColumnWidth(column)) << column << ": " << Columns(list);
    }
    EXPECT_LT(list.columnWidth(term), list.ColumnStoredWidth(term)) << "the Term column lent its room";
    ExpectColumnsInView(list);
    EXPECT_TRUE(qbtest::SaveScreen(*form, "ListRoomTest", "DeletedLogLongAccountName"));
    form->StoreLayout();
    EXPECT_EQ(form->qbIni->DeletedColumnWidths, userWidths);
}
