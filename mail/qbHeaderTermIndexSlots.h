// TqbNodeSlots: which slot of a term index a rule node has, by the node's address: open
// addressing over a power-of-two table, so that the question, asked at every evaluation of a
// node, costs a multiplication and usually one probe. Plain value; nothing here fails except
// by running out of memory.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <vector>

class TKvXBTFilterItem;

class TqbNodeSlots {
public:
    // Each node's slot is its position in nodes.
    void Assign(const std::vector<const TKvXBTFilterItem*>& nodes)
    {
        table_.assign(std::bit_ceil(std::max<size_t>(8, nodes.size() * 2)), Entry{});
        shift_ = 64 - static_cast<unsigned>(std::countr_zero(table_.size()));
        for (size_t slot = 0; slot < nodes.size(); ++slot) {
            size_t at = home(nodes[slot]);
            while (table_[at].node) at = (at + 1) & (table_.size() - 1);
            table_[at] = {nodes[slot], static_cast<int32_t>(slot)};
        }
    }
    // The node's slot; -1 when it has none.
    int32_t Find(const TKvXBTFilterItem* node) const
    {
        if (table_.empty()) return -1;
        for (size_t at = home(node);; at = (at + 1) & (table_.size() - 1)) {
            if (table_[at].node == node) return table_[at].slot;
            if (!table_[at].node) return -1;
        }
    }
    void Clear() { table_.clear(); }

private:
    struct Entry {
        const TKvXBTFilterItem* node = nullptr;
        int32_t slot = -1;
    };
    size_t home(const TKvXBTFilterItem* node) const
    {
        return static_cast<size_t>((reinterpret_cast<uintptr_t>(node) * 0x9E3779B97F4A7C15ull) >> shift_);
    }

    std::vector<Entry> table_;
    unsigned shift_ = 63;
};
