// One rule node of a filter (TKvXBTFilterItem) and the collection that holds a filter's
// nodes (TKvXBTFilterCollection). A node runs one test against a message and answers with
// YesAction or NoAction; raNext continues at the node whose ActionID the branch's next link
// names (EvaluateRule; the walk itself is TqbMailLogItem::MatchFilter).
//
// The terms (TextList: sorted, duplicates ignored, compared without regard to case) are
// folded and indexed on first use after a change of the list, not per message; the terms of
// header tests are indexed together with those of every other header test, and those of
// "contains" tests of a field with every other such test of that field (TqbHeaderTermIndex),
// so that one scan of a message's header or field serves them all; the terms of "is" tests
// of a field share one table per field in the same way (TqbFieldEqualsIndex). Changing the test or
// the body line count of a node, or adding, removing or moving nodes, makes the owning
// filter recompute its body need at once.
//
// Ownership: a node owns its TextList; the collection owns its nodes. GUI thread only.
// Nothing here fails.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/XClasses.h"
#include "foundation/XStringList.h"
#include "mail/qbFilterTypes.h"
#include "mail/qbTermMatcher.h"

class TqbFieldEqualsIndex;
class TqbHeaderTermIndex;

class TqbMailLogItem;

class TKvXBTFilterItem : public TXCollectionItem {
    QB_DECLARE_CLASS(TKvXBTFilterItem)
public:
    TKvXBTFilterItem();
    ~TKvXBTFilterItem() override;

    // --- Published, in stored order (after the inherited Name) ---
    int32_t ActionID = 0;  // identity within the filter; target of next links; -1 is no node
    TqbFilterAction TFAction() const { return action_; }
    void SetTFAction(TqbFilterAction v);
    TqbResultAction YesAction = raLeave;
    TqbResultAction NoAction = raLeave;
    int32_t YesNext = 0;
    int32_t NoNext = 0;
    int32_t Bytes = 0;  // size limit for the size tests
    // Body lines a body test needs: 0 the whole message, n > 0 the first n lines.
    int32_t BodyLines() const { return bodyLines_; }
    void SetBodyLines(int32_t v);
    bool AndTerms = false;  // all terms must occur (true) or any one (false); default false (not written)
    TStringList* TextList() const { return textList_.get(); }

    // Run-time: the next link of the branch the last evaluation took; -1 before.
    int32_t NextRule = -1;

    // Copies every published property (TextList by its text) from another node; NextRule
    // is not copied.
    void Assign(const TPersistent* source) override;

    // Runs the node's test on the message: action := the test, term := the term that acted
    // (for AndTerms every term, each followed by " && "); sets NextRule and returns the
    // branch's answer. A body test on a message whose needed text could not be fetched
    // answers raLeave with NextRule -1, whatever the branches say.
    TqbResultAction EvaluateRule(const TqbMailLogItem& item, TqbFilterAction& action, std::string& term);

    // The terms folded and indexed; rebuilt on first use after the list changed.
    const TqbTermMatcher& Terms() const;

    static void Publish(TPublisher<TKvXBTFilterItem>& p);

private:
    bool containTest(std::string_view folded, std::string& term) const;
    bool indexTest(TqbHeaderTermIndex& index, const TqbMailLogItem& item, std::string& term) const;
    void allTerms(std::string& term) const;
    void rulesChanged();
    // Joins or leaves the term index of the header text or of a field as the test searches
    // one of them for its terms, and the "is" table of a field as the test compares it.
    void updateHeaderIndex();
    TqbHeaderTermIndex* termIndex() const;
    TqbFieldEqualsIndex* equalsIndex() const;

    TqbFilterAction action_ = faNone;
    int32_t bodyLines_ = 0;
    std::unique_ptr<TStringList> textList_;
    mutable std::unique_ptr<TqbTermMatcher> terms_;  // null when stale
    TqbHeaderTermIndex* index_ = nullptr;    // the term index the node is in
    TqbFieldEqualsIndex* equals_ = nullptr;  // the "is" table the node is in
};

// The rule nodes of one filter. Tells the owning filter whenever the rules change.
class TKvXBTFilterCollection : public TXCollection {
    QB_DECLARE_CLASS(TKvXBTFilterCollection)
public:
    TKvXBTFilterCollection() : TXCollection(nullptr, TKvXBTFilterItem::StaticClass()) {}
    explicit TKvXBTFilterCollection(TPersistent* owner) : TXCollection(owner, TKvXBTFilterItem::StaticClass()) {}
    TKvXBTFilterItem* GetItem(int index) const { return ItemsAs<TKvXBTFilterItem>(index); }
    TKvXBTFilterItem* Add() { return static_cast<TKvXBTFilterItem*>(TCollection::Add()); }

protected:
    void Update(TCollectionItem* item) override;
};
