// Support for the import tests: a scripted message dialog that records every box shown and
// answers the questions from a list (Cancel once the list is used up), language texts for the
// import keys (so the boxes' texts can be checked), and files that cannot be read.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "foundation/XMessageDialog.h"

namespace qbtest {

struct TShownBox {
    std::string Text;
    std::string Caption;
    int32_t Icon = 0;
    int32_t DefaultIndex = 0;
    std::vector<int32_t> Buttons;  // the modal results, in order
};

class TScriptedDialogs {
public:
    TScriptedDialogs();
    ~TScriptedDialogs();
    TScriptedDialogs(const TScriptedDialogs&) = delete;
    TScriptedDialogs& operator=(const TScriptedDialogs&) = delete;

    std::deque<int32_t> Answers;   // answers to the boxes to come
    std::vector<TShownBox> Shown;  // every box shown so far

private:
    TXMessageDialogScope scope_;
};

// While it lives, Lg holds English texts for the import keys: "Replace the filter %s?",
// "Replace the account %s?", "Cannot import the filters of %s", "Cannot import the accounts
// of %s" and the caption "Import". Lg is emptied again at the end.
class TImportTexts {
public:
    TImportTexts();
    ~TImportTexts();
    TImportTexts(const TImportTexts&) = delete;
    TImportTexts& operator=(const TImportTexts&) = delete;
};

// Writes a copy of file into folder (ending in "/") under name with one byte in the middle
// changed, so that a check of the record there fails; returns the copy's name.
std::string DamagedCopy(const std::string& file, const std::string& folder, const std::string& name);
// Writes text that is no container at all into folder + name; returns the file's name.
std::string GarbageFile(const std::string& folder, const std::string& name);

}  // namespace qbtest
