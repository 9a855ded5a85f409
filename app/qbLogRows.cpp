/*
 * Implements the list and log rules the header describes: shown texts, row ordering, column-click
 * bookkeeping, log age and trimming, and the two exports. A click goes through ManualLogClick or
 * DeletedLogClick, which yields a sort column and direction. SortManualRows or SortDeletedRows
 * then drop columns their list lacks and hand over to sortRows, which builds one key per row so
 * the order matches CompareLogRows. TrimLogFile relies on the caller keeping lastCleanupDay
 * between calls and uses the collection as its working copy of the file. The exports build each
 * row as text and stream it into a save through a temporary file.
 */
#include "app/qbLogRows.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/XDateUtils.h"
#include "foundation/XErrors.h"
#include "foundation/XSafeSave.h"
#include "foundation/XStrUtils.h"
#include "foundation/XSysUtils.h"
#include "foundation/XTagHelpers.h"
#include "mail/qbMailLog.h"
#include "mail/qbMailLogFiler.h"
#include "net/Charset.h"
#include "net/EncodedWords.h"

// ---- Shown texts -------------------------------------------------------------------------

std::string ShownSubject(const TqbMailLogItem& item) { return DecodeHeaderText(item.MSubject()); }

std::string ShownSender(const TqbMailLogItem& item)
{
    const std::string& name = item.MFrom();
    // Each "=?" is tried in turn from i + 1, so a stray "=?" before a real encoded word does not
    // stop the search; a name with no real encoded word, such as "a=?b", comes back unchanged.
    for (size_t i = name.find("=?"); i != std::string::npos; i = name.find("=?", i + 1))
        if (EncodedWordLength(name, i) > 0) return DecodeHeaderText(name);
    return name;
}

// ---- Sorting -------------------------------------------------------------------------------

namespace {

// Only ASCII a to z are folded; bytes from 128 up keep their value and so order after all ASCII
// bytes.
unsigned char foldAZ(unsigned char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

template <class T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The text a text column sorts by; nullptr for the other columns.
const std::string* SortText(const TqbMailLogItem& x, TLogSortColumns column)
{
    switch (column) {
    case lscFrom: return &x.MFrom();
    case lscEmail: return &x.Email();
    case lscSubject: return &x.MSubject();
    case lscAccount: return &x.Account();
    case lscFilter: return &x.Filter;
    case lscFilterTerm: return &x.FilterTerm;
    default: return nullptr;
    }
}

// Sorts rows stably by a key made once per row, ascending or descending by less on the keys;
// the keys lie side by side, so the sort does not go to the messages for each comparison.
template <class TKey, class TMakeKey>
void sortByKeys(std::vector<TLogRowKey>& rows, int direction, TMakeKey makeKey)
{
    struct TKeyed {
        TKey Key;
        size_t Row;
    };
    std::vector<TKeyed> keyed(rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        makeKey(rows[i], keyed[i].Key);
        keyed[i].Row = i;
    }
    // Descending swaps the operands instead of negating the result, so rows with equal keys keep
    // their first order under stable_sort, as CompareLogRows does with -1.
    if (direction < 0) {
        std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) { return b.Key < a.Key; });
    } else {
        std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) { return a.Key < b.Key; });
    }
    std::vector<TLogRowKey> sorted;
    sorted.reserve(rows.size());
    for (const TKeyed& k : keyed) sorted.push_back(rows[k.Row]);
    rows.swap(sorted);
}

