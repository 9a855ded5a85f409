// Test support: a folder bind-mounted onto another for the lifetime of the object, when the
// system lets this process mount (root, outside a container that forbids it); Mounted() says
// whether it did, and a test that needs the mount skips its cases otherwise. The mount is
// taken away (lazily) when the object goes.
#pragma once

#include <sys/mount.h>

#include <string>

namespace qbtest {

class BindMount {
public:
    BindMount(const std::string& from, const std::string& onto) : onto_(onto)
    {
        mounted_ = ::mount(from.c_str(), onto.c_str(), nullptr, MS_BIND, nullptr) == 0;
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    ~BindMount()
    {
        if (mounted_) ::umount2(onto_.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }

private:
    std::string onto_;
    bool mounted_ = false;
};

}  // namespace qbtest
