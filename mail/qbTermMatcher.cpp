#include "mail/qbTermMatcher.h"

#include <algorithm>
#include <utility>

#include "foundation/Win1252.h"
#include "mail/qbTermMatcherWindows.h"

namespace {

// From this many terms on, one indexed pass beats a search per term.
constexpr int kIndexMinTerms = 6;
// Where nine terms in ten are at least this long, hashed windows beat the automaton; with
// shorter terms, windows of several short lengths are tested at each position, and the walk
// through the automaton wins.
constexpr size_t kWindowsMinLength = 4;

// The lower of two term indices where -1 stands for none.
int32_t lowerTerm(int32_t a, int32_t b)
{
    if (a < 0) return b;
    if (b < 0) return a;
    return a < b ? a : b;
}

}  // namespace

TqbTermMatcher::TqbTermMatcher(std::vector<std::string> terms, TStrategy strategy, size_t rowBudget)
    : terms_(std::move(terms))
{
    folded_.reserve(terms_.size());
    for (const std::string& t : terms_) {
        folded_.push_back(AnsiUpperCase(t));
        if (t.empty()) anyEmpty_ = true;
        firstEqual_.emplace(folded_.back(), static_cast<int>(folded_.size()) - 1);  // keeps the first
    }
    if (strategy == TStrategy::Auto && Count() >= kIndexMinTerms) {
        const std::vector<std::string_view> views(folded_.begin(), folded_.end());
        const bool longTerms = TqbTermWindows::TypicalLength(views) >= kWindowsMinLength;
        strategy = longTerms ? TStrategy::Windows : TStrategy::Automaton;
    }
    if (strategy == TStrategy::Automaton) buildAutomaton(rowBudget);
    if (strategy == TStrategy::Windows) buildWindows();
}

TqbTermMatcher::~TqbTermMatcher() = default;
TqbTermMatcher::TqbTermMatcher(TqbTermMatcher&&) noexcept = default;
TqbTermMatcher& TqbTermMatcher::operator=(TqbTermMatcher&&) noexcept = default;

// The distinct non-empty folded terms, in the order of their first term, each reported by its
// first index (with kMoreTerms when others share its text: they follow through sameText_).
void TqbTermMatcher::buildWindows()
{
    std::vector<std::string_view> distinct;
    std::vector<uint32_t> tags;
    std::unordered_map<std::string_view, size_t> known;
    std::vector<int32_t> last;  // per distinct term, its last index so far
    sameText_.assign(folded_.size(), -1);
    for (size_t i = 0; i < folded_.size(); ++i) {
        if (folded_[i].empty()) continue;
        const auto [it, added] = known.emplace(folded_[i], distinct.size());
        if (added) {
            distinct.push_back(folded_[i]);
            tags.push_back(static_cast<uint32_t>(i));
            last.push_back(static_cast<int32_t>(i));
            continue;
        }
        tags[it->second] |= kMoreTerms;
        sameText_[static_cast<size_t>(last[it->second])] = static_cast<int32_t>(i);
        last[it->second] = static_cast<int32_t>(i);
    }
    windows_ = std::make_unique<TqbTermWindows>(distinct, tags);
}

int TqbTermMatcher::FirstEqual(std::string_view foldedField) const
{
    auto it = firstEqual_.find(foldedField);
    return it == firstEqual_.end() ? -1 : it->second;
}

int TqbTermMatcher::FirstContained(std::string_view foldedText) const
{
    if (windows_) {
        int32_t best = -1;
        windows_->Scan(foldedText, [&](uint32_t tag) {
            best = lowerTerm(best, static_cast<int32_t>(tag & ~kMoreTerms));
            return best == 0;
        });
        return best;
    }
    if (!UsesAutomaton()) {
        for (int i = 0; i < Count(); ++i) {
            const std::string& t = folded_[static_cast<size_t>(i)];
            if (!t.empty() && foldedText.find(t) != std::string_view::npos) return i;
        }
        return -1;
    }
    int32_t best = -1;
    scan(foldedText, [&](int32_t state) {
        best = lowerTerm(best, bestTerm_[static_cast<size_t>(state)]);
        return best == 0;  // nothing comes before the first term
    });
    return best;
}

