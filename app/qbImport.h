// Taking over data from elsewhere, without windows: the folder tests of the import picker,
// the stages of the import of a version-4 data folder and of another copy's data folder,
// and the copy of the program with its data into a folder where it runs portable. The main
// window runs them and shows what they report (MainFImport.cpp).
//
// Names of older data come from Windows and are found without regard to case; Windows paths
// read from them pass platform::MapWindowsPath. Files of the source folder are only read.
// Every stage works on the process-wide Filters and Accounts and marks what it changed; the
// caller saves. GUI thread only (XError); nothing here raises.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "mail/qbAccountTypes.h"

class TQuellboxIni;
class TStrings;
class TXProgressItem;

// A warning of one stage: the message key, formatted with the file's path.
using TImportWarning = std::function<void(const char* messageKey, const std::string& path)>;

namespace qbkey {
inline constexpr const char* ImportFileFailed = "ymjxfkgbnvsz";  // message: %s could not be imported
}  // namespace qbkey

// True when both name the same existing folder (or file): the same device and inode, so a
// link or another spelling of a folder is found out. False when either does not exist.
bool SameFileObject(const std::string& a, const std::string& b);

// The import picker's tests. A version-4 folder holds "quellbox.exe" (any case) whose file
// version lies between 4.0.0.0 and 4.9.9.9999; another copy's folder holds "Filters.ini" or
// "Accounts.ini" (any case).
bool Is4xDataFolder(const std::string& folder);
bool Is5xDataFolder(const std::string& folder);

// --- The version-4 import, stage by stage ---
// Settings from "Ini/quellbox.ini": the filter settings of Filters (the prebuilt switches,
// also applied to the prebuilt filters, the active sets, the size filter, the auto-accept
// passwords and the ignored words) and the settings of GetImportPropNames into settings
// (sound paths mapped). Only a file that was read whole is taken over: a missing file is
// passed over in silence, one that cannot be read is warned about (ImportFileFailed) and
// changes nothing. Returns the accounts' filtering mode: FilteringOptions when 0 to 4, else
// (and without a file read) 0.
TqbFilteringMode Import4xSettings(const std::string& folder, TQuellboxIni& settings, const TImportWarning& warn);
// Every "Accounts/*.ini" whose name begins with "Account" (any case), in name order, through
// ImportOldAccount with mode; sets AccountsModified. The number of files handed over.
int Import4xAccounts(const std::string& folder, TqbFilteringMode mode);
// Every "Custom/*.cfl" through ImportCustomFilter. The number of files handed over.
int Import4xCustomFilters(const std::string& folder);
// The word lists of "Custom/" into the built-in lists they belong to (a file per list; a list
// without a file name, or whose file is missing, is passed over). A file that cannot be read
// is warned about (FilterImportFailed) and the next one follows.
void Import4xWordLists(const std::string& folder, const TImportWarning& warn);
// The messages of "quellbox.log" appended to the message log logFileName. A missing old log
// adds nothing; one that cannot be read, or an append that fails, is warned about
// (ImportFileFailed with the path concerned). True when messages were appended.
bool Import4xLog(const std::string& folder, const std::string& logFileName, const TImportWarning& warn);

// --- Another copy's data folder ---
struct TImport5xResult {
    bool Accounts = false;  // an accounts file was there and handed to ImportAccountBase
    bool Filters = false;   // a filter base was there and handed to ImportFilterBase
};
// Merges the folder's "Accounts.ini" and "Filters.ini" (any case) into Accounts and Filters
// and sets their modified flags.
TImport5xResult Import5xData(const std::string& folder, TXProgressItem* progress);

// The saves after an import: SaveAccountsIfModified; FiltersModified set, then
// SaveFiltersIfModified. True when nothing was left unsaved.
bool SaveImportedAccounts();
bool SaveImportedFilters();

// --- The portable copy ---
// The files of the program folder besides the program file ("mail.wav", "failed.wav"), and
// the data files of the working folder ("qb.adv", "quellbox.ini", "accounts.ini",
// "filters.ini", found in any case). Made on first use.
const TStrings& GetUSBProgramFiles();
const TStrings& GetUSBDataFiles();
struct TPortableCopySource {
    std::string ProgramPath;    // the program file
    std::string ProgramFolder;  // sounds, "*.flt" and "*.xlg"
    std::string WorkingFolder;  // the data files
};
// Copies the program, its sounds, the data files and every "*.flt" and "*.xlg" of the
// program folder into target (ending in "/"), each under its own name, and then writes
// "card.ini" there with "CardMode=1". Files missing at the source are passed over; the first
// copy that fails stops the copy (files copied before stay) and no "card.ini" is written.
// When the accounts object has a password keeper, the copy's accounts file is then written
// anew from Accounts with every remembered password in it (the portable copy reads them
// from there). False with XError on any failure, the marker's included.
bool CopyPortable(const TPortableCopySource& source, const std::string& target, TXProgressItem* progress);
