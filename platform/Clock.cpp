/*
 * Converts between Unix seconds and local calendar time through the C library's time zone.
 * UnixToLocal range-checks against time_t before calling localtime_r; LocalToUnix lets mktime
 * settle daylight saving.
 */
#include "platform/Clock.h"

#include <cerrno>
#include <ctime>
#include <limits>

namespace platform {

int64_t UnixNow() { return static_cast<int64_t>(std::time(nullptr)); }

bool UnixToLocal(int64_t unixSeconds, TCivilTime& local)
{
    // Out-of-range values are rejected where time_t is narrower than 64 bits, rather than being
    // truncated by the cast.
    if (unixSeconds < std::numeric_limits<time_t>::min() || unixSeconds > std::numeric_limits<time_t>::max())
        return false;
    const time_t t = static_cast<time_t>(unixSeconds);
    tm parts{};
    // localtime_r fills the caller's struct instead of shared storage, which is what lets any
    // thread call this.
    if (::localtime_r(&t, &parts) == nullptr) return false;
    local.Year = parts.tm_year + 1900;
    local.Month = parts.tm_mon + 1;
    local.Day = parts.tm_mday;
    local.Hour = parts.tm_hour;
    local.Minute = parts.tm_min;
    local.Second = parts.tm_sec;
    return true;
}

bool LocalToUnix(const TCivilTime& local, int64_t& unixSeconds)
{
    tm parts{};
    parts.tm_year = local.Year - 1900;
    parts.tm_mon = local.Month - 1;
    parts.tm_mday = local.Day;
    parts.tm_hour = local.Hour;
    parts.tm_min = local.Minute;
    parts.tm_sec = local.Second;
    // -1 lets mktime decide whether daylight saving applies. Out-of-range fields are normalised;
    // e.g. Month 13 becomes January of the next year.
    parts.tm_isdst = -1;
    // -1 is also a valid moment (one second before 1970), so it counts as failure only when mktime
    // sets errno; errno is cleared first for that test.
    errno = 0;
    const time_t t = std::mktime(&parts);
    if (t == static_cast<time_t>(-1) && errno != 0) return false;
    unixSeconds = static_cast<int64_t>(t);
    return true;
}

}  // namespace platform
