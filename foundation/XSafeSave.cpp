#include "foundation/XSafeSave.h"

#include <cerrno>

#include "foundation/XErrors.h"
#include "platform/SaveTemp.h"

std::string SafeSaveTempName(const std::string& fileName) { return platform::SaveTempName(fileName); }

bool SaveFileThroughTemp(const std::string& fileName, unsigned permissions,
                         const std::function<bool(TStream&)>& write)
{
    platform::TSaveTemp temp(fileName);
    if (!temp.Create(permissions)) {
        XError.SetFirstError(xeFileCopy, errno, fileName, false);
        return false;
    }
    const int handle = temp.DupHandle();
    if (handle < 0) {
        XError.SetFirstError(xeFileCopy, errno, temp.Path(), false);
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
        if (ok && !file.Flush()) {
            XError.SetFirstError(xeWrite, errno, temp.Path(), false);
            ok = false;
        }
    }
    if (ok && !temp.Commit()) {
        XError.SetFirstError(xeFileCopy, errno, fileName, false);
        ok = false;
    }
    return ok;  // a temporary not committed goes with temp
}
