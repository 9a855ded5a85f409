// The rules of the message lists and the deleted-messages log: comparisons, column clicks,
// the age limit, the trim of the log file and the two exports.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/qbLogRows.h"
#include "foundation/XDateUtils.h"
#include "foundation/XErrors.h"
#include "foundation/XStrUtils.h"
#include "foundation/XStringList.h"
#include "mail/qbMailLog.h"
#include "mail/qbMailLogFiler.h"
#include "support/TempRoot.h"
#include "support/TestServers.h"

namespace {

// Encodes a calendar date for the tables below. If TryEncodeDate refuses the date, the EXPECT
// records a failure and the function returns 0, because v starts at 0.
TDateTime Day(int y, int m, int d)
{
    TDateTime v = 0;
    EXPECT_TRUE(TryEncodeDate(y, m, d, v));
    return v;
}

using qbtest::ReadFile;
using qbtest::WriteFile;

// A small set of rows for the sort tests. It owns each item through a unique_ptr, so the item
// pointers that Keys hands out stay valid as long as the Rows lives. The ticks vector runs
// parallel to items, one flag per row.
struct Rows {
    std::vector<std::unique_ptr<TqbMailLogItem>> items;
    std::vector<bool> ticks;
    TqbMailLogItem& Add(bool ticked = false)
    {
        items.push_back(std::make_unique<TqbMailLogItem>());
        // RowIndex starts as the added position (0, 1, 2, …). The random tests overwrite it later
        // so that it repeats.
        items.back()->RowIndex = static_cast<int32_t>(items.size()) - 1;
        ticks.push_back(ticked);
        return *items.back();
    }
    std::vector<TLogRowKey> Keys() const
    {
        std::vector<TLogRowKey> keys;
        // Each key carries the item, its tick and its added position i. Order reads that position
        // back through Row after a sort.
        for (size_t i = 0; i < items.size(); ++i) keys.push_back({items[i].get(), ticks[i], static_cast<int>(i)});
        return keys;
    }
};

// Turns sorted keys back into the added positions of their rows. A sort result can then be checked
// against a plain list such as {2, 1, 4, 3, 0}.
std::vector<int> Order(const std::vector<TLogRowKey>& keys)
{
    std::vector<int> order;
    for (const auto& k : keys) order.push_back(k.Row);
    return order;
}

}  // namespace

TEST(LogRows, TextComparisonFoldsOnlyAToZOnUnsignedBytes)
{
    EXPECT_EQ(CompareLogText("abc", "ABC"), 0);
    EXPECT_LT(CompareLogText("abc", "abd"), 0);
    EXPECT_LT(CompareLogText("ab", "abc"), 0);
    EXPECT_GT(CompareLogText("b", "A"), 0);
    // é (0xE9) is not folded to É (0xC9), and bytes above 127 sort after ASCII.
    EXPECT_NE(CompareLogText("\xE9", "\xC9"), 0);
    // Bytes are compared unsigned. As a signed char, 0xE9 would be negative and would sort before
    // 'z' (0x7A), so this check would fail.
    EXPECT_GT(CompareLogText("\xE9", "z"), 0);
    EXPECT_GT(CompareLogText("\x80", "Z"), 0);
    // "[" (0x5B) lies between "Z" and "a": folding a-z puts it after letters either way.
    EXPECT_GT(CompareLogText("[", "a"), 0);
    EXPECT_GT(CompareLogText("[", "Z"), 0);
}

