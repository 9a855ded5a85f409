/*
 * Answers "which of this node's terms equals the field" for many nodes with one lookup per field
 * text. Add, Remove and Changed only record the node and mark the index dirty. The next FirstEqual
 * runs rebuild, which folds every node's terms and merges duplicates into distinct terms stored
 * back to back in pool_. It records each distinct term's holders as (slot, term index) runs in
 * owners_, and hashes the terms into table_; slotOf_ maps a node's address to its slot. FirstEqual
 * hashes the field once, keeps that result for the next caller, and scans the found term's owners
 * for the asking node.
 */
#include "mail/qbHeaderTermIndexEquals.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

#include "foundation/Win1252.h"
#include "mail/qbFilterItem.h"

TqbFieldEqualsIndex& TqbFieldEqualsIndex::ForField(TqbTestField field)
{
    // One index per field, each made on the first call for its field.
    static TqbFieldEqualsIndex* tables[qbTestFieldCount] = {};
    TqbFieldEqualsIndex*& table = tables[static_cast<size_t>(field)];
    if (!table) table = new TqbFieldEqualsIndex;  // never destroyed: filters may outlive static destruction
    return *table;
}

void TqbFieldEqualsIndex::Add(const TKvXBTFilterItem* node)
{
    nodes_.push_back(node);
    dirty_ = true;
}

void TqbFieldEqualsIndex::Remove(const TKvXBTFilterItem* node)
{
    // An unregistered node is ignored, so removing a node twice does nothing.
    const auto it = std::find(nodes_.begin(), nodes_.end(), node);
    if (it == nodes_.end()) return;
    *it = nodes_.back();
    nodes_.pop_back();
    // Moving the last node into the gap shifts that node's slot. slotOf_ is emptied, and
    // FirstEqual rebuilds before it asks it again.
    slotOf_.Clear();
    dirty_ = true;
}

void TqbFieldEqualsIndex::Changed(const TKvXBTFilterItem*) { dirty_ = true; }

void TqbFieldEqualsIndex::rebuild()
{
    slotOf_.Assign(nodes_);
    // Per distinct folded term, in the order first met, its owners by slot.
    std::unordered_map<std::string, size_t> known;
    std::vector<std::vector<std::pair<int32_t, int32_t>>> owners;
    std::vector<std::string> distinct;
    // Slots are walked in rising order, so each owner list is sorted by slot and holds at most one
    // pair per slot. Example: slot 0 with terms "abc", "ABC", "x" gives ABC (0,0) and X (0,2); the
    // second ABC is skipped at the check below.
    for (size_t slot = 0; slot < nodes_.size(); ++slot) {
        const auto s = static_cast<int32_t>(slot);
        const std::vector<std::string> terms = nodes_[slot]->TextList()->ToVector();
        for (size_t own = 0; own < terms.size(); ++own) {
            // For an already known folded term, emplace returns the existing entry; its value is
            // that term's index in distinct.
            auto [it, added] = known.emplace(AnsiUpperCase(terms[own]), distinct.size());
            if (added) {
                distinct.push_back(it->first);
                owners.emplace_back();
            }
            auto& list = owners[it->second];
            if (list.empty() || list.back().first != s) list.emplace_back(s, static_cast<int32_t>(own));
        }
    }
    terms_.clear();
    owners_.clear();
    pool_.clear();
    for (size_t t = 0; t < distinct.size(); ++t) {
        const auto begin = static_cast<uint32_t>(owners_.size());
        owners_.insert(owners_.end(), owners[t].begin(), owners[t].end());
        terms_.push_back({hashOf(distinct[t]), static_cast<uint32_t>(pool_.size()),
                          static_cast<uint32_t>(distinct[t].size()), begin, static_cast<uint32_t>(owners_.size())});
        pool_ += distinct[t];
    }
    // The table is at least twice the term count, a power of two, and at least 8 long: 5 terms
    // give max(8,10)=10, then 16. It is never full, which lets find stop at a free entry.
    table_.assign(std::bit_ceil(std::max<size_t>(8, terms_.size() * 2)), Entry{});
    for (size_t t = 0; t < terms_.size(); ++t) {
        // The low hash bits pick the home entry, with linear probing; the upper 32 bits are kept
        // as check.
        size_t at = terms_[t].hash & (table_.size() - 1);
        while (table_[at].term >= 0) at = (at + 1) & (table_.size() - 1);
        table_[at] = {static_cast<uint32_t>(terms_[t].hash >> 32), static_cast<int32_t>(t)};
    }
    // Term numbers changed, so the cached answer for the last field no longer applies.
    lastValid_ = false;
    ++builds_;
    dirty_ = false;
}

int32_t TqbFieldEqualsIndex::find(std::string_view s) const
{
    const uint64_t h = hashOf(s);
    // The loop ends only on a match or a free entry. A differing check skips the byte comparison;
    // a match still compares the full hash and bytes.
    for (size_t at = h & (table_.size() - 1);; at = (at + 1) & (table_.size() - 1)) {
        const Entry& e = table_[at];
        if (e.term < 0) return -1;
        if (e.check != static_cast<uint32_t>(h >> 32)) continue;
        const Term& term = terms_[static_cast<size_t>(e.term)];
        if (term.hash == h && std::string_view(pool_).substr(term.at, term.length) == s) return e.term;
    }
}

int TqbFieldEqualsIndex::FirstEqual(const TKvXBTFilterItem& node, std::string_view foldedField)
{
    // Must come before slotOf_.Find: Remove leaves slotOf_ empty until a rebuild.
    if (dirty_) rebuild();
    const int32_t slot = slotOf_.Find(&node);
    // A node the index does not hold is answered by its own term-by-term comparison.
    if (slot < 0) return node.Terms().FirstEqual(foldedField);
    if (!lastValid_ || foldedField != lastField_) {
        lastTerm_ = find(foldedField);
        lastField_.assign(foldedField);
        lastValid_ = true;
    }
    // The field equals no term of any node.
    if (lastTerm_ < 0) return -1;
    const Term& term = terms_[static_cast<size_t>(lastTerm_)];
    // Returns the index of the node's first equal term, as recorded when the owners were built.
    for (uint32_t o = term.ownersBegin; o < term.ownersEnd; ++o) {
        if (owners_[o].first == slot) return owners_[o].second;
    }
    return -1;
}
