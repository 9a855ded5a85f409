// TqbFieldEqualsIndex: one table for the "is" tests of one header field ("subject is", "from
// is", ...) over the terms of every rule node that runs such a test: the folded field is
// looked up once per message, however many filters hold "is" tests of that field, and each
// node still gets the first of its own terms (in its list order) that equals the field, as
// its own comparison term by term would give it. An empty term equals an empty field.
//
// Nodes join and leave as they take up or drop an "is" test, and tell the table when their
// terms change; it is rebuilt on the first question after a change. The table keeps the
// answer for the last field text it was asked about, so the nodes after the first that ask
// about the same message cost a comparison of the field. Process-wide; GUI thread only (as
// the filters). Nothing here fails except by running out of memory.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mail/qbFilterTypes.h"
#include "mail/qbHeaderTermIndexSlots.h"

class TKvXBTFilterItem;

class TqbFieldEqualsIndex {
public:
    static TqbFieldEqualsIndex& ForField(TqbTestField field);

    void Add(const TKvXBTFilterItem* node);
    void Remove(const TKvXBTFilterItem* node);
    // The node's terms changed.
    void Changed(const TKvXBTFilterItem* node);

    // Index in node's TextList of its first term that equals the folded field; -1 when none.
    int FirstEqual(const TKvXBTFilterItem& node, std::string_view foldedField);

    int NodeCount() const { return static_cast<int>(nodes_.size()); }
    // How many times the table was built (for tests).
    uint64_t Builds() const { return builds_; }

private:
    TqbFieldEqualsIndex() = default;
    void rebuild();

    // One distinct folded term: its bytes in pool_ and the nodes holding it, as (slot, index
    // of the node's first such term) in owners_[ownersBegin, ownersEnd), by slot.
    struct Term {
        uint64_t hash;
        uint32_t at, length;
        uint32_t ownersBegin, ownersEnd;
    };
    static uint64_t hashOf(std::string_view s) { return std::hash<std::string_view>{}(s); }
    // The distinct term equal to s; -1 when none.
    int32_t find(std::string_view s) const;

    std::vector<const TKvXBTFilterItem*> nodes_;
    TqbNodeSlots slotOf_;  // valid after a rebuild
    std::vector<Term> terms_;
    struct Entry {
        uint32_t check = 0;  // the hash's upper half: most misses end here
        int32_t term = -1;   // -1: free
    };
    std::vector<Entry> table_;  // open addressing over terms_, a power of two long
    std::string pool_;
    std::vector<std::pair<int32_t, int32_t>> owners_;
    bool dirty_ = true;
    uint64_t builds_ = 0;
    // The last field asked about and the term equal to it (-1 none).
    bool lastValid_ = false;
    std::string lastField_;
    int32_t lastTerm_ = -1;
};
