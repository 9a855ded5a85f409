/*
 * Keeps one non-blocking inotify descriptor. Mark watches an open handle and forgets its earlier
 * notices, and ChangedSince reads the pending notices into changed_ before it answers. A queue
 * overflow raises lost_, so every Generation taken before it then counts as changed.
 */
#include "platform/FileChangeWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <string>

namespace platform {

TFileChangeWatch::TFileChangeWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

TFileChangeWatch::~TFileChangeWatch()
{
    if (fd_ >= 0) ::close(fd_);
}

int TFileChangeWatch::Mark(int handle)
{
    if (fd_ < 0) return -1;
    const std::string path = "/proc/self/fd/" + std::to_string(handle);
    const int wd = ::inotify_add_watch(fd_, path.c_str(), IN_MODIFY | IN_ATTRIB | IN_MOVE_SELF | IN_DELETE_SELF);
    if (wd < 0) return -1;
    // Reads the queue first, so notices from before this Mark are erased now instead of being
    // counted as changes later.
    drain();
    changed_.erase(wd);
    return wd;
}

bool TFileChangeWatch::ChangedSince(int watch, uint64_t generation)
{
    drain();
    return watch < 0 || generation != lost_ || changed_.count(watch) > 0;
}

void TFileChangeWatch::drain()
{
    alignas(inotify_event) char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n <= 0) return;
        // Each record is a header followed by e->len bytes of name, so the next one starts at
        // sizeof(inotify_event) + len.
        for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
            if (e->mask & IN_Q_OVERFLOW) ++lost_;
            else changed_.insert(e->wd);
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
}

}  // namespace platform
