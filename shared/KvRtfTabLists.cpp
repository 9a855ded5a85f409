#include "shared/KvRtfTabLists.h"

#include <array>
#include <map>
#include <utility>

// Lists of one value are found as one by a trie of their stops, not by a hash of them: a list
// is the way from the root down one node for each of its stops, and the node where it ends
// holds its number. A node's first child is held in the node, its other children in one
// ordered map keyed by (node, stop). So a step down costs O(1) along a first child and
// O(log N) in the map (N: the nodes, at most the stops of the lists), and the comparisons of
// the map compare two numbers, never two lists: a list of L stops is interned in
// O(L log N) whatever the values of its stops, and the paragraphs of a document in
// O(S log N), S the stops of the lists looked up. A list is looked up only where a
// paragraph's list is not the very list of the paragraph before it (a list of stops set
// anew, or one that a group brought back), and the writer writes such a list's stops or
// weighs them anyway. No choice of stops makes lists collide, as lists that share one hash do
// in a table of hashes: there, every list of that hash is compared with every other. Lists
// that share a beginning share its nodes, so the trie takes no more room than their stops.
// A few lists seen lately are remembered by their address (a list that a group brings back
// again and again is looked up once); that only spares walks, a miss costs one walk.

namespace {

class TInterner {
public:
    TRtfTabLists Intern(const TRtfParagraphs& paragraphs)
    {
        TRtfTabLists out;
        out.Lists.assign(1, TRtfShared<std::vector<TRtfTab>>());
        out.Of.assign(paragraphs.size(), 0);
        nodes_.assign(1, TNode());
        for (size_t i = 0; i < paragraphs.size(); ++i) {
            const TRtfShared<std::vector<TRtfTab>>& tabs = paragraphs[i].Tabs;
            if (tabs.Get().empty()) continue;
            if (i > 0 && tabs.SameAs(paragraphs[i - 1].Tabs)) {
                out.Of[i] = out.Of[i - 1];
                continue;
            }
            TSeen& seen = seen_[Slot(&tabs.Get())];
            if (seen.Tabs != &tabs.Get()) {
                uint32_t node = 0;
                for (const TRtfTab& stop : tabs.Get()) node = Child(node, stop);
                if (nodes_[node].List == 0) {
                    nodes_[node].List = static_cast<uint32_t>(out.Lists.size());
                    out.Lists.push_back(tabs);
                }
                seen = {&tabs.Get(), nodes_[node].List};
            }
            out.Of[i] = seen.List;
        }
        return out;
    }

private:
    struct TNode {
        TRtfTab Stop;             // the last stop of the way here
        uint32_t FirstChild = 0;  // 0: none (the root is nobody's child)
        uint32_t List = 0;        // the list that ends here; 0: none yet
    };

    // A list remembered by its address, with its number.
    struct TSeen {
        const std::vector<TRtfTab>* Tabs = nullptr;
        uint32_t List = 0;
    };

    static size_t Slot(const void* tabs)
    {
        const auto address = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(tabs));
        return static_cast<size_t>((address >> 4) * 0x9E3779B97F4A7C15ull >> 58);  // 64 slots
    }

    // The child of node for stop, added when there is none.
    uint32_t Child(uint32_t node, const TRtfTab& stop)
    {
        const uint32_t first = nodes_[node].FirstChild;
        if (first != 0 && nodes_[first].Stop == stop) return first;
        const auto added = static_cast<uint32_t>(nodes_.size());
        if (first == 0) {
            nodes_[node].FirstChild = added;
        } else {
            const uint64_t key = uint64_t(static_cast<uint32_t>(stop.Position)) << 8 | stop.Kind;
            const auto [it, fresh] = others_.try_emplace({node, key}, added);
            if (!fresh) return it->second;
        }
        nodes_.push_back({stop, 0, 0});
        return added;
    }

    std::vector<TNode> nodes_;
    std::map<std::pair<uint32_t, uint64_t>, uint32_t> others_;  // (node, stop) -> a child but the first
    std::array<TSeen, 64> seen_{};
};

}  // namespace

TRtfTabLists InternRtfTabLists(const TRtfParagraphs& paragraphs) { return TInterner().Intern(paragraphs); }
