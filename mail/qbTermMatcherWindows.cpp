#include "mail/qbTermMatcherWindows.h"

#include <bit>
#include <unordered_map>

namespace {

constexpr uint32_t kMinWindow = 4;
constexpr uint32_t kMaxWindow = 8;
// Bits of the bit table per window (two of them set per window: about 1.5% false hits,
// against under 0.4% at 32 bits; the table half that size stays in a nearer cache).
constexpr size_t kBitsPerWindow = 16;
// The bit table stays within the second-level cache.
constexpr size_t kMaxBloomBytes = size_t{1} << 18;

uint64_t lowBytes(uint32_t k) { return k >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * k)) - 1; }

// Odd multipliers, one per group (one per window length of 1 to 8).
constexpr uint64_t kMultipliers[] = {0x9E3779B97F4A7C15ull, 0xD6E8FEB86659FD93ull, 0xC2B2AE3D27D4EB4Full,
                                     0x165667B19E3779F9ull, 0xFF51AFD7ED558CCDull, 0xC4CEB9FE1A85EC53ull,
                                     0x94D049BB133111EBull, 0xBF58476D1CE4E5B9ull};

// The first k bytes at p, as the scan sees them through its 8-byte loads.
uint64_t keyAt(const char* p, uint32_t k)
{
    unsigned char buf[8] = {};
    std::memcpy(buf, p, k);
    uint64_t v;
    std::memcpy(&v, buf, 8);
    return v & lowBytes(k);
}

// The first and the last 8 bytes of a pattern of at least 8 (else 0), as loaded from a text.
uint64_t headOf(std::string_view f) { return f.size() < 8 ? 0 : keyAt(f.data(), 8); }
uint64_t tailOf(std::string_view f) { return f.size() < 8 ? 0 : keyAt(f.data() + f.size() - 8, 8); }

}  // namespace

// Two of the sixteen bits of a table entry: every such pair (120), and the first 9 again.
const uint16_t TqbTermWindows::kTwoBits[129] = {
    0x0003, 0x0005, 0x0009, 0x0011, 0x0021, 0x0041, 0x0081, 0x0101, 0x0201, 0x0401, 0x0801, 0x1001,
    0x2001, 0x4001, 0x8001, 0x0006, 0x000A, 0x0012, 0x0022, 0x0042, 0x0082, 0x0102, 0x0202, 0x0402,
    0x0802, 0x1002, 0x2002, 0x4002, 0x8002, 0x000C, 0x0014, 0x0024, 0x0044, 0x0084, 0x0104, 0x0204,
    0x0404, 0x0804, 0x1004, 0x2004, 0x4004, 0x8004, 0x0018, 0x0028, 0x0048, 0x0088, 0x0108, 0x0208,
    0x0408, 0x0808, 0x1008, 0x2008, 0x4008, 0x8008, 0x0030, 0x0050, 0x0090, 0x0110, 0x0210, 0x0410,
    0x0810, 0x1010, 0x2010, 0x4010, 0x8010, 0x0060, 0x00A0, 0x0120, 0x0220, 0x0420, 0x0820, 0x1020,
    0x2020, 0x4020, 0x8020, 0x00C0, 0x0140, 0x0240, 0x0440, 0x0840, 0x1040, 0x2040, 0x4040, 0x8040,
    0x0180, 0x0280, 0x0480, 0x0880, 0x1080, 0x2080, 0x4080, 0x8080, 0x0300, 0x0500, 0x0900, 0x1100,
    0x2100, 0x4100, 0x8100, 0x0600, 0x0A00, 0x1200, 0x2200, 0x4200, 0x8200, 0x0C00, 0x1400, 0x2400,
    0x4400, 0x8400, 0x1800, 0x2800, 0x4800, 0x8800, 0x3000, 0x5000, 0x9000, 0x6000, 0xA000, 0xC000,
    0x0003, 0x0005, 0x0009, 0x0011, 0x0021, 0x0041, 0x0081, 0x0101, 0x0201};

size_t TqbTermWindows::TypicalLength(const std::vector<std::string_view>& folded)
{
    if (folded.empty()) return 0;
    std::vector<size_t> lengths;
    lengths.reserve(folded.size());
    for (std::string_view f : folded) lengths.push_back(f.size());
    const size_t at = lengths.size() / 10;
    std::nth_element(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(at), lengths.end());
    return lengths[at];
}