// Every column sorts by keys made once that order the rows as CompareLogRows does: a text
// folded as CompareLogText folds it, then compared byte for byte (unsigned, as
// CompareLogText); the numbers as they are; the check column by a number that puts the
// unticked rows first and among them the friends first.
void sortRows(std::vector<TLogRowKey>& rows, TLogSortColumns column, int direction)
{
    if (rows.empty()) return;
    // Whether a column sorts by text depends only on column, so asking with the first row decides
    // for every row; the empty check above keeps front() valid.
    if (SortText(*rows.front().Item, column) != nullptr) {
        sortByKeys<std::string>(rows, direction, [column](const TLogRowKey& row, std::string& key) {
            key = *SortText(*row.Item, column);
            // The key is a folded copy, so the item's text stays as stored, and folding happens
            // once per row instead of once per comparison.
            for (char& c : key) c = static_cast<char>(foldAZ(static_cast<unsigned char>(c)));
        });
        return;
    }
    switch (column) {
    case lscNone:
        // The order the rows were added in, whatever the direction.
        sortByKeys<int32_t>(rows, 1, [](const TLogRowKey& row, int32_t& key) { key = row.Item->RowIndex; });
        break;
    case lscCheck:
        sortByKeys<int>(rows, direction, [](const TLogRowKey& row, int& key) {
            // Keys are 0 for an unticked friend, 1 for an unticked other, 2 for a ticked friend
            // and 3 for a ticked other; ascending gives exactly that order.
            key = (row.Ticked ? 2 : 0) + (row.Item->Friend ? 0 : 1);
        });
        break;
    case lscDate:
        sortByKeys<TDateTime>(rows, direction, [](const TLogRowKey& row, TDateTime& key) { key = row.Item->MDate; });
        break;
    case lscSize:
        sortByKeys<int32_t>(rows, direction, [](const TLogRowKey& row, int32_t& key) { key = row.Item->MBytes; });
        break;
    case lscReply:
        sortByKeys<bool>(rows, direction, [](const TLogRowKey& row, bool& key) { key = row.Item->AutoReply; });
        break;
    default:
        // A column with no key case above falls back to a stable sort that calls CompareLogRows
        // for every comparison.
        std::stable_sort(rows.begin(), rows.end(), [column, direction](const TLogRowKey& a, const TLogRowKey& b) {
            return CompareLogRows(a, b, column, direction) < 0;
        });
    }
}

}  // namespace

