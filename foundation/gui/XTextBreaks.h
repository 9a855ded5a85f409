// Zero-width breaks: invisible places where a shown text may wrap a line (a long path or name
// without blanks), put in by the control that shows the text. They are no part of the text:
// what the control gives as its text (a copy, a report of what it says) has them taken out.
// Pure; any thread.
#pragma once

#include <QChar>
#include <QString>

// The zero-width space: a line may break after it, and it shows nothing.
inline constexpr QChar ZeroWidthBreak(0x200B);

// text without its zero-width breaks.
QString WithoutZeroWidthBreaks(QString text);
