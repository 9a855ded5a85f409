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

#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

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

// A large block that a load is about to fill, as one array of many elements (the C library
// maps such a block on its own, apart from the heap): where the system backs memory with
// large pages on advice, the block takes them, so filling it faults once for each 2 MB
// instead of each 4 KB. Elsewhere nothing changes. The advice goes with the block.
void AdviseLargePages(void* block, size_t bytes);

// Blocks smaller than this grow the library's own way.
constexpr size_t kLargeBlock = size_t(4) << 20;

// Makes room for n elements in an empty array that a load fills: where that is a large block,
// the block takes large pages before the elements go in. A small array is left as it is.
template <class T>
void ReserveForLoad(std::vector<T>& array, size_t n)
{
    if (n * sizeof(T) < kLargeBlock) return;
    array.reserve(n);
    AdviseLargePages(array.data(), array.capacity() * sizeof(T));
}

// Makes room for one more element in an array that a load fills: where the array is full and
// large, it moves to a block twice the size that takes large pages before the elements move
// in (as the array would grow on its own, but faulting in 2 MB at a time).
template <class T>
void MakeRoomForLoad(std::vector<T>& array)
{
    if (array.size() < array.capacity() || array.capacity() * sizeof(T) < kLargeBlock / 2) return;
    std::vector<T> larger;
    ReserveForLoad(larger, array.capacity() * 2);
    larger.insert(larger.end(), std::make_move_iterator(array.begin()), std::make_move_iterator(array.end()));
    array.swap(larger);
}

}  // namespace platform
