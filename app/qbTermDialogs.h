// Term import and export as the filter windows call them: the main window's open and save
// dialogs choose the file, qbTermFiles reads or writes it. The dialogs are reached through
// IqbTermFileDialogs, which the main window implements with its own dialogs and registers;
// until one is registered plain open and save choosers (ui/XFileDialog.h) are used, and tests register a fake.
//
// GUI thread. Failures are told to the user (warning box naming the file) and answered
// false; a cancelled dialog answers false without a word.
#pragma once

#include <string>

class TStrings;

// The two file dialogs. filter: "description|mask" entries joined by "|" (the first entry
// selected). True with the chosen file in fileName; false when the user cancels.
class IqbTermFileDialogs {
public:
    virtual ~IqbTermFileDialogs() = default;
    virtual bool ExecuteOpen(const std::string& filter, std::string& fileName) = 0;
    // Asks before overwriting; a name without extension gets ".txt".
    virtual bool ExecuteSave(const std::string& filter, std::string& fileName) = 0;
};

// The registered dialogs, or the plain choosers when none is registered.
IqbTermFileDialogs& TermFileDialogs();
// Registers dialogs (nullptr: back to the plain ones). The caller keeps ownership.
void SetTermFileDialogs(IqbTermFileDialogs* dialogs);

// Registers dialogs for the lifetime of this object and puts the previous ones back after.
class TqbTermFileDialogsScope {
public:
    explicit TqbTermFileDialogsScope(IqbTermFileDialogs& dialogs);
    ~TqbTermFileDialogsScope();
    TqbTermFileDialogsScope(const TqbTermFileDialogsScope&) = delete;
    TqbTermFileDialogsScope& operator=(const TqbTermFileDialogsScope&) = delete;

private:
    IqbTermFileDialogs* previous_;
};

// The filters the two dialogs get: with splitWords comma-separated files first.
std::string ImportTermsFilter(bool splitWords);
std::string ExportTermsFilter();

// Fills list from a file the user picks: with splitWords (the list holds e-mail addresses)
// the user is told first that only addresses are taken. The list is emptied before the
// dialog opens, so a cancel leaves it empty. A ".qwl" file (any case) is read as a word
// list, any other as text lines. True when a file was read; a file that cannot be read
// warns and leaves the list empty.
bool ImportTerms(bool splitWords, TStrings& list);
// Writes list to a text file the user picks, CR LF after each line. True when written; a
// failed write warns naming the file and leaves no partial file.
bool ExportTerms(const TStrings& list);
