// Rows of the main window's list views that point at an account or at one of its messages
// (DataBelongsToAccount): removed before the account is freed, so no row is left pointing at
// freed memory. GUI thread.
#pragma once

class TXCustomListView;
class TqbAccountItem;

// Removes every row whose Data belongs to the account; the number removed.
int RemoveAccountRows(TXCustomListView& list, const TqbAccountItem& account);
