/*
 * Table tests for the plain helpers in qbSettings, with no window or file involved. The helpers
 * place stored window bounds on a screen, choose panel heights, map a log sort column to a mark
 * for each of two lists, read and write column-width text, and decide whether an update check is
 * due. Each case feeds the helper its inputs directly and compares the result.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/qbSettings.h"

// Every case uses a 1920 by 1080 screen and designed bounds of 100, 50, 640, 480.
TEST(SettingsSteps, WindowBoundsStayOnTheScreen)
{
    struct Case {
        const char* what;
        int left, top, width, height;  // stored
        TWindowBounds want;
    };
    const TWindowBounds designed{100, 50, 640, 480};
    // A window that runs past the right or bottom edge moves to 0 on that axis only and keeps its
    // size. Exactly reaching the edge (1120 + 800 = 1920) counts as on the screen. A width or
    // height of 0 drops all the stored values for the designed ones.
    const Case cases[] = {
        {"stored bounds on the screen", 10, 20, 800, 600, {10, 20, 800, 600}},
        {"reaches beyond the right edge", 1200, 20, 800, 600, {0, 20, 800, 600}},
        {"exactly to the right edge", 1120, 20, 800, 600, {1120, 20, 800, 600}},
        {"reaches below the bottom", 10, 500, 800, 600, {10, 0, 800, 600}},
        {"width 0 keeps the designed size", 3000, 3000, 0, 600, {100, 50, 640, 480}},
        {"height 0 keeps the designed size", 10, 20, 800, 0, {100, 50, 640, 480}},
        {"huge values do not overflow", std::numeric_limits<int>::max(), 0, std::numeric_limits<int>::max(), 10,
         {0, 0, std::numeric_limits<int>::max(), 10}},
    };
    for (const Case& c : cases) {
        TQuellboxIni ini;
        ini.Form_Left = c.left;
        ini.Form_Top = c.top;
        ini.Form_Width = c.width;
        ini.Form_Height = c.height;
        // The last two arguments are the screen width and height.
        EXPECT_EQ(StoredWindowBounds(ini, designed, 1920, 1080), c.want) << c.what;
    }
    // The off-screen tests apply to the designed bounds too.
    TQuellboxIni none;
    // The ini is fresh, so the designed bounds are used. Both 900 + 640 > 1024 and 700 + 480 > 768
    // hold, so both left and top move to 0.
    EXPECT_EQ(StoredWindowBounds(none, {900, 700, 640, 480}, 1024, 768), (TWindowBounds{0, 0, 640, 480}));
}

TEST(SettingsSteps, PanelHeights)
{
    struct Case {
        int stored, centre, current, wantAccount, wantDeleted;
    };
    // The account panel is limited to centre - 150, so 600 - 150 = 450. A stored value of 16 or
    // less, negatives included, falls back to the current 120. The deleted panel has no centre
    // limit, so it keeps 500.
    const Case cases[] = {
        {200, 600, 120, 200, 200},   // fits
        {500, 600, 120, 450, 500},   // account panel cut to centre - 150
        {16, 600, 120, 120, 120},    // 16 or less is ignored
        {17, 600, 120, 17, 17},
        {-40, 600, 120, 120, 120},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AccountPanelFullHeight(c.stored, c.centre, c.current), c.wantAccount) << c.stored;
        EXPECT_EQ(DeletedPanelFullHeight(c.stored, c.current), c.wantDeleted) << c.stored;
    }
}

TEST(SettingsSteps, SortMarks)
{
    // The second number is 0 for an ascending sort (true) and 1 for a descending one (false). A
    // column the list does not show, or a value outside the enum, gives the empty mark.
    EXPECT_EQ(ManualSortMark(lscNone, true), TSortMark{});
    EXPECT_EQ(ManualSortMark(lscCheck, true), (TSortMark{0, 0}));
    EXPECT_EQ(ManualSortMark(lscFilterTerm, false), (TSortMark{8, 1}));
    EXPECT_EQ(ManualSortMark(lscReply, true), TSortMark{});
    EXPECT_EQ(ManualSortMark(static_cast<TLogSortColumns>(200), true), TSortMark{});

    EXPECT_EQ(DeletedSortMark(lscNone, true), TSortMark{});
    EXPECT_EQ(DeletedSortMark(lscCheck, true), TSortMark{});  // the log has no check column
    EXPECT_EQ(DeletedSortMark(lscDate, true), (TSortMark{1, 0}));
    EXPECT_EQ(DeletedSortMark(lscReply, false), (TSortMark{9, 1}));
    EXPECT_EQ(DeletedSortMark(static_cast<TLogSortColumns>(11), true), TSortMark{});
}

TEST(SettingsSteps, ColumnWidths)
{
    struct Case {
        const char* text;
        int count;
        std::vector<int> want;
    };
    // Each field that is not a positive int within range reads as 0. The result always has exactly
    // count entries, so missing fields give 0 and extra fields are dropped.
    const Case cases[] = {
        {"150,60,60,200,", 4, {150, 60, 60, 200}},
        {"150,60", 4, {150, 60, 0, 0}},          // fewer fields
        {"150,,abc,-5,", 4, {150, 0, 0, 0}},     // empty, not a number, not above 0
        {"", 4, {0, 0, 0, 0}},
        {"1,2,3,4,5,6,", 4, {1, 2, 3, 4}},       // extra fields are ignored
        {"99999999999999999999,7,", 2, {0, 7}},  // out of range reads as nothing
    };
    for (const Case& c : cases) EXPECT_EQ(ColumnWidthsFromText(c.text, c.count), c.want) << c.text;
    // Each width is written with a comma after it, the last one included, and the text reads back
    // to the same widths.
    EXPECT_EQ(ColumnWidthsText({150, 60, 60, 200}), "150,60,60,200,");
    EXPECT_EQ(ColumnWidthsFromText(ColumnWidthsText({1, 2, 3}), 3), (std::vector<int>{1, 2, 3}));
}

TEST(SettingsSteps, UpdateCheckDue)
{
    // TDateTime counts days as a double, with the fraction giving the time of day.
    const TDateTime today = 46000.6;  // a day, past noon
    struct Case {
        int checkUpdates;
        double daysAgo;
        bool due;
    };
    // Daily checks are due for any earlier day, even 0.7 days back (46000.6 - 0.7 = 45999.9).
    // Weekly checks are due only after more than 7 days and monthly checks after more than 30. A
    // last check at day 0 stands for never checked.
    const Case cases[] = {
        {0, 0, false}, {0, 0.7, true}, {0, 1, true},     // daily: any earlier day
        {1, 6, false}, {1, 7, false}, {1, 8, true},      // weekly
        {2, 29, false}, {2, 30, false}, {2, 31, true},   // monthly
        {5, 30, false}, {5, 31, true},                   // any other value: monthly
        {1, 46000.6, true},                              // never checked
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateCheckDue(today - c.daysAgo, c.checkUpdates, today), c.due)
            << c.checkUpdates << " " << c.daysAgo;
    // A last check that is NaN or lies far in the future is never due.
    EXPECT_FALSE(UpdateCheckDue(std::numeric_limits<double>::quiet_NaN(), 1, today));
    EXPECT_FALSE(UpdateCheckDue(1e300, 1, today));
}
