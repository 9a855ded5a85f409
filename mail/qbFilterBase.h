// A filter (TKvXSkinTFilterBase): a settings object whose rule nodes (Data) form a small
// decision graph that TqbMailLogItem::MatchFilter walks from the node with ActionID 0; and
// the user's complex filter (TKvXSkinTCustomFilterBase), which adds the editor's switches.
//
// The body need (HasBodyRules, BodyLinesNeeded) is kept current by the filter itself: it is
// recomputed whenever nodes are added, removed, moved or assigned, a node's test or body
// line count changes, and after Assign and Reset, so callers never refresh it by hand.
//
// Ownership: a filter owns Data and Data owns its nodes; SiblingFilters are plain references
// whose targets the filter base keeps alive. GUI thread only. Nothing here fails; loading
// and saving report through the settings-object operations of the base class.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/XIni.h"
#include "mail/qbFilterItem.h"

class TKvXSkinTFilterBase : public TXIni {
    QB_DECLARE_CLASS(TKvXSkinTFilterBase)
public:
    TKvXSkinTFilterBase() : TKvXSkinTFilterBase(nullptr) {}
    explicit TKvXSkinTFilterBase(TComponent* owner);
    ~TKvXSkinTFilterBase() override;

    // --- Published, after the inherited DocType and DocVer ---
    int32_t FilterID = 0;        // negative for the built-ins
    int32_t FilterPriority = 0;  // order among the active spam filters, lower first
    std::string FilterName;
    std::string FilterDescription;
    TKvXBTFilterCollection* Data() const { return data_.get(); }

    // --- Not published here ---
    bool DoubleCheckFriends = false;  // also judges messages already recognised as friendly
    bool AlwaysDelete = false;        // a hit deletes even in the marking modes
    // The other two filters of a built-in word-list triple; both null elsewhere.
    TKvXSkinTFilterBase* SiblingFilters[2] = {nullptr, nullptr};

    // The body need of the current rules: whether any node is a body test, and the lines
    // it needs: -1 none, 0 the whole message, n > 0 the first n body lines.
    bool HasBodyRules() const { return hasBodyRules_; }
    int32_t BodyLinesNeeded() const { return bodyLinesNeeded_; }
    // Recomputes both from the nodes. Runs by itself on every change of the rules.
    void UpdateBodyNeed();

    // From another filter: the rules, names, ids, priority, both switches and siblings.
    void Assign(const TPersistent* source) override;
    // Names empty, FilterID 0, FilterPriority 1, both switches false; rules and siblings stay.
    void Reset() override;
    // Stamps the document type and version.
    void BeforeSave() override;

    // The node a next link names: none for a negative id; the node at index id when its
    // ActionID is id; else the first node whose ActionID is id; else none.
    TKvXBTFilterItem* FindRule(int32_t id) const;

    // Adds every non-blank line of text to the terms of node 0 and removes those terms from
    // both siblings, so a term lives in one list of its triple. No node 0: nothing happens.
    void AddWords(const std::string& text);
    // Deletes every line of text (ignoring case) from the terms of node 0.
    void RemoveWords(const std::string& text);

    static void Publish(TPublisher<TKvXSkinTFilterBase>& p);

private:
    TStringList* firstTerms() const;

    std::unique_ptr<TKvXBTFilterCollection> data_;
    bool hasBodyRules_ = false;
    int32_t bodyLinesNeeded_ = -1;
};

class TKvXSkinTCustomFilterBase : public TKvXSkinTFilterBase {
    QB_DECLARE_CLASS(TKvXSkinTCustomFilterBase)
public:
    TKvXSkinTCustomFilterBase() = default;
    explicit TKvXSkinTCustomFilterBase(TComponent* owner) : TKvXSkinTFilterBase(owner) {}

    // --- Published, after the inherited properties (then DoubleCheckFriends, AlwaysDelete) ---
    bool FilterActive = false;      // the user switched it on
    bool SpamFilter = false;        // kept with the filter; nothing acts on it
    bool AnyRuleSatisfied = false;  // how the editor chains the rules; the matcher never reads it

    void Assign(const TPersistent* source) override;
    // The base reset, then FilterActive false, SpamFilter and AnyRuleSatisfied true, and
    // the rules cleared.
    void Reset() override;
    void BeforeSave() override;

    static void Publish(TPublisher<TKvXSkinTCustomFilterBase>& p);
};