bool TqbTermMatcher::AllContained(std::string_view foldedText) const
{
    if (folded_.empty() || anyEmpty_) return false;
    if (windows_) {
        std::vector<char> seen(folded_.size(), 0);  // by first index
        size_t missing = firstEqual_.size();         // distinct folded terms
        windows_->Scan(foldedText, [&](uint32_t tag) {
            char& s = seen[tag & ~kMoreTerms];
            if (!s) {
                s = 1;
                --missing;
            }
            return missing == 0;
        });
        return missing == 0;
    }
    if (!UsesAutomaton()) {
        for (const std::string& t : folded_) {
            if (foldedText.find(t) == std::string_view::npos) return false;
        }
        return true;
    }
    // Mark the terms met; a node whose terms are marked had its whole fail chain walked.
    std::vector<char> found(folded_.size(), 0);
    size_t missing = firstEqual_.size();  // distinct folded terms
    scan(foldedText, [&](int32_t state) {
        const Node& n = nodes_[static_cast<size_t>(state)];
        int32_t d = n.firstTerm >= 0 ? state : n.dict;
        while (d >= 0) {
            const Node& dn = nodes_[static_cast<size_t>(d)];
            if (found[static_cast<size_t>(dn.firstTerm)]) break;
            for (uint32_t k = dn.outBegin; k < dn.outEnd; ++k) found[static_cast<size_t>(outTerms_[k])] = 1;
            --missing;
            d = dn.dict;
        }
        return missing == 0;
    });
    return missing == 0;
}

void TqbTermMatcher::CollectContained(std::string_view foldedText, std::vector<int32_t>& found,
                                      std::vector<uint32_t>& stamp, uint32_t mark) const
{
    if (windows_) {
        // A distinct term is stamped through its first index.
        windows_->Scan(foldedText, [&](uint32_t tag) {
            const auto first = static_cast<int32_t>(tag & ~kMoreTerms);
            if (stamp[static_cast<size_t>(first)] == mark) return false;
            stamp[static_cast<size_t>(first)] = mark;
            found.push_back(first);
            if (!(tag & kMoreTerms)) return false;
            for (int32_t t = sameText_[static_cast<size_t>(first)]; t >= 0; t = sameText_[static_cast<size_t>(t)]) {
                stamp[static_cast<size_t>(t)] = mark;
                found.push_back(t);
            }
            return false;
        });
        return;
    }
    if (!UsesAutomaton()) {
        for (int i = 0; i < Count(); ++i) {
            const std::string& t = folded_[static_cast<size_t>(i)];
            if (!t.empty() && foldedText.find(t) != std::string_view::npos) found.push_back(i);
        }
        return;
    }
    // A node whose first term is stamped had its outputs and its whole fail chain collected.
    scan(foldedText, [&](int32_t state) {
        const Node& n = nodes_[static_cast<size_t>(state)];
        int32_t d = n.firstTerm >= 0 ? state : n.dict;
        while (d >= 0) {
            const Node& dn = nodes_[static_cast<size_t>(d)];
            if (stamp[static_cast<size_t>(dn.firstTerm)] == mark) break;
            for (uint32_t k = dn.outBegin; k < dn.outEnd; ++k) {
                const int32_t t = outTerms_[k];
                stamp[static_cast<size_t>(t)] = mark;
                found.push_back(t);
            }
            d = dn.dict;
        }
        return false;
    });
}

// Runs the automaton over text and calls stop(state) at every state where a term ends (on
// the state or along its fail chain), until stop returns true. While the scan moves between
// states that have rows and end no term it only reads the rows: such targets are stored as
// their row offsets; any other target is stored as ~state.
template <class Stop>
void TqbTermMatcher::scan(std::string_view text, Stop&& stop) const
{
    size_t offset = 0;  // row offset of the current state while it has a row
    int32_t state = 0;
    bool inRows = true;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (inRows) {
            const int32_t e = rows_[offset + classOf_[c]];
            if (e >= 0) {
                offset = static_cast<size_t>(e);
                continue;
            }
            state = ~e;
        } else {
            state = step(state, c);
        }
        if (bestTerm_[static_cast<size_t>(state)] >= 0 && stop(state)) return;
        const int32_t row = nodes_[static_cast<size_t>(state)].row;
        inRows = row >= 0;
        if (inRows) offset = static_cast<size_t>(row) * classCount_;
    }
}

int32_t TqbTermMatcher::child(int32_t node, unsigned char c) const
{
    const Node& n = nodes_[static_cast<size_t>(node)];
    const unsigned char* b = edgeBytes_.data() + n.edgeBegin;
    const unsigned char* e = edgeBytes_.data() + n.edgeEnd;
    const unsigned char* p = e - b <= 8 ? std::find(b, e, c) : std::lower_bound(b, e, c);
    if (p == e || *p != c) return -1;
    return edgeNodes_[static_cast<size_t>(p - edgeBytes_.data())];
}

// One move without rows: the child on c, else the same from the fail state.
int32_t TqbTermMatcher::step(int32_t state, unsigned char c) const
{
    for (;;) {
        const int32_t next = child(state, c);
        if (next >= 0 || state == 0) return next >= 0 ? next : 0;
        state = nodes_[static_cast<size_t>(state)].fail;
    }
}

