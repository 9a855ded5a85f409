// The date and time settings of tag text: every date that tag text carries (pings, the
// advertising feed, the server's date answer) is written and read as "dd.mm.yyyy" and
// every time as "hh:nn", whatever the user's locale. These functions are the only formatter
// and reader of those texts; they never consult the locale.
// Pure functions; any thread; a text that does not read gives false (or the default).
#pragma once

#include <string>
#include <string_view>

#include "foundation/XTypes.h"

// The settings themselves, for callers that show or document them.
struct TXTagDateSettings {
    char DateSeparator = '.';
    const char* ShortDateFormat = "dd.mm.yyyy";
    char TimeSeparator = ':';
    const char* ShortTimeFormat = "hh:nn";
};
inline constexpr TXTagDateSettings TagDateSettings{};

// The date of value as "dd.mm.yyyy" (the time of day is not written); empty for a value
// outside the years 1 to 9999.
std::string TagDateToStr(TDateTime value);
// The time of day of value as "hh:nn"; empty for a value outside the years 1 to 9999.
std::string TagTimeToStr(TDateTime value);

// Reading, with blanks (space, tab, CR, LF) around the text allowed:
// a date is day.month.year: day and month of one or two digits, the year of one to four
// (one or two digits name a year of 2000 to 2099); the day must exist in its month.
[[nodiscard]] bool TagStrToDate(std::string_view text, TDateTime& date);
// A time is hour:minute[:second], each of one or two digits, hour 0-23.
[[nodiscard]] bool TagStrToTime(std::string_view text, TDateTime& time);
// A date, optionally followed by blanks and a time.
[[nodiscard]] bool TagStrToDateTime(std::string_view text, TDateTime& value);
// TagStrToDateTime, or def when the text does not read.
TDateTime TagStrToDateTimeDef(std::string_view text, TDateTime def);
