/*
 * Counts the open batches of each list in one map: the first batch of a list switches painting off
 * and keeps the earlier setting, and ShowAddedRow defers to any open batch.
 */
#include "app/ListRowsBatch.h"

#include <unordered_map>

#include "ui/XListView.h"

namespace {

// The open batches per list (GUI thread only).
std::unordered_map<const TXCustomListView*, int>& Depths()
{
    static std::unordered_map<const TXCustomListView*, int> depths;
    return depths;
}

}  // namespace

TListRowsBatch::TListRowsBatch(TXCustomListView* list) : list_(list), key_(list)
{
    if (!list) return;
    int& depth = Depths()[list];
    if (depth == 0) {
        updates_ = list->updatesEnabled();
        list->setUpdatesEnabled(false);
    }
    ++depth;
}

TListRowsBatch::~TListRowsBatch()
{
    if (!key_) return;
    auto found = Depths().find(key_);
    if (found == Depths().end()) return;
    // Only the outermost close goes past here: with two nested batches, the inner close takes the
    // depth from 2 to 1 and returns.
    if (--found->second > 0) return;
    Depths().erase(found);
    // The entry is erased through key_ first, so a list destroyed during the batch leaves no stale
    // count; only a list still alive gets its painting back and the scroll.
    if (!list_) return;
    list_->setUpdatesEnabled(updates_);
    if (list_->ItemCount() > 0) list_->scrollToItem(list_->Item(list_->ItemCount() - 1));
}

bool TListRowsBatch::Open(const TXCustomListView* list) { return list && Depths().count(list) > 0; }

void ShowAddedRow(TXCustomListView* list, TXListItem* row)
{
    if (!list || !row || TListRowsBatch::Open(list)) return;
    list->scrollToItem(row);
}
