// Adding many rows to a list view at once: while a batch is open the list paints nothing and
// rows are not scrolled into view one by one; when the outermost batch of the list closes,
// painting resumes and the last row is scrolled into view once. GUI thread.
#pragma once

#include <QPointer>

class TXCustomListView;
class TXListItem;

class TListRowsBatch {
public:
    explicit TListRowsBatch(TXCustomListView* list);
    ~TListRowsBatch();
    TListRowsBatch(const TListRowsBatch&) = delete;
    TListRowsBatch& operator=(const TListRowsBatch&) = delete;

    // True while a batch of list is open.
    static bool Open(const TXCustomListView* list);

private:
    QPointer<TXCustomListView> list_;
    const TXCustomListView* key_;  // the batch's entry, also once the list is gone
    bool updates_ = true;
};

// After a row was added: scrolled into view unless a batch of its list is open.
void ShowAddedRow(TXCustomListView* list, TXListItem* row);
