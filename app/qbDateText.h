// The one way the program shows a date with its time ("ddddd t"): the user's locale's short
// date and short time formats, a blank between them. Used by the message lists, the status
// bar and the log export. GUI thread (reads the locale); nothing fails.
#pragma once

#include <string>

#include "foundation/XTypes.h"

// The date and time of value in the locale's short formats, as Windows-1252 bytes. A value
// that is not a date (not finite, outside the years 1 to 9999) gives an empty text.
std::string ShortDateTimeText(TDateTime value);
// The time of day of value alone, in the locale's short time format; empty as above.
std::string ShortTimeText(TDateTime value);
