/*
 * Adds and clears icons, emitting Changed after each change.
 */
#include "ui/XImageList.h"

int TImageList::Add(const QIcon& icon)
{
    icons_.append(icon);
    emit Changed();
    return Count() - 1;
}

void TImageList::Clear()
{
    icons_.clear();
    emit Changed();
}
