/*
 * Shows rows of Win1252 texts in a flat QTreeWidget and orders them on its own terms. Each added
 * row gets a rising insertion position from PrepareItem, which Sort uses as the base order for
 * every state. Sort takes all rows out, orders them by ID or by the column's routine through
 * SafeStableSort, then puts them back and restores the selection. PutInOrder instead sets each
 * row's place and lets Qt sort by operator<. Header clicks cycle the sort state and mark the
 * column title with an image. Header resizes and model changes feed the own widths and the room
 * sharing.
 */
#include "ui/XListView.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

#include "foundation/Win1252.h"
#include "foundation/XCollection.h"
#include "foundation/XStrUtils.h"
#include "foundation/XStringList.h"
#include "foundation/gui/XDropFiles.h"
#include "foundation/gui/XQtColors.h"
#include "foundation/gui/XQtStrings.h"

// ---- rows ----

TXListItem::TXListItem(int type) : QTreeWidgetItem(type) {}

std::string TXListItem::Caption() const { return QStringToWin1252(text(0)); }
void TXListItem::SetCaption(const std::string& value) { setText(0, Win1252ToQString(value)); }
// SubItem 0 is column 1, the first column after the caption.
std::string TXListItem::SubItem(int index) const { return ColumnText(index + 1); }
void TXListItem::SetSubItem(int index, const std::string& value) { setText(index + 1, Win1252ToQString(value)); }
std::string TXListItem::ColumnText(int column) const
{
    // A row may make its texts only when asked for them, and so hold none of its own.
    const int columns = treeWidget() ? std::max(columnCount(), treeWidget()->columnCount()) : columnCount();
    // A negative column or one past the count gives an empty string.
    return column >= 0 && column < columns ? QStringToWin1252(text(column)) : std::string();
}
bool TXListItem::Checked() const { return checkState(0) == Qt::Checked; }
void TXListItem::SetChecked(bool value) { setCheckState(0, value ? Qt::Checked : Qt::Unchecked); }

void ColourRowByTick(TXListItem* item)
{
    QTreeWidget* list = item ? item->treeWidget() : nullptr;
    if (!list) return;
    const QColor text = ColorToQColor(item->Checked() ? clWindowText : clGrayText, list->palette());
    // Only the columns the list has now are coloured; a column added later keeps its default
    // colour until this runs again.
    for (int column = 0; column < list->columnCount(); ++column) item->setForeground(column, text);
}

void FitWidthToColumns(TXCustomListView& list)
{
    int columns = 0;
    // Hidden columns are skipped, and ColumnStoredWidth leaves out lent room.
    for (int column = 0; column < list.header()->count(); ++column)
        if (!list.isColumnHidden(column)) columns += list.ColumnStoredWidth(column);
    const int scrollBar = list.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &list);
    // For example, columns of 300 pixels, a frame of 1 and a scroll bar of 17 give a minimum of
    // 300 + 2 + 17 = 319.
    list.setMinimumWidth(columns + 2 * list.frameWidth() + scrollBar);
}

void TXListItem::SetImageIndex(int value)
{
    imageIndex_ = value;
    // Outside a list only the index is kept; AddItem and AddItems apply it when the row enters.
    if (auto* list = static_cast<TXCustomListView*>(treeWidget())) list->ApplyImage(this);
}

bool TXListItem::operator<(const QTreeWidgetItem& other) const
{
    // Every row of the list is taken to be a TXListItem; only place_ decides the order.
    return place_ < static_cast<const TXListItem&>(other).place_;
}

int TXListItem::Index() const
{
    QTreeWidget* list = treeWidget();
    return list ? list->indexOfTopLevelItem(const_cast<TXListItem*>(this)) : -1;
}

// ---- sort routines ----

TXListSortItem& TXListSortCollection::Add(TXListCompare compare)
{
    // The reference lives in the vector, so a later Add may leave it dangling when the vector
    // grows.
    items_.emplace_back(std::move(compare));
    return items_.back();
}

