/*
 * Shows per-account progress rows in a four-column list whose first column carries the account
 * pointer under AccountRole. SetRow fills the other three columns and recolours the row from the
 * account's CheckStatus through AccWorkRowColor. Columns only widen to fit their text, capped by
 * ScreenRoomForColumns so that the window and all its columns stay within the screen, and
 * FitToColumns shrinks the widest column when the stored widths exceed that room. Stop, Skip, the
 * close box and Esc act through the main window. Showing the form disables the main window and
 * hiding it enables it again.
 */
#include "app/AccWorkF.h"

#include <QCloseEvent>
#include <QIcon>
#include <QLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

#include "app/qbMainWindow.h"
#include "foundation/XGraphics.h"
#include "foundation/XLanguage.h"
#include "foundation/gui/XQtColors.h"
#include "foundation/gui/XQtStrings.h"
#include "mail/qbAccount.h"
#include "ui/XListView.h"

namespace {
// Holds the account pointer as a void*, which RowAccount reads back.
constexpr int AccountRole = Qt::UserRole + 1;

// The room the screen leaves the list's columns: the screen's width less what the window
// needs around them (its frame, the margins of its layout around the list, and the list's
// frame and scroll bar). No screen: no bound.
int ScreenRoomForColumns(const QTreeWidget& list)
{
    const QScreen* screen = list.screen();
    if (!screen) return std::numeric_limits<int>::max();
    // Starts with the list's frame on both sides plus one scroll bar width, as the style reports
    // it.
    int around = 2 * list.frameWidth() + list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    // Climbs the parents up to the window, adding each widget's and its layout's left and right
    // margins, then the window frame (frame width minus client width).
    for (const QWidget* w = list.parentWidget(); w; w = w->parentWidget()) {
        const QMargins own = w->contentsMargins();
        around += own.left() + own.right();
        if (const QLayout* layout = w->layout()) around += layout->contentsMargins().left() + layout->contentsMargins().right();
        if (w->isWindow()) {
            around += w->frameGeometry().width() - w->width();
            break;
        }
    }
    // Example: a screen 1920 wide with 60 pixels around gives 1860 for the columns.
    return screen->availableGeometry().width() - around;
}

int OwnWidths(const TXCustomListView& list)
{
    int sum = 0;
    // Sums the stored widths; with the last column filling, its stored width is its own, not what
    // the window gives it.
    for (int c = 0; c < list.columnCount(); ++c) sum += list.ColumnStoredWidth(c);
    return sum;
}

// Widens column until its texts show whole (never narrows it), but no wider than lets the
// window keep every column within the screen; the window keeps room for every column.
void WidenToShow(TXCustomListView& list, int column)
{
    const int width = list.ColumnStoredWidth(column);
    // Example: a column at 110 whose text needs 150, with room 1000 and stored columns summing to
    // 540: the others take 430, so up to 570 is allowed and the column becomes 150. With room 560
    // the cap would be 130.
    const int wanted = std::min(list.WholeColumnWidth(column), ScreenRoomForColumns(list) - (OwnWidths(list) - width));
    // Neither a narrower text nor a cap below the current width ever shrinks the column.
    if (wanted <= width) return;
    list.setColumnWidth(column, wanted);
    FitWidthToColumns(list);
}
}  // namespace

TColor AccWorkRowColor(TqbCheckResult status)
{
    // Colours are in 0x00BBGGRR order; every status other than done, failed and aborted keeps the
    // window text colour.
    switch (status) {
    case crDone:
        return 0xFF0000;  // blue (0x00BBGGRR)
    case crFailed:
    case crAborted:
        return 0x0000FF;  // red
    default:
        return clWindowText;
    }
}

