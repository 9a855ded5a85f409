// The main window's message lists off screen: the rows' texts and colours, the selected first
// row still readable, sorting by the column titles, the status-bar panels, the statistics
// rebuilt from the accounts, the deleted-messages log reloaded from its file (also a damaged
// one), cleared after the question, trimmed by "Clear Old Entries Now", switched to this
// session's view, and exported as XML or text through the windows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ExportLogF.h"
#include "app/MainF.h"
#include "app/MaintenanceF.h"
#include "app/qbDateText.h"
#include "app/qbDockPanel.h"
#include "app/qbEngineData.h"
#include "app/qbLogRows.h"
#include "foundation/XComponent.h"
#include "foundation/XDateUtils.h"
#include "foundation/XLanguage.h"
#include "foundation/XLanguageBuiltin.h"
#include "foundation/XLanguageWizard.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XStrUtils.h"
#include "foundation/XStringList.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "mail/qbMailLog.h"
#include "mail/qbMailLogFiler.h"
#include "shared/KvSysUtils.h"
#include "support/Screens.h"
#include "support/TempRoot.h"
#include "support/TestServers.h"
#include "tests/app/ListPanelsHelpers.h"
#include "tests/app/ModalHelper.h"
#include "tests/app/WindowTestSupport.h"
#include "tests/ui/FileDialogAnswer.h"
#include "ui/XListView.h"
#include "ui/XProgressBar.h"
#include "ui/XTrayHost.h"

namespace {

using qbtest::QuietTray;

using qbtest::ReadFile;
using qbtest::WriteFile;

struct MessageFields {
    std::string Subject;
    std::string From = "Sender";
    TDateTime Date = 45000.5;
    int32_t Bytes = 1024;
    bool Marked = false;
    bool Friend = false;
    bool Reply = false;
};

// Pixels of the row's cells (from the second column) close to colour.
int PixelsOf(TXCustomListView& list, int row, const QColor& colour)
{
    const QImage image = list.viewport()->grab().toImage();
    QRect rect = list.visualItemRect(list.Item(row));
    rect.setLeft(list.columnViewportPosition(1));
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom() && y < image.height(); ++y)
        for (int x = rect.left(); x <= rect.right() && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40)
                ++count;
        }
    return count;
}

enum class TMarkShape { None, Up, Down };

// The sort mark drawn at the left of a column title: a triangle of the marks' grey
// (90, 90, 90) pointing up or down. Letters of the title have only a few pixels of that grey.
TMarkShape TitleMark(TXCustomListView& list, int column)
{
    QHeaderView& titles = *list.header();
    const QImage image = titles.grab().toImage();
    const int left = titles.sectionViewportPosition(column);
    int top = image.height(), bottom = -1, count = 0;
    std::vector<int> widths(static_cast<size_t>(image.height()), 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = left; x < left + 20 && x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - 90) > 3 || std::abs(c.green() - 90) > 3 || std::abs(c.blue() - 90) > 3) continue;
            ++widths[static_cast<size_t>(y)];
            ++count;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (count < 15 || bottom - top < 4) return TMarkShape::None;
    const int first = widths[static_cast<size_t>(top + 1)], last = widths[static_cast<size_t>(bottom - 1)];
    return first < last ? TMarkShape::Up : first > last ? TMarkShape::Down : TMarkShape::None;
}

class MessageListsTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (LgWizard.Headers().Count() == 0) {
            ASSERT_TRUE(LgWizard.AddLanguageStream(BuiltinEnglishStream()));
        }
        ASSERT_TRUE(LgWizard.SwitchLanguage(0));
        CreateEngineObjects(&engine_);
        Accounts->Items()->Clear();
        DecodeToday();
        lastLogCleanupDay = 0;
        previous_ = XMessageDialog;
        XMessageDialog = [this](const std::string& text, const std::string& caption, int32_t, int32_t,
                                const TXMsgBoxButtons&) {
            boxes.push_back(caption + ": " + text);
            return answer;
        };
        form.reset(TXForm::Create<TMainForm>(std::make_unique<QuietTray>()));
        form->qbIni->Reset();
        form->logFileName = root_.Path() + "quellbox.log";
        form->resize(900, 620);
        form->show();
        GiveListPanelsRoom(*form);
        QApplication::processEvents();
    }
    void TearDown() override
    {
        form.reset();
        XMessageDialog = previous_;
    }

    TqbMailLogItem* Message(TqbMailLogCollection& into, const MessageFields& row)
    {
        TqbMailLogItem* m = into.Add();
        m->SetMSubject(row.Subject);
        m->SetMFrom(row.From);
        m->SetEmail("x@example.org");
        m->SetAccount("Home");
        m->MDate = row.Date;
        m->LogDate = row.Date;
        m->MBytes = row.Bytes;
        m->Marked = row.Marked;
        m->Friend = row.Friend;
        m->AutoReply = row.Reply;
        m->Filter = "Filter";
        m->FilterTerm = "term";
        m->MHeader()->Add("Subject: " + row.Subject);
        return m;
    }
    TqbAccountItem* Account(const std::string& name, bool checkable = true)
    {
        TqbAccountItem* a = Accounts->Items()->Add();
        a->Name = name;
        a->POP3Server = "127.0.0.1";
        a->UserName = checkable ? "user" : "";
        a->Active = true;
        return a;
    }
    // The left-on-server list filled from rows, RowIndex as the run sets it.
    void FillManual(TqbAccountItem& account, const std::vector<MessageFields>& rows)
    {
        for (const MessageFields& row : rows) {
            TqbMailLogItem* m = Message(*account.RemainingMessages(), row);
            m->RowIndex = form->ManualLog->ItemCount();
            form->AddMailRow(form->ManualLog, m);
        }
    }
    static std::vector<std::string> Column(TXCustomListView* list, int column)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < list->ItemCount(); ++i) texts.push_back(list->Item(i)->ColumnText(column));
        return texts;
    }
    void WriteLogFile(const std::vector<MessageFields>& rows)
    {
        TqbMailLogCollection log;
        for (const MessageFields& row : rows) Message(log, row);
        TqbMailLogFiler filer;
        filer.Attach(&log);
        ASSERT_TRUE(filer.SaveToFile(form->logFileName, nullptr, false));
    }

    qbtest::TempRoot root_;
    TComponent engine_;
    std::unique_ptr<TMainForm> form;
    std::vector<std::string> boxes;
    int32_t answer = mrOk;

private:
    TXMessageDialogProc previous_;
};

}  // namespace

void AddMessageRowOf(TMainForm& form, TObject* message)
{
    auto* item = dynamic_cast<TqbMailLogItem*>(message);
    ASSERT_NE(item, nullptr);
    item->RowIndex = form.ManualLog->ItemCount();
    form.AddMailRow(form.ManualLog, item);
}

