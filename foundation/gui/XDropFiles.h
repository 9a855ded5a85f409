// The files of a drag-and-drop from the desktop's file manager.
// GUI thread; nothing fails (a drop without files gives an empty list).
#pragma once

class QDropEvent;
class QMimeData;
class TStrings;

// Empties list and adds the full path of every local file of the drop, in order, each
// converted from its file-system name (XQtStrings.h); links to anything else are skipped.
void GetDroppedFiles(const QMimeData& drop, TStrings& list);
// The same for a drop event, which is then accepted as handled.
void GetDroppedFiles(QDropEvent& event, TStrings& list);
