// The rules behind the left-on-server list and the deleted-messages log, free of any window:
// how two rows compare under each sort column, what a click on a column title does to the
// sort column, its direction and the marks, how old a log entry may grow, the trimming of the
// log file, and the two export formats (XML and plain text) as functions of the rows.
// GUI thread (the log file and the exports report through XError).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/qbIni.h"
#include "foundation/XTypes.h"

class TqbMailLogItem;
class TqbMailLogCollection;

// ---- Shown texts -------------------------------------------------------------------------

// The subject and the sender's name of a message as the lists and windows show them: encoded
// words decoded (EncodedWords.h). The subject is stored as the header had it, so its raw 8-bit
// text is read as the decoder reads it; the name is stored decoded already, so only a name
// that still holds an encoded word (a log of an older version) is decoded again. The stored
// fields, and what the filters match, stay as they are.
std::string ShownSubject(const TqbMailLogItem& item);
std::string ShownSender(const TqbMailLogItem& item);

// ---- Sorting -------------------------------------------------------------------------------

// Byte values compared unsigned, with only the letters a to z folded to upper case:
// negative, zero or positive.
int CompareLogText(std::string_view a, std::string_view b);

// A row as the comparisons see it: its item, whether its check box is ticked, and the
// caller's own position of the row (carried, not compared).
struct TLogRowKey {
    const TqbMailLogItem* Item = nullptr;
    bool Ticked = false;
    int Row = 0;
};

// Negative, zero or positive as a sorts before, with or after b under column in direction
// (+1 ascending, -1 descending). Equal keys answer 0; lscNone compares RowIndex (the order
// the rows were added in) whatever the direction.
int CompareLogRows(const TLogRowKey& a, const TLogRowKey& b, TLogSortColumns column, int direction);

// Sorts the rows stably (rows with equal keys keep their order) by column and direction.
// The left-on-server list sorts by lscNone to lscFilterTerm, the deleted log by lscNone and
// lscDate to lscReply; any other column leaves the rows as they are.
void SortManualRows(std::vector<TLogRowKey>& rows, TLogSortColumns column, bool ascending);
void SortDeletedRows(std::vector<TLogRowKey>& rows, TLogSortColumns column, bool ascending);

// The sort column of a list column: left-on-server list column i is i + 1; deleted log
// column 0 is lscNone, column i > 0 is i + 1. Columns out of range give lscNone.
TLogSortColumns ManualColumnSort(int column);
TLogSortColumns DeletedColumnSort(int column);

// A click on a column title. marks holds each column's mark (-1 none, 0 ascending,
// 1 descending) and is updated; sortColumn and ascending are the stored sort. Each click on
// one column cycles ascending, descending, unsorted; another column's click removes the
// other marks. The deleted log's column 0 restores the added order, carries no mark and
// keeps the direction. Returns the new sort column (also stored in sortColumn).
TLogSortColumns ManualLogClick(int column, std::vector<int>& marks, TLogSortColumns& sortColumn, bool& ascending);
TLogSortColumns DeletedLogClick(int column, std::vector<int>& marks, TLogSortColumns& sortColumn, bool& ascending);

// ---- Age of log entries ------------------------------------------------------------------

// The "a year" choice as stored.
inline constexpr int32_t LogDaysYear = 356;
// The age choices of the log options: index 0 to 4 is 1, 7, 30, 90 and "a year"; another
// index (or none) is "a year". The shown index for a stored value: 1, 7, 30, 90 give 0 to 3,
// anything else 4.
int32_t LogDaysOfIndex(int index);
int LogIndexOfDays(int32_t days);
// The days that count: a stored value below 1 counts as 7.
int32_t EffectiveLogDays(int32_t stored);
// The first day an entry must carry to stay: today - days + 1; for "a year" (356, 365 or
// 366) the same date a year before today (29 February gives 28 February) plus one day, so a
// whole calendar year is kept. today is a whole day.
TDateTime LogAgeLimit(int32_t days, TDateTime today);

// Entries whose LogDate is 0 take their MDate; then every entry whose LogDate lies before
// limit is removed. Returns the number removed.
int TrimLogEntries(TqbMailLogCollection& log, TDateTime limit);

// What a trim of the log file did.
enum class TLogTrim : uint8_t {
    Skipped,     // already trimmed on this day; nothing touched
    NoFile,      // no log file; the collection is emptied
    Trimmed,     // the file now holds the remaining entries, which the collection holds too
    Failed       // the file could not be read whole or not written: the file stays as it
                 // was, the collection is emptied (the failure is in XError)
};
// The clean-up of the deleted-messages log: at most once per value of today (lastCleanupDay
// remembers it). A stored age below 1 becomes 7 in days. The collection is emptied, then
// the file is read into it, trimmed at LogAgeLimit and written back through a temporary
// file. A file that cannot be read whole is never rewritten.
TLogTrim TrimLogFile(const std::string& fileName, TqbMailLogCollection& log, int32_t& days,
                     TDateTime& lastCleanupDay, TDateTime today);

// ---- Exports -----------------------------------------------------------------------------

// The date and time of a row as the list shows it ("ddddd t").
using TLogDateText = std::function<std::string(TDateTime)>;

// Windows-1252 bytes as UTF-8; the controls XML 1.0 cannot carry (below 32 other than tab,
// CR and LF) and the five bytes the code page leaves undefined become U+FFFD.
std::string Win1252ToXmlUtf8(std::string_view text);

// The first and the last lines of the XML export.
std::string LogXmlPrologue();
std::string LogXmlEnd();
// One item of the XML export (UTF-8, entities escaped), and one row of the text export
// (Windows-1252 bytes as they are).
std::string LogItemXml(const TqbMailLogItem& item, const TLogDateText& dateText);
std::string LogItemText(const TqbMailLogItem& item, const TLogDateText& dateText);

// Writes the rows, in order, as XML or text into fileName through a temporary file renamed
// over it, so a failed export leaves the old file. step is called after each row. False
// when it failed (XError holds why).
bool ExportLogRows(const std::string& fileName, const std::vector<const TqbMailLogItem*>& rows, bool xml,
                   const TLogDateText& dateText, const std::function<void()>& step = {});
