// TqbHeaderTermIndex: one search structure over the terms of every rule node that searches
// one text of a message: the header text ("header contains" and "header does not contain"),
// or one header field ("subject contains", "from does not contain", ...; one index per
// field). A message's text is scanned once for all of them however many filters hold such
// nodes. Each node still gets the first of its own terms in its list order, exactly as its
// own search would give it.
//
// Nodes join and leave the index as they take up or drop a header test, and tell it when
// their terms change; the structure is rebuilt on the first search after a change. A message
// keeps the answers of its last scan (TqbHeaderAnswers) until its header lines change or the
// index is rebuilt. Process-wide; GUI thread only (as the filters). Nothing here fails except
// by running out of memory.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "mail/qbFilterTypes.h"
#include "mail/qbHeaderTermIndexSlots.h"

class TKvXBTFilterItem;
class TqbMailLogItem;
class TqbTermMatcher;

// What one scan of a message's text found, per node slot of the index: the index of the
// node's first term found (-1 none) and how many of its terms occur; valid for the index
// version it was made for.
struct TqbHeaderAnswers {
    struct TSlot {
        int32_t First = -1;
        int32_t Found = 0;
    };
    uint64_t Version = 0;  // 0: none
    std::vector<TSlot> Slots;
};

class TqbHeaderTermIndex {
public:
    // The index of the header text.
    static TqbHeaderTermIndex& Instance();
    // The index of one header field.
    static TqbHeaderTermIndex& ForField(TqbTestField field);

    void Add(const TKvXBTFilterItem* node);
    void Remove(const TKvXBTFilterItem* node);
    // The node's terms changed.
    void Changed(const TKvXBTFilterItem* node);

    // Index in node's TextList of its first term that occurs in the message's folded header
    // text (or field); -1 when none.
    int FirstContained(const TKvXBTFilterItem& node, const TqbMailLogItem& item);

    // True when every term in node's TextList occurs in the message's folded header text (or
    // field); false for an empty list or one holding an empty term.
    bool AllContained(const TKvXBTFilterItem& node, const TqbMailLogItem& item);

    int NodeCount() const { return static_cast<int>(nodes_.size()); }
    // How many times the structure was built (for tests).
    uint64_t Builds() const { return version_; }

private:
    TqbHeaderTermIndex();
    explicit TqbHeaderTermIndex(TqbTestField field);
    void rebuild();
    std::string_view text(const TqbMailLogItem& item) const;
    int32_t answer(const TKvXBTFilterItem& node, const TqbMailLogItem& item, const TqbHeaderAnswers*& result);

    TqbTestField field_ = TqbTestField::Sender;
    bool forField_ = false;  // else the header text
    std::vector<const TKvXBTFilterItem*> nodes_;
    TqbNodeSlots slotOf_;  // valid after a rebuild
    std::vector<int32_t> slotOfTerm_;                               // union term -> slot
    std::vector<int32_t> slotBegin_;                                // slot -> its first union term
    std::unique_ptr<TqbTermMatcher> matcher_;
    bool dirty_ = true;
    uint64_t version_ = 0;
    std::vector<uint32_t> stamp_;
    uint32_t mark_ = 0;
    std::vector<int32_t> found_;
};
