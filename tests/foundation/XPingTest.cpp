// The ping record in tag text and the fixed date settings of tag text.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "TagTextTestUtil.h"
#include "foundation/XDateUtils.h"
#include "foundation/XErrors.h"
#include "foundation/XObjectComponent.h"
#include "foundation/XPing.h"
#include "foundation/XTagDates.h"

using namespace tagtest;

namespace {

// Builds a TDateTime from a calendar date; an invalid date fails the expectation and yields 0.
TDateTime Date(int y, int m, int d)
{
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDate(y, m, d, v));
    return v;
}

// A filer with a single ping group over the attached object, so saving and merging handle only the
// <ping> record.
class TPingFiler : public TXTagFiler {
    QB_DECLARE_CLASS(TPingFiler)
public:
    void Attach(TObject* data) override
    {
        TXTagFiler::Attach(data);
        // The base Attach runs first; data is cast to TXPing without a check.
        Groups.AddGroup<TXPingTagFilerGroup>(this, "", static_cast<TXPing*>(data), nullptr);
    }
};
QB_IMPLEMENT_CLASS(TPingFiler, TXTagFiler)

std::string SavePing(const TXPing& ping)
{
    // Works on a copy made by Assign, so the argument can stay const.
    TXPing copy;
    copy.Assign(&ping);
    TPingFiler filer;
    filer.Attach(&copy);
    std::string text;
    EXPECT_TRUE(filer.SaveToString(text, nullptr, false));
    return text;
}

TEST(XPingTest, DefaultPingIsFiveLines)
{
    TXPing ping;
    EXPECT_EQ(SavePing(ping),
              Lines({"<ping>", "<interval>7</interval>", "<start>0</start>", "<expires>0</expires>", "</ping>"}));
}

// Dates are written as dd.mm.yyyy with the time of day dropped: 13.12.2026 + 0.75 writes
// "13.12.2026". TimeStamp is not written at all.
TEST(XPingTest, WrittenDatesHoldNoTime)
{
    TXPing ping;
    ping.PingInterval = 14;
    ping.PingStart = Date(2026, 12, 13) + 0.75;
    ping.Expires = Date(2008, 2, 1);
    ping.TimeStamp = 5;
    EXPECT_EQ(SavePing(ping), Lines({"<ping>", "<interval>14</interval>", "<start>13.12.2026</start>",
                                     "<expires>01.02.2008</expires>", "</ping>"}));
}

// Merging reads the first <ping> element anywhere in the text, with tag names matched regardless
// of case. A missing or unreadable value falls back to the default (interval 7, dates 0), not to
// the 99 and 1 set before the merge. An interval beyond int32 counts as unreadable.
TEST(XPingTest, ReadTable)
{
    const TDateTime feb1 = Date(2008, 2, 1);
    const struct {
        const char* Label;
        std::string Text;
        int32_t Interval;
        TDateTime Start;
        TDateTime Expires;
    } cases[] = {
        {"interval missing", "<ping><start>0</start></ping>", 7, 0, 0},
        {"interval 14", "<ping><interval>14</interval></ping>", 14, 0, 0},
        {"interval not a number", "<ping><interval>x</interval></ping>", 7, 0, 0},
        {"interval overflows", "<ping><interval>99999999999</interval></ping>", 7, 0, 0},
        {"start 0", "<ping><start>0</start><expires>0</expires></ping>", 7, 0, 0},
        {"start 01.02.2008", "<ping><start>01.02.2008</start><expires>1.2.2008 12:00</expires></ping>", 7, feb1,
         feb1 + 0.5},
        {"a day the month lacks", "<ping><start>30.02.2008</start></ping>", 7, 0, 0},
        {"no ping element", "<pong><interval>3</interval></pong>", 7, 0, 0},
        {"ping anywhere in the text", "<x><y><PING><Interval>3</interval></ping></y></x>", 3, 0, 0},
    };
    for (const auto& c : cases) {
        TXPing ping;
        ping.PingInterval = 99;
        ping.PingStart = ping.Expires = 1;
        ping.TimeStamp = 1;
        TPingFiler filer;
        filer.Attach(&ping);
        filer.TimeStamp = 4242.5;
        // Whatever the text holds, TimeStamp takes the filer's TimeStamp.
        ASSERT_TRUE(filer.MergeFromString(c.Text, nullptr, false)) << c.Label;
        EXPECT_EQ(ping.PingInterval, c.Interval) << c.Label;
        EXPECT_DOUBLE_EQ(ping.PingStart, c.Start) << c.Label;
        EXPECT_DOUBLE_EQ(ping.Expires, c.Expires) << c.Label;
        EXPECT_DOUBLE_EQ(ping.TimeStamp, 4242.5) << c.Label;
    }
}

