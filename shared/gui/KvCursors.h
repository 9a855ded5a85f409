// The shared library's screen cursors: slots 1, 2 and 3 hold the moving hand, the pointing
// hand and the picker, the same pictures as the foundation's slots 4, 5 and 6. GUI thread.
#pragma once

#include <QCursor>

inline constexpr int crKvHandMove = 1, crKvHandPoint = 2, crKvPick = 3;

// The cursor of a slot; the arrow for any other.
QCursor KvScreenCursor(int index);
