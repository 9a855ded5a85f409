// The system clock and the local time zone: conversion between seconds since 1970-01-01 UTC
// and the broken-down local time, using the zone the system (or TZ) sets. Pure date
// arithmetic lives with its callers; this is only what needs the operating system.
// No failure for times the system can represent; false otherwise. Any thread.
#pragma once

#include <cstdint>

namespace platform {

struct TCivilTime {
    int Year = 1970;
    int Month = 1;   // 1-12
    int Day = 1;     // 1-31
    int Hour = 0;
    int Minute = 0;
    int Second = 0;  // 0-59 (60 only as given by a caller)
};

// Seconds since 1970-01-01 00:00:00 UTC, now.
int64_t UnixNow();
// The local wall-clock time of a moment.
bool UnixToLocal(int64_t unixSeconds, TCivilTime& local);
// The moment of a local wall-clock time. A time in a daylight-saving gap or overlap is
// resolved the way the system resolves it.
bool LocalToUnix(const TCivilTime& local, int64_t& unixSeconds);

}  // namespace platform
