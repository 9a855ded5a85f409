#include "shared/KvRtfTabLists.h"

#include <array>
#include <map>
#include <memory_resource>
#include <utility>

// Lists of one value are found as one by a trie of their stops, not by a hash of them: a list
// is a way down from the root, and the node where it ends holds its number. An edge holds the
// stops it stands for (a stretch of the list that first went that way: a way that no other
// list shares is one edge, and an edge is split where a list leaves it), so the trie has at
// most two nodes for each list. A node's first child is held in the node, its others in one
// ordered map keyed by (node, first stop of the edge). A list of L stops takes at most L steps
// down, each O(1) along a first child and O(log N) in the map (N: the nodes), plus one
// comparison of two stops for each stop; the map compares numbers, never lists. So a list is
// interned in O(L log N) whatever the values of its stops, and the paragraphs of a document in
// O(S log N), S the stops of the lists looked up. A list is looked up only where a
// paragraph's list is not the very list of the paragraph before it (stops set anew, or a list
// that a group brought back), and the writer writes such a list's stops or weighs them anyway.
// No choice of stops makes lists collide, as lists that share one hash do in a table of
// hashes: there, every list of that hash is compared with every other one.
// A few lists seen lately are remembered by their address (a list that a group brings back
// again and again is looked up once); that only spares walks: a miss costs one walk.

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
                const uint32_t node = Way(tabs.Get());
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
        const TRtfTab* Stops = nullptr;  // of the edge from the parent: Length of them
        uint32_t Length = 0;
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

    static std::pair<uint32_t, uint64_t> Key(uint32_t node, const TRtfTab& stop)
    {
        return {node, uint64_t(static_cast<uint32_t>(stop.Position)) << 8 | stop.Kind};
    }

    // The node where the way of tabs ends, made where there is none.
    uint32_t Way(const std::vector<TRtfTab>& tabs)
    {
        uint32_t node = 0;
        for (size_t at = 0; at < tabs.size();) {
            // The child whose edge begins with the next stop, else a new one with the rest.
            uint32_t child = nodes_[node].FirstChild;
            if (child == 0) return nodes_[node].FirstChild = Add(&tabs[at], tabs.size() - at);
            if (!(nodes_[child].Stops[0] == tabs[at])) {
                const auto key = Key(node, tabs[at]);
                const auto it = others_.lower_bound(key);
                if (it == others_.end() || it->first != key) {
                    const uint32_t added = Add(&tabs[at], tabs.size() - at);
                    others_.emplace_hint(it, key, added);
                    return added;
                }
                child = it->second;
            }
            const TNode& edge = nodes_[child];
            uint32_t same = 1;
            while (same < edge.Length && at + same < tabs.size() && edge.Stops[same] == tabs[at + same]) ++same;
            if (same < edge.Length) child = Split(node, child, same);
            node = child;
            at += same;
        }
        return node;
    }

    // A node whose edge holds the stops given.
    uint32_t Add(const TRtfTab* stops, size_t length)
    {
        nodes_.push_back({stops, static_cast<uint32_t>(length), 0, 0});
        return static_cast<uint32_t>(nodes_.size() - 1);
    }

    // Splits the edge from node to child after its first `length` stops: a node of its own
    // takes the child's place, with the child (the rest of the edge) its first child.
    uint32_t Split(uint32_t node, uint32_t child, uint32_t length)
    {
        const auto middle = static_cast<uint32_t>(nodes_.size());
        nodes_.push_back({nodes_[child].Stops, length, child, 0});
        nodes_[child].Stops += length;
        nodes_[child].Length -= length;
        if (nodes_[node].FirstChild == child)
            nodes_[node].FirstChild = middle;
        else
            others_[Key(node, *nodes_[middle].Stops)] = middle;
        return middle;
    }

    std::vector<TNode> nodes_;
    std::pmr::monotonic_buffer_resource pool_;  // the map's nodes, freed at once at the end
    std::pmr::map<std::pair<uint32_t, uint64_t>, uint32_t> others_{&pool_};  // (node, first stop) -> a child but the first
    std::array<TSeen, 64> seen_{};
};

}  // namespace

TRtfTabLists InternRtfTabLists(const TRtfParagraphs& paragraphs) { return TInterner().Intern(paragraphs); }
