// Dates of mail headers (RFC 5322 section 3.3 and its obsolete forms) and the conversion to
// and from the system's TDateTime (days since 1899-12-30, local time). Parsing is pure; the
// local-time conversions ask the platform for the time zone.
//
// ParseMailDate accepts, after dropping comments "(...)", treating "," as a blank and
// dropping blanks around the ":" of the time (obsolete syntax):
//   [day-name] day month year hour:minute[:second] [zone]      (RFC 5322, obsolete forms)
//   [day-name] month day hour:minute[:second] year [zone]      (asctime, as some spam sends)
//   a day written "1-Jan-2019" is split at its hyphens.
// - day-name and month: the English names or their three-letter forms, any case.
// - year: four digits, 1900 or later; two digits are 19xx from 50 and 20xx below 50; three
//   digits add 1900.
// - zone: "+hhmm"/"-hhmm" (minutes below 60, hours below 100); UT, UTC, GMT, Z, EST, EDT, CST,
//   CDT, MST, MDT, PST, PDT; a missing zone, a single military letter or any other name counts
//   as UTC (RFC 5322 treats these as "-0000": no information). Text after the zone is ignored.
// - The day must exist in its month (leap years included), hour 0-23, minute 0-59, second
//   0-60 (60 reads as 59). Anything else, or a missing part, makes the date unreadable.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/XTypes.h"

struct TMailDate {
    int64_t UnixSeconds = 0;  // the moment, seconds since 1970-01-01 UTC
    int OffsetMinutes = 0;    // the zone the header gave (east positive)
};

[[nodiscard]] bool ParseMailDate(std::string_view text, TMailDate& date);
// The header date as local TDateTime; 0 when it is missing or unreadable.
TDateTime MailDateToDateTime(std::string_view text);

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
int64_t DaysFromCivil(int64_t year, int month, int day);
// A moment as local TDateTime (0 when the system cannot represent it).
TDateTime UnixToDateTime(int64_t unixSeconds);
// A local TDateTime as a moment (to the nearest second); false when out of range.
[[nodiscard]] bool DateTimeToUnix(TDateTime local, int64_t& unixSeconds);
// The current local time.
TDateTime NowDateTime();
// A local TDateTime as an RFC 5322 date with the local zone offset:
// "Tue, 01 Jan 2019 10:00:00 +0100". Empty when the date is out of range.
std::string FormatMailDate(TDateTime local);
