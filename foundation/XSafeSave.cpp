#include "foundation/XSafeSave.h"

#include <cerrno>

#include "foundation/XErrors.h"
#include "platform/SaveTemp.h"

std::string SafeSaveTempName(const std::string& fileName) { return platform::SaveTempName(fileName); }

namespace {

// The system's reason err goes with the failure of the save of fileName (when no failure was
// recorded before the save began): nothing recorded yet gives code 14. When the stream failed
// with a system error, that is why the save failed: a write failure (14) the writer recorded
// without a reason takes err as parameter, and any other code it recorded on the way (a
// container reports a failed open as 13) gives way to 14 with err, keeping the writer's text.
void KeepSystemReason(int err, const std::string& fileName)
{
    if (XError.GetCode() == xeSuccess) {
        XError.SetError(xeWrite, err, fileName, false);
        return;
    }
    const bool carriesReason =
        (XError.GetCode() == xeWrite || XError.GetCode() == xeFileCopy) && XError.GetParam() != 0;
    if (err == 0 || carriesReason) return;
    XError.SetError(xeWrite, err, XError.GetMessage().empty() ? fileName : XError.GetMessage(), false);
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
