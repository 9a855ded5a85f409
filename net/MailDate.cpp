/*
 * Reads mail header dates into UTC seconds plus the zone they gave, converts between Unix seconds
 * and the local TDateTime, and writes a TDateTime back as an RFC 5322 date. ParseMailDate first
 * flattens the text with Words, then picks the asctime or the RFC order by whether a month follows
 * the optional day name. DaysFromCivil and CivilOf do the calendar arithmetic in each direction,
 * and the platform supplies the zone for every local conversion. FormatMailDate finds the zone
 * offset by comparing a local civil time with the moment the platform gives for it.
 */
#include "net/MailDate.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "foundation/Win1252.h"
#include "net/MailText.h"
#include "platform/Clock.h"

namespace {

constexpr const char* MonthNames[12] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
constexpr const char* LongMonthNames[12] = {"january", "february", "march",     "april",   "may",      "june",
                                            "july",    "august",   "september", "october", "november", "december"};
constexpr const char* DayNames[7] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
constexpr const char* LongDayNames[7] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
// Days from 1970-01-01 back to 1899-12-30, the day 0 of TDateTime.
constexpr int64_t DateTimeEpochDays = 25569;

// Returns the month 1 to 12 for a short or long English name in any case, or 0 for any other word,
// which callers use as the month test.
int MonthOf(std::string_view word)
{
    for (int i = 0; i < 12; ++i)
        if (AnsiSameText(word, MonthNames[i]) || AnsiSameText(word, LongMonthNames[i])) return i + 1;
    return 0;
}

bool IsDayName(std::string_view word)
{
    for (int i = 0; i < 7; ++i)
        if (AnsiSameText(word, DayNames[i]) || AnsiSameText(word, LongDayNames[i])) return true;
    return false;
}

bool IsLeap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// month must be 1 to 12; the callers get it from a nonzero MonthOf.
int DaysInMonth(int64_t year, int month)
{
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Every max passed here is at most 9999, so the parsed value fits in int.
bool Number(std::string_view s, uint64_t max, int& value)
{
    uint64_t v = 0;
    if (!mailtext::ParseDecimal(s, max, v)) return false;
    value = static_cast<int>(v);
    return true;
}

// Blank-separated words with comments removed, "," as a blank and the time in one word.
std::vector<std::string_view> Words(std::string_view text, std::string& storage)
{
    // storage owns the rewritten text that the returned views point into, so it must outlive them.
    storage.clear();
    int depth = 0;
    for (char c : text) {
        // Nested comments count depth; the closing ")" is blanked too, while a ")" outside any
        // comment stays as text.
        if (c == '(') ++depth;
        if (depth > 0) {
            if (c == ')') --depth;
            storage += ' ';
            continue;
        }
        storage += (c == ',' || static_cast<unsigned char>(c) < 32) ? ' ' : c;
    }
    // The obsolete syntax allows blanks and comments around the ":" of the time.
    std::string joined;
    // Drops blanks before a ":" and skips blanks after one, so "10 : 20 : 30" becomes the single
    // word "10:20:30".
    for (char c : storage) {
        if (c == ':') {
            while (!joined.empty() && mailtext::IsBlank(joined.back())) joined.pop_back();
        } else if (mailtext::IsBlank(c) && !joined.empty() && joined.back() == ':') {
            continue;
        }
        joined += c;
    }
    storage = std::move(joined);
    std::vector<std::string_view> words;
    std::string_view rest = storage;
    for (;;) {
        const std::string_view word = mailtext::FirstWord(rest, &rest);
        if (word.empty()) break;
        // "1-Jan-2019": a day, a month and a year in one word.
        const size_t dash = word.find('-');
        // Only the first two words are split, leaving room for a day name before the date; the
        // three bytes after the first hyphen must name a month, so "1-Jan-2019" gives "1", "Jan",
        // "2019", while a zone like "-0500" has its hyphen first and stays whole.
        if (dash > 0 && dash != std::string_view::npos && words.size() < 2 && MonthOf(word.substr(dash + 1, 3)) != 0) {
            const size_t dash2 = word.find('-', dash + 1);
            words.push_back(word.substr(0, dash));
            words.push_back(word.substr(dash + 1, dash2 - dash - 1));
            if (dash2 != std::string_view::npos) words.push_back(word.substr(dash2 + 1));
            continue;
        }
        words.push_back(word);
    }
    return words;
}

// Worked cases: "99" gives 1999, "19" gives 2019, "119" gives 2019, and "1899" is refused by the
// 1900 bound.
bool ParseYear(std::string_view s, int& year)
{
    if (s.size() < 2 || s.size() > 4 || !Number(s, 9999, year)) return false;
    if (s.size() == 2) year += year < 50 ? 2000 : 1900;
    if (s.size() == 3) year += 1900;
    return year >= 1900;
}

// Hour and minute take one or two digits; seconds are optional and default to 0, and a leap second
// 60 is read as 59.
bool ParseTime(std::string_view s, int& hour, int& minute, int& second)
{
    const size_t c1 = s.find(':');
    if (c1 == std::string_view::npos) return false;
    const size_t c2 = s.find(':', c1 + 1);
    second = 0;
    const std::string_view m = s.substr(c1 + 1, c2 == std::string_view::npos ? std::string_view::npos : c2 - c1 - 1);
    if (c1 > 2 || m.size() > 2 || !Number(s.substr(0, c1), 23, hour) || !Number(m, 59, minute)) return false;
    if (c2 != std::string_view::npos) {
        const std::string_view sec = s.substr(c2 + 1);
        if (sec.size() > 2 || !Number(sec, 60, second)) return false;
        if (second == 60) second = 59;
    }
    return true;
}

// The zone offset in minutes east; unknown names and a missing zone give 0.
int ParseZone(std::string_view s)
{
    // Numeric form: "-0130" gives -90 and "+0530" gives 330; a malformed number falls back to 0
    // instead of failing the date.
    if (s.size() == 5 && (s[0] == '+' || s[0] == '-')) {
        int hh = 0;
        int mm = 0;
        if (Number(s.substr(1, 2), 99, hh) && Number(s.substr(3, 2), 59, mm)) {
            const int offset = hh * 60 + mm;
            return s[0] == '-' ? -offset : offset;
        }
        return 0;
    }
    struct TZoneName {
        const char* Name;
        int Hours;
    };
    static const TZoneName names[] = {{"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
                                      {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    // UT, GMT, Z and the military letters are not listed and reach the final 0 like any unknown
    // name.
    for (const TZoneName& z : names)
        if (AnsiSameText(s, z.Name)) return z.Hours * 60;
    return 0;
}

}  // namespace

int64_t DaysFromCivil(int64_t y, int m, int d)
{
    // Howard Hinnant's days_from_civil.
    y -= m <= 2;
    // The year is shifted to begin in March so the leap day falls last; era is floored for
    // negative years.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

bool ParseMailDate(std::string_view text, TMailDate& date)
{
    std::string storage;
    std::vector<std::string_view> w = Words(text, storage);
    size_t i = 0;
    if (i < w.size() && IsDayName(w[i])) ++i;
    int day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
    // The asctime order is chosen when a month comes first and four words remain, e.g. "Jan 1
    // 10:00 2019".
    if (i + 3 < w.size() && MonthOf(w[i]) != 0) {
        // asctime: month day time year
        month = MonthOf(w[i]);
        if (!Number(w[i + 1], 31, day) || !ParseTime(w[i + 2], hour, minute, second) || !ParseYear(w[i + 3], year))
            return false;
        i += 4;
    } else {
        if (i + 3 >= w.size() || !Number(w[i], 31, day) || w[i].size() > 2) return false;
        month = MonthOf(w[i + 1]);
        if (month == 0 || !ParseYear(w[i + 2], year) || !ParseTime(w[i + 3], hour, minute, second)) return false;
        i += 4;
    }
    // The day is checked against the parsed year, so 29 Feb 2019 is refused while 29 Feb 2020
    // passes.
    if (day < 1 || day > DaysInMonth(year, month)) return false;
    const int offset = i < w.size() ? ParseZone(w[i]) : 0;
    // local reads the header's wall clock as if it were UTC; subtracting the offset gives the
    // moment, e.g. 10:00 +0100 becomes 09:00 UTC with OffsetMinutes 60.
    const int64_t local = DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    date.UnixSeconds = local - int64_t{offset} * 60;
    date.OffsetMinutes = offset;
    return true;
}

// Goes through the platform's local civil time, then counts days from 1899-12-30 plus the day
// fraction; the Unix epoch in a UTC zone gives 25569.0.
TDateTime UnixToDateTime(int64_t unixSeconds)
{
    platform::TCivilTime t;
    if (!platform::UnixToLocal(unixSeconds, t)) return 0;
    const int64_t days = DaysFromCivil(t.Year, t.Month, t.Day) + DateTimeEpochDays;
    return static_cast<double>(days) + (t.Hour * 3600 + t.Minute * 60 + t.Second) / 86400.0;
}

TDateTime MailDateToDateTime(std::string_view text)
{
    TMailDate date;
    return ParseMailDate(text, date) ? UnixToDateTime(date.UnixSeconds) : 0;
}

TDateTime NowDateTime() { return UnixToDateTime(platform::UnixNow()); }

namespace {

// The local civil time of a TDateTime, to the nearest second.
bool CivilOf(TDateTime local, platform::TCivilTime& t)
{
    // NaN, infinities and magnitudes beyond the bound are refused before rounding, keeping llround
    // and the day arithmetic in range.
    if (!std::isfinite(local) || std::fabs(local) > 3'000'000.0) return false;
    const int64_t total = std::llround(local * 86400.0);
    int64_t days = total / 86400;
    int64_t secs = total % 86400;
    // Division truncates toward zero, so negative totals are floored here: -0.25 gives day -1 at
    // 18:00, that is 1899-12-29 18:00.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Howard Hinnant's civil_from_days.
    const int64_t z = days - DateTimeEpochDays + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    t.Day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    t.Month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    t.Year = static_cast<int>(yoe + era * 400 + (t.Month <= 2));
    t.Hour = static_cast<int>(secs / 3600);
    t.Minute = static_cast<int>(secs / 60 % 60);
    t.Second = static_cast<int>(secs % 60);
    return true;
}

}  // namespace

bool DateTimeToUnix(TDateTime local, int64_t& unixSeconds)
{
    platform::TCivilTime t;
    return CivilOf(local, t) && platform::LocalToUnix(t, unixSeconds);
}

std::string FormatMailDate(TDateTime local)
{
    platform::TCivilTime t;
    int64_t unix = 0;
    // Years outside four digits, and local times the platform cannot map to a moment, give the
    // empty string.
    if (!CivilOf(local, t) || t.Year < 1000 || t.Year > 9999 || !platform::LocalToUnix(t, unix)) return std::string();
    const int64_t civil = DaysFromCivil(t.Year, t.Month, t.Day) * 86400 + t.Hour * 3600 + t.Minute * 60 + t.Second;
    // The offset is the local wall clock minus the moment, in minutes: 10:00 local at 09:00 UTC
    // gives +60, written "+0100".
    const int64_t offset = (civil - unix) / 60;
    // C++ % keeps the sign, so adding 11 keeps the index non-negative: day 0 gives 4 (Thu) and day
    // -1 gives 3 (Wed).
    const int64_t weekday = ((DaysFromCivil(t.Year, t.Month, t.Day) % 7) + 11) % 7;  // 1970-01-01 was a Thursday
    static const char* const days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                           "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const int64_t absOffset = offset < 0 ? -offset : offset;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d %c%02d%02d", days[weekday], t.Day,
                  months[t.Month - 1], t.Year, t.Hour, t.Minute, t.Second, offset < 0 ? '-' : '+',
                  static_cast<int>(absOffset / 60 % 100), static_cast<int>(absOffset % 60));
    return text;
}
