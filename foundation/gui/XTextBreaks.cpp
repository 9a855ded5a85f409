/*
 * Removes every zero-width break from a copy of the text and returns it.
 */
#include "foundation/gui/XTextBreaks.h"

QString WithoutZeroWidthBreaks(QString text)
{
    text.remove(ZeroWidthBreak);
    return text;
}
