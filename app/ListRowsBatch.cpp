#include "app/ListRowsBatch.h"

#include <QVariant>

#include "ui/XListView.h"

namespace {

constexpr const char* BatchDepth = "qbRowsBatchDepth";

int depthOf(const TXCustomListView* list) { return list ? list->property(BatchDepth).toInt() : 0; }

}  // namespace

TListRowsBatch::TListRowsBatch(TXCustomListView* list) : list_(list)
{
    if (!list) return;
    const int depth = depthOf(list);
    if (depth == 0) {
        updates_ = list->updatesEnabled();
        list->setUpdatesEnabled(false);
    }
    list->setProperty(BatchDepth, depth + 1);
}

TListRowsBatch::~TListRowsBatch()
{
    if (!list_) return;
    const int depth = depthOf(list_) - 1;
    list_->setProperty(BatchDepth, depth > 0 ? depth : 0);
    if (depth > 0) return;
    list_->setUpdatesEnabled(updates_);
    if (list_->ItemCount() > 0) list_->scrollToItem(list_->Item(list_->ItemCount() - 1));
}

bool TListRowsBatch::Open(const TXCustomListView* list) { return depthOf(list) > 0; }

void ShowAddedRow(TXCustomListView* list, TXListItem* row)
{
    if (!list || !row || TListRowsBatch::Open(list)) return;
    list->scrollToItem(row);
}