TEST(XPingTest, ResetAssignAndObjectText)
{
    TXPing ping;
    ping.PingInterval = 3;
    ping.PingStart = 10;
    ping.Expires = 11;
    ping.TimeStamp = 12;
    TXPing copy;
    copy.Assign(&ping);
    EXPECT_EQ(copy.PingInterval, 3);
    EXPECT_EQ(copy.TimeStamp, 12);
    // Reset restores interval 7 and zeroes both dates and TimeStamp; the Assign above copied
    // TimeStamp as well.
    ping.Reset();
    EXPECT_EQ(ping.PingInterval, 7);
    EXPECT_EQ(ping.PingStart + ping.Expires + ping.TimeStamp, 0);

    // The interval is always stored, a date only when set, in the published order.
    TXObjectComponent wrapper;
    TMemoryStream stream;
    ASSERT_TRUE(wrapper.SaveObject(&copy, stream, false));
    const std::string text = stream.DataString();
    const size_t ts = text.find("Obj.TimeStamp = 12");
    const size_t iv = text.find("Obj.PingInterval = 3");
    const size_t ex = text.find("Obj.Expires = 11");
    ASSERT_NE(ts, std::string::npos);
    ASSERT_NE(iv, std::string::npos);
    ASSERT_NE(ex, std::string::npos);
    EXPECT_LT(ts, iv);
    EXPECT_LT(iv, ex);
    TXPing fresh;
    stream.Clear();
    ASSERT_TRUE(wrapper.SaveObject(&fresh, stream, false));
    EXPECT_NE(stream.DataString().find("Obj.PingInterval = 7"), std::string::npos);
    EXPECT_EQ(stream.DataString().find("Obj.PingStart"), std::string::npos);
}

TEST(XTagDatesTest, ReadTable)
{
    const struct {
        const char* Text;
        bool Ok;
        TDateTime Value;
    } cases[] = {
        {"01.02.2008", true, Date(2008, 2, 1)},
        {" 1.2.2008\r\n", true, Date(2008, 2, 1)},
        {"29.02.2008", true, Date(2008, 2, 29)},
        {"29.02.2009", false, 0},
        {"31.04.2026", false, 0},
        {"00.01.2026", false, 0},
        {"01.13.2026", false, 0},
        {"01.01.0000", false, 0},
        {"01.02.08", true, Date(2008, 2, 1)},
        {"13.12.2026 18:30", true, Date(2026, 12, 13) + 18.5 / 24},
        {"13.12.2026 18:30:30", true, Date(2026, 12, 13) + (18 * 3600 + 30 * 60 + 30) / 86400.0},
        {"13.12.2026 24:00", false, 0},
        {"13.12.2026 18:60", false, 0},
        {"13.12.2026x", false, 0},
        {"13.12.2026 ", true, Date(2026, 12, 13)},
        {"2026-12-13", false, 0},
        {"13/12/2026", false, 0},
        {"0", false, 0},
        {"", false, 0},
        {"130.12.2026", false, 0},
        {"13.12.20260", false, 0},
        {"30.12.1899", true, 0},
        {"29.12.1899 06:00", true, -1.25},
    };
    for (const auto& c : cases) {
        // Seeded with 123, which only matters if a failed read wrote to it; the value is checked
        // only on success.
        TDateTime v = 123;
        EXPECT_EQ(TagStrToDateTime(c.Text, v), c.Ok) << c.Text;
        if (c.Ok) {
            EXPECT_NEAR(v, c.Value, 1e-9) << c.Text;
        }
        EXPECT_NEAR(TagStrToDateTimeDef(c.Text, 0), c.Ok ? c.Value : 0, 1e-9) << c.Text;
    }
    TDateTime t = 0;
    // TagStrToTime takes a time alone and refuses a date; TagStrToDate takes a date alone and
    // refuses a trailing time.
    EXPECT_TRUE(TagStrToTime("07:05", t));
    EXPECT_NEAR(t, (7 * 60 + 5) / 1440.0, 1e-12);
    EXPECT_FALSE(TagStrToTime("13.12.2026", t));
    TDateTime d = 0;
    EXPECT_TRUE(TagStrToDate("13.12.2026", d));
    EXPECT_FALSE(TagStrToDate("13.12.2026 18:30", d));
}

// 0.99999999999 of a day rounds up to midnight of the next day. MaxDateTime, NaN and 1e300 all
// write empty text.
TEST(XTagDatesTest, WriteTable)
{
    const struct {
        TDateTime Value;
        const char* Date;
        const char* Time;
    } cases[] = {
        {Date(2026, 12, 13), "13.12.2026", "00:00"},
        {Date(2026, 12, 13) + 0.75, "13.12.2026", "18:00"},
        {Date(2026, 12, 13) + 0.99999999999, "14.12.2026", "00:00"},
        {0, "30.12.1899", "00:00"},
        {-1.25, "29.12.1899", "06:00"},
        {Date(1, 1, 1), "01.01.0001", "00:00"},
        {Date(9999, 12, 31) + 0.5, "31.12.9999", "12:00"},
        {MaxDateTime, "", ""},
        {std::nan(""), "", ""},
        {1e300, "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TagDateToStr(c.Value), c.Date) << c.Value;
        EXPECT_EQ(TagTimeToStr(c.Value), c.Time) << c.Value;
    }
    // Every day of four years reads back as written.
    for (TDateTime v = Date(2023, 1, 1); v < Date(2027, 1, 1); v += 1) {
        TDateTime back = 0;
        ASSERT_TRUE(TagStrToDate(TagDateToStr(v), back)) << v;
        ASSERT_EQ(back, v);
    }
}

}  // namespace
