#include "foundation/XSafeSave.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "foundation/XErrors.h"
#include "foundation/XSysUtils.h"

namespace {

// Makes the rename durable: flushes the folder's entries (best effort).
void syncFolderOf(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : fileName.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

std::string SafeSaveTempName(const std::string& fileName)
{
    std::string temp;
    UniqueFileName(ChangeFileExt(fileName, ".tmp"), temp);
    return temp;
}

bool SaveFileThroughTemp(const std::string& fileName, unsigned permissions,
                         const std::function<bool(TStream&)>& write)
{
    const std::string temp = SafeSaveTempName(fileName);
    if (temp.empty()) {
        XError.SetFirstError(xeFileCopy, EEXIST, fileName, false);
        return false;
    }
    std::unique_ptr<TFileStream> file;
    try {
        file = std::make_unique<TFileStream>(temp, fmCreate, permissions);
    } catch (const EStreamError&) {
        XError.SetFirstError(xeFileCopy, errno, temp, false);
        return false;
    }
    bool ok = false;
    try {
        ok = write(*file);
    } catch (const std::exception&) {
        ok = false;
    }
    if (ok && !file->Flush()) {
        XError.SetFirstError(xeWrite, errno, temp, false);
        ok = false;
    }
    file.reset();
    if (ok && std::rename(temp.c_str(), fileName.c_str()) != 0) {
        XError.SetFirstError(xeFileCopy, errno, fileName, false);
        ok = false;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    syncFolderOf(fileName);
    return true;
}
