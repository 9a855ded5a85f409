// TMainForm's report lists, the frame around the rows: the lists' wiring and painting, the
// progress window's rows, the rows dropped before accounts are freed, the stored layout, and
// the two group panels with their splitters (limits while dragging, unrolling by a drag, the
// caps kept when the panels or the window change size). A panel that is not rolled up always
// shows its list's column titles and at least one whole row; where the window leaves no room
// for that, the panel rolls up to its caption.
#include <QAction>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

#include "app/AccWorkF.h"
#include "app/AccountRows.h"
#include "app/MainF.h"
#include "app/MainFListsParts.h"
#include "app/qbDockPanel.h"
#include "foundation/XAppUtils.h"
#include "foundation/gui/XQtColors.h"
#include "ui/XImageList.h"
#include "ui/XListView.h"
#include "ui/XPanels.h"

namespace {

// The least heights of the panels while their splitter is dragged (raised to what shows a
// whole row), and what the lists above keep at least.
constexpr int AccountPanelMinHeight = 40;
constexpr int AccountPanelRoomAbove = 150;
constexpr int DeletedPanelMinHeight = 60;
constexpr int DeletedPanelRoomAbove = 100;
const QColor GridColour(0xd8, 0xd8, 0xd8);
// Text colours of the class library (0x00BBGGRR; the grey text is a system colour).
constexpr TColor RowRed = 0x0000FF;
constexpr TColor RowBlue = 0xFF0000;
constexpr TColor RowGrayText = static_cast<TColor>(0x80000011u);

// Paints each cell: the selection's colours for a selected row, else the window colour with
// the list's text colour; then the cell's grid lines.
class TRowPainter : public QStyledItemDelegate {
public:
    TRowPainter(TXCustomListView* list, TRowColours colours) : QStyledItemDelegate(list), list_(list), colours_(colours) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem cell(option);
        const auto* row = static_cast<const TXListItem*>(list_->topLevelItem(index.row()));
        if (row) {
            const QColor text = ColorToQColor(TextColour(*row), option.palette);
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                cell.palette.setColor(group, QPalette::Text, text);
        }
        QStyledItemDelegate::paint(painter, cell, index);
        painter->save();
        painter->setPen(GridColour);
        const QRect r = option.rect;
        painter->drawLine(r.topRight(), r.bottomRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }

    // Every row as high as the style's row with a check box and an image, whatever the
    // row holds, so the three lists show their rows alike and the grid line below the text.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QSize size = QStyledItemDelegate::sizeHint(option, index);
        return {size.width(), std::max(size.height(), ListRowHeight(*list_))};
    }

private:
    TColor TextColour(const TXListItem& row) const
    {
        switch (colours_) {
        case TRowColours::Manual:
            if (row.Checked()) return RowRed;
            if (MessageRowFriend(row)) return RowBlue;
            return clWindowText;
        case TRowColours::Deleted: return RowGrayText;
        case TRowColours::Account: return AccWorkRowColor(AccountRowStatus(row));
        }
        return clWindowText;
    }

    TXCustomListView* list_;
    TRowColours colours_;
};

// Calls back after each resize and each showing of the watched widget while the main window
// is whole (not while its destruction resizes what is left of it).
class TResizeWatch : public QObject {
public:
    TResizeWatch(TMainForm* form, QWidget* watched, std::function<void()> onResize)
        : QObject(watched), form_(form), onResize_(std::move(onResize))
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const bool resized = event->type() == QEvent::Resize || event->type() == QEvent::Show;
        if (resized && qobject_cast<TMainForm*>(form_)) onResize_();
        return QObject::eventFilter(watched, event);
    }

private:
    QObject* form_;
    std::function<void()> onResize_;
};

void ApplyWidths(TXCustomListView& list, const std::string& text, int count)
{
    const std::vector<int> widths = ColumnWidthsFromText(text, count);
    for (int i = 0; i < count && i < list.columnCount(); ++i)
        if (widths[static_cast<size_t>(i)] > 0) list.setColumnWidth(i, widths[static_cast<size_t>(i)]);
}

std::string WidthsOf(const TXCustomListView& list, int count)
{
    std::vector<int> widths;
    // A last column that fills the list keeps its own width.
    for (int i = 0; i < count; ++i) widths.push_back(i >= list.columnCount() ? 0 : list.ColumnStoredWidth(i));
    return ColumnWidthsText(widths);
}

void ApplySortMark(TXCustomListView& list, const TSortMark& mark)
{
    list.SetSortMark(mark.Column < 0 ? 0 : mark.Column, mark.Column < 0 ? 0 : (mark.ImageIndex == 0 ? 1 : 2));
}