int CompareColumnText(const TXListItem& a, const TXListItem& b, int column, int direction)
{
    return AnsiCompareText(a.ColumnText(column), b.ColumnText(column)) * direction;
}

int CompareColumnNumber(const TXListItem& a, const TXListItem& b, int column, int direction)
{
    const int64_t x = StrToIntDef(a.ColumnText(column), 0);
    const int64_t y = StrToIntDef(b.ColumnText(column), 0);
    // Texts that are no number count as 0, so "abc" against "5" answers -1 times the direction.
    return (x < y ? -1 : x > y ? 1 : 0) * direction;
}

void SafeStableSort(std::vector<TXListItem*>& items, const std::function<bool(const TXListItem*, const TXListItem*)>& less)
{
    // Bottom-up merge sort: every index stays inside the runs being merged, and the right
    // element is taken only when it is strictly less, so equal rows keep their order.
    const size_t n = items.size();
    std::vector<TXListItem*> buffer(n);
    // Each pass merges runs of width into runs of twice that width; for 5 rows the runs are
    // {0,1},{2,3},{4}, then {0..3},{4}, then {0..4}. Every pass copies all rows to buffer and
    // swaps, so items holds the result after each pass.
    for (size_t width = 1; width < n; width *= 2) {
        for (size_t lo = 0; lo < n; lo += 2 * width) {
            const size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) buffer[k++] = less(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid) buffer[k++] = items[i++];
            while (j < hi) buffer[k++] = items[j++];
        }
        items.swap(buffer);
    }
}

// ---- the list ----

TXCustomListView::TXCustomListView(QWidget* parent) : QTreeWidget(parent)
{
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setItemsExpandable(false);
    setAllColumnsShowFocus(true);
    setSortingEnabled(false);
    setColumnCount(0);
    header()->setSectionsClickable(true);
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { ColumnClick(column); });
    // A width given to a column (by the program or the user's drag) is its own width.
    connect(header(), &QHeaderView::sectionResized, this, [this](int column, int, int size) {
        // Widths the list sets itself (filling_) and lists with neither room mode on keep no own
        // widths.
        if (filling_ || (!lastColumnFills_ && !roomToCutColumns_)) return;
        KeepOwnWidths();
        if (column < 0 || column >= static_cast<int>(own_.size())) return;
        // A dragged or set width becomes the column's own width, with nothing lent, and the room
        // is shared again.
        own_[static_cast<size_t>(column)] = size;
        lent_[static_cast<size_t>(column)] = 0;
        SpreadRoom(false);
    });
    // Any change of rows, texts, order or titles marks the room to be shared again.
    connect(model(), &QAbstractItemModel::rowsInserted, this, [this] { RowsChanged(); });
    connect(model(), &QAbstractItemModel::rowsRemoved, this, [this] { RowsChanged(); });
    connect(model(), &QAbstractItemModel::dataChanged, this, [this] { RowsChanged(); });
    connect(model(), &QAbstractItemModel::modelReset, this, [this] { RowsChanged(); });
    connect(model(), &QAbstractItemModel::layoutChanged, this, [this] { RowsChanged(); });
    connect(model(), &QAbstractItemModel::headerDataChanged, this, [this] { RowsChanged(); });
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // itemChanged reports any data change of an item; only column 0 changes pass on, and only
        // while check boxes are on.
        if (column == 0 && checkBoxes_ && OnItemChecked) OnItemChecked(this, static_cast<TXListItem*>(item));
    });
}

TXCustomListView::~TXCustomListView()
{
    // The base class empties the model and the header as it goes: no word of that reaches
    // this part of the list once it is gone.
    model()->disconnect(this);
    header()->disconnect(this);
}

