// The system's notices of changes to files (inotify), which see the writes of this and every
// other process: a file marked is watched from then on for writes, truncation, changes of its
// attributes, moves and deletion. Not thread-safe: the owner serialises the calls.
#pragma once

#include <cstdint>
#include <set>

namespace platform {

class TFileChangeWatch {
public:
    TFileChangeWatch();
    ~TFileChangeWatch();
    TFileChangeWatch(const TFileChangeWatch&) = delete;
    TFileChangeWatch& operator=(const TFileChangeWatch&) = delete;

    // Watches the file open as handle from now on (what was noticed of it before is
    // forgotten); the watch's number, -1 when the file cannot be watched.
    int Mark(int handle);
    // The generation of a Mark: notices lost since make every watch count as changed.
    uint64_t Generation() const { return lost_; }
    // True when the file of watch may have changed since its Mark of that generation (always
    // for watch -1).
    bool ChangedSince(int watch, uint64_t generation);

private:
    void drain();

    int fd_ = -1;
    uint64_t lost_ = 0;
    std::set<int> changed_;
};

}  // namespace platform