// Each column in both directions, with a pair of equal keys answering 0.
TEST(LogRows, EachColumnBothDirectionsAndEqualKeys)
{
    // One column with two setters, one making a low item and one a high item. Several text pairs
    // (alice/Bob, hello/Hellp, home/Work, cash/Viagra) would order the other way by plain bytes:
    // 'B' (0x42) comes before 'a' (0x61). They only pass if A-Z is folded.
    struct Case {
        TLogSortColumns column;
        void (*setLow)(TqbMailLogItem&);
        void (*setHigh)(TqbMailLogItem&);
    };
    const Case cases[] = {
        {lscDate, [](TqbMailLogItem& i) { i.MDate = 45000.25; }, [](TqbMailLogItem& i) { i.MDate = 45000.5; }},
        {lscFrom, [](TqbMailLogItem& i) { i.SetMFrom("alice"); }, [](TqbMailLogItem& i) { i.SetMFrom("Bob"); }},
        {lscEmail, [](TqbMailLogItem& i) { i.SetEmail("A@x"); }, [](TqbMailLogItem& i) { i.SetEmail("b@x"); }},
        {lscSubject, [](TqbMailLogItem& i) { i.SetMSubject("hello"); }, [](TqbMailLogItem& i) { i.SetMSubject("Hellp"); }},
        {lscSize, [](TqbMailLogItem& i) { i.MBytes = 99; }, [](TqbMailLogItem& i) { i.MBytes = 1000; }},
        {lscAccount, [](TqbMailLogItem& i) { i.SetAccount("home"); }, [](TqbMailLogItem& i) { i.SetAccount("Work"); }},
        {lscFilter, [](TqbMailLogItem& i) { i.Filter = "Black"; }, [](TqbMailLogItem& i) { i.Filter = "white"; }},
        {lscFilterTerm, [](TqbMailLogItem& i) { i.FilterTerm = "cash"; }, [](TqbMailLogItem& i) { i.FilterTerm = "Viagra"; }},
        {lscReply, [](TqbMailLogItem& i) { i.AutoReply = false; }, [](TqbMailLogItem& i) { i.AutoReply = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.column));
        Rows r;
        // Rows 0 and 2 get the same low value and row 1 the high one. Row 2 is there to show equal
        // keys at different added positions.
        c.setLow(r.Add());
        c.setHigh(r.Add());
        c.setLow(r.Add());
        const auto k = r.Keys();
        // The fourth argument is the direction: 1 is ascending and -1 flips every sign.
        EXPECT_LT(CompareLogRows(k[0], k[1], c.column, 1), 0);
        EXPECT_GT(CompareLogRows(k[1], k[0], c.column, 1), 0);
        EXPECT_GT(CompareLogRows(k[0], k[1], c.column, -1), 0);
        EXPECT_LT(CompareLogRows(k[1], k[0], c.column, -1), 0);
        // Rows 0 and 2 differ only in their added position, yet the answer is 0. A real column
        // adds no tie-break on the row; the stable sort keeps ties in order.
        EXPECT_EQ(CompareLogRows(k[0], k[2], c.column, 1), 0);
        EXPECT_EQ(CompareLogRows(k[0], k[2], c.column, -1), 0);
        EXPECT_EQ(CompareLogRows(k[0], k[0], c.column, 1), 0);
    }
}

// lscNone orders by RowIndex alone and ignores the direction argument. Both 1 and -1 put row 0
// before row 1.
TEST(LogRows, NoneComparesRowIndexThreeWayWhateverTheDirection)
{
    Rows r;
    r.Add();
    r.Add();
    auto k = r.Keys();
    EXPECT_LT(CompareLogRows(k[0], k[1], lscNone, 1), 0);
    EXPECT_LT(CompareLogRows(k[0], k[1], lscNone, -1), 0);
    EXPECT_GT(CompareLogRows(k[1], k[0], lscNone, -1), 0);
    EXPECT_EQ(CompareLogRows(k[0], k[0], lscNone, 1), 0);  // a row is not greater than itself
}

