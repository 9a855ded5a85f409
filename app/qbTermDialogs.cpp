/*
 * Runs term import and export through the registered dialog object, falling back to the plain
 * choosers. One file-level pointer holds the registration. SetTermFileDialogs replaces it, and
 * TqbTermFileDialogsScope saves and restores it, so scopes must end in the reverse order of their
 * creation. Reading and writing go to qbTermFiles, and each failure ends in a warning naming the
 * file.
 */
#include "app/qbTermDialogs.h"

#include "app/qbTermFiles.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XStringList.h"
#include "mail/qbDataFiles.h"

namespace {

constexpr const char* AddressesOnlyNote = "ymkildfhxyvh";
constexpr const char* ImportCaption = "ycfcaduyezzd";
constexpr const char* CsvFiles = "yfntgxxdjkya";
constexpr const char* TextFiles = "yfmonjervsha";
constexpr const char* WordListFiles = "yfaimpptlbxd";
constexpr const char* TermFileUnreadable = "ymtrmfilerdx";

// Not owned; null means the plain choosers are used.
IqbTermFileDialogs* registered = nullptr;

void warn(const char* key, const std::string& fileName)
{
    XMessageDialog(SafeFormat(Lg.Msg(key), fileName), std::string(), miWarning, 0, MsgButtonsOK);
}

}  // namespace

// The plain Qt dialogs (qbTermDialogsQt.cpp).
IqbTermFileDialogs& PlainTermFileDialogs();

IqbTermFileDialogs& TermFileDialogs()
{
    return registered ? *registered : PlainTermFileDialogs();
}

void SetTermFileDialogs(IqbTermFileDialogs* dialogs)
{
    registered = dialogs;
}

TqbTermFileDialogsScope::TqbTermFileDialogsScope(IqbTermFileDialogs& dialogs) : previous_(registered)
{
    // The previous registration is kept, even when it is null, so nested scopes unwind back to it.
    registered = &dialogs;
}

TqbTermFileDialogsScope::~TqbTermFileDialogsScope()
{
    registered = previous_;
}

std::string ImportTermsFilter(bool splitWords)
{
    std::string filter;
    // With splitWords the filter reads "<csv>|*.csv|<text>|*.txt|<list>|*.qwl", so comma-separated
    // files are the first entry and are preselected.
    if (splitWords) filter = Lg.Fmt(CsvFiles) + "|*.csv|";
    return filter + Lg.Fmt(TextFiles) + "|*.txt|" + Lg.Fmt(WordListFiles) + "|*.qwl";
}

std::string ExportTermsFilter()
{
    return Lg.Fmt(TextFiles) + "|*.txt";
}

bool ImportTerms(bool splitWords, TStrings& list)
{
    // The note is shown before the dialog opens, even if the user then cancels.
    if (splitWords) XMessageDialog(Lg.Msg(AddressesOnlyNote), Lg.Cap(ImportCaption), miInformation, 0, MsgButtonsOK);
    list.Clear();
    std::string fileName;
    if (!TermFileDialogs().ExecuteOpen(ImportTermsFilter(splitWords), fileName)) return false;
    if (ReadTermFile(fileName, splitWords, list)) return true;
    warn(TermFileUnreadable, fileName);
    return false;
}

bool ExportTerms(const TStrings& list)
{
    std::string fileName;
    if (!TermFileDialogs().ExecuteSave(ExportTermsFilter(), fileName)) return false;
    if (WriteTermFile(fileName, list)) return true;
    // A failed write warns through the shared save-failure text, not the term-file key used for
    // reading.
    XMessageDialog(SaveFailureText(fileName), std::string(), miWarning, 0, MsgButtonsOK);
    return false;
}
