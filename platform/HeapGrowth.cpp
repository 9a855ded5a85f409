#include "platform/HeapGrowth.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <string>

namespace platform {

namespace {
// The end of the heap's data segment; the C library keeps it, so asking makes no system call.
char* HeapEnd() { return static_cast<char*>(::sbrk(0)); }

char* PageStart(char* p)
{
    static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(p) / page * page);
}

// When the system backs memory with large pages: on advice, always, or never.
enum class THugePages { Never, OnAdvice, Always };

THugePages HugePages()
{
    static const THugePages mode = [] {
        std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string line;
        std::getline(f, line);
        if (line.find("[always]") != std::string::npos) return THugePages::Always;
        if (line.find("[madvise]") != std::string::npos) return THugePages::OnAdvice;
        return THugePages::Never;
    }();
    return mode;
}

// While a load runs, the heap grows in steps of this much room past its end (address space
// only: a page takes memory when it is first written). The step is taken through the library
// itself, so that it keeps its own settings (setting its steps or sizes would end for the rest
// of the process its raising of the size from which it maps a block apart from the heap, and
// each large block the program takes later, such as a document written out, would then be a
// fresh mapping whose every page faults): a block of the step's size is asked for and given
// back. The library maps a block of that size apart from the heap at first; giving it back
// raises that size above it (the library's own rule, up to 32 MB), and from then on such a
// block comes from the heap, which grows for it and keeps the room when it is given back
// (it gives room back to the system beyond twice that size).
constexpr size_t kLoadStep = (size_t(32) << 20) - (size_t(64) << 10);

// The load running on this thread: how many objects are alive, the heap's end at the last
// check, and the stretch of the heap advised to take large pages.
struct TLoad {
    int Depth = 0;
    char* Top = nullptr;
    char* AdvisedFrom = nullptr;
    char* AdvisedTo = nullptr;
    bool Steps = true;  // false once a step left the heap as it was: the library maps such blocks apart
};
thread_local TLoad load;
}  // namespace

THeapGrowth::THeapGrowth()
{
    if (load.Depth++ > 0) return;
    load.Top = HeapEnd();
    load.AdvisedFrom = load.AdvisedTo = nullptr;
    load.Steps = true;
}

THeapGrowth::~THeapGrowth()
{
    if (--load.Depth > 0) return;
    // On advice only, no advice is the same as advising against: the heap's later growth
    // takes small pages again, and the system does not gather its pages into large ones.
    if (load.AdvisedTo > load.AdvisedFrom)
        ::madvise(load.AdvisedFrom, static_cast<size_t>(load.AdvisedTo - load.AdvisedFrom), MADV_NOHUGEPAGE);
}

namespace {
// Grows the heap by a step of room (kLoadStep) beyond what it holds, touching no more than the
// library's own words at either end of it; false when the heap did not grow (the library maps
// such blocks apart, by its settings, or the system has no room).
bool StepHeap()
{
    char* const end = HeapEnd();
    for (int i = 0; i < 2 && HeapEnd() == end; ++i) {
        void* volatile block = ::malloc(kLoadStep);  // volatile: the compiler may not leave the pair out
        ::free(block);
    }
    return HeapEnd() != end;
}

constexpr uintptr_t kLargePage = uintptr_t(2) << 20;

size_t MappedSize(size_t bytes)
{
    static const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return (bytes + page - 1) / page * page;
}
}  // namespace

void* AllocateLoadBlock(size_t bytes)
{
    // A large page more than asked, so that the block can start on one; what lies before that
    // start and after the block is given back.
    const size_t size = MappedSize(bytes);
    if (size < bytes || size > size_t(-1) - kLargePage) throw std::bad_alloc();
    void* const mapped = ::mmap(nullptr, size + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    const auto at = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = (at + kLargePage - 1) / kLargePage * kLargePage;
    if (start > at) ::munmap(mapped, start - at);
    if (at + kLargePage > start) ::munmap(reinterpret_cast<void*>(start + size), at + kLargePage - start);
    void* const block = reinterpret_cast<void*>(start);
    if (HugePages() == THugePages::OnAdvice) ::madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void FreeLoadBlock(void* block, size_t bytes) noexcept
{
    if (block != nullptr) ::munmap(block, MappedSize(bytes));
}

void THeapGrowth::Check()
{
    char* end = HeapEnd();
    if (end == load.Top) return;
    char* const top = load.Top;
    if (end < top || top == reinterpret_cast<char*>(-1) || end == reinterpret_cast<char*>(-1)) {
        load.Top = end;
        return;
    }
    // The heap grew by the library's own step: a step of room more for the objects to come,
    // advised with what grew before it is written.
    if (HugePages() != THugePages::Never && load.Steps) {
        load.Steps = StepHeap();
        end = HeapEnd();
    }
    load.Top = end;
    char* const from = PageStart(top);
    const auto size = static_cast<size_t>(end - from);
    switch (HugePages()) {
    case THugePages::Always:
        break;  // the large steps suffice
    case THugePages::OnAdvice:
        if (::madvise(from, size, MADV_HUGEPAGE) != 0) break;
        load.AdvisedFrom = load.AdvisedFrom ? std::min(load.AdvisedFrom, from) : from;
        load.AdvisedTo = std::max(load.AdvisedTo, end);
        break;
    case THugePages::Never:
        // Pages mapped in already are passed over; a system without the advice maps them
        // in as they are written, as before.
        ::madvise(from, size, MADV_POPULATE_WRITE);
        break;
    }
}

}  // namespace platform