// The window length is the typical length within 4 to 8. (Windows tested at every second or
// third position only, each pattern filing two or three, lost to this: the larger tables
// cost more in cache misses than the skipped positions saved.)
TqbTermWindows::TqbTermWindows(const std::vector<std::string_view>& folded, const std::vector<uint32_t>& tags)
{
    if (folded.empty()) return;
    const auto K = static_cast<uint32_t>(std::clamp<size_t>(TypicalLength(folded), kMinWindow, kMaxWindow));
    std::vector<uint32_t> at;
    for (std::string_view f : folded) {
        at.push_back(static_cast<uint32_t>(pool_.size()));
        pool_.append(f);
    }

    // How many times each K-byte slice occurs in the long patterns; each of those patterns then
    // files the slice that occurs least, so that a slice many patterns share (a common prefix
    // such as "HTTP://WWW.") does not give every hit a long list to compare.
    std::unordered_map<uint64_t, uint32_t> sliceCount;
    for (std::string_view f : folded) {
        for (size_t o = 0; o + K <= f.size(); ++o) ++sliceCount[keyAt(f.data() + o, K)];
    }
    for (uint32_t i = 0; i < folded.size(); ++i) {
        const std::string_view f = folded[i];
        const auto length = static_cast<uint32_t>(f.size());
        if (length < K) {  // windowed whole
            groups_[groupFor(length)].entries.push_back(
                {keyAt(f.data(), length), headOf(f), tailOf(f), tags[i], at[i], 0, length});
            continue;
        }
        uint32_t best = 0;
        uint32_t bestCount = UINT32_MAX;
        for (uint32_t o = 0; o + K <= length; ++o) {
            const uint32_t c = sliceCount[keyAt(f.data() + o, K)];
            if (c < bestCount) {
                best = o;
                bestCount = c;
            }
        }
        groups_[groupFor(K)].entries.push_back(
            {keyAt(f.data() + best, K), headOf(f), tailOf(f), tags[i], at[i], best, length});
    }

    size_t windows = 0;
    for (const Group& g : groups_) windows += g.entries.size();
    const size_t entries = std::clamp<size_t>(std::bit_ceil(windows * kBitsPerWindow / 16), 32, kMaxBloomBytes / 2);
    bloom_.assign(entries + 1, 0);
    bloomMask_ = entries - 1;
    for (Group& g : groups_) {
        if (g.k == K) windowLength_ = static_cast<int>(K);
        file(g);
    }
}

// Four positions with one branch for all: each missing value is below 2^16, so the product
// of the four is zero exactly when one of them is. What the test needs is held in locals.
size_t TqbTermWindows::testPlain(const unsigned char* p, size_t from, size_t to, const Group& g, uint32_t* out) const
{
    const uint16_t* bloom = bloom_.data();
    const size_t bloomMask = bloomMask_;
    const uint64_t mask = g.mask;
    const uint64_t multiplier = g.multiplier;
    const auto missingAt = [&](size_t at) { return missing(bloom, bloomMask, (load(p + at) & mask) * multiplier); };
    size_t count = 0;
    for (size_t i = from; i < to; i += 4) {
        const uint32_t m[4] = {missingAt(i), missingAt(i + 1), missingAt(i + 2), missingAt(i + 3)};
        if (uint64_t{m[0]} * m[1] * m[2] * m[3] != 0) continue;
        for (uint32_t j = 0; j < 4; ++j) {  // written without a branch
            out[count] = static_cast<uint32_t>(i + j - from);
            count += m[j] == 0 ? 1 : 0;
        }
    }
    return count;
}

uint32_t TqbTermWindows::groupFor(uint32_t k)
{
    for (uint32_t g = 0; g < groups_.size(); ++g) {
        if (groups_[g].k == k) return g;
    }
    groups_.push_back({lowBytes(k), kMultipliers[groups_.size()], k, 63, {}});
    return static_cast<uint32_t>(groups_.size() - 1);
}

// Files the group's entries into their table and sets their bits.
void TqbTermWindows::file(Group& g)
{
    const size_t slots = std::bit_ceil(std::max<size_t>(16, g.entries.size() + g.entries.size() / 2 + 1));
    g.slotShift = 64 - static_cast<unsigned>(std::countr_zero(slots));
    std::vector<Entry> table(slots, Entry{});
    for (const Entry& e : g.entries) {
        const uint64_t h = hashOf(e.key, g);
        bloom_[(h >> 40) & bloomMask_] |= kTwoBits[h >> 57];
        size_t slot = slotOf(h, g);
        while (table[slot].length != 0) slot = (slot + 1) & (slots - 1);
        table[slot] = e;
    }
    g.entries = std::move(table);
}
