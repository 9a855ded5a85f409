#include "platform/HeapGrowth.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace platform {

namespace {
// The end of the heap's data segment; the C library keeps it, so asking makes no system call.
char* HeapEnd() { return static_cast<char*>(::sbrk(0)); }
}  // namespace

THeapGrowth::THeapGrowth() : top_(HeapEnd()) {}

void THeapGrowth::Check()
{
    char* const end = HeapEnd();
    if (end == top_) return;
    if (end > top_ && top_ != reinterpret_cast<char*>(-1)) {
        static const uintptr_t page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
        char* const from = reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(top_) / page * page);
        // Pages mapped in already are passed over; a system without the advice maps them in
        // as they are written, as before.
        ::madvise(from, static_cast<size_t>(end - from), MADV_POPULATE_WRITE);
    }
    top_ = end;
}

}  // namespace platform
