// TXCustomListView's column widths: each column's own width, the room the columns leave in
// the list lent to the columns whose texts are cut, and the filling last column.
#include <QHeaderView>
#include <QResizeEvent>

#include <algorithm>
#include <numeric>

#include "ui/XListView.h"

std::vector<int> ShareSpareRoom(const std::vector<int>& wants, int spare)
{
    std::vector<int> shares(wants.size(), 0);
    std::vector<size_t> wanting;
    for (size_t i = 0; i < wants.size(); ++i)
        if (wants[i] > 0) wanting.push_back(i);
    // The smallest wants first, each met whole while the room lasts: as many columns as the
    // room allows show whole, and the first one it does not reach gets what is left.
    std::stable_sort(wanting.begin(), wanting.end(), [&](size_t a, size_t b) { return wants[a] < wants[b]; });
    int left = std::max(0, spare);
    for (size_t i : wanting) {
        shares[i] = std::min(wants[i], left);
        left -= shares[i];
    }
    return shares;
}

void TXCustomListView::SetLastColumnFills(bool value)
{
    if (value == lastColumnFills_) return;
    KeepOwnWidths();
    lastColumnFills_ = value;
    if (value || roomToCutColumns_) {
        SpreadRoom(true);
        return;
    }
    const int last = columnCount() - 1;
    if (last >= 0) setColumnWidth(last, own_[static_cast<size_t>(last)]);
}

void TXCustomListView::SetRoomToCutColumns(bool value)
{
    if (value == roomToCutColumns_) return;
    KeepOwnWidths();
    roomToCutColumns_ = value;
    needed_.clear();
    if (value || lastColumnFills_) {
        SpreadRoom(true);
        return;
    }
    filling_ = true;
    for (int column = 0; column < columnCount(); ++column) setColumnWidth(column, own_[static_cast<size_t>(column)]);
    filling_ = false;
}

void TXCustomListView::SetRoomFromRoomyColumns(bool value)
{
    if (value == roomFromRoomyColumns_) return;
    roomFromRoomyColumns_ = value;
    SpreadRoom(true);
}

std::vector<int> TakeFromRoomiest(const std::vector<int>& spares, int lacking)
{
    std::vector<size_t> order(spares.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return spares[a] > spares[b]; });
    std::vector<int> taken(spares.size(), 0);
    int left = std::max(0, lacking);
    // Level the roomiest down first: each round takes from every column that has the most
    // to spare until it has as much as the next one (or the need is met).
    std::vector<int> rest = spares;
    while (left > 0 && !order.empty()) {
        const int most = rest[order[0]];
        if (most <= 0) break;
        size_t tied = 0;
        while (tied < order.size() && rest[order[tied]] == most) ++tied;
        const int next = tied < order.size() ? std::max(0, rest[order[tied]]) : 0;
        const int each = std::min(most - next, (left + static_cast<int>(tied) - 1) / static_cast<int>(tied));
        for (size_t i = 0; i < tied && left > 0; ++i) {
            const int give = std::min(each, left);
            rest[order[i]] -= give;
            taken[order[i]] += give;
            left -= give;
        }
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return rest[a] > rest[b]; });
    }
    return taken;
}

int TXCustomListView::ColumnStoredWidth(int column) const
{
    const bool lent = lastColumnFills_ || roomToCutColumns_;
    if (lent && column >= 0 && column < static_cast<int>(own_.size()) && column < columnCount())
        return own_[static_cast<size_t>(column)];
    return columnWidth(column);
}

int TXCustomListView::WholeColumnWidth(int column) const
{
    // The rows in view and around them (the header's precision bounds the count).
    return std::max(sizeHintForColumn(column), header()->sectionSizeHint(column));
}

void TXCustomListView::KeepOwnWidths()
{
    const auto count = static_cast<size_t>(std::max(0, columnCount()));
    const size_t known = std::min(own_.size(), count);
    own_.resize(count);
    lent_.resize(count, 0);
    for (size_t column = known; column < count; ++column) own_[column] = columnWidth(static_cast<int>(column));
    if (needed_.size() != count) needed_.clear();
}

int TXCustomListView::NeededWidth(int column)
{
    if (needed_.empty()) {
        std::vector<int> needed(own_.size(), 0);
        for (size_t c = 0; c < needed.size(); ++c) {
            const int i = static_cast<int>(c);
            if (isColumnHidden(i) || header()->sectionResizeMode(i) == QHeaderView::Fixed) continue;
            needed[c] = WholeColumnWidth(i);
        }
        needed_ = std::move(needed);
    }
    return column >= 0 && column < static_cast<int>(needed_.size()) ? needed_[static_cast<size_t>(column)] : 0;
}

void TXCustomListView::SpreadRoom(bool toCutColumns)
{
    if (filling_ || columnCount() <= 0 || (!lastColumnFills_ && !roomToCutColumns_)) return;
    // Measuring the rows may lay them out and resize the view: that comes back here and is
    // left to this pass, which reads the view's width after it.
    filling_ = true;
    KeepOwnWidths();
    const int count = static_cast<int>(own_.size());
    std::vector<int> wants(own_.size(), 0);
    if (roomToCutColumns_) {
        for (int column = 0; column < count; ++column) {
            if (isColumnHidden(column)) continue;
            const auto c = static_cast<size_t>(column);
            wants[c] = toCutColumns ? std::max(0, NeededWidth(column) - own_[c]) : lent_[c];
        }
    }
    int used = 0;
    for (int column = 0; column < count; ++column)
        if (!isColumnHidden(column)) used += own_[static_cast<size_t>(column)];
    int spare = std::max(0, viewport()->width() - used);
    // What roomy columns lend to cut ones where the room beside the columns is too small.
    std::vector<int> borrowed(own_.size(), 0);
    if (roomToCutColumns_ && roomFromRoomyColumns_ && toCutColumns) {
        const int lacking = std::accumulate(wants.begin(), wants.end(), 0) - spare;
        if (lacking > 0) {
            std::vector<int> spares(own_.size(), 0);
            for (int column = 0; column < count; ++column) {
                const auto c = static_cast<size_t>(column);
                const int needed = isColumnHidden(column) ? 0 : NeededWidth(column);
                if (needed > 0 && wants[c] == 0) spares[c] = std::max(0, own_[c] - needed);
            }
            borrowed = TakeFromRoomiest(spares, lacking);
            spare += std::accumulate(borrowed.begin(), borrowed.end(), 0);
        }
    }
    lent_ = ShareSpareRoom(wants, spare);
    const int rest = spare - std::accumulate(lent_.begin(), lent_.end(), 0);
    for (int column = 0; column < count; ++column) {
        if (isColumnHidden(column)) continue;
        const auto c = static_cast<size_t>(column);
        const int width =
            own_[c] - borrowed[c] + lent_[c] + (lastColumnFills_ && column == count - 1 ? rest : 0);
        if (width != columnWidth(column)) setColumnWidth(column, width);
    }
    filling_ = false;
}

void TXCustomListView::RowsChanged()
{
    if (!roomToCutColumns_) return;
    needed_.clear();
    if (spreadPending_) return;
    spreadPending_ = true;
    // Queued on the list itself: a list destroyed before it runs drops it.
    QMetaObject::invokeMethod(
        this,
        [this] {
            spreadPending_ = false;
            SpreadRoom(true);
        },
        Qt::QueuedConnection);
}

void TXCustomListView::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    SpreadRoom(true);
}
