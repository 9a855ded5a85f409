/*
 * Formats a TDateTime as the system locale's short date and time, or short time, converted to
 * Windows-1252 text.
 */
#include "app/qbDateText.h"

#include <QDateTime>
#include <QLocale>

#include "foundation/XDateUtils.h"
#include "foundation/gui/XQtStrings.h"

std::string ShortDateTimeText(TDateTime value)
{
    TXDateParts parts;
    // A value DecodeDateTime cannot split gives an empty string rather than a default date.
    if (!DecodeDateTime(value, parts)) return {};
    const QDate date(static_cast<int>(parts.Year), parts.Month, parts.Day);
    const QTime time(parts.Hour, parts.Minute, parts.Second);
    const QLocale locale = QLocale::system();
    return QStringToWin1252(locale.toString(date, QLocale::ShortFormat) + QLatin1Char(' ') +
                            locale.toString(time, QLocale::ShortFormat));
}

std::string ShortTimeText(TDateTime value)
{
    TXDateParts parts;
    if (!DecodeDateTime(value, parts)) return {};
    return QStringToWin1252(QLocale::system().toString(QTime(parts.Hour, parts.Minute, parts.Second), QLocale::ShortFormat));
}
