// TMainForm's report lists, the rows: the left-on-server list and the deleted-messages log
// (a message per row), the statistics (an account per row), their sorting by the column
// titles, the accounts' lists rebuilt, and the status-bar panels of the last check and the
// totals. The painting and the panels are in MainFListsPanels.cpp, the log in
// MainFListsLog.cpp.
#include <QTreeWidget>

#include <vector>

#include "app/ListRowsBatch.h"
#include "app/MainF.h"
#include "app/MainFListsParts.h"
#include "app/UsersF.h"
#include "app/qbDateText.h"
#include "app/qbFailReason.h"
#include "app/qbLogRows.h"
#include "foundation/XLanguage.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XStrUtils.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbAccount.h"
#include "mail/qbAccounts.h"
#include "mail/qbMailLog.h"
#include "ui/XListView.h"
#include "ui/XProgressBar.h"

namespace {

// A row of a message list: it keeps its message, so the lists find the message of a row
// without asking the type of its Data.
class TMessageRow : public TXListItem {
public:
    static constexpr int Type = QTreeWidgetItem::UserType + 1;
    explicit TMessageRow(TqbMailLogItem* item) : TXListItem(Type), item_(item) { Data = item; }
    TqbMailLogItem* Message() const { return item_; }

protected:
    TqbMailLogItem* item_;
};

TqbMailLogItem* RowMessage(const TXListItem* row)
{
    if (!row) return nullptr;
    if (row->type() == TMessageRow::Type) {
        auto* message = static_cast<const TMessageRow*>(row)->Message();
        if (row->Data == message) return message;
    }
    return dynamic_cast<TqbMailLogItem*>(row->Data);
}

// The text of a message's sub-item (0 the date, ... 7 the term, 8 the reply of the deleted
// log).
std::string MessageSubItem(const TqbMailLogItem& item, int index)
{
    switch (index) {
    case 0: return ShortDateTimeText(item.MDate);
    case 1: return ShownSender(item);
    case 2: return item.Email();
    case 3: return ShownSubject(item);
    case 4: return FormatByteSize(static_cast<double>(item.MBytes), 1);
    case 5: return item.Account();
    case 6: return item.Filter;
    case 7: return item.FilterTerm;
    case 8: return item.AutoReply ? Lg.Cap("ychcftdgapfi") : std::string();
    default: return std::string();
    }
}

// A row of the deleted log: a log of a year holds a hundred thousand messages, so a row
// makes its texts from its message when the list asks for them (as it is painted or read)
// instead of when it is added. A text set on the row takes their place. The messages belong
// to the log in memory, whose rows are cleared before it drops them.
class TLoggedMessageRow : public TMessageRow {
public:
    explicit TLoggedMessageRow(TqbMailLogItem* item) : TMessageRow(item) {}

    QVariant data(int column, int role) const override
    {
        QVariant stored = TXListItem::data(column, role);
        if (stored.isValid() || column < 1 || (role != Qt::DisplayRole && role != Qt::EditRole)) return stored;
        return Win1252ToQString(MessageSubItem(*item_, column - 1));
    }
};

// The lists show the sort by their column's mark: -1 none, 0 ascending, 1 descending.
std::vector<int> MarksOf(const TXCustomListView& list)
{
    std::vector<int> marks;
    for (int i = 0; i < list.ColumnCount(); ++i) marks.push_back(list.ColumnImageIndex(i));
    return marks;
}

void ShowMarks(TXCustomListView& list, const std::vector<int>& marks)
{
    for (size_t i = 0; i < marks.size(); ++i)
        if (marks[i] >= 0) {
            list.SetSortMark(static_cast<int>(i), static_cast<uint8_t>(marks[i] == 0 ? 1 : 2));
            return;
        }
    list.SetSortMark(0, 0);
}

// Puts the rows in the order the sort gives them; rows without a message stay at the end.
// The selection and the current row stay with their rows.
void SortRows(TXCustomListView& list, const std::function<void(std::vector<TLogRowKey>&)>& sort)
{
    const int count = list.ItemCount();
    if (count < 2) return;
    std::vector<TXListItem*> rows(static_cast<size_t>(count));
    std::vector<TLogRowKey> keys;
    std::vector<TXListItem*> others;
    keys.reserve(rows.size());
    const bool ticks = list.CheckBoxes();
    for (int i = 0; i < count; ++i) {
        TXListItem* row = rows[static_cast<size_t>(i)] = list.Item(i);
        if (const TqbMailLogItem* item = RowMessage(row))
            keys.push_back({item, ticks && row->Checked(), i});
        else
            others.push_back(row);
    }
    sort(keys);

    std::vector<TXListItem*> ordered;
    ordered.reserve(rows.size());
    for (const TLogRowKey& key : keys) ordered.push_back(rows[static_cast<size_t>(key.Row)]);
    ordered.insert(ordered.end(), others.begin(), others.end());
    const bool updates = list.updatesEnabled();
    list.setUpdatesEnabled(false);
    list.PutInOrder(ordered);
    list.setUpdatesEnabled(updates);
}

}  // namespace

