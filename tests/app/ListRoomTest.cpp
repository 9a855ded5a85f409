// The room of the main window's lists and of the progress window over two starts: the
// progress window fits the column widths stored at the last start (a long account name, and
// the last column stored at its own width, not at the room it filled), and the left-on-server
// list of a wide window gives its room to the columns whose texts are cut before the short
// last column, and the Statistics panel lends a long account name the room of its columns
// with short texts.
#include <QHeaderView>
#include <QScrollBar>

#include "app/qbIni.h"
#include "app/qbSettings.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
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
    WriteSettings([](TQuellboxIni& ini) {
        ini.StartHelp = false;
        ini.Form_Width = 1270;
        ini.Form_Height = 600;
    });
    ASSERT_TRUE(WriteCheckableAccountsFile(DataFolder() + "Accounts.ini"));
    Make();
    ASSERT_TRUE(form->Tray->Open());
    ASSERT_TRUE(WaitForDataLoad());
    ASSERT_EQ(form->width(), 1270);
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
