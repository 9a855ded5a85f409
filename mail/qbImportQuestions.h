// The two message boxes of the imports of other filter and account data: the question asked
// when an imported entry has the name of an existing one, and the warning shown when a file
// cannot be read. Both go through XMessageDialog with texts of the current language (Lg).
// GUI thread. Nothing here fails.
#pragma once

#include <string>

namespace qbkey {
inline constexpr const char* ImportClashCaption = "ycawedfdujns";  // caption of the clash question
inline constexpr const char* FilterClash = "ymskdtlucrlr";         // message: a filter of this name exists
inline constexpr const char* AccountClash = "ymdrfbxfqtor";        // message: an account of this name exists
inline constexpr const char* FilterImportFailed = "ymohyktekbfg";  // message: this filter file cannot be read
inline constexpr const char* AccountImportFailed = "ymsvyfqumial";  // message: this accounts file cannot be read
}  // namespace qbkey

// How a name clash is settled.
enum class TqbClashAnswer {
    caReplace,  // Yes: the existing entry takes the imported one's settings
    caAdd,      // No: the imported entry is added beside it (an account under a name of its own)
    caSkip,     // Cancel, or the box closed without an answer: this entry is left out
};

// Asks about name: the message of messageKey formatted with name, the caption of
// ImportClashCaption, the question icon, Yes/No/Cancel with No as default.
TqbClashAnswer AskImportClash(const char* messageKey, const std::string& name);
// Warns that fileName could not be read: the message of messageKey formatted with the file
// name, no caption, the warning icon, OK.
void ShowImportFailure(const char* messageKey, const std::string& fileName);
