// Loading and saving "quellbox.ini" for the main window, and the pure steps that turn the
// stored layout into the window's: bounds kept on the screen, the panels' full heights, the
// lists' sort marks and column widths, and whether the update check is due.
//
// TQuellboxSettingsStore does the file side of loading and saving: a file that cannot be read
// whole is copied aside before anything is written over it, and nothing is saved (neither the
// file nor the autostart value) before the working folder is open and the settings were
// loaded from it. GUI thread (XError).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/qbIni.h"
#include "foundation/XTypes.h"
#include "mail/qbDataFiles.h"

// The name of the autostart value.
inline constexpr const char* AutoRunValueName = "Korvane Quellbox";

// Column counts of the four lists whose widths are stored.
inline constexpr int ManualColumnCount = 9;
inline constexpr int DeletedColumnCount = 10;
inline constexpr int AccountColumnCount = 6;
inline constexpr int AccWorkColumnCount = 4;

struct TWindowBounds {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const TWindowBounds&) const = default;
};

// The main window's bounds after loading: the stored ones when the stored width and height
// are both above 0, else current; then a left edge whose window would reach beyond the
// screen's width becomes 0, and the top the same against the screen's height. (A maximized
// window is only maximized; the caller does not ask.)
TWindowBounds StoredWindowBounds(const TQuellboxIni& ini, const TWindowBounds& current, int screenWidth,
                                 int screenHeight);

// The statistics panel's full height: the stored one when above 16, cut to the centre
// panel's height - 150; else current.
int AccountPanelFullHeight(int stored, int centreHeight, int current);
// The deleted-log panel's full height: the stored one when above 16, else current.
int DeletedPanelFullHeight(int stored, int current);

// A sort mark: the column that shows it (-1: none) and its image (0 ascending, 1 descending).
struct TSortMark {
    int Column = -1;
    int ImageIndex = 0;
    bool operator==(const TSortMark&) const = default;
};
// The left-on-server list marks column - 1 for lscCheck to lscFilterTerm.
TSortMark ManualSortMark(TLogSortColumns column, bool ascending);
// The deleted log marks column - 1 for lscDate to lscReply (it has no check column).
TSortMark DeletedSortMark(TLogSortColumns column, bool ascending);

// The width of each of count columns from a width text ("w," per column): a field that
// reads as an integer above 0 gives that width, anything else (missing, empty, not a
// number) 0, which leaves the column as designed.
std::vector<int> ColumnWidthsFromText(std::string_view text, int count);
// The width text of the widths: each in decimal followed by ",".
std::string ColumnWidthsText(const std::vector<int>& widths);

// True when the update check is due: the whole day of checkedDate + 0 (checkUpdates 0,
// daily), + 7 (1, weekly) or + 30 (any other, monthly) lies before today's whole day.
bool UpdateCheckDue(TDateTime checkedDate, int checkUpdates, TDateTime today);

class TQuellboxSettingsStore {
public:
    explicit TQuellboxSettingsStore(TQuellboxIni& ini) : ini_(ini) {}

    // The settings file; set when the working folder is known.
    std::string FileName;

    enum class TLoadResult { Missing, Loaded, Damaged };
    // Resets the settings, then reads the file when it exists (Form_Maximized false first).
    // A file that cannot be read whole keeps what the settings object holds after the failed
    // read, and the file is copied aside (KeptAside). Marks the settings as loaded.
    TLoadResult Load();
    bool Loaded() const { return loaded_; }

    // Writes the settings compressed, then sets (AutoRun 1 or 2) or removes (0) the autostart
    // value for programPath. Does nothing at all, and is false, unless folderOpened and Load
    // ran; the file is not written while a damaged copy could not be kept aside. A failed
    // write leaves the old file and still updates the autostart value. In portable mode the
    // autostart value is left alone. True when the file was written.
    bool Save(bool folderOpened, const std::string& programPath);

    // The copy of the last damaged settings file; empty when none was made.
    const std::string& KeptAside() const { return guard_.KeptAside(); }
    // The settings file when it could neither be read nor copied aside (a folder of that
    // name, for example): no save writes it until that changes. Empty otherwise.
    const std::string& NotKeptAside() const { return guard_.NotKeptAside(); }

private:
    TQuellboxIni& ini_;
    TDamagedFileGuard guard_;
    bool loaded_ = false;
};

// The message that tells the user, once after loading, of the data files that could not be
// read whole and were copied aside (settings, filter base, accounts), and of those that could
// be neither read nor copied aside (unreadable): empty when there was none of either.
std::string KeptAsideMessage(const std::vector<std::string>& keptAside,
                             const std::vector<std::string>& unreadable = {});
