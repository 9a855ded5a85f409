// TMainForm's report lists: the left-on-server list, the deleted-messages log and the
// statistics, their status-bar panels and their layout in the settings. The rows themselves
// (adding, colouring, sorting, the log file) are filled in by the lists' part.
#include "app/AccWorkF.h"
#include "app/MainF.h"
#include "ui/XListView.h"

#include <QTreeWidget>

namespace {

void ApplyWidths(QTreeWidget& list, const std::string& text, int count)
{
    const std::vector<int> widths = ColumnWidthsFromText(text, count);
    for (int i = 0; i < count && i < list.columnCount(); ++i)
        if (widths[static_cast<size_t>(i)] > 0) list.setColumnWidth(i, widths[static_cast<size_t>(i)]);
}

std::string WidthsOf(const QTreeWidget& list, int count)
{
    std::vector<int> widths;
    for (int i = 0; i < count; ++i) widths.push_back(i < list.columnCount() ? list.columnWidth(i) : 0);
    return ColumnWidthsText(widths);
}

void ApplySortMark(TXCustomListView& list, const TSortMark& mark)
{
    if (mark.Column < 0) return;
    list.SortBy(mark.Column, mark.ImageIndex == 0 ? 1 : 2);
}

}  // namespace

void TMainForm::CreateListParts() {}

void TMainForm::ReloadLog(bool /*fullLog*/) {}

void TMainForm::RefreshAccounts() {}

void TMainForm::UpdateLastCheckedPanel() {}

void TMainForm::UpdateTotalsPanel() {}

void TMainForm::actDeleteOldLogsExecute() {}

void TMainForm::ClearAccountRows()
{
    ManualLog->ClearItems();
    AccountLog->ClearItems();
    if (AccWorkForm) AccWorkForm->ClearRows();
}

void TMainForm::ApplyListLayout()
{
    ApplySortMark(*ManualLog, ManualSortMark(qbIni->ManualSortColumn, qbIni->ManualSortAscending));
    ApplySortMark(*LogList, DeletedSortMark(qbIni->DeletedSortColumn, qbIni->DeletedSortAscending));
    ApplyWidths(*ManualLog, qbIni->ManualColumnWidths, ManualColumnCount);
    ApplyWidths(*LogList, qbIni->DeletedColumnWidths, DeletedColumnCount);
    ApplyWidths(*AccountLog, qbIni->AccountColumnWidths, AccountColumnCount);
    if (AccWorkForm) ApplyWidths(*AccWorkForm->AccountList, qbIni->AccWorkColumnWidths, AccWorkColumnCount);
}

void TMainForm::StoreListLayout()
{
    qbIni->ManualColumnWidths = WidthsOf(*ManualLog, ManualColumnCount);
    qbIni->DeletedColumnWidths = WidthsOf(*LogList, DeletedColumnCount);
    qbIni->AccountColumnWidths = WidthsOf(*AccountLog, AccountColumnCount);
    if (AccWorkForm) qbIni->AccWorkColumnWidths = WidthsOf(*AccWorkForm->AccountList, AccWorkColumnCount);
}