// Keeps a panel that is not rolled up between least and cap. Where the cap leaves no room
// for whole rows, the panel rolls up to its caption strip (squeezed), keeping at least least
// as its full height; a squeezed panel unrolls again once the cap leaves room.
void KeepPanelWhole(TXGroupPanel& panel, bool& squeezed, int least, int cap)
{
    if (panel.RollUpState()) {
        if (!squeezed || cap < least) return;
        squeezed = false;
        // The unrolled height comes back here through the panel's resize and is kept in bounds.
        panel.SetRollUpState(false);
        return;
    }
    squeezed = false;
    if (cap < least) {
        squeezed = true;
        panel.SetRollUpState(true);
        if (panel.FullHeight() < least) panel.SetFullHeight(least);
        return;
    }
    const int height = std::clamp(panel.height(), least, cap);
    if (height != panel.height()) panel.resize(panel.width(), height);
}

}  // namespace

void InstallRowPainter(TXCustomListView& list, TRowColours colours)
{
    // The grid lines are painted here: a style sheet on the items would drop the selected
    // row's background and leave its light text on the window colour.
    list.setStyleSheet(QString());
    QPalette palette = list.palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    list.setPalette(palette);
    list.setItemDelegate(new TRowPainter(&list, colours));
}

void TMainForm::CreateListParts()
{
    InstallRowPainter(*ManualLog, TRowColours::Manual);
    InstallRowPainter(*LogList, TRowColours::Deleted);
    InstallRowPainter(*AccountLog, TRowColours::Account);
    ManualLog->OnColumnClick = [this](TXCustomListView*, int column) { ManualLogColumnClick(column); };
    LogList->OnColumnClick = [this](TXCustomListView*, int column) { LogListColumnClick(column); };
    // A tick changes the row's colour.
    connect(ManualLog, &QTreeWidget::itemChanged, ManualLog, [list = ManualLog](QTreeWidgetItem*, int column) {
        if (column == 0) list->viewport()->update();
    });

    connect(actDeleteLog, &QAction::triggered, this, [this] { actDeleteLogExecute(); });
    connect(actExportLog, &QAction::triggered, this, [this] { actExportLogExecute(); });
    connect(actLogs, &QAction::triggered, this, [this] { actLogsExecute(); });

    Split1->OnCanResize = [this](TDockSplitter*, int& size) { return Split1CanResize(size); };
    Split2->OnCanResize = [this](TDockSplitter*, int& size) { return Split2CanResize(size); };
    Split1->OnMoved = [this](TDockSplitter*) { Split1Moved(); };
    Split2->OnMoved = [this](TDockSplitter*) { Split2Moved(); };
    for (QWidget* panel : std::initializer_list<QWidget*>{DeletedPanel, AccountPanel, MsgPanel})
        new TResizeWatch(this, panel, [this] { PanelResize(); });
    new TResizeWatch(this, this, [this] { FormResizePanels(); });
}

void TMainForm::AddWorkRow(TqbAccountItem* account)
{
    if (!AccWorkForm || !account) return;
    QTreeWidgetItem* row = AccWorkForm->AddRow(account, ModeImages->Icon(AccountImageIndex(*account)));
    for (int column = 1; column <= 3; ++column) row->setText(column, QString());
}

void TMainForm::RemoveAccountRows(const TqbAccountItem& account)
{
    ::RemoveAccountRows(*ManualLog, account);
    ::RemoveAccountRows(*AccountLog, account);
    if (AccWorkForm) AccWorkForm->RemoveAccountRows(&account);
}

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
    if (AccWorkForm) {
        ApplyWidths(*AccWorkForm->AccountList, qbIni->AccWorkColumnWidths, AccWorkColumnCount);
        AccWorkForm->FitToColumns();
    }
}

void TMainForm::StoreListLayout()
{
    qbIni->ManualColumnWidths = WidthsOf(*ManualLog, ManualColumnCount);
    qbIni->DeletedColumnWidths = WidthsOf(*LogList, DeletedColumnCount);
    qbIni->AccountColumnWidths = WidthsOf(*AccountLog, AccountColumnCount);
    if (AccWorkForm) qbIni->AccWorkColumnWidths = WidthsOf(*AccWorkForm->AccountList, AccWorkColumnCount);
}

// ---- panels and splitters ----

int TMainForm::DeletedPanelLeastHeight() const
{
    return std::max(DeletedPanelMinHeight, WholeRowHeight(*DeletedPanel, *LogList));
}

int TMainForm::AccountPanelLeastHeight() const
{
    return std::max(AccountPanelMinHeight, WholeRowHeight(*AccountPanel, *AccountLog));
}

