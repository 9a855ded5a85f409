// Old data for the import tests, written by our own writers in the mixed-case names a Windows
// folder gives: a version-4 data folder (program file with its version, settings, account
// files, a complex filter file, word lists and a message log) and another copy's data files.
// Engine side only (its names would meet those of the window layer).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TObject;

struct TOldFolderOptions {
    int32_t FilteringOptions = 2;
    bool Settings = true;          // "Ini/QuellBox.INI" is there
    bool DamagedSettings = false;  // ... and cannot be read
    bool DamagedList = false;      // "Custom/SPFROM.DAT" cannot be read (a folder of that name)
};

// A version-4 data folder below folder (ending in "/"): "QUELLBOX.EXE" 4.1.0.7,
// "Ini/QuellBox.INI", "ACCOUNTS/Account1.ini" ("Office"), "ACCOUNTS/account2.INI" ("Work"),
// "ACCOUNTS/Other.ini" ("Other", not an account file by its name), "Custom/Lottery.CFL"
// (complex filter "Lottery"), "Custom/SPSUBJ.DAT" ("winner", "prize"), "Custom/frmail.dat"
// ("friend@example.org") and "QUELLBOX.LOG" (subjects "old one" and "old two").
// The settings: active sets "-101,-107," and "-1,", size filter on at 120 KB, one
// auto-accept password "open sesame", one ignored word "the", prebuilt switches of id 7
// (always delete), AutoClean on every 15 minutes, 12.5 MB and 40 messages deleted, the mail
// sound "C:\Sounds\new.wav".
bool WriteOldDataFolder(const std::string& folder, const TOldFolderOptions& options = {});

// Another copy's data files in folder: "ACCOUNTS.INI" with the account "Remote" and / or
// "filters.INI" with the complex filter "Remote filter" and the subject term "remote offer".
bool WriteOtherCopyFolder(const std::string& folder, bool accounts, bool filters);

// What arrived, read from the process-wide engine objects.
std::vector<std::string> AccountNames();
std::vector<int> AccountModes();
std::vector<std::string> ComplexFilterNames();
// The terms of the built-in lists named by their word-list file ("spsubj.dat").
std::vector<std::string> BuiltinTerms(const std::string& listName);
// The subjects of the messages in a message log file.
std::vector<std::string> LogSubjects(const std::string& logFileName);

// The auto-accept passwords of the filter settings (a sorted list) replaced by these.
void SetAutoAcceptPasswords(const std::vector<std::string>& passwords);
// The first account (as the rows of the main window's lists hold it), and a new message left
// on its server with that subject.
TObject* FirstAccount();
TObject* AddLeftMessage(const std::string& subject);
