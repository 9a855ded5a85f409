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
// The steps are taken through the C library (a block of a step's size asked for and given
// back), whose settings stay its own: it still raises on its own the size from which it maps a
// block apart from the heap, so that a large block the program takes again and again (a
// document written out) comes from pages of the heap mapped in already. The price: from the
// first step on, blocks up to about 32 MB come from the heap, which keeps up to twice that free
// at its end, as after the program gives back any block of that size. Where the program set the
// library's sizes itself (so that it maps such a block apart always), the heap grows in the
// library's own steps.
// Measured on a virtual machine with costly faults, a rich text of many paragraphs (each with
// its runs on the heap) takes 14 to 25 times fewer faults with the steps, at the same peak
// memory.
// One object per load, on the thread that loads; nothing fails.
#pragma once

#include <cstddef>
#include <new>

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

// Blocks smaller than this come from the heap, as any other.
constexpr size_t kLargeBlock = size_t(4) << 20;

// A block of kLargeBlock bytes or more for an array that a load fills: a mapping of its own,
// never a part of the heap (whatever the C library's settings or the program's earlier frees),
// which takes large pages where the system backs memory with them on advice, so filling it
// faults once for each 2 MB instead of each 4 KB. The advice belongs to the mapping and ends
// with it: FreeLoadBlock (with the same size) unmaps it. std::bad_alloc when the system has no
// room (an address-space limit).
void* AllocateLoadBlock(size_t bytes);
void FreeLoadBlock(void* block, size_t bytes) noexcept;

// The allocator of the arrays that a load fills (the paragraphs and runs of a rich text):
// small arrays come from the heap, large ones are blocks of their own (AllocateLoadBlock).
// All are equal; any thread.
template <class T>
struct TLoadAllocator {
    using value_type = T;

    TLoadAllocator() = default;
    template <class U>
    TLoadAllocator(const TLoadAllocator<U>&) noexcept  // NOLINT: converts as std::allocator does
    {
    }

    T* allocate(size_t n)
    {
        if (n > size_t(-1) / sizeof(T)) throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        if (bytes < kLargeBlock) return static_cast<T*>(::operator new(bytes));
        return static_cast<T*>(AllocateLoadBlock(bytes));
    }
    void deallocate(T* p, size_t n) noexcept
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < kLargeBlock)
            ::operator delete(p);
        else
            FreeLoadBlock(p, bytes);
    }

    template <class U>
    bool operator==(const TLoadAllocator<U>&) const noexcept
    {
        return true;
    }
};

}  // namespace platform
