// TqbTermWindows: finds many folded terms in a text with cheap, independent tests per position
// instead of a walk through a large automaton.
//
// Every distinct term ("pattern") is represented by one window of its bytes: the whole pattern
// when it is shorter than the window length K (chosen from the pattern lengths, 4 to 8), else
// the K-byte slice of it that the fewest other patterns share. Windows of one length form a
// group. At each position of the text, the 8 bytes there are loaded; for every group, the
// first k of them are hashed and two bits of a small bit table (sized to stay in the first-
// or second-level cache) are checked. Only when both are set is the window looked up among
// its group's windows (an open-addressed table indexed by the same hash, so that a look-up
// starts at a place known from the hash alone), and the patterns filed under it are compared
// byte for byte where they would start.
//
// The bit table test runs either in plain code (four positions with one branch), or eight
// positions at once with the vector units (AVX2 or AVX-512) where the CPU has them; the widest
// path the CPU supports is chosen once. Every path computes the same hashes and gives the same
// answers. Each path tests a chunk of positions before the windows that passed are looked up,
// so that the look-ups' cache misses overlap.
//
// Plain value built once per change of the terms; read-only afterwards, so it may be shared
// by readers on any thread. Nothing here fails except by running out of memory.
#pragma once

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class TqbTermWindows {
public:
    TqbTermWindows() = default;
    // folded: the distinct, non-empty folded patterns; tags: what a find of each reports.
    TqbTermWindows(const std::vector<std::string_view>& folded, const std::vector<uint32_t>& tags);

    // Calls found(tag) at every place where a pattern occurs in the text (a pattern may be
    // reported more than once), until found returns true.
    template <class Found>
    void Scan(std::string_view text, Found&& found) const;

    // The length that nine patterns in ten reach (0 for none).
    static size_t TypicalLength(const std::vector<std::string_view>& folded);

    // The window length of the patterns at least that long (0 when there are none), and how
    // many window lengths each position is tested for.
    int WindowLength() const { return windowLength_; }
    int Groups() const { return static_cast<int>(groups_.size()); }

    // How scans run the bit table test: one position at a time, or eight at once with AVX2 or
    // AVX-512 (F, DQ, BW, VL).
    enum class TPath { Plain, Avx2, Avx512 };
    static bool Supported(TPath path);
    // The path every scan takes from now on (by default the widest this CPU supports), so
    // that tests can run each one; false, and nothing changes, when the CPU lacks it.
    static bool UsePath(TPath path);
    static TPath Path() { return path_.load(std::memory_order_relaxed); }

private:
    // A pattern filed under its window.
    struct Entry {
        uint64_t key;     // the window's bytes
        uint64_t head;    // of a pattern of 8 to 16 bytes, the first 8 and the last 8: such a
        uint64_t tail;    //   pattern is compared without reading pool_, which the cache seldom holds
        uint32_t tag;     // reported when the pattern is found
        uint32_t at;      // the pattern's bytes in pool_
        uint32_t offset;  // where the window lies in the pattern
        uint32_t length;  // equal to the window's: the window is the whole pattern; 0: a free slot
    };
    // The windows of one length. Once filed, entries is a table a power of two long, at most
    // two thirds full: an entry lies at the slot its window's hash picks or in the first free
    // one after it (wrapping round), so the entries of a window are found from that slot on,
    // up to the next free one.
    struct Group {
        uint64_t mask;        // the low k bytes
        uint64_t multiplier;  // one per group: equal keys of two groups hash apart
        uint32_t k;
        unsigned slotShift;
        std::vector<Entry> entries;
    };
    // One more entry than the hash picks from: the vector paths read 4 bytes at a 2-byte entry.
    static const uint16_t kTwoBits[129];
    static std::atomic<TPath> path_;
    // Positions examined per call of the bit table test.
    static constexpr size_t kChunk = 1024;

    static uint64_t load(const unsigned char* p)
    {
        uint64_t v;
        std::memcpy(&v, p, 8);
        return v;
    }
    // A window's hash: bits 40 and up pick an entry of the bit table, the top seven which two
    // bits of that entry the window sets.
    static uint64_t hashOf(uint64_t key, const Group& g) { return key * g.multiplier; }
    // Zero when both bits of the hash are set in the table.
    static uint32_t missing(const uint16_t* bloom, size_t bloomMask, uint64_t h)
    {
        const uint32_t bits = kTwoBits[h >> 57];
        return (bloom[(h >> 40) & bloomMask] & bits) ^ bits;
    }
    bool mayHold(uint64_t h) const { return missing(bloom_.data(), bloomMask_, h) == 0; }
    // The text at t holds the entry's pattern.
    bool same(const unsigned char* t, const Entry& e) const
    {
        if (e.length < 8 || e.length > 16) return std::memcmp(t, pool_.data() + e.at, e.length) == 0;
        return load(t) == e.head && load(t + e.length - 8) == e.tail;
    }
    static size_t slotOf(uint64_t h, const Group& g)
    {
        return static_cast<size_t>((h * 0xC2B2AE3D27D4EB4Full) >> g.slotShift);
    }
    template <class Found>
    bool verify(const unsigned char* text, size_t n, size_t at, uint32_t group, uint64_t key, uint64_t h,
                Found& found) const;
    template <class Found>
    bool scanGroup(const unsigned char* p, size_t n, uint32_t group, TPath path, Found& found) const;
    template <class Found>
    bool scanTail(const unsigned char* p, size_t n, size_t i, uint32_t group, Found& found) const;
    // Writes the positions in [from, to) whose window passes the bit table test to out (less
    // from), in ascending order, and returns how many; out has room for 8 more. to - from is a
    // multiple of 8, at most kChunk, and the text holds 8 bytes more after to.
    size_t test(TPath path, const unsigned char* p, size_t from, size_t to, const Group& g, uint32_t* out) const;
    size_t testPlain(const unsigned char* p, size_t from, size_t to, const Group& g, uint32_t* out) const;
    uint32_t groupFor(uint32_t k);
    void file(Group& g);

    int windowLength_ = 0;
    std::vector<Group> groups_;
    std::vector<uint16_t> bloom_;  // a power of two long, and one entry more for the vector paths
    size_t bloomMask_ = 0;
    std::string pool_;             // the patterns' bytes
};

