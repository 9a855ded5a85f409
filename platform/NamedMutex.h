// Named mutexes between processes of one user: a lock file per name in the runtime folder
// (RuntimeFolder(), mode 0700), held with flock. The lock ends when its holder closes it or
// the process ends, however it ends, so a crashed program never leaves a name held.
// Used for the single-instance guard and by the installer to see whether a program runs.
// An object belongs to one thread. Failures answer false with a text in error.
#pragma once

#include <string>

namespace platform {

class TNamedMutex {
public:
    TNamedMutex() = default;
    TNamedMutex(const TNamedMutex&) = delete;
    TNamedMutex& operator=(const TNamedMutex&) = delete;
    ~TNamedMutex() { Release(); }

    // Takes the name without waiting. True when this object now holds it; false with
    // heldElsewhere set when another holder (another process, or another object of this
    // one) has it; false with heldElsewhere clear when the lock could not be tried at all.
    bool TryAcquire(const std::string& name, bool& heldElsewhere, std::string& error);
    void Release();
    bool Held() const { return fd_ >= 0; }

    // True when somebody holds the name at this moment.
    static bool IsHeld(const std::string& name);

    // The lock file of a name: characters other than letters, digits, "-", "_" and "."
    // are written as %XX, so every name maps to one file and none leaves the folder. A name
    // whose file name would exceed 250 characters cannot be used.
    static std::string LockFileName(const std::string& name);

private:
    int fd_ = -1;
};

}  // namespace platform
