// The heap during and after a load (THeapGrowth): what the load's objects hold is kept, and
// once the last of nested loads ends no part of the heap is left advised to take large pages
// (which would hold more memory than the program's later small growth fills). Under a
// sanitizer's allocator the heap does not grow and only the first holds. The large arrays of a
// load (TLoadAllocator) are mappings of their own that take their advice along.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/HeapGrowth.h"

namespace {

// Whether any mapping of the heap is advised to take large pages.
bool HeapAdvised()
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool inHeap = false;
    while (std::getline(smaps, line)) {
        if (line.rfind("VmFlags:", 0) == 0) {
            if (inHeap && (line + " ").find(" hg ") != std::string::npos) return true;
        } else if (line.find('-') < line.find(' ') && line.find(':') > line.find(' ')) {
            inHeap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
        }
    }
    return false;
}

// The mapping that holds an address: whether there is one, whether it is the heap, and whether
// it is advised to take large pages.
struct TMapping {
    bool Found = false;
    bool Heap = false;
    bool Advised = false;
};

TMapping MappingAt(const void* address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    TMapping m;
    while (std::getline(smaps, line)) {
        if (line.rfind("VmFlags:", 0) == 0) {
            if (m.Found) {
                m.Advised = (line + " ").find(" hg ") != std::string::npos;
                return m;
            }
        } else if (line.find('-') < line.find(' ') && line.find(':') > line.find(' ')) {
            const uintptr_t from = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
            const uintptr_t to = std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
            m.Found = from <= at && at < to;
            m.Heap = m.Found && line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
        }
    }
    return TMapping();
}

bool LargePagesOnAdvice()
{
    std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
    std::string line;
    std::getline(f, line);
    return line.find("[madvise]") != std::string::npos;
}

std::string Text(int i) { return "object " + std::to_string(i) + std::string(static_cast<size_t>(100 + i % 300), 'x'); }

}  // namespace

TEST(HeapGrowthTest, NestedLoadsKeepTheirObjectsAndLeaveNoAdviceBehind)
{
    std::vector<std::unique_ptr<std::string>> objects;
    const char* const start = static_cast<char*>(::sbrk(0));
    {
        platform::THeapGrowth load;
        for (int round = 0; round < 2; ++round) {
            platform::THeapGrowth inner;
            for (int i = 0; i < 20000; ++i) {
                objects.push_back(std::make_unique<std::string>(Text(static_cast<int>(objects.size()))));
                inner.Check();
            }
        }
        load.Check();
        const bool grew = static_cast<char*>(::sbrk(0)) != start;
        if (grew && LargePagesOnAdvice()) {
            EXPECT_TRUE(HeapAdvised());
        }
    }
    EXPECT_FALSE(HeapAdvised());
    ASSERT_EQ(objects.size(), 40000u);
    for (size_t i = 0; i < objects.size(); ++i) ASSERT_EQ(*objects[i], Text(static_cast<int>(i))) << i;
}

// After a load the C library still raises on its own the size from which it maps a block apart
// from the heap: a large block given back and asked for again comes from the heap, whose pages
// are mapped in already (a document written out again and again), not from a fresh mapping
// whose every page faults each time. The block is larger than any the library serves from its
// heap before it is first given back. (A sanitizer's allocator keeps no such heap.)
TEST(HeapGrowthTest, AfterALoadALargeBlockAskedForAgainComesFromTheHeap)
{
    const auto small = std::make_unique<std::string>(Text(0));
    if (!MappingAt(small->data()).Heap) GTEST_SKIP() << "small blocks do not come from the C library's heap here";
    std::vector<std::unique_ptr<std::string>> objects;
    {
        platform::THeapGrowth load;
        for (int i = 0; i < 60000; ++i) {
            objects.push_back(std::make_unique<std::string>(Text(i)));
            load.Check();
        }
    }
    objects.clear();
    constexpr size_t kBlock = (size_t(32) << 20) - (size_t(8) << 10);
    for (int round = 0; round < 3; ++round) {
        char* const block = static_cast<char*>(::malloc(kBlock));
        ASSERT_NE(block, nullptr);
        block[kBlock - 1] = 1;
        const bool heap = MappingAt(block).Heap;
        ::free(block);
        if (round > 0) {
            EXPECT_TRUE(heap) << "round " << round;
        }
    }
}

// An array that a load fills (TLoadAllocator): every element arrives in order however often
// it grows; once its block is large, the block is a mapping of its own, never the heap (also
// after the program freed a block of a size that the C library then serves from its heap),
// advised to take large pages where the system gives them on advice; the advice goes with the
// array, and nothing is left advised once it is gone.
TEST(HeapGrowthTest, ALargeArrayIsAMappingOfItsOwnAndTakesItsAdviceAlong)
{
    {
        // Freeing a block of 30 MB raises the size below which the C library serves blocks
        // from its heap (where it still raises it).
        std::vector<char> freed(size_t(30) << 20, 'x');
        ASSERT_EQ(freed[freed.size() / 2], 'x');
    }
    using TArray = std::vector<std::string, platform::TLoadAllocator<std::string>>;
    const size_t count = 3 * platform::kLargeBlock / sizeof(std::string);
    const char* middle = nullptr;
    {
        TArray array;
        for (size_t i = 0; i < count; ++i) array.push_back(Text(static_cast<int>(i % 1000)) + std::to_string(i));
        ASSERT_EQ(array.size(), count);
        for (size_t i = 0; i < count; ++i) ASSERT_EQ(array[i], Text(static_cast<int>(i % 1000)) + std::to_string(i)) << i;
        ASSERT_GE(array.capacity() * sizeof(std::string), 2 * platform::kLargeBlock);
        middle = reinterpret_cast<const char*>(array.data()) + array.capacity() * sizeof(std::string) / 2;
        const TMapping m = MappingAt(middle);
        ASSERT_TRUE(m.Found);
        EXPECT_FALSE(m.Heap);
        EXPECT_EQ(m.Advised, LargePagesOnAdvice());

        // A block of 24 MB, as the reservation of a document's paragraphs.
        TArray reserved;
        reserved.reserve((size_t(24) << 20) / sizeof(std::string));
        const TMapping r = MappingAt(reserved.data());
        EXPECT_FALSE(r.Heap);
        EXPECT_EQ(r.Advised, LargePagesOnAdvice());

        // A small array comes from the heap, as any other.
        TArray small(16);
        EXPECT_FALSE(MappingAt(small.data()).Advised);
    }
    EXPECT_FALSE(MappingAt(middle).Advised);
    EXPECT_FALSE(HeapAdvised());
}

// Where the system has no room for a block (an address-space limit), the allocator says so
// as any other: std::bad_alloc.
TEST(HeapGrowthTest, ABlockTheSystemHasNoRoomForIsBadAlloc)
{
    EXPECT_THROW(platform::AllocateLoadBlock(size_t(1) << 62), std::bad_alloc);
    void* block = platform::AllocateLoadBlock(platform::kLargeBlock);
    ASSERT_NE(block, nullptr);
    static_cast<char*>(block)[platform::kLargeBlock - 1] = 1;
    platform::FreeLoadBlock(block, platform::kLargeBlock);
}