template <class Found>
bool TqbTermWindows::verify(const unsigned char* text, size_t n, size_t at, uint32_t group, uint64_t key,
                            uint64_t h, Found& found) const
{
    const Group& g = groups_[group];
    const size_t last = g.entries.size() - 1;
    for (size_t slot = slotOf(h, g);; slot = (slot + 1) & last) {
        const Entry* e = g.entries.data() + slot;
        if (e->length == 0) return false;
        if (e->key != key) continue;
        if (e->length != g.k) {  // else the window was all of it
            if (e->offset > at) continue;
            const size_t start = at - e->offset;
            if (e->length > n - start || !same(text + start, *e)) continue;
        }
        if (found(e->tag)) return true;
    }
}

// The last positions (fewer than 16 bytes left): read from a zero-filled copy of them,
// windows only where they fit.
template <class Found>
bool TqbTermWindows::scanTail(const unsigned char* p, size_t n, size_t i, uint32_t group, Found& found) const
{
    const Group& g = groups_[group];
    unsigned char tail[24] = {};
    if (i < n) std::memcpy(tail, p + i, n - i);
    for (size_t t = 0; i + g.k <= n; ++i, ++t) {
        const uint64_t key = load(tail + t) & g.mask;
        const uint64_t h = hashOf(key, g);
        if (mayHold(h) && verify(p, n, i, group, key, h, found)) return true;
    }
    return false;
}

// Tests the windows of one group a chunk of positions at a time, then looks up the chunk's
// hits: all their look-ups are started before the first is made, so that the misses of the
// scattered buckets overlap instead of following one another.
template <class Found>
bool TqbTermWindows::scanGroup(const unsigned char* p, size_t n, uint32_t group, TPath path, Found& found) const
{
    const Group& g = groups_[group];
    uint32_t hits[kChunk + 8];
    size_t i = 0;
    while (i + 16 <= n) {
        const size_t to = i + std::min(kChunk, (n - 8 - i) / 8 * 8);
        const size_t count = test(path, p, i, to, g, hits);
        for (size_t c = 0; c < count; ++c) {
            const uint64_t h = hashOf(load(p + i + hits[c]) & g.mask, g);
            __builtin_prefetch(g.entries.data() + slotOf(h, g));
        }
        for (size_t c = 0; c < count; ++c) {
            const size_t at = i + hits[c];
            const uint64_t key = load(p + at) & g.mask;
            if (verify(p, n, at, group, key, hashOf(key, g), found)) return true;
        }
        i = to;
    }
    return scanTail(p, n, i, group, found);
}

template <class Found>
void TqbTermWindows::Scan(std::string_view text, Found&& found) const
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const TPath path = Path();
    for (uint32_t g = 0; g < groups_.size(); ++g) {
        if (scanGroup(p, text.size(), g, path, found)) return;
    }
}
