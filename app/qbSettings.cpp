/*
 * Turns the stored main-window layout into window values and loads and saves the settings file.
 * Pure helpers limit the bounds, panel heights, sort marks, column widths and the update-check
 * period. TQuellboxSettingsStore resets the settings and loads them through its damaged-file
 * guard. On save it asks the guard before writing, then updates the autostart value; Save does
 * nothing until Load has run.
 */
#include "app/qbSettings.h"

#include <cmath>

#include "foundation/XAppUtils.h"
#include "foundation/XLanguage.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XStrUtils.h"
#include "foundation/XSysUtils.h"

TWindowBounds StoredWindowBounds(const TQuellboxIni& ini, const TWindowBounds& current, int screenWidth,
                                 int screenHeight)
{
    TWindowBounds b = current;
    // The stored bounds are used only as a whole: a stored width of 0 keeps all of current, even a
    // stored Left and Top.
    if (ini.Form_Width > 0 && ini.Form_Height > 0) b = {ini.Form_Left, ini.Form_Top, ini.Form_Width, ini.Form_Height};
    // 64-bit sums: stored values come from a file anyone may edit.
    if (int64_t(screenWidth) < int64_t(b.Left) + b.Width) b.Left = 0;
    if (int64_t(screenHeight) < int64_t(b.Top) + b.Height) b.Top = 0;
    return b;
}

int AccountPanelFullHeight(int stored, int centreHeight, int current)
{
    // A stored height of 16 or less is ignored. For example, stored 500 with centre 600 gives a
    // limit of 450, so 450 is returned.
    if (stored <= 16) return current;
    const int64_t limit = int64_t(centreHeight) - 150;
    return stored < limit ? stored : static_cast<int>(limit);
}

int DeletedPanelFullHeight(int stored, int current) { return stored > 16 ? stored : current; }

TSortMark ManualSortMark(TLogSortColumns column, bool ascending)
{
    if (column < lscCheck || column > lscFilterTerm) return {};
    // The enum values run one above the list's column index, so column - 1 is the column;
    // descending uses image 1.
    return {int(column) - 1, ascending ? 0 : 1};
}

TSortMark DeletedSortMark(TLogSortColumns column, bool ascending)
{
    if (column < lscDate || column > lscReply) return {};
    return {int(column) - 1, ascending ? 0 : 1};
}

std::vector<int> ColumnWidthsFromText(std::string_view text, int count)
{
    // A count of 0 or less gives an empty vector, and the loop below does not run.
    std::vector<int> widths(count > 0 ? count : 0, 0);
    size_t start = 0;
    // The test start <= size lets a last field without a comma be read. For example, "80,,x" with
    // count 4 gives 80, 0, 0, 0: the empty field and "x" read as 0, and the fourth is past the
    // end.
    for (int i = 0; i < count && start <= text.size(); ++i) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) comma = text.size();
        const int w = StrToIntDef(text.substr(start, comma - start), 0);
        widths[i] = w > 0 ? w : 0;
        start = comma + 1;
    }
    return widths;
}

std::string ColumnWidthsText(const std::vector<int>& widths)
{
    std::string text;
    for (int w : widths) {
        text += std::to_string(w);
        // Every width, the last one included, is followed by a comma, so {80,0} gives "80,0,".
        text += ',';
    }
    return text;
}

bool UpdateCheckDue(TDateTime checkedDate, int checkUpdates, TDateTime today)
{
    // For example, checkUpdates 1, checked on day 100.7 and today 107.2: trunc(107.7) is 107,
    // which is not below 107, so the check is not due until day 108.
    const double period = checkUpdates == 0 ? 0 : checkUpdates == 1 ? 7 : 30;
    // Whole days as doubles: a stored date of any size compares without overflow.
    return std::trunc(checkedDate + period) < std::trunc(today);
}

TQuellboxSettingsStore::TLoadResult TQuellboxSettingsStore::Load()
{
    // Resetting both first means a missing file yields the defaults, with no kept-aside names left
    // from an earlier load.
    ini_.Reset();
    guard_.Reset();
    // Set before the existence check, so a missing file still counts as loaded and a later Save
    // can create it.
    loaded_ = true;
    if (FileName.empty() || !FileOrDirExists(FileName)) return TLoadResult::Missing;
    // Forced false before reading, so a file without this value loads as not maximized, whatever
    // Reset gave.
    ini_.Form_Maximized = false;
    const bool ok = ini_.LoadFromFile(FileName);
    // The guard sees the result of every read; KeptAside and NotKeptAside then report what it did
    // with a failed one.
    guard_.AfterLoad(ok, FileName);
    return ok ? TLoadResult::Loaded : TLoadResult::Damaged;
}

bool TQuellboxSettingsStore::Save(bool folderOpened, const std::string& programPath)
{
    if (!folderOpened || !loaded_ || FileName.empty()) return false;
    bool written = false;
    // The guard refuses while a damaged file could not be kept aside. The second argument to
    // SaveToFile asks for the compressed form.
    if (guard_.BeforeSave(FileName)) written = ini_.SaveToFile(FileName, true);
    // The autostart value is updated whether or not the file was written, except in card mode.
    if (!CardModeActive) {
        if (ini_.AutoRun == 0)
            RemoveAutoRun(programPath);
        else
            SetAutoRun(true, AutoRunValueName, programPath, "");
    }
    return written;
}

namespace {

// The files, one per line.
std::string FileLines(const std::vector<std::string>& files)
{
    std::string list;
    for (const std::string& file : files) {
        // Empty names are skipped, so they add no blank lines.
        if (file.empty()) continue;
        if (!list.empty()) list += "\r\n";
        list += file;
    }
    return list;
}

}  // namespace

std::string KeptAsideMessage(const std::vector<std::string>& keptAside, const std::vector<std::string>& unreadable)
{
    const std::string kept = FileLines(keptAside);
    const std::string lost = FileLines(unreadable);
    std::string text;
    if (!kept.empty()) text = SafeFormat(Lg.Msg("ymkptasdflsq"), kept);
    // A blank line separates the two parts only when both are present.
    if (!lost.empty()) text += (text.empty() ? "" : "\r\n\r\n") + SafeFormat(Lg.Msg("ymunreadflsq"), lost);
    return text;
}
