/*
 * Checks the mail date helpers. ParseMailDate turns header text into Unix seconds plus the written
 * offset, while MailDateToDateTime and FormatMailDate convert between header text and local
 * TDateTime values. DateTimeToUnix refuses values it cannot convert. Tests that depend on local
 * time run inside TZoneScope, which changes TZ for one block and restores it afterwards, so
 * results do not depend on the machine's zone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "net/MailDate.h"

namespace {

// Sets the process's time zone for one test and restores it afterwards.
class TZoneScope {
public:
    explicit TZoneScope(const char* zone)
    {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        // The old value is copied before setenv runs, since setenv may invalidate the pointer that
        // getenv returned.
        if (hadOld_) old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TZoneScope()
    {
        // A TZ that was unset before is unset again rather than set to some value, so the system
        // default applies once more.
        if (hadOld_) {
            ::setenv("TZ", old_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    bool hadOld_ = false;
    std::string old_;
};

constexpr int64_t Jan1st2019 = 1546300800;  // 2019-01-01 00:00:00 UTC

TEST(MailDate, ParseTable)
{
    // Unix is the UTC instant and Offset the written zone in minutes. For example, 10:20:30 at
    // +0100 is 09:20:30 UTC, and 10:20:30 at -0230 is 12:50:30 UTC. EST counts as -300, so 10:00
    // there is 15:00 UTC. Military letters and a missing zone count as offset 0.
    struct Case {
        const char* Name;
        const char* Text;
        bool Ok;
        int64_t Unix;
        int Offset;
    };
    // Two-digit 99 falls a century back: 915148800 is 7305 days (20 years, five of them leap
    // years) before Jan1st2019, while 19 maps forward. Three-digit 119 adds 1900. Second 60 is
    // read as 59. 1582934400 is 424 days (365 + 31 + 28) after Jan1st2019.
    const Case cases[] = {
        {"rfc 5322", "Tue, 1 Jan 2019 10:20:30 +0100", true, Jan1st2019 + 9 * 3600 + 20 * 60 + 30, 60},
        {"no day name", "01 Jan 2019 10:20:30 -0230", true, Jan1st2019 + 12 * 3600 + 50 * 60 + 30, -150},
        {"no seconds", "Tue, 1 Jan 2019 10:20 +0000", true, Jan1st2019 + 10 * 3600 + 20 * 60, 0},
        {"comment and extra zone", "Tue, 1 Jan 2019 10:00:00 +0100 (CET)", true, Jan1st2019 + 9 * 3600, 60},
        {"lower case names", "tue, 1 jan 2019 10:00:00 +0000", true, Jan1st2019 + 10 * 3600, 0},
        {"long names", "Tuesday, 1 January 2019 10:00:00 +0000", true, Jan1st2019 + 10 * 3600, 0},
        {"obsolete zone EST", "1 Jan 2019 10:00:00 EST", true, Jan1st2019 + 15 * 3600, -300},
        {"obsolete zone PDT", "1 Jan 2019 10:00:00 PDT", true, Jan1st2019 + 17 * 3600, -420},
        {"GMT", "1 Jan 2019 10:00:00 GMT", true, Jan1st2019 + 10 * 3600, 0},
        {"military zone counts as UTC", "1 Jan 2019 10:00:00 A", true, Jan1st2019 + 10 * 3600, 0},
        {"missing zone", "1 Jan 2019 10:00:00", true, Jan1st2019 + 10 * 3600, 0},
        {"two-digit year 19", "1 Jan 19 10:00:00 +0000", true, Jan1st2019 + 10 * 3600, 0},
        {"two-digit year 99", "1 Jan 99 00:00:00 +0000", true, 915148800, 0},
        {"three-digit year", "1 Jan 119 00:00:00 +0000", true, Jan1st2019, 0},
        {"leap second", "31 Dec 2018 23:59:60 +0000", true, Jan1st2019 - 1, 0},
        {"leap day", "29 Feb 2020 00:00:00 +0000", true, 1582934400, 0},
        {"hyphenated day", "1-Jan-2019 10:00:00 +0000", true, Jan1st2019 + 10 * 3600, 0},
        {"asctime", "Tue Jan  1 10:00:00 2019", true, Jan1st2019 + 10 * 3600, 0},
        {"extra blanks and folding", "  Tue,\r\n  1   Jan 2019  10:00:00   +0000 ", true, Jan1st2019 + 10 * 3600, 0},
        {"obsolete blanks and comments in the time", "Tue, 1 Jan 2019 10 : 20 (x): 30 +0100", true,
         Jan1st2019 + 9 * 3600 + 20 * 60 + 30, 60},
        {"obsolete blanks in the time without seconds", "1 Jan 2019 10 :20 +0000", true, Jan1st2019 + 10 * 3600 + 20 * 60, 0},
        {"year before 1900", "1 Jan 1899 10:00:00 +0000", false, 0, 0},
        {"year 0001", "Mon, 1 Jan 0001 10:00:00 +0000", false, 0, 0},
        {"no leap day", "29 Feb 2019 00:00:00 +0000", false, 0, 0},
        {"day 32", "32 Jan 2019 00:00:00 +0000", false, 0, 0},
        {"day 0", "0 Jan 2019 00:00:00 +0000", false, 0, 0},
        {"hour 24", "1 Jan 2019 24:00:00 +0000", false, 0, 0},
        {"minute 60", "1 Jan 2019 10:60:00 +0000", false, 0, 0},
        {"unknown month", "1 Foo 2019 10:00:00 +0000", false, 0, 0},
        {"missing time", "1 Jan 2019", false, 0, 0},
        {"five-digit year", "1 Jan 20190 10:00:00 +0000", false, 0, 0},
        {"huge day", "99999999999999999999 Jan 2019 10:00:00", false, 0, 0},
        {"garbage", "yesterday", false, 0, 0},
        {"empty", "", false, 0, 0},
    };
    for (const Case& c : cases) {
        TMailDate d;
        const bool ok = ParseMailDate(c.Text, d);
        EXPECT_EQ(ok, c.Ok) << c.Name;
        // Values are compared only when both the expected and the actual result succeed; a
        // mismatch in Ok is already reported just above.
        if (ok && c.Ok) {
            EXPECT_EQ(d.UnixSeconds, c.Unix) << c.Name;
            EXPECT_EQ(d.OffsetMinutes, c.Offset) << c.Name;
        }
    }
}

TEST(MailDate, LocalDateTime)
{
    {
        // Under UTC the local TDateTime is the UTC time itself, so noon is 43466 + 0.5. Text that
        // does not parse, or is empty, gives 0.0.
        TZoneScope zone("UTC0");
        // TDateTime day 43466 is 2019-01-01.
        EXPECT_DOUBLE_EQ(MailDateToDateTime("Tue, 1 Jan 2019 12:00:00 +0000"), 43466.5);
        EXPECT_DOUBLE_EQ(MailDateToDateTime("not a date"), 0.0);
        EXPECT_DOUBLE_EQ(MailDateToDateTime(""), 0.0);
    }
    {
        // The POSIX rule puts the zone one hour east in winter and two in summer; 43647 is 181
        // days after 43466.
        TZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
        // 12:00 UTC is 13:00 in Central European winter time and 14:00 in summer.
        EXPECT_DOUBLE_EQ(MailDateToDateTime("Tue, 1 Jan 2019 12:00:00 +0000"), 43466.0 + 13.0 / 24);
        EXPECT_DOUBLE_EQ(MailDateToDateTime("Mon, 1 Jul 2019 12:00:00 +0000"), 43647.0 + 14.0 / 24);
    }
}

TEST(MailDate, FormatWithLocalOffset)
{
    {
        TZoneScope zone("CET-1CEST,M3.5.0,M10.5.0/3");
        // FormatMailDate reads its argument as local time and writes that zone's offset for the
        // date, so +0100 in winter and +0200 in summer.
        EXPECT_EQ(FormatMailDate(43466.0 + 13.0 / 24), "Tue, 01 Jan 2019 13:00:00 +0100");
        EXPECT_EQ(FormatMailDate(43647.0 + 14.0 / 24), "Mon, 01 Jul 2019 14:00:00 +0200");
        // What is written reads back as the same local time.
        EXPECT_DOUBLE_EQ(MailDateToDateTime(FormatMailDate(43647.25)), 43647.25);
    }
    {
        // EST5 has no summer time, so every date gets -0500, including dates before 1970 whose
        // Unix seconds are negative.
        TZoneScope zone("EST5");
        EXPECT_EQ(FormatMailDate(43466.0), "Tue, 01 Jan 2019 00:00:00 -0500");
        // Before 1970 (negative seconds) and far ahead.
        EXPECT_EQ(FormatMailDate(2.0), "Mon, 01 Jan 1900 00:00:00 -0500");
        EXPECT_EQ(FormatMailDate(2958465.0), "Fri, 31 Dec 9999 00:00:00 -0500");
    }
    // A value beyond any representable date gives an empty string rather than a wrong date. NaN is
    // refused by DateTimeToUnix.
    EXPECT_EQ(FormatMailDate(1e300), "");
    int64_t unix = 0;
    EXPECT_FALSE(DateTimeToUnix(std::nan(""), unix));
}

}  // namespace