int TMainForm::ManualAreaLeastHeight() const
{
    const QWidget* tools = MarkAllBtn->parentWidget();
    const int whole = ManualCaption->sizeHint().height() + tools->sizeHint().height() + ListWholeRowHeight(*ManualLog);
    return std::max(whole, ManualArea->layout()->minimumSize().height());
}

int TMainForm::DeletedPanelRoomAboveHeight() const
{
    return std::max(DeletedPanelRoomAbove, ManualAreaLeastHeight());
}

int TMainForm::AccountPanelRoomAboveHeight() const
{
    // The message panel then holds the list whole and the log panel at least rolled up.
    const int messages = ManualAreaLeastHeight() + Split1->height() + DeletedPanel->StripHeight() + Split2->height();
    return std::max(AccountPanelRoomAbove, messages);
}

void TMainForm::UpdateMinimumSize()
{
    // Both panels may roll up for want of room; the list above them may not.
    CenterPanel->setMinimumHeight(AccountPanelRoomAboveHeight() + AccountPanel->StripHeight());
    CenterPanel->setMinimumWidth(ManualArea->layout()->minimumSize().width());
}

bool TMainForm::Split1CanResize(int& newSize)
{
    if (deletedPanelUnrolling) return false;
    const int least = DeletedPanelLeastHeight();
    const int cap = MsgPanel->height() - Split1->height() - DeletedPanelRoomAboveHeight();
    // Too little room for a whole row: the panel stays as it is.
    if (cap < least) return false;
    newSize = std::clamp(newSize, least, cap);
    return true;
}

bool TMainForm::Split2CanResize(int& newSize)
{
    if (accountPanelUnrolling) return false;
    const int least = AccountPanelLeastHeight();
    const int cap = CenterPanel->height() - AccountPanelRoomAboveHeight();
    if (cap < least) return false;
    newSize = std::clamp(newSize, least, cap);
    return true;
}

void TMainForm::Split1Moved()
{
    if (!DeletedPanel->RollUpState()) return;
    deletedPanelUnrolling = true;
    const int top = Split1->y();
    DeletedPanel->SetRollUpState(false);
    DeletedPanel->SetFullHeight(MsgPanel->height() - Split1->height() - top);
    deletedPanelUnrolling = false;
}

void TMainForm::Split2Moved()
{
    if (!AccountPanel->RollUpState()) return;
    accountPanelUnrolling = true;
    const int top = Split2->y();
    AccountPanel->SetRollUpState(false);
    AccountPanel->SetFullHeight(CenterPanel->height() - Split2->height() - top);
    accountPanelUnrolling = false;
}

void TMainForm::PanelResize()
{
    // The window's layout resizes the panels before the window hears of its own new size: the
    // share of a grown window goes or comes first, so that the limits below meet the heights
    // the panels have at the new size.
    ShareGrownRoom();
    if (CenterPanel && ManualArea && DeletedPanel && AccountPanel) UpdateMinimumSize();
    // A hidden window's sizes are not laid out yet: the rules wait for the showing.
    if (!CenterPanel || !MsgPanel || !Split1 || !DeletedPanel || !AccountPanel || !isVisible()) return;
    // Unrolling by a drag sets the height the drag gave.
    if (!accountPanelUnrolling)
        KeepPanelWhole(*AccountPanel, accountPanelSqueezed, AccountPanelLeastHeight(),
                       CenterPanel->height() - AccountPanelRoomAboveHeight());
    if (!deletedPanelUnrolling)
        KeepPanelWhole(*DeletedPanel, deletedPanelSqueezed, DeletedPanelLeastHeight(),
                       MsgPanel->height() - Split1->height() - DeletedPanelRoomAboveHeight());
}

int TMainForm::PanelShare() const { return std::max(0, (height() - ScalePixels(DesignedFormHeight)) / 4); }

void TMainForm::ShareGrownRoom()
{
    if (!DeletedPanel || !AccountPanel) return;
    const int share = PanelShare();
    const int change = share - panelShare_;
    if (change == 0) return;
    panelShare_ = share;
    for (TXGroupPanel* panel : {DeletedPanel, AccountPanel})
        panel->SetFullHeight(std::max(1, panel->FullHeight() + change));
}

void TMainForm::SetPanelHeights(int deleted, int account)
{
    panelShare_ = PanelShare();
    if (deleted > 0) DeletedPanel->SetFullHeight(deleted + panelShare_);
    if (account > 0) AccountPanel->SetFullHeight(account + panelShare_);
}

int TMainForm::StoredPanelHeight(const TXGroupPanel& panel) const
{
    // Stored heights of 16 and less count as none.
    return std::max(17, panel.FullHeight() - panelShare_);
}

void TMainForm::FormResizePanels()
{
    PanelResize();
}
