// What the files of the main window's lists share (MainFLists*.cpp). The message and
// account records and the graphics header cannot meet in one file (two enumerations share a
// name), so the files that paint ask the record files through these. GUI thread.
#pragma once

#include "mail/qbAccountTypes.h"

class TXCustomListView;
class TXListItem;
class TqbAccountItem;

// The row's message is friendly.
bool MessageRowFriend(const TXListItem& row);
// The last run's result of the row's account (crNone for a row without one).
TqbCheckResult AccountRowStatus(const TXListItem& row);
// The mode square of an account: FilteringMode + 1.
int AccountImageIndex(const TqbAccountItem& account);
// The tool tip of every cell of an account's row: why its last run failed, in the current
// language (none when it did not fail). Set whenever the row is made or its account's run ends.
void ShowAccountFailReason(TXListItem& row);

// How a list colours its rows' texts.
enum class TRowColours { Manual, Deleted, Account };
// Paints the list's rows: the selection's colours (kept when the list loses focus), else the
// window colour with the text colour of TRowColours, and the grid lines.
void InstallRowPainter(TXCustomListView& list, TRowColours colours);