// When the folded prefix is equal, length decides: "abc" against "ABCD" matches for three bytes,
// then 3 < 4 gives -1.
int CompareLogText(std::string_view a, std::string_view b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = foldAZ(static_cast<unsigned char>(a[i]));
        const unsigned char cb = foldAZ(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return threeWay(a.size(), b.size());
}

int CompareLogRows(const TLogRowKey& a, const TLogRowKey& b, TLogSortColumns column, int direction)
{
    const TqbMailLogItem& x = *a.Item;
    const TqbMailLogItem& y = *b.Item;
    // Any negative direction means descending and anything else ascending; multiplying by d
    // reverses the order without changing which rows count as equal.
    const int d = direction < 0 ? -1 : 1;
    switch (column) {
    case lscNone: return threeWay(x.RowIndex, y.RowIndex);
    case lscCheck:
        // Ascending puts unticked rows before ticked ones, and within the same tick state friends
        // before others.
        if (a.Ticked != b.Ticked) return (a.Ticked ? 1 : -1) * d;
        if (x.Friend != y.Friend) return (x.Friend ? -1 : 1) * d;
        return 0;
    case lscDate: return threeWay(x.MDate, y.MDate) * d;
    case lscFrom: return CompareLogText(x.MFrom(), y.MFrom()) * d;
    case lscEmail: return CompareLogText(x.Email(), y.Email()) * d;
    case lscSubject: return CompareLogText(x.MSubject(), y.MSubject()) * d;
    case lscSize: return threeWay(x.MBytes, y.MBytes) * d;
    case lscAccount: return CompareLogText(x.Account(), y.Account()) * d;
    case lscFilter: return CompareLogText(x.Filter, y.Filter) * d;
    case lscFilterTerm: return CompareLogText(x.FilterTerm, y.FilterTerm) * d;
    case lscReply:
        if (x.AutoReply == y.AutoReply) return 0;
        return x.AutoReply ? d : -d;
    }
    return 0;
}

void SortManualRows(std::vector<TLogRowKey>& rows, TLogSortColumns column, bool ascending)
{
    // Columns after lscFilterTerm do not belong to the left-on-server list, so the rows keep their
    // order.
    if (column > lscFilterTerm) return;
    sortRows(rows, column, ascending ? 1 : -1);
}

void SortDeletedRows(std::vector<TLogRowKey>& rows, TLogSortColumns column, bool ascending)
{
    // The deleted log has no check column, so lscCheck, like any column after lscReply, leaves the
    // rows unsorted.
    if (column == lscCheck || column > lscReply) return;
    sortRows(rows, column, ascending ? 1 : -1);
}

TLogSortColumns ManualColumnSort(int column)
{
    // List column 0 gives the enumerator with value 1 and column 8 the one with value 9; -1 or 9
    // give lscNone.
    if (column < 0 || column > 8) return lscNone;
    return static_cast<TLogSortColumns>(column + 1);
}

TLogSortColumns DeletedColumnSort(int column)
{
    if (column < 1 || column > 9) return lscNone;
    return static_cast<TLogSortColumns>(column + 1);
}

namespace {

TLogSortColumns columnClick(int column, TLogSortColumns mapped, std::vector<int>& marks, TLogSortColumns& sortColumn,
                            bool& ascending)
{
    // New slots are filled with -1 (no mark) so the clicked column has one; a negative column
    // never indexes marks.
    if (column >= 0 && static_cast<size_t>(column) >= marks.size()) marks.resize(static_cast<size_t>(column) + 1, -1);
    TLogSortColumns next = mapped;
    // A click that maps to lscNone leaves this column's mark and ascending as they were; the other
    // marks are still cleared below when the sort column changes.
    if (mapped != lscNone && column >= 0) {
        int& mark = marks[static_cast<size_t>(column)];
        // Each column cycles through its marks: -1 (or any other value) to 0 ascending, 0 to 1
        // descending, 1 to -1 unsorted. Three clicks on one column give ascending, descending,
        // then lscNone.
        if (mark == 0) {
            ascending = false;
            mark = 1;
        } else if (mark == 1) {
            next = lscNone;
            mark = -1;
        } else {
            ascending = true;
            mark = 0;
        }
    }
    // The other marks are cleared only when the sort column changes, so a repeated click on the
    // sorted column leaves them alone.
    if (next != sortColumn)
        for (size_t i = 0; i < marks.size(); ++i)
            if (static_cast<int>(i) != column) marks[i] = -1;
    sortColumn = next;
    return next;
}

}  // namespace

TLogSortColumns ManualLogClick(int column, std::vector<int>& marks, TLogSortColumns& sortColumn, bool& ascending)
{
    return columnClick(column, ManualColumnSort(column), marks, sortColumn, ascending);
}

TLogSortColumns DeletedLogClick(int column, std::vector<int>& marks, TLogSortColumns& sortColumn, bool& ascending)
{
    return columnClick(column, DeletedColumnSort(column), marks, sortColumn, ascending);
}

// ---- Age of log entries ------------------------------------------------------------------

int32_t LogDaysOfIndex(int index)
{
    static constexpr int32_t days[] = {1, 7, 30, 90};
    return index >= 0 && index < 4 ? days[index] : LogDaysYear;
}

int LogIndexOfDays(int32_t days)
{
    switch (days) {
    case 1: return 0;
    case 7: return 1;
    case 30: return 2;
    case 90: return 3;
    default: return 4;
    }
}

int32_t EffectiveLogDays(int32_t stored)
{
    return stored < 1 ? 7 : stored;
}

TDateTime LogAgeLimit(int32_t days, TDateTime today)
{
    days = EffectiveLogDays(days);
    // Dropping the time of day makes the limit a whole day, so an entry made at any hour of the
    // first kept day stays.
    today = std::floor(today);
    // 365 and 366 take the calendar path as LogDaysYear does, rather than a fixed count of days.
    if (days == LogDaysYear || days == 365 || days == 366) {
        TXDateParts parts;
        if (DecodeDateTime(today, parts)) {
            if (parts.Month == 2 && parts.Day == 29) parts.Day = 28;
            TDateTime yearAgo = 0;
            if (TryEncodeDate(parts.Year - 1, parts.Month, parts.Day, yearAgo)) return yearAgo + 1;
        }
        // When today cannot be split into parts, or the date a year back cannot be built, the
        // limit falls back to 364 days before today.
        return today - 365 + 1;
    }
    // With days 7 and today as day N, the limit is N - 6, so the seven days from N - 6 to N are
    // kept.
    return today - days + 1;
}

int TrimLogEntries(TqbMailLogCollection& log, TDateTime limit)
{
    int removed = 0;
    // Walking from the end means Delete(i) shifts only entries that have already been visited.
    for (int i = log.Count() - 1; i >= 0; --i) {
        TqbMailLogItem* item = log.GetItem(i);
        // The filled LogDate stays on a kept item, so TrimLogFile writes it back with the file.
        if (item->LogDate == 0) item->LogDate = item->MDate;
        if (item->LogDate < limit) {
            log.Delete(i);
            ++removed;
        }
    }
    return removed;
}

TLogTrim TrimLogFile(const std::string& fileName, TqbMailLogCollection& log, int32_t& days,
                     TDateTime& lastCleanupDay, TDateTime today)
{
    if (lastCleanupDay >= today) return TLogTrim::Skipped;
    // The day is recorded before any file work, so a missing file or a failed trim is not tried
    // again until a later today.
    lastCleanupDay = today;
    // days is a reference, so a stored value below 1 becomes 7 for the caller as well.
    days = EffectiveLogDays(days);
    const TDateTime limit = LogAgeLimit(days, today);
    log.Clear();
    if (!FileOrDirExists(fileName)) return TLogTrim::NoFile;
    TqbMailLogFiler filer;
    filer.Attach(&log);
    // A failed load skips the save, so a file read only in part is never written back over the
    // full one.
    bool ok = filer.LoadFromFile(fileName, nullptr, false);
    if (ok) {
        TrimLogEntries(log, limit);
        ok = filer.SaveToFile(fileName, nullptr, false);
    }
    // After a failed save the collection holds entries the file does not, so it is emptied to
    // match.
    if (!ok) {
        log.Clear();
        return TLogTrim::Failed;
    }
    return TLogTrim::Trimmed;
}

// ---- Exports -----------------------------------------------------------------------------

namespace {

std::string sizeText(const TqbMailLogItem& item)
{
    return FormatByteSize(static_cast<double>(item.MBytes), 1);
}

}  // namespace

std::string Win1252ToXmlUtf8(std::string_view text)
{
    // The controls XML cannot carry go through as an undefined byte, which the conversion
    // turns into U+FFFD.
    std::string safe(text);
    for (char& ch : safe) {
        const auto c = static_cast<unsigned char>(ch);
        // A byte such as 0x07 becomes 0x81, while tab, CR and LF stay; bytes from 0x20 up reach
        // the conversion unchanged.
        if (c < 0x20 && c != '\t' && c != '\r' && c != '\n') ch = static_cast<char>(0x81);
    }
    return Win1252ToUtf8(safe);
}

std::string LogXmlPrologue()
{
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>") + CRLF + "<Quellbox_Log>" + CRLF;
}

std::string LogXmlEnd()
{
    return std::string("</Quellbox_Log>") + CRLF;
}

std::string LogItemXml(const TqbMailLogItem& item, const TLogDateText& dateText)
{
    std::string fields;
    auto field = [&fields](std::string_view name, std::string_view value) {
        fields += "  ";
        fields += MakeTagText(name, value, false);
        fields += CRLF;
    };
    field("Account", item.Account());
    field("Date", dateText(item.MDate));
    field("Name", item.MFrom());
    field("E-Mail", item.Email());
    field("Subject", item.MSubject());
    field("Size", sizeText(item));
    field("Filter", item.Filter);
    field("Term", item.FilterTerm);
    field("Reply", item.AutoReply ? "Yes" : "No");
    field("Headers", item.HeaderText());
    // The conversion runs once over the finished item, so tag names and values alike get the
    // control-byte replacement.
    std::string raw = MakeOpenTag("Item") + CRLF + fields + MakeCloseTag("Item") + CRLF;
    return Win1252ToXmlUtf8(raw);
}

std::string LogItemText(const TqbMailLogItem& item, const TLogDateText& dateText)
{
    // The leading CRLF puts an empty line before each row, which keeps the rows apart in the file.
    std::string out = CRLF;
    auto line = [&out](std::string_view title, std::string_view value) {
        out += title;
        out += value;
        out += CRLF;
    };
    line("Account: ", item.Account());
    line("Date: ", dateText(item.MDate));
    line("Name: ", item.MFrom());
    line("E-Mail: ", item.Email());
    line("Subject: ", item.MSubject());
    line("Size: ", sizeText(item));
    line("Filter: ", item.Filter);
    line("Term: ", item.FilterTerm);
    line("Reply: ", item.AutoReply ? "Yes" : "No");
    out += "Headers: ";
    out += CRLF;
    out += item.HeaderText();
    out += CRLF;
    return out;
}

bool ExportLogRows(const std::string& fileName, const std::vector<const TqbMailLogItem*>& rows, bool xml,
                   const TLogDateText& dateText, const std::function<void()>& step)
{
    return SaveFileThroughTemp(fileName, 0644, [&](TStream& stream) {
        if (xml) stream.WriteString(LogXmlPrologue());
        for (const TqbMailLogItem* item : rows) {
            stream.WriteString(xml ? LogItemXml(*item, dateText) : LogItemText(*item, dateText));
            // step runs only after its row is written, so it can count finished rows; an empty
            // step is skipped.
            if (step) step();
        }
        if (xml) stream.WriteString(LogXmlEnd());
        return true;
    });
}
