#include "foundation/XSafeSave.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

#include "foundation/XErrors.h"
#include "foundation/XSysUtils.h"
#include "platform/PlatformFiles.h"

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

// The names SafeSaveTempName gives fileName: "<stem>.tmp" and "<stem><n>.tmp" (n from 1).
bool IsTempNameOf(const std::string& name, const std::string& stem)
{
    const std::string ext = ".tmp";
    if (name.size() < stem.size() + ext.size() || name.compare(0, stem.size(), stem) != 0 ||
        name.compare(name.size() - ext.size(), ext.size(), ext) != 0)
        return false;
    const std::string n = name.substr(stem.size(), name.size() - stem.size() - ext.size());
    if (n.empty()) return true;
    if (n[0] == '0' || n.size() > 10) return false;
    for (char c : n)
        if (c < '0' || c > '9') return false;
    return true;
}

// Temporary files that saves of fileName interrupted by a crash left behind.
void removeLeftoverTemps(const std::string& fileName)
{
    const std::string temp = ChangeFileExt(fileName, ".tmp");
    const size_t slash = temp.find_last_of('/');
    const size_t nameAt = slash == std::string::npos ? 0 : slash + 1;
    const std::string folder = nameAt == 0 ? std::string(".") : temp.substr(0, nameAt);
    const std::string stem = temp.substr(nameAt, temp.size() - nameAt - 4);  // without ".tmp"
    platform::RemoveFilesMatching(folder, [&](const std::string& name) { return IsTempNameOf(name, stem); });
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
    removeLeftoverTemps(fileName);
    syncFolderOf(fileName);
    return true;
}