TEST_F(MessageListsTest, RowsShowTheirTextsAndColours)
{
    TqbAccountItem* home = Account("Home");
    FillManual(*home, {{"plain"}, {"ticked", "Spammer", 45001, 3584, true}, {"friendly", "Friend", 45002, 10, false, true}});
    TqbMailLogCollection log;
    form->AddMailRow(form->LogList, Message(log, {"replied", "A", 45000, 512, false, false, true}));
    form->AddMailRow(form->LogList, Message(log, {"silent"}));

    TXCustomListView* manual = form->ManualLog;
    ASSERT_EQ(manual->ItemCount(), 3);
    EXPECT_EQ(manual->Item(0)->Caption(), "");
    EXPECT_FALSE(manual->Item(0)->Checked());
    EXPECT_TRUE(manual->Item(1)->Checked());
    EXPECT_EQ(manual->Item(1)->ColumnText(1), ShortDateTimeText(45001));
    EXPECT_EQ(Column(manual, 2), (std::vector<std::string>{"Sender", "Spammer", "Friend"}));
    EXPECT_EQ(manual->Item(1)->ColumnText(3), "x@example.org");
    EXPECT_EQ(manual->Item(1)->ColumnText(4), "ticked");
    EXPECT_EQ(manual->Item(1)->ColumnText(5), FormatByteSize(3584, 1));
    EXPECT_EQ(manual->Item(1)->ColumnText(6), "Home");
    EXPECT_EQ(manual->Item(1)->ColumnText(7), "Filter");
    EXPECT_EQ(manual->Item(1)->ColumnText(8), "term");
    EXPECT_EQ(Column(form->LogList, 9), (std::vector<std::string>{Lg.Cap("ychcftdgapfi"), ""}));
    // The learning options belong to the row's message, made on first use.
    auto* ticked = dynamic_cast<TqbMailLogItem*>(manual->Item(1)->Data);
    EXPECT_FALSE(ticked->HasMarkOptions());
    TqbMarkFilterOptions* options = form->GetLearnRecord(manual->Item(1));
    EXPECT_NE(options, nullptr);
    EXPECT_EQ(options, ticked->MarkOptions());

    // Statistics: a never processed account shows no date; the totals of this program run.
    TqbAccountItem* done = Account("Done");
    TqbAccountItem* failed = Account("Failed");
    Account("Not checkable", false);
    done->CheckStatus = crDone;
    done->LastCheck = 45003.25;
    done->TotalDeleted = 12;
    done->TotalDeletedMB = 1.5;
    failed->CheckStatus = crFailed;
    form->RefreshAccounts();
    TXCustomListView* stats = form->AccountLog;
    ASSERT_EQ(stats->ItemCount(), 3);
    EXPECT_EQ(Column(stats, 2), (std::vector<std::string>{"Home", "Done", "Failed"}));
    EXPECT_EQ(stats->Item(0)->ColumnText(1), "");
    EXPECT_EQ(stats->Item(1)->ColumnText(1), ShortDateTimeText(45003.25));
    EXPECT_EQ(stats->Item(1)->ColumnText(5), "12 (1.50 MB)");
    EXPECT_EQ(stats->Item(0)->ImageIndex(), 1);
    EXPECT_EQ(stats->Item(1)->Data, done);
    EXPECT_EQ(form->GetLearnRecord(stats->Item(1)), nullptr);

    // Colours: ticked red, friendly blue, the log grey, statistics by the last run.
    const QColor red(255, 0, 0), blue(0, 0, 255), black = manual->palette().color(QPalette::Text);
    EXPECT_GT(PixelsOf(*manual, 1, red), 10);
    EXPECT_EQ(PixelsOf(*manual, 0, red), 0);
    EXPECT_GT(PixelsOf(*manual, 2, blue), 10);
    EXPECT_GT(PixelsOf(*manual, 0, black), 10);
    // The log's grey is the system's readable grey on white, not a style's pale disabled text.
    ASSERT_EQ(form->LogList->palette().color(QPalette::Base), QColor(Qt::white));
    const QColor grey(109, 109, 109);
    EXPECT_GT(PixelsOf(*form->LogList, 1, grey), 10);
    EXPECT_EQ(PixelsOf(*form->LogList, 1, black), 0);
    EXPECT_GT(PixelsOf(*stats, 1, blue), 10);
    EXPECT_GT(PixelsOf(*stats, 2, red), 10);
    EXPECT_GT(PixelsOf(*stats, 0, black), 10);

    // The current first row (as a run leaves it) shows its texts in the selection's colours,
    // also while another control has the focus.
    manual->setCurrentItem(manual->Item(0));
    form->CheckMailBtn->setFocus();
    QApplication::processEvents();
    const QPalette p = manual->palette();
    EXPECT_GT(PixelsOf(*manual, 0, p.color(QPalette::Active, QPalette::Highlight)), 100);
    EXPECT_GT(PixelsOf(*manual, 0, p.color(QPalette::Active, QPalette::HighlightedText)), 10);
    EXPECT_TRUE(qbtest::SaveScreen(*form, "MessageListsTest", "FilledLists"));
}

