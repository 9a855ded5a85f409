#include "foundation/XSafeSave.h"

#include <cerrno>

#include "foundation/XErrors.h"
#include "platform/SaveTemp.h"

std::string SafeSaveTempName(const std::string& fileName) { return platform::SaveTempName(fileName); }

namespace {

// The system's reason err goes with the failure of the save of fileName (when no failure was
// recorded before the save began): nothing recorded yet gives code 14; a code the writer
// recorded without a reason keeps its code and takes err as parameter.
void KeepSystemReason(int err, const std::string& fileName)
{
    if (XError.GetCode() == xeSuccess)
        XError.SetError(xeWrite, err, fileName, false);
    else if (XError.GetParam() == 0 && err != 0)
        XError.SetError(XError.GetCode(), err, XError.GetMessage().empty() ? fileName : XError.GetMessage(), false);
}

}  // namespace

bool SaveFileThroughTemp(const std::string& fileName, unsigned permissions,
                         const std::function<bool(TStream&)>& write)
{
    // A failure recorded before stays the first one (the caller may report several files).
    const bool recordedBefore = XError.GetCode() != xeSuccess;
    platform::TSaveTemp temp(fileName);
    if (!temp.Create(permissions)) {
        XError.SetFirstError(xeFileCopy, errno, fileName, false);
        return false;
    }
    const int handle = temp.DupHandle();
    if (handle < 0) {
        XError.SetFirstError(xeFileCopy, errno, fileName, false);
        return false;
    }
    bool ok = false;
    {
        TFileStream file(handle, temp.Path());
        try {
            ok = write(file);
        } catch (const std::exception&) {
            ok = false;
        }
        if (ok && !file.Flush()) ok = false;
        if (!ok && !recordedBefore) KeepSystemReason(file.LastError(), fileName);
    }
    if (ok && !temp.Commit()) {
        XError.SetFirstError(xeFileCopy, errno, fileName, false);
        ok = false;
    }
    return ok;  // a temporary not committed goes with temp
}
