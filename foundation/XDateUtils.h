// Calendar arithmetic on TDateTime (days since 1899-12-30; the fraction is the time of day,
// taken without its sign for days before 1899-12-30, so -1.25 is 1899-12-29 06:00): leap
// years, month lengths, and encoding and decoding of dates and times of the years 1 to 9999
// in the proleptic Gregorian calendar. No locale and no time zone are involved.
// Pure functions; any thread; failures are false results, nothing throws.
#pragma once

#include <cstdint>

#include "foundation/XTypes.h"

bool IsLeapYear(int64_t year);
// Days of month (1-12) of year; 0 for another month.
int DaysInMonth(int64_t year, int month);
// Days from 1970-01-01 to the given date (negative before it), for years that std::chrono
// represents (-32767 to 32767).
int64_t DaysFromDate(int64_t year, int month, int day);
// The date that lies days after 1970-01-01 (within the years std::chrono represents).
void DateFromDays(int64_t days, int64_t& year, int& month, int& day);

// Day 0 of TDateTime (1899-12-30) counted from 1970-01-01.
inline constexpr int64_t DateTimeDayZero = -25569;
// The first and the last day that a TDateTime of this library may name.
inline constexpr TDateTime MinDateTime = -693593.0;  // 0001-01-01
inline constexpr TDateTime MaxDateTime = 2958466.0;  // 10000-01-01, exclusive

// The date as a whole-day TDateTime; false for a year outside 1..9999 or a day the month
// lacks.
[[nodiscard]] bool TryEncodeDate(int64_t year, int month, int day, TDateTime& date);
// The time of day as a fraction; false for hour 24 or more, minute or second 60 or more,
// or milliseconds 1000 or more.
[[nodiscard]] bool TryEncodeTime(int hour, int minute, int second, int msec, TDateTime& time);
// A whole-day date and a time of day joined under the sign rule above.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

struct TXDateParts {
    int64_t Year = 0;
    int Month = 0;
    int Day = 0;
    int Hour = 0;
    int Minute = 0;
    int Second = 0;
    int MSec = 0;
};
// The parts of value, rounded to the millisecond; false for a value that is not finite or
// lies outside the years 1 to 9999.
[[nodiscard]] bool DecodeDateTime(TDateTime value, TXDateParts& parts);