TAccWorkForm::TAccWorkForm(QWidget* parent) : TXForm(parent)
{
    auto* outer = new QVBoxLayout(this);
    spSkinGroupBox2 = new QGroupBox(this);
    auto* progress = new QVBoxLayout(spSkinGroupBox2);
    WorkingGauge = new QProgressBar(spSkinGroupBox2);
    WorkingGauge->setTextVisible(false);
    progress->addWidget(WorkingGauge);
    outer->addWidget(spSkinGroupBox2);

    spSkinGroupBox1 = new QGroupBox(this);
    auto* accounts = new QVBoxLayout(spSkinGroupBox1);
    AccountList = new TXCustomListView(spSkinGroupBox1);
    AccountList->setSelectionBehavior(QAbstractItemView::SelectRows);
    AccountList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column 0 is the account name; columns 1 to 3 are the action, left and deleted texts that
    // SetRow fills.
    for (int width : {110, 180, 125, 125}) AccountList->AddColumn("", width);
    // A wider window gives its room to the last column, whose own width is what is stored.
    AccountList->SetLastColumnFills(true);
    FitWidthToColumns(*AccountList);
    AccountList->setStyleSheet("QTreeView::item { border-right: 1px solid #d0d0d0; border-bottom: 1px solid #d0d0d0; }");
    accounts->addWidget(AccountList);
    outer->addWidget(spSkinGroupBox1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    SkipAccountBtn = new QPushButton(this);
    StopBtn = new QPushButton(this);
    buttons->addWidget(SkipAccountBtn);
    buttons->addWidget(StopBtn);
    outer->addLayout(buttons);
    connect(StopBtn, &QPushButton::clicked, this, [this] { StopBtnClick(); });
    connect(SkipAccountBtn, &QPushButton::clicked, this, [this] { SkipAccountBtnClick(); });
    resize(580, 300);
}

void TAccWorkForm::RefreshLanguage()
{
    setWindowTitle(Win1252ToQString(Lg.Cap("ycgllmupibgh")));
    spSkinGroupBox2->setTitle(Win1252ToQString(Lg.Cap("ycwhtkftwwsg")));
    spSkinGroupBox1->setTitle(Win1252ToQString(Lg.Cap("ycxigcbhvhgp")));
    AccountList->setHeaderLabels({Win1252ToQString(Lg.Cap("ycaxgrwkyboz")), Win1252ToQString(Lg.Cap("ycehtcoghkzp")),
                                  Win1252ToQString(Lg.Cap("ycefqyuksobz")), Win1252ToQString(Lg.Cap("yceqtrgnvmby"))});
    SkipAccountBtn->setText(Win1252ToQString(Lg.Cap("ycbboahpvfft")));
    StopBtn->setText(Win1252ToQString(Lg.Cap("ycocuuqxtdcf")));
}

void TAccWorkForm::FitToColumns()
{
    // Widths kept from a wider screen give up what this one lacks, from the widest column.
    const int excess = OwnWidths(*AccountList) - ScreenRoomForColumns(*AccountList);
    if (excess > 0) {
        int widest = 0;
        // Ties keep the leftmost column, since only a strictly larger width replaces it.
        for (int c = 1; c < AccountList->columnCount(); ++c)
            if (AccountList->ColumnStoredWidth(c) > AccountList->ColumnStoredWidth(widest)) widest = c;
        const int width = AccountList->ColumnStoredWidth(widest);
        // The cut never takes the column below a quarter of its width, and only one column gives
        // way, so the sum can still exceed the room when the excess is large.
        AccountList->setColumnWidth(widest, std::max(width / 4, width - excess));
    }
    FitWidthToColumns(*AccountList);
}

QTreeWidgetItem* TAccWorkForm::AddRow(TqbAccountItem* account, const QIcon& image)
{
    // A null account still gets a row, with its icon but no name.
    TXListItem* item = AccountList->AddItem([&](TXListItem& row) {
        row.setData(0, AccountRole, QVariant::fromValue(static_cast<void*>(account)));
        if (account) row.setText(0, Win1252ToQString(account->Name));
        row.setIcon(0, image);
    });
    UpdateRowColor(AccountList->indexOfTopLevelItem(item));
    // Only column 0 is widened here; SetRow widens the other three.
    WidenToShow(*AccountList, 0);
    return item;
}

void TAccWorkForm::ClearRows() { AccountList->ClearItems(); }

TqbAccountItem* TAccWorkForm::RowAccount(int row) const
{
    QTreeWidgetItem* item = AccountList->topLevelItem(row);
    // nullptr when there is no row at that index or the row holds no account.
    return item ? static_cast<TqbAccountItem*>(item->data(0, AccountRole).value<void*>()) : nullptr;
}

void TAccWorkForm::RemoveAccountRows(const TqbAccountItem* account)
{
    // Backwards, so taking a row does not shift the rows still to check; the taken item is deleted
    // here.
    for (int row = AccountList->topLevelItemCount() - 1; row >= 0; --row)
        if (RowAccount(row) == account) delete AccountList->takeTopLevelItem(row);
}

void TAccWorkForm::SetRow(int row, const std::string& action, const std::string& left, const std::string& deleted,
                          const QString& reason)
{
    QTreeWidgetItem* item = AccountList->topLevelItem(row);
    if (!item) return;
    item->setText(1, Win1252ToQString(action));
    item->setText(2, Win1252ToQString(left));
    item->setText(3, Win1252ToQString(deleted));
    // Every cell gets the same tool tip, so an empty reason clears them all.
    for (int column = 0; column < item->columnCount(); ++column) item->setToolTip(column, reason);
    UpdateRowColor(row);
    for (int column = 1; column <= 3; ++column) WidenToShow(*AccountList, column);
}

void TAccWorkForm::UpdateRowColor(int row)
{
    QTreeWidgetItem* item = AccountList->topLevelItem(row);
    if (!item) return;
    const TqbAccountItem* account = RowAccount(row);
    // A row without an account takes crNone's colour, the window text colour.
    const QColor text = ColorToQColor(AccWorkRowColor(account ? account->CheckStatus : crNone), AccountList->palette());
    // Each cell gets the list's base colour as its background along with the text colour.
    const QColor back = AccountList->palette().color(QPalette::Base);
    for (int c = 0; c < AccountList->columnCount(); ++c) {
        item->setForeground(c, text);
        item->setBackground(c, back);
    }
}

void TAccWorkForm::StopBtnClick()
{
    IQuellboxMainWindow* main = MainWindow();
    if (!main) return;
    TCheckRunFlags& flags = main->RunFlags();
    // While the run waits for a connection there is no abort; only cancelRequested is set, and it
    // is set in both cases.
    if (!flags.waitingForConnection) main->AbortCheck();
    flags.cancelRequested = true;
}

void TAccWorkForm::SkipAccountBtnClick()
{
    // Unlike Stop, this leaves cancelRequested alone.
    if (MainWindow()) MainWindow()->AbortCheck();
}

void TAccWorkForm::showEvent(QShowEvent* event)
{
    // The main window stays disabled for as long as this form is shown; hideEvent enables it
    // again.
    if (MainWindow()) MainWindow()->SetMainEnabled(false);
    TXForm::showEvent(event);
}

void TAccWorkForm::hideEvent(QHideEvent* event)
{
    if (MainWindow()) MainWindow()->SetMainEnabled(true);
    TXForm::hideEvent(event);
}

void TAccWorkForm::closeEvent(QCloseEvent* event)
{
    // During a run the window belongs to the run: the close box stops it, and the run hides
    // the window when it has ended.
    if (MainWindow() && MainWindow()->CheckRunning()) {
        StopBtnClick();
        event->ignore();
        return;
    }
    TXForm::closeEvent(event);
}

void TAccWorkForm::reject()
{
    // Same rule as closeEvent; outside a run Esc falls to TXForm::reject.
    if (MainWindow() && MainWindow()->CheckRunning()) {
        StopBtnClick();
        return;
    }
    TXForm::reject();
}
