/*
 * Shows the import message boxes. The clash question's Yes, No and other results map to replace,
 * add and skip. The failure warning has only OK. Both format a message of the current language
 * with one name.
 */
#include "mail/qbImportQuestions.h"

#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XSafeFormat.h"

TqbClashAnswer AskImportClash(const char* messageKey, const std::string& name)
{
    const std::string text = SafeFormat(Lg.Msg(messageKey), name);
    switch (XMessageDialog(text, Lg.Cap(qbkey::ImportClashCaption), miQuestion, 1, MsgButtonsYesNoCancel)) {
    case mrYes:
        return TqbClashAnswer::caReplace;
    case mrNo:
        return TqbClashAnswer::caAdd;
    default:
        return TqbClashAnswer::caSkip;
    }
}

void ShowImportFailure(const char* messageKey, const std::string& fileName)
{
    XMessageDialog(SafeFormat(Lg.Msg(messageKey), fileName), std::string(), miWarning, 0, MsgButtonsOK);
}
