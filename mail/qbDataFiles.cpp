/*
 * Keeps data files that failed to load from being overwritten before a copy of them exists. The
 * copy is made at load time or, when that fails, at the next save of the same file.
 * SaveFailureText builds the message shown when a save fails.
 */
#include "mail/qbDataFiles.h"

#include "foundation/XErrors.h"
#include "foundation/XLanguage.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XSysUtils.h"
#include "mail/qbEngineTexts.h"
#include "platform/PlatformFiles.h"

bool KeepDamagedFileAside(const std::string& fileName, std::string& aside, unsigned modeMask)
{
    const size_t slash = fileName.find_last_of('/');
    size_t dot = fileName.find_last_of('.');
    // With no dot after the last slash the suffix goes at the end: "dir.d/Accounts" gives
    // "dir.d/Accounts.damaged", while "Filters.ini" gives "Filters.damaged.ini".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = fileName.size();
    UniqueFileName(fileName.substr(0, dot) + ".damaged" + fileName.substr(dot), aside);
    int err = 0;
    std::string error;
    // An empty name from UniqueFileName counts as a failed copy, and every failure clears aside.
    if (!aside.empty() && platform::CopyFileReplacing(fileName, aside, err, error, modeMask)) return true;
    XError.SetFirstError(xeFileCopy, err, error.empty() ? fileName : error, DefaultRaise);
    aside.clear();
    return false;
}

void TDamagedFileGuard::Reset()
{
    keptAside_.clear();
    pending_.clear();
}

bool TDamagedFileGuard::keepAside(const std::string& fileName)
{
    std::string aside;
    if (!KeepDamagedFileAside(fileName, aside, CopyModeMask)) return false;
    keptAside_ = aside;
    return true;
}

void TDamagedFileGuard::AfterLoad(bool ok, const std::string& fileName)
{
    if (!ok && !keepAside(fileName)) pending_ = fileName;
}

bool TDamagedFileGuard::BeforeSave(const std::string& fileName)
{
    // Saves of other files pass, as do all saves when nothing is pending; the pending file passes
    // only once its copy succeeds.
    if (pending_.empty() || pending_ != fileName) return true;
    if (!keepAside(fileName)) return false;
    pending_.clear();
    return true;
}

std::string SaveFailureText(const std::string& fileName)
{
    std::string text = SafeFormat(Lg.Msg(qbkey::AccountsSaveFailed), fileName);
    const std::string reason = XErrorReason();
    const std::string said = reason.empty() ? std::string() : SafeFormat(Lg.Msg(qbkey::SaveFailedReason), reason);
    if (!said.empty()) text += "\r\n" + said;
    return text;
}