TEST_F(MessageListsTest, EncodedSubjectsAndNamesAreShownDecoded)
{
    TqbMailLogCollection log;
    TqbMailLogItem* m = Message(log, {"=?UTF-8?B?R3LDvMOfZQ==?=", "=?ISO-8859-1?Q?Andr=E9?="});
    form->AddMailRow(form->ManualLog, m);
    form->AddMailRow(form->LogList, m);
    for (TXCustomListView* list : {form->ManualLog, form->LogList}) {
        EXPECT_EQ(list->Item(0)->ColumnText(2), "Andr\xe9");
        EXPECT_EQ(list->Item(0)->ColumnText(4), "Gr\xfc\xdf" "e");
    }
    EXPECT_EQ(m->MSubject(), "=?UTF-8?B?R3LDvMOfZQ==?=");
}

// At the designed window size every column of the three lists shows, each title whole with
// room for a sort mark; and their rows are alike: as high as the style's row with a check box
// and an image, so no check box is clipped and no descender sits on the grid line.
TEST_F(MessageListsTest, DefaultColumnsFitTheWindowAndRowsAreTheStylesHeight)
{
    TqbAccountItem* home = Account("Dovecot local");
    FillManual(*home, {{"Spam Words in Subject", "Gregory Pygmy"}});
    TqbMailLogCollection log;
    form->AddMailRow(form->LogList, Message(log, {"Deleted by a filter", "Jaqueline"}));
    form->RefreshAccounts();
    QApplication::processEvents();
    std::vector<int> rowHeights;
    for (TXCustomListView* list : {form->ManualLog, form->LogList, form->AccountLog}) {
        SCOPED_TRACE(list == form->ManualLog ? "left on server" : list == form->LogList ? "deleted" : "statistics");
        int total = 0;
        for (int i = 0; i < list->ColumnCount(); ++i) total += list->columnWidth(i);
        EXPECT_LE(total, list->viewport()->width());
        const QFontMetrics titles = list->header()->fontMetrics();
        const int margins = 2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list->header());
        for (int i = 1; i < list->ColumnCount(); ++i) {
            const QString title = list->headerItem()->text(i);
            EXPECT_GE(list->columnWidth(i), titles.horizontalAdvance(title) + margins + 16) << title.toStdString();
        }
        ASSERT_GT(list->ItemCount(), 0);
        const QRect row = list->visualItemRect(list->Item(0));
        rowHeights.push_back(row.height());
        EXPECT_GE(row.height(), ListRowHeight(*list));
        EXPECT_GE(row.height(), list->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, list) + 2);
        EXPECT_GT(row.height(), list->fontMetrics().height() + 1);
    }
    EXPECT_EQ(rowHeights[0], rowHeights[1]);
    EXPECT_EQ(rowHeights[0], rowHeights[2]);
    // An account's name fits its column in the lists.
    const int account = form->AccountLog->fontMetrics().horizontalAdvance(QStringLiteral("Dovecot local"));
    EXPECT_GT(form->ManualLog->columnWidth(6), account + 8);
    EXPECT_GT(form->AccountLog->columnWidth(2), account + 8);
    // So does the name of a built-in filter in "Filtered by".
    const int filter = form->ManualLog->fontMetrics().horizontalAdvance(QStringLiteral("Spam Words in Subjects"));
    EXPECT_GT(form->ManualLog->columnWidth(7), filter + 8);
    EXPECT_GT(form->LogList->columnWidth(7), filter + 8);
    EXPECT_TRUE(qbtest::SaveScreen(*form, "MessageListsTest", "DefaultColumns"));
}

TEST_F(MessageListsTest, DatesWithTheirTimesFitTheirColumns)
{
    // Wide dates: two-digit days, late times, every month.
    TqbAccountItem* home = Account("Home");
    TqbMailLogCollection log;
    for (int month = 1; month <= 12; ++month) {
        TDateTime day = 0;
        ASSERT_TRUE(TryEncodeDate(2026, month, month == 2 ? 28 : 30, day));
        const TDateTime when = day + (23 * 60 + 59) / 1440.0;
        FillManual(*home, {{"s", "f", when}});
        form->AddMailRow(form->LogList, Message(log, {"s", "f", when}));
        home->LastCheck = when;
        form->AddAccountRow(form->AccountLog, home);
    }
    QApplication::processEvents();
    for (TXCustomListView* list : {form->ManualLog, form->LogList, form->AccountLog}) {
        // The width the rows need to show column 1 without cutting its texts short.
        const QAbstractItemView& view = *list;
        EXPECT_LE(view.sizeHintForColumn(1), list->columnWidth(1)) << list->Item(0)->ColumnText(1);
        EXPECT_GE(list->columnWidth(1), 100);
    }
    EXPECT_TRUE(qbtest::SaveScreen(*form, "MessageListsTest", "WideDates"));
}