int TXCustomListView::AddColumn(const std::string& caption, int width)
{
    const int column = columnCount();
    setColumnCount(column + 1);
    headerItem()->setText(column, Win1252ToQString(caption));
    setColumnWidth(column, width);
    // columnImages_ grows with the columns so their indexes line up; -1 is no mark.
    columnImages_.push_back(-1);
    return column;
}

std::string TXCustomListView::ColumnCaption(int column) const
{
    return QStringToWin1252(headerItem()->text(column));
}

int TXCustomListView::ColumnImageIndex(int column) const
{
    // A column outside columnImages_ has no mark.
    return column >= 0 && column < static_cast<int>(columnImages_.size()) ? columnImages_[static_cast<size_t>(column)] : -1;
}

TXListItem* TXCustomListView::AddItem() { return AddItem({}); }

TXListItem* TXCustomListView::AddItem(const std::function<void(TXListItem& row)>& fill)
{
    auto* item = new TXListItem;
    PrepareItem(item);
    if (fill) fill(*item);
    // The image is applied after fill, because fill runs before the row is in the list and
    // SetImageIndex cannot apply it then.
    if (item->imageIndex_ >= 0) ApplyImage(item);
    addTopLevelItem(item);
    return item;
}

void TXCustomListView::PrepareItem(TXListItem* item)
{
    // The counter rises with each row added and drops to 0 only in ClearItems, so positions are
    // unique among the rows present.
    item->insertionPos_ = nextInsertion_++;
    if (checkBoxes_) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // Only a row with no check state is set unticked, so a tick given before adding stays.
        if (item->data(0, Qt::CheckStateRole).isNull()) item->setCheckState(0, Qt::Unchecked);
    }
}

void TXCustomListView::AddItems(const std::vector<TXListItem*>& rows)
{
    QList<QTreeWidgetItem*> added;
    added.reserve(static_cast<qsizetype>(rows.size()));
    for (TXListItem* item : rows) {
        PrepareItem(item);
        if (item->imageIndex_ >= 0) ApplyImage(item);
        added.append(item);
    }
    // One insertion for all rows, which then belong to the list.
    addTopLevelItems(added);
}

TXListItem* TXCustomListView::Item(int index) const { return static_cast<TXListItem*>(topLevelItem(index)); }

// takeTopLevelItem answers null for an index out of range, and deleting null does nothing.
void TXCustomListView::DeleteItem(int index) { delete takeTopLevelItem(index); }

void TXCustomListView::ClearItems()
{
    clear();
    // Reset after clear so the next rows count from 0 again.
    nextInsertion_ = 0;
}

TXListItem* TXCustomListView::Selected() const
{
    const QList<QTreeWidgetItem*> items = selectedItems();
    return items.isEmpty() ? nullptr : static_cast<TXListItem*>(items.first());
}

void TXCustomListView::SetCheckBoxes(bool value)
{
    checkBoxes_ = value;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = topLevelItem(i);
        if (value) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            if (item->data(0, Qt::CheckStateRole).isNull()) item->setCheckState(0, Qt::Unchecked);
        } else {
            item->setFlags(item->flags() & ~Qt::ItemIsUserCheckable);
            // Clearing the check state role removes the box itself.
            item->setData(0, Qt::CheckStateRole, QVariant());
        }
    }
}

void TXCustomListView::SetSmallImages(TImageList* images)
{
    if (images == images_) return;
    // The connections to the old image list are dropped before the new one is taken.
    disconnect(imagesChanged_);
    disconnect(imagesGone_);
    images_ = images;
    if (images) {
        setIconSize(QSize(images->Width(), images->Height()));
        // The titles keep their height when a sort mark comes or goes.
        QStyleOptionHeader title;
        title.initFrom(header());
        title.fontMetrics = header()->fontMetrics();
        title.text = QStringLiteral("Wg");
        title.icon = QIcon(QPixmap(iconSize()));
        // The height is measured with an empty icon of the image size and the text "Wg", so it
        // covers a title with a mark.
        header()->setMinimumHeight(style()->sizeFromContents(QStyle::CT_HeaderSection, &title, QSize(), header()).height());
        imagesChanged_ = connect(images, &TImageList::Changed, this, [this] { ApplyImages(); });
        // Still valid while destroyed runs, so the rows are cleared explicitly.
        imagesGone_ = connect(images, &QObject::destroyed, this, [this] {
            images_ = nullptr;
            ApplyImages();
        });
    }
    // Also runs for a null image list, which leaves the rows without icons.
    ApplyImages();
}