void TqbTermMatcher::buildAutomaton(size_t rowBudget)
{
    // The trie, with children kept per node while building.
    std::vector<std::vector<std::pair<unsigned char, int32_t>>> kids(1);
    std::vector<std::vector<int32_t>> ends(1);
    for (size_t i = 0; i < folded_.size(); ++i) {
        const std::string& t = folded_[i];
        if (t.empty()) continue;  // an empty term is never found
        int32_t cur = 0;
        for (char ch : t) {
            const auto c = static_cast<unsigned char>(ch);
            auto& ks = kids[static_cast<size_t>(cur)];
            auto it = std::find_if(ks.begin(), ks.end(), [c](const auto& k) { return k.first == c; });
            if (it != ks.end()) {
                cur = it->second;
                continue;
            }
            const auto made = static_cast<int32_t>(kids.size());
            ks.emplace_back(c, made);
            kids.emplace_back();
            ends.emplace_back();
            cur = made;
        }
        ends[static_cast<size_t>(cur)].push_back(static_cast<int32_t>(i));
    }

    nodes_.assign(kids.size(), Node{});
    bestTerm_.assign(kids.size(), -1);
    for (size_t v = 0; v < kids.size(); ++v) {
        auto& ks = kids[v];
        std::sort(ks.begin(), ks.end());
        Node& n = nodes_[v];
        n.edgeBegin = static_cast<uint32_t>(edgeBytes_.size());
        for (const auto& [c, to] : ks) {
            edgeBytes_.push_back(c);
            edgeNodes_.push_back(to);
            if (classOf_[c] == 0) classOf_[c] = static_cast<uint16_t>(classCount_++);
        }
        n.edgeEnd = static_cast<uint32_t>(edgeBytes_.size());
        n.outBegin = static_cast<uint32_t>(outTerms_.size());
        outTerms_.insert(outTerms_.end(), ends[v].begin(), ends[v].end());
        n.outEnd = static_cast<uint32_t>(outTerms_.size());
        n.firstTerm = ends[v].empty() ? -1 : *std::min_element(ends[v].begin(), ends[v].end());
    }

    // Fail links, nearest term-ending suffixes and the best term, breadth first.
    std::vector<int32_t> order{0};
    order.reserve(kids.size());
    for (size_t at = 0; at < order.size(); ++at) {
        const int32_t u = order[at];
        for (const auto& [c, v] : kids[static_cast<size_t>(u)]) {
            Node& n = nodes_[static_cast<size_t>(v)];
            if (u != 0) {
                int32_t f = nodes_[static_cast<size_t>(u)].fail;
                int32_t target = child(f, c);
                while (target < 0 && f != 0) {
                    f = nodes_[static_cast<size_t>(f)].fail;
                    target = child(f, c);
                }
                n.fail = target >= 0 ? target : 0;
            }
            const Node& fn = nodes_[static_cast<size_t>(n.fail)];
            n.dict = fn.firstTerm >= 0 ? n.fail : fn.dict;
            bestTerm_[static_cast<size_t>(v)] = lowerTerm(n.firstTerm, bestTerm_[static_cast<size_t>(n.fail)]);
            order.push_back(v);
        }
    }
    buildRows(order, rowBudget);
}

// Full rows for the states nearest the root, breadth first, while the budget lasts. A row
// entry is where the scan goes from that state on a byte of that class: the child when there
// is one, else what the fail state does (whose row, being shallower, is made first).
void TqbTermMatcher::buildRows(const std::vector<int32_t>& breadthFirst, size_t rowBudget)
{
    unsigned char byteOf[257] = {};
    for (int b = 0; b < 256; ++b) byteOf[classOf_[b]] = static_cast<unsigned char>(b);
    const size_t rowCount = std::min(breadthFirst.size(), std::max<size_t>(1, rowBudget / classCount_));
    rows_.assign(rowCount * classCount_, 0);
    for (size_t r = 0; r < rowCount; ++r) {
        const int32_t v = breadthFirst[r];
        int32_t* row = rows_.data() + r * classCount_;
        for (size_t k = 1; k < classCount_; ++k) {
            const int32_t next = child(v, byteOf[k]);
            if (next >= 0 || v == 0) {
                row[k] = next >= 0 ? next : 0;
                continue;
            }
            const Node& fail = nodes_[static_cast<size_t>(nodes_[static_cast<size_t>(v)].fail)];
            row[k] = fail.row >= 0 ? rows_[static_cast<size_t>(fail.row) * classCount_ + k]
                                   : step(nodes_[static_cast<size_t>(v)].fail, byteOf[k]);
        }
        nodes_[static_cast<size_t>(v)].row = static_cast<int32_t>(r);  // class 0 entries stay at the root
    }
    // Entries name states; the scan wants row offsets for the plain ones (see scan).
    for (int32_t& e : rows_) {
        const Node& n = nodes_[static_cast<size_t>(e)];
        const bool plain = n.row >= 0 && bestTerm_[static_cast<size_t>(e)] < 0;
        e = plain ? static_cast<int32_t>(static_cast<size_t>(n.row) * classCount_) : ~e;
    }
}