TEST_F(MessageListsTest, ColumnClicksCycleAndSortBothLists)
{
    TqbAccountItem* home = Account("Home");
    FillManual(*home, {{"b", "2"}, {"C", "3", 45000, 1, true}, {"a", "1", 45000, 1, false, true}, {"c", "4"}});
    TXCustomListView* manual = form->ManualLog;
    struct Step {
        int Column;
        std::vector<std::string> Subjects;
        int Mark;  // the clicked column's mark
    };
    const std::vector<Step> steps = {
        {4, {"a", "b", "C", "c"}, 0},  // subject ascending; "C" and "c" keep their order
        {4, {"C", "c", "b", "a"}, 1},  // descending; equal keys still in their order
        {4, {"b", "C", "a", "c"}, -1}, // unsorted: the order they were added in
        {0, {"a", "b", "c", "C"}, 0},  // check: unticked first, the friendly one first
        {0, {"C", "b", "c", "a"}, 1},
    };
    const TMarkShape shapes[] = {TMarkShape::None, TMarkShape::Up, TMarkShape::Down};
    for (const Step& step : steps) {
        manual->ColumnClick(step.Column);
        EXPECT_EQ(Column(manual, 4), step.Subjects) << step.Column;
        EXPECT_EQ(manual->ColumnImageIndex(step.Column), step.Mark) << step.Column;
        // The title shows the mark's picture: ascending up, descending down; no other title has one.
        EXPECT_EQ(TitleMark(*manual, step.Column), shapes[step.Mark + 1]) << step.Column;
        EXPECT_EQ(TitleMark(*manual, step.Column == 4 ? 3 : 4), TMarkShape::None);
        EXPECT_FALSE(manual->header()->isSortIndicatorShown());
    }
    EXPECT_EQ(form->qbIni->ManualSortColumn, lscCheck);
    EXPECT_FALSE(form->qbIni->ManualSortAscending);
    EXPECT_TRUE(qbtest::SaveScreen(*form, "MessageListsTest", "SortedByCheck"));
    // Another column removes the mark of the first.
    manual->ColumnClick(2);
    EXPECT_EQ(manual->ColumnImageIndex(0), -1);
    EXPECT_EQ(manual->ColumnImageIndex(2), 0);
    EXPECT_EQ(Column(manual, 2), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(form->qbIni->ManualSortColumn, lscFrom);
    EXPECT_TRUE(qbtest::SaveScreen(*form, "MessageListsTest", "SortedByFrom"));

    // The deleted log: column 0 restores the added order, shows no mark, keeps the direction.
    WriteLogFile({{"y", "", 45002}, {"x", "", 45001}, {"z", "", 45003}});
    form->qbIni->ShowFullLog = true;
    form->ReloadLog(true);
    TXCustomListView* log = form->LogList;
    log->ColumnClick(1);
    log->ColumnClick(1);
    EXPECT_EQ(Column(log, 4), (std::vector<std::string>{"z", "y", "x"}));
    EXPECT_EQ(log->ColumnImageIndex(1), 1);
    EXPECT_EQ(TitleMark(*log, 1), TMarkShape::Down);
    log->ColumnClick(0);
    EXPECT_EQ(Column(log, 4), (std::vector<std::string>{"y", "x", "z"}));
    EXPECT_EQ(log->ColumnImageIndex(0), -1);
    EXPECT_EQ(log->ColumnImageIndex(1), -1);
    EXPECT_EQ(TitleMark(*log, 1), TMarkShape::None);
    EXPECT_EQ(form->qbIni->DeletedSortColumn, lscNone);
    EXPECT_FALSE(form->qbIni->DeletedSortAscending);
    // A reload sorts by the stored column.
    log->ColumnClick(4);
    form->ReloadLog(true);
    EXPECT_EQ(Column(log, 4), (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_EQ(log->ColumnImageIndex(4), 0);
    // Rows that entered in the stored order still go back to the order of the file.
    log->ColumnClick(0);
    EXPECT_EQ(Column(log, 4), (std::vector<std::string>{"y", "x", "z"}));
}

// A sort moves the rows, and the selected and the current row go with them: in both lists,
// by a text column both ways and back to the added order, while the view is shown.
TEST_F(MessageListsTest, SortingKeepsTheSelectedAndCurrentRowWithTheirRows)
{
    TqbAccountItem* home = Account("Home");
    FillManual(*home, {{"b"}, {"c"}, {"a"}, {"d"}});
    WriteLogFile({{"y"}, {"z"}, {"x"}, {"w"}});
    form->qbIni->ShowFullLog = true;
    form->ReloadLog(true);
    QApplication::processEvents();
    const std::pair<TXCustomListView*, std::vector<std::string>> lists[] = {
        {form->ManualLog, {"b", "c", "a", "d"}}, {form->LogList, {"y", "z", "x", "w"}}};
    for (const auto& [list, added] : lists) {
        SCOPED_TRACE(list == form->LogList ? "deleted log" : "left on server");
        TXListItem* chosen = list->Item(1);
        TXListItem* other = list->Item(3);
        list->setCurrentItem(chosen);
        ASSERT_EQ(list->Selected(), chosen);
        std::vector<std::string> ascending = added;
        std::sort(ascending.begin(), ascending.end());
        const std::vector<std::vector<std::string>> orders = {
            ascending, {ascending.rbegin(), ascending.rend()}, added};
        for (const std::vector<std::string>& order : orders) {
            list->ColumnClick(4);
            QApplication::processEvents();
            ASSERT_EQ(Column(list, 4), order);
            EXPECT_EQ(list->Selected(), chosen);
            EXPECT_EQ(list->selectedItems().size(), 1);
            EXPECT_EQ(list->currentItem(), chosen);
            EXPECT_EQ(list->Item(chosen->Index()), chosen);
            EXPECT_EQ(list->Item(other->Index()), other);
        }
    }
}

TEST_F(MessageListsTest, StatusPanelsShowTheLastCheckAndTheTotals)
{
    form->qbIni->MailLastChecked = 0;
    form->qbIni->MsgDeleted = 12;
    form->qbIni->MBDeleted = 3.5;
    form->UpdateLastCheckedPanel();
    form->UpdateTotalsPanel();
    EXPECT_EQ(form->StatusBar->Panel(2).Text, "");
    EXPECT_EQ(form->StatusBar->Panel(3).Text, SafeFormat(Lg.Msg("ymdiamfqpjlg"), 12.0, 3.5));
    EXPECT_NE(form->StatusBar->Panel(3).Text.find("12"), std::string::npos);
    form->qbIni->MailLastChecked = 45000.75;
    form->UpdateLastCheckedPanel();
    EXPECT_EQ(form->StatusBar->Panel(2).Text, Lg.Txt("ytfcbstyeleu") + " " + ShortDateTimeText(45000.75));
    EXPECT_FALSE(ShortDateTimeText(45000.75).empty());
}

TEST_F(MessageListsTest, ReloadShowsTheFileOrOnlyThisSession)
{
    WriteLogFile({{"first"}, {"second", "", 45000, 1, false, false, true}});
    form->qbIni->ShowFullLog = true;
    form->ReloadLog(true);
    ASSERT_EQ(form->LogList->ItemCount(), 2);
    EXPECT_EQ(form->logCollection->Count(), 2);
    EXPECT_EQ(form->logCollection->GetItem(1)->RowIndex, 1);
    EXPECT_EQ(form->LogList->Item(1)->Data, form->logCollection->GetItem(1));
    EXPECT_EQ(form->WorkingGauge->value(), 0);

    form->qbIni->ShowFullLog = false;
    form->ReloadLog(false);
    EXPECT_EQ(form->LogList->ItemCount(), 0);
    EXPECT_EQ(form->logCollection->Count(), 0);

    // No file: an empty view and nothing said.
    std::filesystem::remove(form->logFileName);
    form->qbIni->ShowFullLog = true;
    form->ReloadLog(true);
    EXPECT_EQ(form->LogList->ItemCount(), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MessageListsTest, ALogCutShortIsShownAsFarAsReadAndReported)
{
    WriteLogFile({{"first"}, {"second"}, {"third"}});
    std::string data = ReadFile(form->logFileName);
    data.resize(data.size() - 5);
    WriteFile(form->logFileName, data);
    form->qbIni->ShowFullLog = true;
    form->ReloadLog(true);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find(form->logFileName), std::string::npos);
    EXPECT_EQ(form->LogList->ItemCount(), form->logCollection->Count());
    // The clean-up leaves such a file as it is.
    form->qbIni->DeleteLogDays = 1;
    form->actDeleteOldLogsExecute();
    EXPECT_EQ(ReadFile(form->logFileName), data);
    EXPECT_EQ(form->LogList->ItemCount(), 0);
    EXPECT_EQ(form->logCollection->Count(), 0);
}

TEST_F(MessageListsTest, ClearingAsksFirst)
{
    WriteLogFile({{"kept"}});
    form->qbIni->ShowFullLog = true;
    form->ReloadLog(true);
    const std::string before = ReadFile(form->logFileName);
    answer = mrNo;
    form->actDeleteLog->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Lg.Cap("ycwspgffdqkv") + ": " + Lg.Msg("ymzysigfhavd"));
    EXPECT_EQ(form->LogList->ItemCount(), 1);
    EXPECT_EQ(ReadFile(form->logFileName), before);
    answer = mrYes;
    form->actDeleteLog->trigger();
    EXPECT_EQ(form->LogList->ItemCount(), 0);
    EXPECT_EQ(form->logCollection->Count(), 0);
    EXPECT_FALSE(std::filesystem::exists(form->logFileName));
}

TEST_F(MessageListsTest, ClearOldEntriesNowTrimsTheFileAndRebuildsTheView)
{
    const TDateTime today = TodayDate;
    WriteLogFile({{"old", "", today - 40}, {"recent", "", today - 3}, {"today", "", today + 0.5}});
    form->qbIni->ShowFullLog = true;
    form->qbIni->DeleteLogDays = 0;  // counts as 7
    form->ReloadLog(true);
    form->actDeleteOldLogsExecute();
    EXPECT_EQ(form->qbIni->DeleteLogDays, 7);
    EXPECT_EQ(form->LogList->ItemCount(), 0);  // the view waits for the reload
    EXPECT_EQ(form->logCollection->Count(), 2);
    // A second clean-up on the same day does nothing.
    WriteLogFile({{"old", "", today - 40}});
    form->actDeleteOldLogsExecute();
    EXPECT_EQ(form->logCollection->Count(), 2);

    // The options window's "Clear Old Entries Now" starts anew with the chosen age.
    qbtest::WhenModalOf<TMaintenanceForm>([](TMaintenanceForm& options) {
        options.AutoClearBox->setCurrentIndex(0);  // one day
        options.ClearNowBtn->click();
        options.CloseBtn->click();
    });
    form->actLogs->trigger();
    EXPECT_EQ(form->qbIni->DeleteLogDays, 1);
    EXPECT_EQ(Column(form->LogList, 4), (std::vector<std::string>{}));
    WriteLogFile({{"old", "", today - 40}, {"today", "", today + 0.5}});
    qbtest::WhenModalOf<TMaintenanceForm>([](TMaintenanceForm& options) {
        options.AutoClearBox->setCurrentIndex(1);  // one week
        options.ClearNowBtn->click();
        options.CloseBtn->click();
    });
    form->actLogs->trigger();
    EXPECT_EQ(Column(form->LogList, 4), (std::vector<std::string>{"today"}));
    EXPECT_EQ(form->qbIni->DeleteLogDays, 7);
}

TEST_F(MessageListsTest, LogOptionsSwitchToThisSessionsView)
{
    WriteLogFile({{"from the file"}});
    form->qbIni->ShowFullLog = true;
    form->ReloadLog(true);
    ASSERT_EQ(form->LogList->ItemCount(), 1);
    qbtest::WhenModalOf<TMaintenanceForm>([](TMaintenanceForm& options) {
        EXPECT_FALSE(options.SessionLogChk->isChecked());
        options.SessionLogChk->setChecked(true);
        options.AutoClearChk->setChecked(true);
        options.AutoClearBox->setCurrentIndex(4);
        options.OKBtn->click();
    });
    lastLogCleanupDay = TodayDate;
    form->actLogs->trigger();
    EXPECT_FALSE(form->qbIni->ShowFullLog);
    EXPECT_TRUE(form->qbIni->DeleteLog);
    EXPECT_EQ(form->qbIni->DeleteLogDays, LogDaysYear);
    EXPECT_EQ(lastLogCleanupDay, 0);
    EXPECT_EQ(form->LogList->ItemCount(), 0);
    EXPECT_EQ(form->logCollection->Count(), 0);
    EXPECT_TRUE(std::filesystem::exists(form->logFileName));
}

TEST_F(MessageListsTest, ExportWritesTheViewInItsOrder)
{
    WriteLogFile({{"b <&> \xE9"}, {"a"}});
    form->qbIni->ShowFullLog = true;
    form->qbIni->DeletedSortColumn = lscSubject;
    form->qbIni->DeletedSortAscending = true;
    form->ReloadLog(true);
    ASSERT_EQ(Column(form->LogList, 4), (std::vector<std::string>{"a", "b <&> \xE9"}));

    auto exportAs = [this](bool xml, const std::string& file) {
        qbtest::WhenModalOf<TExportLogForm>([xml](TExportLogForm& choice) {
            EXPECT_TRUE(choice.TextBtn->isChecked());
            (xml ? choice.XMLBtn : choice.TextBtn)->setChecked(true);
            choice.OKBtn->click();
        });
        qbtest::ChooseInNextFileDialog(file);
        form->actExportLog->trigger();
    };
    const std::string xmlFile = root_.Path() + "log.xml";
    exportAs(true, xmlFile);
    std::vector<const TqbMailLogItem*> rows = {form->logCollection->GetItem(1), form->logCollection->GetItem(0)};
    std::string want = LogXmlPrologue();
    for (const TqbMailLogItem* item : rows) want += LogItemXml(*item, ShortDateTimeText);
    want += LogXmlEnd();
    EXPECT_EQ(ReadFile(xmlFile), want);
    EXPECT_NE(want.find("b &lt;&amp;&gt; \xC3\xA9"), std::string::npos);

    const std::string textFile = root_.Path() + "log.txt";
    exportAs(false, textFile);
    EXPECT_EQ(ReadFile(textFile),
              LogItemText(*rows[0], ShortDateTimeText) + LogItemText(*rows[1], ShortDateTimeText));
    EXPECT_TRUE(boxes.empty());

    // Cancel in the file dialog writes nothing; a folder as the target shows the error box.
    exportAs(false, "");
    EXPECT_TRUE(boxes.empty());
    const std::string folder = root_.Path() + "folder";
    std::filesystem::create_directory(folder);
    qbtest::WhenModalOf<TExportLogForm>([](TExportLogForm& choice) { choice.OKBtn->click(); });
    // Taken as it is typed: the file dialog's own accept would open the folder instead.
    qbtest::AnswerNextFileDialog([folder](QFileDialog& dialog) {
        dialog.selectFile(QString::fromStdString(folder + "/x.txt"));
        dialog.QDialog::accept();
    });
    std::filesystem::create_directory(folder + "/x.txt");
    form->actExportLog->trigger();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], Lg.Cap("yckqpmvtpmwq") + ": " + SafeFormat(Lg.Msg("ymwqphmzypgm"), folder + "/x.txt") +
                            "\r\nThe system says: Is a directory.");
    EXPECT_TRUE(std::filesystem::is_directory(folder + "/x.txt"));
    EXPECT_TRUE(std::filesystem::is_empty(folder + "/x.txt"));
}