void TXCustomListView::ApplyImages()
{
    for (int i = 0; i < topLevelItemCount(); ++i) ApplyImage(Item(i));
    ShowColumnImages();
}

void TXCustomListView::ApplyImage(TXListItem* item) const { item->setIcon(0, SmallImage(item->imageIndex_)); }

void TXCustomListView::SetColumnSort(bool value)
{
    columnSort_ = value;
    // Any change resets to column 0, state 0 and no marks.
    sortColumn_ = 0;
    sortState_ = 0;
    std::fill(columnImages_.begin(), columnImages_.end(), -1);
    ShowColumnImages();
}

void TXCustomListView::ColumnClick(int column)
{
    // Only columns with an entry in the sort routines sort; the state cycles 0, 1, 2, 0, so a
    // click in state 2 goes back to insertion order.
    if (columnSort_ && column >= 0 && column < sortRoutines_.Count()) {
        sortColumn_ = column;
        sortState_ = static_cast<uint8_t>((sortState_ + 1) % 3);
        Sort();
    }
    // Called on every click, sorting or not.
    if (OnColumnClick) OnColumnClick(this, column);
}

void TXCustomListView::SortBy(int column, uint8_t state)
{
    sortColumn_ = column;
    // The state is taken modulo 3, so 4 means 1.
    sortState_ = state % 3;
    Sort();
}

void TXCustomListView::SetSortMark(int column, uint8_t state)
{
    sortColumn_ = column;
    sortState_ = state % 3;
    UpdateColumnImages();
}

void TXCustomListView::PutInOrder(const std::vector<TXListItem*>& rows)
{
    // The rows are sorted where they are by the places given, which moves the selection and
    // the current row along with them, instead of leaving the list and coming back.
    bool inOrder = static_cast<int>(rows.size()) == topLevelItemCount();
    // Same count and every row already at its index: nothing to do.
    for (size_t i = 0; inOrder && i < rows.size(); ++i) inOrder = topLevelItem(static_cast<int>(i)) == rows[i];
    if (inOrder) return;
    for (size_t i = 0; i < rows.size(); ++i) rows[i]->place_ = static_cast<int64_t>(i);
    // sortChildren orders by TXListItem::operator<, that is by the places just set.
    invisibleRootItem()->sortChildren(0, Qt::AscendingOrder);
}

void TXCustomListView::UpdateColumnImages()
{
    std::fill(columnImages_.begin(), columnImages_.end(), -1);
    const bool sorted = sortState_ != 0 && sortColumn_ >= 0 && sortColumn_ < static_cast<int>(columnImages_.size());
    // Ascending shows image 0 and descending image 1; state 0 shows none.
    if (sorted) columnImages_[static_cast<size_t>(sortColumn_)] = sortState_ == 1 ? 0 : 1;
    ShowColumnImages();
}

void TXCustomListView::ShowColumnImages()
{
    // The marks are the list's small images; the header's own sort arrow stays off.
    header()->setSortIndicatorShown(false);
    QTreeWidgetItem* titles = headerItem();
    const int count = std::min(columnCount(), static_cast<int>(columnImages_.size()));
    for (int column = 0; column < count; ++column) {
        const QIcon mark = SmallImage(columnImages_[static_cast<size_t>(column)]);
        // Titles that had no mark and get none are not touched.
        if (mark.isNull() && titles->icon(column).isNull()) continue;
        titles->setIcon(column, mark);
    }
}

