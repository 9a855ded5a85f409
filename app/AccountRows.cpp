/*
 * Removes every row of the list whose Data belongs to the account, walking backwards so deletions
 * keep indices valid, and returns how many went.
 */
#include "app/AccountRows.h"

#include "app/qbAccountEdit.h"
#include "ui/XListView.h"

int RemoveAccountRows(TXCustomListView& list, const TqbAccountItem& account)
{
    int removed = 0;
    for (int i = list.ItemCount() - 1; i >= 0; --i) {
        if (!DataBelongsToAccount(list.Item(i)->Data, account)) continue;
        list.DeleteItem(i);
        ++removed;
    }
    return removed;
}