TEST(LogRows, CheckSortsUntickedFirstThenFriends)
{
    Rows r;
    r.Add(true);                  // 0 ticked
    r.Add(false);                 // 1 plain
    r.Add(false).Friend = true;   // 2 friend
    r.Add(true).Friend = true;    // 3 ticked friend
    r.Add(false);                 // 4 plain
    auto k = r.Keys();
    // Ascending puts unticked rows before ticked ones, and friends first within each group. That
    // gives friend 2, the plain rows 1 and 4, then ticked friend 3 and ticked row 0.
    SortManualRows(k, lscCheck, true);
    EXPECT_EQ(Order(k), (std::vector<int>{2, 1, 4, 3, 0}));
    k = r.Keys();
    // Descending reverses the whole key: first ticked rows without the friend mark, then friends.
    // The equal plain rows 1 and 4 still keep their added order, which shows that the sort is
    // stable.
    SortManualRows(k, lscCheck, false);
    EXPECT_EQ(Order(k), (std::vector<int>{0, 3, 1, 4, 2}));
    // The deleted log has no check column: nothing moves.
    k = r.Keys();
    SortDeletedRows(k, lscCheck, true);
    EXPECT_EQ(Order(k), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(LogRows, SortIsStableAndUnsortedRestoresTheAddedOrder)
{
    Rows r;
    // Subjects are added as b, a, B, c, A at positions 0 to 4.
    for (const char* s : {"b", "a", "B", "c", "A"}) r.Add().SetMSubject(s);
    auto k = r.Keys();
    SortManualRows(k, lscSubject, true);
    // After folding, the order is a (1), A (4), b (0), B (2), c (3). Each pair of equal texts
    // stays in added order.
    EXPECT_EQ(Order(k), (std::vector<int>{1, 4, 0, 2, 3}));
    SortManualRows(k, lscSubject, false);
    // Descending gives c (3), then b (0) and B (2), then a (1) and A (4). The equal pairs are not
    // reversed, only the groups.
    EXPECT_EQ(Order(k), (std::vector<int>{3, 0, 2, 1, 4}));
    // Here RowIndex equals the added position, so lscNone brings back 0 to 4.
    SortManualRows(k, lscNone, false);
    EXPECT_EQ(Order(k), (std::vector<int>{0, 1, 2, 3, 4}));
    // lscReply is no column of the left-on-server list.
    SortManualRows(k, lscSubject, false);
    const auto before = Order(k);
    SortManualRows(k, lscReply, true);
    EXPECT_EQ(Order(k), before);
}

// Both lists sort by keys made once per row (texts folded once): the order must be the
// stable order of the comparison itself, for every column both ways, over texts that differ
// only in case, in bytes around the letters and above 127, and as prefixes of each other, and
// over numbers, ticks, friends and added positions that repeat.
TEST(LogRows, SortByFoldedKeysKeepsTheComparisonsOrder)
{
    // A fixed seed makes each run draw the same rows. The alphabet holds letters of both cases,
    // the bytes right beside the A-Z and a-z ranges, and several bytes above 127.
    std::mt19937 rnd(57);
    const std::string alphabet = std::string("aAbBzZ[`@{~") + "\x80\xE9\xC9\xFF";
    auto text = [&] {
        std::string t;
        // Texts have 0 to 3 characters. Empty texts and texts that are prefixes of others turn up
        // often.
        for (size_t n = rnd() % 4; n > 0; --n) t += alphabet[rnd() % alphabet.size()];
        return t;
    };
    Rows r;
    for (int i = 0; i < 400; ++i) {
        TqbMailLogItem& it = r.Add(rnd() % 2 == 0);
        it.SetMFrom(text());
        it.SetEmail(text());
        it.SetMSubject(text());
        it.SetAccount(text());
        it.Filter = text();
        it.FilterTerm = text();
        // Dates, sizes and the row index come from small ranges, 5 or 300 values over 400 rows.
        // Ties are common, so the tie order is really tested.
        it.MDate = static_cast<double>(rnd() % 5);
        it.MBytes = static_cast<int32_t>(rnd() % 5);
        it.RowIndex = static_cast<int32_t>(rnd() % 300);
        it.Friend = rnd() % 3 == 0;
        it.AutoReply = rnd() % 3 == 0;
    }
    for (int c = lscNone; c <= lscReply; ++c)
        for (const bool ascending : {true, false}) {
            SCOPED_TRACE(std::to_string(c) + (ascending ? " ascending" : " descending"));
            const auto col = static_cast<TLogSortColumns>(c);
            auto expected = r.Keys();
            // The expected order is std::stable_sort driven by CompareLogRows as the less-than.
            // Both sort functions must give exactly that order, including the order of ties.
            std::stable_sort(expected.begin(), expected.end(), [&](const TLogRowKey& a, const TLogRowKey& b) {
                return CompareLogRows(a, b, col, ascending ? 1 : -1) < 0;
            });
            auto manual = r.Keys();
            SortManualRows(manual, col, ascending);
            // The manual list is compared only up to lscFilterTerm. Past it (lscReply) it leaves
            // the order as it was, as the stable-sort test shows. The deleted list skips lscCheck,
            // where it moves nothing.
            if (col <= lscFilterTerm) { EXPECT_EQ(Order(manual), Order(expected)); }
            auto deleted = r.Keys();
            SortDeletedRows(deleted, col, ascending);
            if (col != lscCheck) { EXPECT_EQ(Order(deleted), Order(expected)); }
        }
}

// Irreflexive, asymmetric and transitive over random rows, for every column and direction.
TEST(LogRows, ComparisonsAreStrictWeakOrderings)
{
    std::mt19937 rnd(41);
    Rows r;
    // The texts include the empty string, a prefix pair ("a", "ab"), case pairs and high bytes, so
    // every compare path is met among the 24 rows.
    const char* texts[] = {"", "a", "A", "ab", "B", "\xE9", "\xC9", "z"};
    for (int i = 0; i < 24; ++i) {
        TqbMailLogItem& it = r.Add(rnd() % 2 == 0);
        it.RowIndex = static_cast<int32_t>(rnd() % 6);
        it.Friend = rnd() % 2 == 0;
        it.MDate = static_cast<double>(rnd() % 3);
        it.MBytes = static_cast<int32_t>(rnd() % 3);
        it.AutoReply = rnd() % 2 == 0;
        it.SetMFrom(texts[rnd() % 8]);
        it.SetEmail(texts[rnd() % 8]);
        it.SetMSubject(texts[rnd() % 8]);
        it.SetAccount(texts[rnd() % 8]);
        it.Filter = texts[rnd() % 8];
        it.FilterTerm = texts[rnd() % 8];
    }
    const auto k = r.Keys();
    for (int c = lscNone; c <= lscReply; ++c)
        for (int d : {1, -1}) {
            const auto col = static_cast<TLogSortColumns>(c);
            // less is the strict order that a sort would see for this column and direction. The
            // loops below try every pair and triple, 24³ triples per combination.
            auto less = [&](size_t a, size_t b) { return CompareLogRows(k[a], k[b], col, d) < 0; };
            for (size_t a = 0; a < k.size(); ++a) {
                ASSERT_FALSE(less(a, a)) << c;
                for (size_t b = 0; b < k.size(); ++b) {
                    // This is stricter than opposite signs: swapping the rows must negate the
                    // exact value.
                    ASSERT_EQ(CompareLogRows(k[a], k[b], col, d), -CompareLogRows(k[b], k[a], col, d)) << c;
                    for (size_t e = 0; e < k.size(); ++e) {
                        if (less(a, b) && less(b, e)) { ASSERT_TRUE(less(a, e)) << c; }
                        // Rows that neither precede the other are equivalent. Equivalence must be
                        // transitive too, or std::sort-style algorithms may misbehave.
                        const bool eqAB = !less(a, b) && !less(b, a);
                        const bool eqBE = !less(b, e) && !less(e, b);
                        if (eqAB && eqBE) { ASSERT_TRUE(!less(a, e) && !less(e, a)) << c; }
                    }
                }
            }
        }
}

// The lists show encoded words decoded; the stored fields stay as they are.
TEST(LogRows, ShownSubjectAndSenderDecodeEncodedWords)
{
    // Each case holds the stored subject and sender and the texts the lists should show for them.
    // The raw UTF-8 case expects its two-byte sequences to become single bytes in the shown text.
    struct Case {
        const char* Name;
        std::string Subject, From, ShownSubject, ShownFrom;
    };
    const Case cases[] = {
        {"plain", "Hello", "Ann", "Hello", "Ann"},
        {"base64 subject", "=?UTF-8?B?R3LDvMOfZQ==?= aus Wien", "Ann", "Gr\xfc\xdf" "e aus Wien", "Ann"},
        {"quoted subject", "=?iso-8859-1?Q?Caf=E9_ouvert?=", "Ann", "Caf\xe9 ouvert", "Ann"},
        {"raw UTF-8 subject", "Gr\xc3\xbc\xc3\x9f" "e", "Ann", "Gr\xfc\xdf" "e", "Ann"},
        {"name of an older log", "Hi", "=?UTF-8?Q?J=C3=BCrgen?= M.", "Hi", "J\xfcrgen M."},
        // A name is stored decoded: its Windows-1252 bytes stay, even where they could be UTF-8.
        {"decoded name kept", "Hi", "J\xc3\xbcrgen", "Hi", "J\xc3\xbcrgen"},
        {"malformed word kept", "=?UTF-8?B?***?=", "=?x", "=?UTF-8?B?***?=", "=?x"},
    };
    for (const Case& c : cases) {
        TqbMailLogItem item;
        item.SetMSubject(c.Subject);
        item.SetMFrom(c.From);
        // Only the shown form is decoded. The next two checks make sure the stored fields still
        // hold exactly what was set.
        EXPECT_EQ(ShownSubject(item), c.ShownSubject) << c.Name;
        EXPECT_EQ(ShownSender(item), c.ShownFrom) << c.Name;
        EXPECT_EQ(item.MSubject(), c.Subject) << c.Name;
        EXPECT_EQ(item.MFrom(), c.From) << c.Name;
    }
}

TEST(LogRows, ColumnMapping)
{
    // Manual column 0 is the check column. Any index past the last column maps to lscNone.
    EXPECT_EQ(ManualColumnSort(0), lscCheck);
    EXPECT_EQ(ManualColumnSort(4), lscSubject);
    EXPECT_EQ(ManualColumnSort(8), lscFilterTerm);
    EXPECT_EQ(ManualColumnSort(9), lscNone);
    // The deleted log has no check column, so its column 0 maps to lscNone and its sortable
    // columns start at 1.
    EXPECT_EQ(DeletedColumnSort(0), lscNone);
    EXPECT_EQ(DeletedColumnSort(1), lscDate);
    EXPECT_EQ(DeletedColumnSort(9), lscReply);
    EXPECT_EQ(DeletedColumnSort(10), lscNone);
}

TEST(LogRows, ThreeClicksOnOneColumnCycleBackToTheAddedOrder)
{
    // One mark per manual column, with -1 meaning no mark. ManualLogClick updates marks, sort and
    // ascending in place and returns the sort to apply.
    std::vector<int> marks(9, -1);
    TLogSortColumns sort = lscNone;
    bool ascending = false;
    // The first click sorts ascending and sets the column's mark to 0, the second goes descending
    // with mark 1, and the third goes back to lscNone with every mark cleared.
    EXPECT_EQ(ManualLogClick(4, marks, sort, ascending), lscSubject);
    EXPECT_TRUE(ascending);
    EXPECT_EQ(marks[4], 0);
    EXPECT_EQ(ManualLogClick(4, marks, sort, ascending), lscSubject);
    EXPECT_FALSE(ascending);
    EXPECT_EQ(marks[4], 1);
    EXPECT_EQ(ManualLogClick(4, marks, sort, ascending), lscNone);
    EXPECT_EQ(sort, lscNone);
    EXPECT_EQ(marks, std::vector<int>(9, -1));
}

TEST(LogRows, AnotherColumnRemovesTheOtherMarks)
{
    std::vector<int> marks(9, -1);
    TLogSortColumns sort = lscNone;
    bool ascending = true;
    ManualLogClick(2, marks, sort, ascending);
    ManualLogClick(2, marks, sort, ascending);  // descending on column 2
    // A click on another column clears the old mark and starts ascending, even though the last
    // sort was descending.
    EXPECT_EQ(ManualLogClick(5, marks, sort, ascending), lscSize);
    EXPECT_TRUE(ascending);
    std::vector<int> want(9, -1);
    want[5] = 0;
    EXPECT_EQ(marks, want);
}

TEST(LogRows, DeletedLogColumnZeroRestoresTheOrderAndKeepsTheDirection)
{
    std::vector<int> marks(10, -1);
    TLogSortColumns sort = lscNone;
    bool ascending = true;
    EXPECT_EQ(DeletedLogClick(9, marks, sort, ascending), lscReply);
    EXPECT_EQ(DeletedLogClick(9, marks, sort, ascending), lscReply);
    EXPECT_FALSE(ascending);
    // In the deleted log, column 0 goes back to the added order and clears all marks. The
    // ascending flag keeps the value the last sort left.
    EXPECT_EQ(DeletedLogClick(0, marks, sort, ascending), lscNone);
    EXPECT_EQ(sort, lscNone);
    EXPECT_FALSE(ascending);
    EXPECT_EQ(marks, std::vector<int>(10, -1));
    // Clicked again it stays unsorted and unmarked.
    EXPECT_EQ(DeletedLogClick(0, marks, sort, ascending), lscNone);
    EXPECT_EQ(marks, std::vector<int>(10, -1));
    // Three clicks on the date column.
    DeletedLogClick(1, marks, sort, ascending);
    EXPECT_EQ(sort, lscDate);
    EXPECT_TRUE(ascending);
    DeletedLogClick(1, marks, sort, ascending);
    DeletedLogClick(1, marks, sort, ascending);
    EXPECT_EQ(sort, lscNone);
    EXPECT_EQ(marks, std::vector<int>(10, -1));
}

TEST(LogRows, AgeChoices)
{
    // Index to days: 0 gives 1 and 3 gives 90. Index 4, and an index out of range such as -1,
    // gives 356.
    EXPECT_EQ(LogDaysOfIndex(0), 1);
    EXPECT_EQ(LogDaysOfIndex(3), 90);
    EXPECT_EQ(LogDaysOfIndex(4), 356);
    EXPECT_EQ(LogDaysOfIndex(-1), 356);
    // Days to index: 7 gives 1 and 30 gives 2. A count that is not a choice, 0 or 365, gives index
    // 4.
    EXPECT_EQ(LogIndexOfDays(7), 1);
    EXPECT_EQ(LogIndexOfDays(30), 2);
    EXPECT_EQ(LogIndexOfDays(0), 4);
    EXPECT_EQ(LogIndexOfDays(365), 4);
}

TEST(LogRows, AgeLimitTable)
{
    struct Case {
        int days;
        TDateTime today;
        TDateTime limit;
    };
    const TDateTime mar24 = Day(2024, 3, 1), mar25 = Day(2025, 3, 1), feb29 = Day(2024, 2, 29);
    // A count of days includes today. 1 gives today, 7 gives today - 6 and 30 gives today - 29 in
    // every month, and 0 or a negative count acts as 7. 356, 365 and 366 all give the day after
    // the same date one year earlier, whether or not a leap day lies between.
    const Case cases[] = {
        {0, mar24, mar24 - 6},  {-3, mar24, mar24 - 6}, {1, mar24, mar24},      {7, mar24, mar24 - 6},
        {30, mar24, Day(2024, 2, 1)},                   {356, mar24, Day(2023, 3, 2)},
        {0, mar25, mar25 - 6},  {-3, mar25, mar25 - 6}, {1, mar25, mar25},      {7, mar25, Day(2025, 2, 23)},
        {30, mar25, Day(2025, 1, 31)},                  {356, mar25, Day(2024, 3, 2)},
        {365, mar25, Day(2024, 3, 2)},                  {366, mar25, Day(2024, 3, 2)},
        {0, feb29, feb29 - 6},  {-3, feb29, feb29 - 6}, {1, feb29, feb29},      {7, feb29, Day(2024, 2, 23)},
        {30, feb29, Day(2024, 1, 31)},                  {356, feb29, Day(2023, 3, 1)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LogAgeLimit(c.days, c.today), c.limit) << c.days << " " << c.today;
        // A time of day on today does not move the limit.
        EXPECT_EQ(LogAgeLimit(c.days, c.today + 0.75), c.limit) << c.days;
    }
}

// Each test gets a log file in a fresh temporary folder. WriteLog saves rows with the given log
// and message dates; ReadLog loads the file back as pairs of subject and log date.
class LogTrimTest : public ::testing::Test {
protected:
    qbtest::TempRoot root;
    std::string file = root.Path() + "quellbox.log";

    void WriteLog(const std::vector<std::pair<TDateTime, TDateTime>>& logAndMessageDates)
    {
        TqbMailLogCollection log;
        for (const auto& [logDate, mdate] : logAndMessageDates) {
            TqbMailLogItem* it = log.Add();
            it->LogDate = logDate;
            it->MDate = mdate;
            // Count() is read after Add, so the subjects run s1, s2, … in the order given.
            it->SetMSubject("s" + std::to_string(log.Count()));
        }
        TqbMailLogFiler filer;
        filer.Attach(&log);
        ASSERT_TRUE(filer.SaveToFile(file, nullptr, false));
    }
    std::vector<std::pair<std::string, TDateTime>> ReadLog()
    {
        TqbMailLogCollection log;
        TqbMailLogFiler filer;
        filer.Attach(&log);
        EXPECT_TRUE(filer.LoadFromFile(file, nullptr, false));
        std::vector<std::pair<std::string, TDateTime>> out;
        for (int i = 0; i < log.Count(); ++i) out.emplace_back(log.GetItem(i)->MSubject(), log.GetItem(i)->LogDate);
        return out;
    }
};

TEST_F(LogTrimTest, RemovesOldEntriesAndDatesUndatedOnesByTheirMessage)
{
    const TDateTime today = Day(2024, 3, 1);
    WriteLog({{today - 10, today - 10},   // s1 old
              {0, today - 30},            // s2 undated, old message
              {0, today - 2},             // s3 undated, recent message
              {today, today - 100},       // s4 logged today
              {today - 6, today - 6},     // s5 the first day kept with 7 days
              {today - 7, today - 7}});   // s6 one day too old
    TqbMailLogCollection log;
    int32_t days = 0;
    TDateTime last = 0;
    // days and last are in and out parameters. TrimLogFile keeps s3, whose undated row now carries
    // its message date today - 2, and s4, logged today though its message is old. It also keeps
    // s5, exactly 6 days old.
    EXPECT_EQ(TrimLogFile(file, log, days, last, today), TLogTrim::Trimmed);
    EXPECT_EQ(days, 7);  // 0 is written back as 7
    EXPECT_EQ(last, today);
    EXPECT_EQ(log.Count(), 3);
    const auto kept = ReadLog();
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_EQ(kept[0], (std::pair<std::string, TDateTime>{"s3", today - 2}));
    EXPECT_EQ(kept[1], (std::pair<std::string, TDateTime>{"s4", today}));
    EXPECT_EQ(kept[2], (std::pair<std::string, TDateTime>{"s5", today - 6}));

    // A second clean-up without a reset does nothing, even with entries gone old meanwhile.
    WriteLog({{today - 50, today - 50}});
    // last already equals today, so the call returns Skipped. The file stays as written and the
    // collection keeps the 3 rows from the first trim.
    EXPECT_EQ(TrimLogFile(file, log, days, last, today), TLogTrim::Skipped);
    EXPECT_EQ(ReadLog().size(), 1u);
    EXPECT_EQ(log.Count(), 3);
}

TEST_F(LogTrimTest, ASingleOldEntryLeavesAnEmptyLog)
{
    const TDateTime today = Day(2025, 3, 1);
    WriteLog({{today - 400, today - 400}});
    TqbMailLogCollection log;
    // The entry is 400 days old against a limit of 356 days. It goes, and an empty but existing
    // log remains.
    int32_t days = 356;
    TDateTime last = 0;
    EXPECT_EQ(TrimLogFile(file, log, days, last, today), TLogTrim::Trimmed);
    EXPECT_EQ(log.Count(), 0);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_TRUE(ReadLog().empty());
}

TEST_F(LogTrimTest, NoFileEmptiesTheCollection)
{
    TqbMailLogCollection log;
    log.Add();
    int32_t days = 7;
    TDateTime last = 0;
    // Without a file the collection is still emptied, and no file is made.
    EXPECT_EQ(TrimLogFile(file, log, days, last, Day(2024, 3, 1)), TLogTrim::NoFile);
    EXPECT_EQ(log.Count(), 0);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(LogTrimTest, ALogThatCannotBeReadWholeIsNeverRewritten)
{
    const TDateTime today = Day(2024, 3, 1);
    WriteLog({{today - 50, today - 50}, {today, today}, {today, today}});
    std::string data = ReadFile(file);
    // Cutting 5 bytes leaves a log that cannot be read whole. The trim must then return Failed,
    // leave the collection empty and keep the file's bytes unchanged.
    data.resize(data.size() - 5);  // cut short
    WriteFile(file, data);
    TqbMailLogCollection log;
    int32_t days = 7;
    TDateTime last = 0;
    EXPECT_EQ(TrimLogFile(file, log, days, last, today), TLogTrim::Failed);
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(ReadFile(file), data);
}

// ---- Exports -----------------------------------------------------------------------------

namespace {

// Gives dates as "date " plus the whole-day number, with the fraction cut off. The expected
// exports then need no real date formatting.
std::string FixedDate(TDateTime v)
{
    return "date " + std::to_string(static_cast<long long>(v));
}

// One item with every field set. The subject holds all five XML special characters and a byte
// above 127, and one header line carries the control bytes 0x01 and 0x1F and DEL 0x7F.
std::unique_ptr<TqbMailLogItem> SampleItem()
{
    auto it = std::make_unique<TqbMailLogItem>();
    it->SetAccount("Home");
    it->MDate = 45000;
    it->SetMFrom("Caf\xE9 & Co");
    it->SetEmail("a@b.example");
    it->SetMSubject("1 < 2 > 0 & \"caf\xE9\" 'x'");
    it->MBytes = 2048;
    it->Filter = "Black";
    it->FilterTerm = "caf\xE9";
    it->AutoReply = true;
    it->MHeader()->Add("Subject: hi");
    it->MHeader()->Add(std::string("X-Odd: a\x01" "b\x1F" "c\x7F"));
    return it;
}

}  // namespace

TEST(LogExport, TextIsByteExact)
{
    qbtest::TempRoot root;
    auto it = SampleItem();
    auto plain = std::make_unique<TqbMailLogItem>();
    plain->MDate = 0;
    const std::string file = root.Path() + "log.txt";
    // The text export starts each row with CR LF and writes "Label: value" lines, then the header
    // lines, then a blank line. Bytes go out as stored: 0xE9 stays one byte and the controls stay
    // raw. An empty row still gets every label, "Reply: No" and the size of 0.
    ASSERT_TRUE(ExportLogRows(file, {it.get(), plain.get()}, false, FixedDate));
    const std::string size2k = FormatByteSize(2048, 1);
    const std::string want = "\r\nAccount: Home\r\nDate: date 45000\r\nName: Caf\xE9 & Co\r\nE-Mail: a@b.example\r\n"
                             "Subject: 1 < 2 > 0 & \"caf\xE9\" 'x'\r\nSize: " + size2k +
                             "\r\nFilter: Black\r\nTerm: caf\xE9\r\nReply: Yes\r\nHeaders: \r\nSubject: hi\r\n"
                             "X-Odd: a\x01" "b\x1F" "c\x7F\r\n\r\n"
                             "\r\nAccount: \r\nDate: date 0\r\nName: \r\nE-Mail: \r\nSubject: \r\nSize: " +
                             FormatByteSize(0, 1) + "\r\nFilter: \r\nTerm: \r\nReply: No\r\nHeaders: \r\n\r\n";
    EXPECT_EQ(ReadFile(file), want);
}

TEST(LogExport, XmlReadsBackInAStrictParser)
{
    qbtest::TempRoot root;
    auto it = SampleItem();
    const std::string file = root.Path() + "log.xml";
    ASSERT_TRUE(ExportLogRows(file, {it.get()}, true, FixedDate));
    const std::string xml = ReadFile(file);
    // The XML export converts the byte 0xE9 to the two UTF-8 bytes C3 A9 and escapes <, >, &, "
    // and '.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<Quellbox_Log>\r\n<Item>\r\n", 0), 0u);
    EXPECT_NE(xml.find("  <Subject>1 &lt; 2 &gt; 0 &amp; &quot;caf\xC3\xA9&quot; &apos;x&apos;</Subject>\r\n"), std::string::npos);
    // The closing "</Item>\r\n</Quellbox_Log>\r\n" is 9 + 17 = 26 bytes.
    EXPECT_EQ(xml.substr(xml.size() - 26), "</Item>\r\n</Quellbox_Log>\r\n");

    // Python's parser prints each field's text as UTF-8 hex, one per line.
    const std::string out = root.Path() + "fields.txt";
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "r = E.parse(sys.argv[1]).getroot()\n"
        "open(sys.argv[2], 'w').write('\\n'.join((c.tag + '=' + (c.text or '').encode('utf-8').hex()) for c in r[0]))\n";
    WriteFile(root.Path() + "read.py", script);
    const std::string cmd = "/usr/bin/python3 " + root.Path() + "read.py " + file + " " + out;
    // The script runs under python3 at a fixed path. A nonzero exit stops the test, for instance
    // when the parser rejects the file.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // Writes each byte as two lowercase hex digits, the same form as Python's bytes.hex(), so both
    // sides can be compared as text.
    auto hex = [](const std::string& s) {
        static const char* digits = "0123456789abcdef";
        std::string h;
        for (unsigned char c : s) {
            h += digits[c >> 4];
            h += digits[c & 15];
        }
        return h;
    };
    // The parser turns CR LF into LF; the controls came out as U+FFFD, DEL stays.
    const std::string want = "Account=" + hex("Home") + "\nDate=" + hex("date 45000") + "\nName=" + hex("Caf\xC3\xA9 & Co") +
                             "\nE-Mail=" + hex("a@b.example") + "\nSubject=" + hex("1 < 2 > 0 & \"caf\xC3\xA9\" 'x'") +
                             "\nSize=" + hex(FormatByteSize(2048, 1)) + "\nFilter=" + hex("Black") + "\nTerm=" +
                             hex("caf\xC3\xA9") + "\nReply=" + hex("Yes") + "\nHeaders=" +
                             hex("Subject: hi\nX-Odd: a\xEF\xBF\xBD" "b\xEF\xBF\xBD" "c\x7F\n");
    EXPECT_EQ(ReadFile(out), want);
}

TEST(LogExport, EmptyViewGivesPrologueAndRootOrAnEmptyFile)
{
    qbtest::TempRoot root;
    const std::string xml = root.Path() + "e.xml", txt = root.Path() + "e.txt";
    // With no rows the XML file still gets the prologue and an empty root element.
    ASSERT_TRUE(ExportLogRows(xml, {}, true, FixedDate));
    ASSERT_TRUE(ExportLogRows(txt, {}, false, FixedDate));
    EXPECT_EQ(ReadFile(xml), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\r\n<Quellbox_Log>\r\n</Quellbox_Log>\r\n");
    // The text file is created but has zero bytes.
    EXPECT_TRUE(std::filesystem::exists(txt));
    EXPECT_EQ(std::filesystem::file_size(txt), 0u);
}

TEST(LogExport, AFailedExportLeavesTheOldFile)
{
    qbtest::TempRoot root;
    auto it = SampleItem();
    // A folder as the target: nothing changes, no temporary file stays.
    const std::string folder = root.Path() + "folder";
    std::filesystem::create_directory(folder);
    WriteFile(folder + "/inside", "x");
    // Writing onto a folder fails, and the folder and its file must stay untouched.
    EXPECT_FALSE(ExportLogRows(folder, {it.get()}, true, FixedDate));
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_EQ(ReadFile(folder + "/inside"), "x");
    // A date routine that throws halfway: the old file stays whole.
    const std::string file = root.Path() + "old.txt";
    WriteFile(file, "old");
    int calls = 0;
    auto failing = [&calls](TDateTime) -> std::string {
        if (++calls == 2) throw std::runtime_error("disk full");
        return "d";
    };
    // The same item is passed twice, so the date routine runs twice and throws on its second call,
    // halfway through the export. The old content must survive, and the loop below finds no .tmp
    // file left in the folder.
    EXPECT_FALSE(ExportLogRows(file, {it.get(), it.get()}, false, failing));
    EXPECT_EQ(ReadFile(file), "old");
    for (const auto& e : std::filesystem::directory_iterator(root.Path()))
        EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}
