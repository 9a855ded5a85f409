// Tab lists that share one hash of a simple form, for tests and benchmarks of the interning of
// tab lists: h starts as the number of stops and takes each stop as h = h * 1000003 +
// 4 * position + kind, in 64 bits. Such lists are easy to make: the changes of the eight
// values that leave that hash as it is form a lattice, and kWays is a reduced basis of it
// (short changes, found by lattice reduction once). Adding any mix of them to one list gives
// lists of one hash, the k-th (k below 31^8) with the mix of k's digits in base 31, each
// from -15 to 15.
#pragma once

#include <cstdint>
#include <vector>

#include "shared/KvRtf.h"

namespace qbtest {

// The hash of that form.
inline uint64_t OldTabHash(const std::vector<TRtfTab>& tabs)
{
    uint64_t h = tabs.size();
    for (const TRtfTab& t : tabs) h = h * 1000003u + static_cast<uint64_t>(t.Position) * 4u + t.Kind;
    return h;
}

// The k-th list of eight stops with the hash of every other (distinct for each k).
inline std::vector<TRtfTab> TabsOfOneOldHash(uint64_t k)
{
    static constexpr int64_t kWays[8][8] = {
        {-17, 68, 78, 162, 47, -94, 17, 49},     {-85, 50, 23, -18, -26, -186, 109, -29},
        {112, -82, -44, 51, 34, 53, 77, 185},    {42, 129, 194, 8, -164, -25, 6, -58},
        {-92, 145, -63, -59, 106, 143, 76, -86}, {7, -198, 125, 24, 151, -79, 3, -101},
        {194, -51, -9, 63, -83, 25, 145, -146},  {-181, -129, 22, 83, -259, 171, -29, -32},
    };
    int64_t values[8] = {63000, 63000, 63000, 63000, 63000, 63000, 63000, 63000};  // 4 * position + kind
    for (const auto& way : kWays) {
        const int64_t times = static_cast<int64_t>(k % 31) - 15;
        k /= 31;
        for (int j = 0; j < 8; ++j) values[j] += times * way[j];
    }
    std::vector<TRtfTab> tabs;
    for (const int64_t v : values) tabs.push_back({static_cast<int>(v / 4), static_cast<TRtfTab::TKind>(v % 4)});
    return tabs;
}

}  // namespace qbtest
