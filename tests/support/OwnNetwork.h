// A network of the calling thread's own (a new network namespace): only the loopback, up or
// down as asked, no other interface and no default route, as on a machine that is not on any
// network. The processes the thread starts afterwards share it; other threads keep theirs.
// Needs root (CAP_SYS_ADMIN); Enter says why when it cannot. Leaving (or the object's end)
// takes the thread back to the network it had.
#pragma once

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace qbtest {

class TOwnNetwork {
public:
    TOwnNetwork() = default;
    TOwnNetwork(const TOwnNetwork&) = delete;
    TOwnNetwork& operator=(const TOwnNetwork&) = delete;
    ~TOwnNetwork() { Leave(); }

    bool Enter(bool loopbackUp, std::string& error)
    {
        previous_ = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
        if (previous_ < 0) return Fail("cannot open the present network namespace", error);
        if (::unshare(CLONE_NEWNET) != 0) {
            Fail("cannot make a network namespace", error);
            ::close(previous_);
            previous_ = -1;
            return false;
        }
        return SetLoopback(loopbackUp, error);
    }

    static bool SetLoopback(bool up, std::string& error)
    {
        const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return Fail("socket", error);
        ifreq request{};
        std::strcpy(request.ifr_name, "lo");
        bool ok = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
        if (ok) {
            if (up)
                request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
            else
                request.ifr_flags = static_cast<short>(request.ifr_flags & ~IFF_UP);
            ok = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
        }
        if (!ok) Fail("cannot switch the loopback", error);
        ::close(fd);
        return ok;
    }

    void Leave()
    {
        if (previous_ < 0) return;
        (void)::setns(previous_, CLONE_NEWNET);
        ::close(previous_);
        previous_ = -1;
    }

private:
    static bool Fail(const char* what, std::string& error)
    {
        error = std::string(what) + ": " + std::strerror(errno);
        return false;
    }

    int previous_ = -1;
};

}  // namespace qbtest
