// The heap during and after a load (THeapGrowth): what the load's objects hold is kept, and
// once the last of nested loads ends no part of the heap is left advised to take large pages
// (which would hold more memory than the program's later small growth fills). Under a
// sanitizer's allocator the heap does not grow and only the first holds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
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

// Whether the mapping that holds the address is advised to take large pages.
bool MappingAdvised(const void* address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool holds = false;
    while (std::getline(smaps, line)) {
        if (line.rfind("VmFlags:", 0) == 0) {
            if (holds) return (line + " ").find(" hg ") != std::string::npos;
        } else if (line.find('-') < line.find(' ') && line.find(':') > line.find(' ')) {
            const uintptr_t from = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
            const uintptr_t to = std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
            holds = from <= at && at < to;
        }
    }
    return false;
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

// An array that a load fills: every element arrives in order however often it grows, and once
// its block is large it takes large pages where the system gives them on advice.
TEST(HeapGrowthTest, ALargeArrayKeepsItsElementsAndTakesLargePagesOnAdvice)
{
    std::vector<std::string> array;
    const size_t count = 3 * platform::kLargeBlock / sizeof(std::string);
    for (size_t i = 0; i < count; ++i) {
        platform::MakeRoomForLoad(array);
        array.push_back(Text(static_cast<int>(i % 1000)) + std::to_string(i));
    }
    ASSERT_EQ(array.size(), count);
    for (size_t i = 0; i < count; ++i) ASSERT_EQ(array[i], Text(static_cast<int>(i % 1000)) + std::to_string(i)) << i;
    ASSERT_GE(array.capacity() * sizeof(std::string), 2 * platform::kLargeBlock);
    const char* middle = reinterpret_cast<const char*>(array.data()) + array.capacity() * sizeof(std::string) / 2;
    EXPECT_EQ(MappingAdvised(middle), LargePagesOnAdvice());

    // A block given outright: only its whole large pages are advised, never what lies before it.
    std::vector<char> block(3 * platform::kLargeBlock);
    platform::AdviseLargePages(block.data(), block.size());
    EXPECT_EQ(MappingAdvised(block.data() + block.size() / 2), LargePagesOnAdvice());
    EXPECT_FALSE(MappingAdvised(block.data() - 1));
}
