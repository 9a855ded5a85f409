/*
 * Converts between calendar dates, day counts and TDateTime values. DaysFromDate and DateFromDays
 * map a proleptic Gregorian date to and from days since 1970-01-01 through std::chrono's civil
 * calendar. The TDateTime routines shift that count by DateTimeDayZero and carry the time of day
 * as a fraction of MsPerDay. The Try routines check their ranges before converting.
 */
#include "foundation/XDateUtils.h"

#include <chrono>
#include <cmath>

namespace {

constexpr int64_t MsPerDay = 86400000;

}  // namespace

// Gregorian rule: 1900 is not a leap year, 2000 and 2024 are.
bool IsLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int64_t year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // A month outside 1..12 gives 0, so the "day > DaysInMonth" test in TryEncodeDate rejects it
    // before std::chrono sees it.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// 1970-01-01 gives 0 and 1899-12-30 gives -25569, the value of DateTimeDayZero.
int64_t DaysFromDate(int64_t year, int month, int day)
{
    namespace ch = std::chrono;
    const ch::year_month_day date{ch::year(static_cast<int>(year)), ch::month(static_cast<unsigned>(month)),
                                  ch::day(static_cast<unsigned>(day))};
    return ch::sys_days(date).time_since_epoch().count();
}

void DateFromDays(int64_t days, int64_t& year, int& month, int& day)
{
    namespace ch = std::chrono;
    const ch::year_month_day date{ch::sys_days(ch::days(days))};
    year = static_cast<int>(date.year());
    month = static_cast<int>(static_cast<unsigned>(date.month()));
    day = static_cast<int>(static_cast<unsigned>(date.day()));
}

bool TryEncodeDate(int64_t year, int month, int day, TDateTime& date)
{
    if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month)) return false;
    // 1900-01-01 is day -25567 from 1970; minus -25569 this gives 2.0.
    date = static_cast<double>(DaysFromDate(year, month, day) - DateTimeDayZero);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time)
{
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        return false;
    // 12:00:00.000 is 43200000 ms, which gives 0.5.
    const int64_t ms = ((int64_t{hour} * 60 + minute) * 60 + second) * 1000 + msec;
    time = static_cast<double>(ms) / static_cast<double>(MsPerDay);
    return true;
}

// The time is subtracted from a negative date so that its magnitude stays the time of day: date
// -1.0 and time 0.25 give -1.25, that is 1899-12-29 06:00.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) { return date < 0 ? date - time : date + time; }

bool DecodeDateTime(TDateTime value, TXDateParts& parts)
{
    // The lower bound lies one day below MinDateTime because truncation toward zero maps, for
    // example, -693593.5 onto day -693593.
    if (!std::isfinite(value) || value <= MinDateTime - 1 || value >= MaxDateTime) return false;
    int64_t days = static_cast<int64_t>(std::trunc(value));
    // The fraction is taken without its sign: -1.25 gives day -1 and 21600000 ms, that is 06:00.
    int64_t ms = std::llround(std::fabs(value - static_cast<double>(days)) * static_cast<double>(MsPerDay));
    if (ms >= MsPerDay) {
        // Rounded up to midnight: the next calendar day.
        ms -= MsPerDay;
        ++days;
    }
    // Checked again because the carry can move the last valid day to MaxDateTime.
    if (static_cast<double>(days) < MinDateTime || static_cast<double>(days) >= MaxDateTime) return false;
    DateFromDays(days + DateTimeDayZero, parts.Year, parts.Month, parts.Day);
    parts.Hour = static_cast<int>(ms / 3600000);
    parts.Minute = static_cast<int>(ms / 60000 % 60);
    parts.Second = static_cast<int>(ms / 1000 % 60);
    parts.MSec = static_cast<int>(ms % 1000);
    return true;
}