bool MessageRowFriend(const TXListItem& row)
{
    const TqbMailLogItem* item = RowMessage(&row);
    return item && item->Friend;
}

TqbCheckResult AccountRowStatus(const TXListItem& row)
{
    const auto* account = dynamic_cast<const TqbAccountItem*>(row.Data);
    return account ? account->CheckStatus : crNone;
}

int AccountImageIndex(const TqbAccountItem& account) { return static_cast<int>(account.FilteringMode) + 1; }

void ShowAccountFailReason(TXListItem& row)
{
    const auto* account = dynamic_cast<const TqbAccountItem*>(row.Data);
    const QString reason = account ? Win1252ToQString(AccountFailReasonText(*account)) : QString();
    for (int column = 0; column < row.columnCount(); ++column) row.setToolTip(column, reason);
}

TXListItem* TMainForm::MakeMailRow(TXCustomListView* list, TqbMailLogItem* item)
{
    if (list == LogList) return new TLoggedMessageRow(item);
    auto* row = new TMessageRow(item);
    if (list == ManualLog) row->SetChecked(item->Marked);
    for (int i = 0; i < 8; ++i) row->SetSubItem(i, MessageSubItem(*item, i));
    return row;
}

TXListItem* TMainForm::AddMailRow(TXCustomListView* list, TqbMailLogItem* item)
{
    if (!list || !item) return nullptr;
    TXListItem* row = MakeMailRow(list, item);
    list->AddItems({row});
    ShowAddedRow(list, row);
    return row;
}

TXListItem* TMainForm::AddAccountRow(TXCustomListView* list, TqbAccountItem* account)
{
    if (!list || !account) return nullptr;
    TXListItem* row = list->AddItem([&](TXListItem& r) {
        r.Data = account;
        r.SetImageIndex(AccountImageIndex(*account));
        r.SetSubItem(0, account->LastCheck == 0 ? std::string() : ShortDateTimeText(account->LastCheck));
        r.SetSubItem(1, account->Name);
        r.SetSubItem(2, std::string());
        r.SetSubItem(3, std::string());
        r.SetSubItem(4, SafeFormat("%0.0f (%0.2f MB)", account->TotalDeleted, account->TotalDeletedMB));
        // A list rebuilt after a run still tells why an account failed.
        ShowAccountFailReason(r);
    });
    ShowAddedRow(list, row);
    return row;
}

TqbMarkFilterOptions* TMainForm::GetLearnRecord(const TXListItem* row)
{
    TqbMailLogItem* item = RowMessage(row);
    return item ? item->MarkOptions() : nullptr;
}

void TMainForm::SortManualLog()
{
    const TLogSortColumns column = qbIni->ManualSortColumn;
    const bool ascending = qbIni->ManualSortAscending;
    SortRows(*ManualLog, [&](std::vector<TLogRowKey>& rows) { SortManualRows(rows, column, ascending); });
}

void TMainForm::SortDeletedLog()
{
    const TLogSortColumns column = qbIni->DeletedSortColumn;
    const bool ascending = qbIni->DeletedSortAscending;
    SortRows(*LogList, [&](std::vector<TLogRowKey>& rows) { SortDeletedRows(rows, column, ascending); });
}

void TMainForm::ManualLogColumnClick(int column)
{
    std::vector<int> marks = MarksOf(*ManualLog);
    ManualLogClick(column, marks, qbIni->ManualSortColumn, qbIni->ManualSortAscending);
    ShowMarks(*ManualLog, marks);
    SortManualLog();
}

void TMainForm::LogListColumnClick(int column)
{
    std::vector<int> marks = MarksOf(*LogList);
    DeletedLogClick(column, marks, qbIni->DeletedSortColumn, qbIni->DeletedSortAscending);
    ShowMarks(*LogList, marks);
    SortDeletedLog();
}

void TMainForm::RefreshAccounts()
{
    if (UsersForm) UsersForm->FillList();
    TListRowsBatch batch(AccountLog);
    AccountLog->ClearItems();
    if (!Accounts) return;
    TqbAccountCollection* items = Accounts->Items();
    for (int i = 0; i < items->Count(); ++i) {
        TqbAccountItem* account = items->GetItem(i);
        if (account->IsCheckable()) AddAccountRow(AccountLog, account);
    }
}

void TMainForm::UpdateLastCheckedPanel()
{
    const TDateTime last = qbIni->MailLastChecked;
    StatusBar->SetPanelText(2, last == 0 ? std::string() : Lg.Txt("ytfcbstyeleu") + " " + ShortDateTimeText(last));
}

void TMainForm::UpdateTotalsPanel()
{
    StatusBar->SetPanelText(3, SafeFormat(Lg.Msg("ymdiamfqpjlg"), qbIni->MsgDeleted, qbIni->MBDeleted));
}
