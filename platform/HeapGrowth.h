// THeapGrowth: for a load that makes many small objects (the units of a container file, the
// items of the message log). The C library's heap grows a few pages at a time as the
// objects need room, and the system maps each new page in only when it is first written: a
// page fault for every page, which costs far more than the writing on a virtual machine.
// Check, called after each object or so, has the system map in whatever the heap grew by
// since the last call in one go. Nothing about the memory changes but when its pages are
// mapped in; where the heap grows otherwise (other threads' arenas, a sanitizer's
// allocator), Check finds no growth and does nothing.
// One object per load, on the thread that loads; nothing fails.
#pragma once

namespace platform {

class THeapGrowth {
public:
    THeapGrowth();
    THeapGrowth(const THeapGrowth&) = delete;
    THeapGrowth& operator=(const THeapGrowth&) = delete;

    // Cheap when the heap has not grown.
    void Check();

private:
    char* top_;
};

}  // namespace platform