void TXCustomListView::Sort()
{
    UpdateColumnImages();
    // In state 0 the direction is always 1, so IDs come out ascending.
    const int direction = sortState_ == 2 ? -1 : 1;

    // Rows leave the list in insertion order; every sort below is stable on that order.
    std::vector<TXListItem*> rows;
    rows.reserve(static_cast<size_t>(topLevelItemCount()));
    QTreeWidgetItem* current = currentItem();
    // Kept before takeChildren, which leaves the list without a current row or a selection.
    const QList<QTreeWidgetItem*> selected = selectedItems();
    for (QTreeWidgetItem* row : invisibleRootItem()->takeChildren()) rows.push_back(static_cast<TXListItem*>(row));
    // Insertion positions are unique, so plain std::sort gives one definite base order.
    std::sort(rows.begin(), rows.end(), [](const TXListItem* a, const TXListItem* b) { return a->insertionPos_ < b->insertionPos_; });

    if (sortState_ == 0) {
        // By the collection item's ID; rows without one after the others.
        auto idOf = [](const TXListItem* row) -> const TCollectionItem* { return dynamic_cast<const TCollectionItem*>(row->Data); };
        // stable_partition keeps insertion order on both sides.
        auto firstWithout = std::stable_partition(rows.begin(), rows.end(), [&](const TXListItem* r) { return idOf(r) != nullptr; });
        std::stable_sort(rows.begin(), firstWithout, [&](const TXListItem* a, const TXListItem* b) {
            return int64_t(idOf(a)->ID()) * direction < int64_t(idOf(b)->ID()) * direction;
        });
    } else if (sortColumn_ >= 0 && sortColumn_ < sortRoutines_.Count()) {
        const TXListCompare& compare = sortRoutines_.Item(sortColumn_).Compare;
        if (compare) {
            const int column = sortColumn_;
            // SafeStableSort keeps within the range and ends whatever the routine answers; ties
            // keep insertion order.
            SafeStableSort(rows, [&](const TXListItem* a, const TXListItem* b) { return compare(*a, *b, column, direction) < 0; });
        }
    }

    QList<QTreeWidgetItem*> ordered;
    ordered.reserve(static_cast<qsizetype>(rows.size()));
    for (TXListItem* row : rows) ordered.append(row);
    invisibleRootItem()->addChildren(ordered);
    for (QTreeWidgetItem* row : selected) row->setSelected(true);
    // NoUpdate restores the current row without changing the selection set just above.
    if (current) setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
}

// ---- drop list ----

TXCustomDropListView::TXCustomDropListView(QWidget* parent) : TXCustomListView(parent)
{
    // Rows are never dragged within the list; only file drops are handled, by the events below.
    setDragDropMode(QAbstractItemView::NoDragDrop);
}

void TXCustomDropListView::SetAcceptFiles(bool value)
{
    acceptFiles_ = value;
    setAcceptDrops(value);
    // The viewport is set too, since in an item view the drops arrive on the viewport.
    viewport()->setAcceptDrops(value);
}

namespace {
bool HasLocalFiles(const QMimeData* data)
{
    if (!data) return false;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return true;
    return false;
}
}  // namespace

void TXCustomDropListView::dragEnterEvent(QDragEnterEvent* event)
{
    // A drag is only welcomed when files are accepted and at least one of its URLs is a local
    // file.
    if (acceptFiles_ && HasLocalFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TXCustomDropListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (acceptFiles_ && HasLocalFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void TXCustomDropListView::dropEvent(QDropEvent* event)
{
    if (!acceptFiles_) {
        event->ignore();
        return;
    }
    TStringList files;
    // GetDroppedFiles fills files from the event.
    GetDroppedFiles(*event, files);
    if (OnDropFiles) OnDropFiles(this, files);
}
