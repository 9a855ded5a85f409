// Test support: places nobody may change for the lifetime of an object, to root as well:
// - ReadOnlyFolder: a folder read-only by its mode for a user, by a read-only bind mount onto
//   itself for root (whom modes do not stop): new entries fail with EACCES or EROFS.
// - ImmutableFile: a file with the immutable flag (as chattr +i sets it; root only, on file
//   systems that keep the flag): renaming, changing or deleting it fails with EPERM.
// Active() is false when the place cannot be made so here.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace qbtest {

class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const std::string& folder) : folder_(folder)
    {
        if (::geteuid() != 0) {
            active_ = ::chmod(folder.c_str(), 0555) == 0;
            return;
        }
        mounted_ = ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0;
        active_ = mounted_ &&
                  ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    }
    ~ReadOnlyFolder()
    {
        if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
        ::chmod(folder_.c_str(), 0755);
    }
    bool Active() const { return active_; }

private:
    std::string folder_;
    bool mounted_ = false;
    bool active_ = false;
};

class ImmutableFile {
public:
    explicit ImmutableFile(const std::string& file) : fd_(::open(file.c_str(), O_RDONLY | O_CLOEXEC))
    {
        int flags = 0;
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) return;
        flags |= FS_IMMUTABLE_FL;
        active_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ~ImmutableFile()
    {
        int flags = 0;
        if (active_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
        }
        if (fd_ >= 0) ::close(fd_);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;
    bool Active() const { return active_; }

private:
    int fd_;
    bool active_ = false;
};

}  // namespace qbtest
