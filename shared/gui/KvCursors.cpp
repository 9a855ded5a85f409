/*
 * Maps the shared library's three cursor slots onto the foundation's matching screen cursors,
 * giving the arrow for any other index.
 */
#include "shared/gui/KvCursors.h"

#include "foundation/gui/XAppUtilsGui.h"

QCursor KvScreenCursor(int index)
{
    switch (index) {
    case crKvHandMove: return ScreenCursor(crHandMove);
    case crKvHandPoint: return ScreenCursor(crHandPoint);
    case crKvPick: return ScreenCursor(crPick);
    default: return QCursor(Qt::ArrowCursor);
    }
}
