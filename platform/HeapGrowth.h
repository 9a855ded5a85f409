// THeapGrowth: for a load that makes many small objects (the units of a container file, the
// items of the message log). The C library's heap grows a few pages at a time as the
// objects need room, and the system maps each new page in only when it is first written: a
// page fault for every page of 4 KB, which costs far more than the writing on a virtual
// machine. While a load runs (from the first THeapGrowth on the thread until the last one
// ends; loads nest), the heap grows in large steps of address space and, where the system
// backs memory with large pages (2 MB) on advice or always, takes them for its growth: one
// fault maps in what would take 512. Memory is taken only as it is written, as before. When
// the load ends, the heap grows in the library's own steps again and its later growth takes
// small pages, as before the load. Where the system has no large pages, Check has the
// system map in whatever the heap grew by since the last call in one go instead.
// Check is called after each object or so. Where the heap grows otherwise (other threads'
// arenas, a sanitizer's allocator), Check finds no growth and does nothing.
// One object per load, on the thread that loads; nothing fails.
#pragma once

namespace platform {

class THeapGrowth {
public:
    THeapGrowth();
    ~THeapGrowth();
    THeapGrowth(const THeapGrowth&) = delete;
    THeapGrowth& operator=(const THeapGrowth&) = delete;

    // Cheap when the heap has not grown.
    void Check();
};

}  // namespace platform
