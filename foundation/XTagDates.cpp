/*
 * Formats and reads the fixed dd.mm.yyyy and hh:nn texts of tag data. The writers decode a
 * TDateTime into parts and print them with the separators of TagDateSettings. The readers trim
 * blanks, then walk the text with one position that the small scanners Digits and Expect advance.
 * A text is accepted only when the whole trimmed text is used and its parts encode to a real date
 * or time.
 */
#include "foundation/XTagDates.h"

#include <cstdio>

#include "foundation/XDateUtils.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Reads 1 to maxDigits decimal digits at pos; false when there is none.
bool Digits(std::string_view s, size_t& pos, size_t maxDigits, int& value, size_t& count)
{
    value = 0;
    count = 0;
    // Stops at the digit limit even when more digits follow: "123" read with two digits leaves pos
    // at the '3', which the caller's next Expect rejects.
    while (pos < s.size() && count < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
        value = value * 10 + (s[pos] - '0');
        ++pos;
        ++count;
    }
    return count > 0;
}

bool Expect(std::string_view s, size_t& pos, char c)
{
    if (pos >= s.size() || s[pos] != c) return false;
    ++pos;
    return true;
}

bool ReadDate(std::string_view s, size_t& pos, TDateTime& date)
{
    int day = 0, month = 0, year = 0;
    size_t n = 0;
    if (!Digits(s, pos, 2, day, n) || !Expect(s, pos, TagDateSettings.DateSeparator)) return false;
    if (!Digits(s, pos, 2, month, n) || !Expect(s, pos, TagDateSettings.DateSeparator)) return false;
    if (!Digits(s, pos, 4, year, n)) return false;
    // n is the digit count of the year alone: in "5.3.24" the year 24 has two digits and becomes
    // 2024, and "5.3.7" gives 2007. TryEncodeDate rejects a day that does not exist, such as
    // 31.4.2024.
    if (n <= 2) year += 2000;
    return TryEncodeDate(year, month, day, date);
}

bool ReadTime(std::string_view s, size_t& pos, TDateTime& time)
{
    int hour = 0, minute = 0, second = 0;
    size_t n = 0;
    if (!Digits(s, pos, 2, hour, n) || !Expect(s, pos, TagDateSettings.TimeSeparator)) return false;
    if (!Digits(s, pos, 2, minute, n)) return false;
    // Seconds are optional, but a separator after the minutes must be followed by digits, so
    // "10:30:" fails.
    if (pos < s.size() && s[pos] == TagDateSettings.TimeSeparator) {
        ++pos;
        if (!Digits(s, pos, 2, second, n)) return false;
    }
    // The ranges are checked only here: "24:00" reads its digits but fails to encode.
    return TryEncodeTime(hour, minute, second, 0, time);
}

}  // namespace

std::string TagDateToStr(TDateTime value)
{
    TXDateParts p;
    // DecodeDateTime fails outside the years 1 to 9999, which gives the empty text.
    if (!DecodeDateTime(value, p)) return std::string();
    char text[32];
    std::snprintf(text, sizeof text, "%02d%c%02d%c%04d", p.Day, TagDateSettings.DateSeparator, p.Month,
                  TagDateSettings.DateSeparator, static_cast<int>(p.Year));
    return text;
}

std::string TagTimeToStr(TDateTime value)
{
    TXDateParts p;
    if (!DecodeDateTime(value, p)) return std::string();
    char text[16];
    // Seconds are not written, so a written time reads back only to the minute.
    std::snprintf(text, sizeof text, "%02d%c%02d", p.Hour, TagDateSettings.TimeSeparator, p.Minute);
    return text;
}

bool TagStrToDate(std::string_view text, TDateTime& date)
{
    const std::string_view s = Trim(text);
    size_t pos = 0;
    TDateTime d = 0;
    // The whole trimmed text must be used: "1.2.2024x" reads a date, but pos stops before the 'x',
    // so the call fails and date is left untouched.
    if (!ReadDate(s, pos, d) || pos != s.size()) return false;
    date = d;
    return true;
}

bool TagStrToTime(std::string_view text, TDateTime& time)
{
    const std::string_view s = Trim(text);
    size_t pos = 0;
    TDateTime t = 0;
    if (!ReadTime(s, pos, t) || pos != s.size()) return false;
    time = t;
    return true;
}

bool TagStrToDateTime(std::string_view text, TDateTime& value)
{
    const std::string_view s = Trim(text);
    size_t pos = 0;
    TDateTime date = 0;
    if (!ReadDate(s, pos, date)) return false;
    TDateTime time = 0;
    if (pos < s.size()) {
        // A character other than a blank right after the date fails the read. A date with nothing
        // after it reads with a time part of 0.
        if (!IsBlank(s[pos])) return false;
        while (pos < s.size() && IsBlank(s[pos])) ++pos;
        if (!ReadTime(s, pos, time) || pos != s.size()) return false;
    }
    value = ComposeDateTime(date, time);
    return true;
}

TDateTime TagStrToDateTimeDef(std::string_view text, TDateTime def)
{
    TDateTime value = 0;
    return TagStrToDateTime(text, value) ? value : def;
}
