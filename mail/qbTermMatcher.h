// The search structure behind one rule node's terms: the terms folded once (through the one
// Windows-1252 upper-case table) and indexed, so that judging a message costs one pass over
// each folded text however many terms a node holds.
//
// Every question is answered exactly as trying the terms one by one in list order with the
// case-insensitive position search would answer it: a term is found when it occurs anywhere
// in the text; an empty term is never found; "first" means first in list order, not first in
// the text. Texts handed in must already be folded (AnsiUpperCase).
//
// Few terms are searched one by one. Many terms of at least four bytes (nine in ten) go
// through hashed windows (TqbTermWindows), which test each position of the text independently
// instead of walking an automaton; many shorter terms through an Aho-Corasick automaton. Both are built once per change of the terms. In the
// automaton, bytes that occur in no term share one class; the states nearest the root get a
// full transition row, up to a fixed memory budget, and deeper states keep their edges and
// fail links. Plain value; a built matcher is read-only and may be shared by readers on any
// thread. Nothing here fails except by running out of memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class TqbTermWindows;

class TqbTermMatcher {
public:
    enum class TStrategy { Auto, OneByOne, Automaton, Windows };

    // Full transition rows one matcher may hold, in 4-byte entries (4 MB).
    static constexpr size_t DefaultRowBudget = size_t{1} << 20;

    TqbTermMatcher() = default;
    // Folds and indexes the terms, kept in the given order.
    explicit TqbTermMatcher(std::vector<std::string> terms, TStrategy strategy = TStrategy::Auto,
                            size_t rowBudget = DefaultRowBudget);
    ~TqbTermMatcher();
    TqbTermMatcher(TqbTermMatcher&&) noexcept;
    TqbTermMatcher& operator=(TqbTermMatcher&&) noexcept;

    int Count() const { return static_cast<int>(folded_.size()); }
    // The term at index as it was given (not folded).
    const std::string& Term(int index) const { return terms_[static_cast<size_t>(index)]; }
    bool UsesAutomaton() const { return !nodes_.empty(); }
    bool UsesWindows() const { return windows_ != nullptr; }

    // Index of the first term that equals the whole folded field; -1 when none. An empty
    // term equals an empty field.
    int FirstEqual(std::string_view foldedField) const;
    // Index of the first term that occurs in the folded text; -1 when none.
    int FirstContained(std::string_view foldedText) const;
    // True when every term occurs in the folded text; false for an empty list, or when
    // any term is empty.
    bool AllContained(std::string_view foldedText) const;
    // Appends to found the index of every term that occurs in the folded text, each once (in
    // no particular order). stamp holds Count() entries; an entry equal to mark means that
    // term was found: callers pass a new mark for every text instead of clearing stamp.
    void CollectContained(std::string_view foldedText, std::vector<int32_t>& found, std::vector<uint32_t>& stamp,
                          uint32_t mark) const;

private:
    struct Node {
        int32_t fail = 0;         // longest proper suffix that is a trie node
        int32_t dict = -1;        // nearest node on the fail chain that ends a term
        int32_t firstTerm = -1;   // lowest term index ending exactly here; -1 none
        int32_t row = -1;         // full transition row in rows_, or -1
        uint32_t edgeBegin = 0;   // children: edgeBytes_/edgeNodes_[edgeBegin, edgeEnd)
        uint32_t edgeEnd = 0;
        uint32_t outBegin = 0;    // every term index ending exactly here: outTerms_[outBegin, outEnd)
        uint32_t outEnd = 0;
    };

    void buildWindows();
    void buildAutomaton(size_t rowBudget);
    void buildRows(const std::vector<int32_t>& breadthFirst, size_t rowBudget);
    int32_t child(int32_t node, unsigned char c) const;
    int32_t step(int32_t state, unsigned char c) const;
    template <class Stop>
    void scan(std::string_view text, Stop&& stop) const;

    std::vector<std::string> terms_;
    std::vector<std::string> folded_;
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> firstEqual_;  // folded term -> first index
    bool anyEmpty_ = false;

    // The hashed windows (none unless chosen), over the distinct non-empty folded terms.
    std::unique_ptr<TqbTermWindows> windows_;
    static constexpr uint32_t kMoreTerms = uint32_t{1} << 31;  // in a tag: other indices share the text
    std::vector<int32_t> sameText_;  // per index, the next index with the same folded text; -1 none

    // The automaton (empty unless chosen).
    std::vector<Node> nodes_;
    std::vector<unsigned char> edgeBytes_;
    std::vector<int32_t> edgeNodes_;
    std::vector<int32_t> outTerms_;
    std::vector<int32_t> bestTerm_;  // per node: lowest term index ending here or along the fail chain
    uint16_t classOf_[256] = {};     // byte -> class; 0 for bytes in no term
    size_t classCount_ = 1;
    std::vector<int32_t> rows_;      // classCount_ entries per row
};
