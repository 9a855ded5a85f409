#include "mail/qbHeaderTermIndex.h"

#include <algorithm>

#include "mail/qbFilterItem.h"
#include "mail/qbMailLog.h"
#include "mail/qbTermMatcher.h"

TqbHeaderTermIndex::TqbHeaderTermIndex() = default;
TqbHeaderTermIndex::TqbHeaderTermIndex(TqbTestField field) : field_(field), forField_(true) {}

TqbHeaderTermIndex& TqbHeaderTermIndex::Instance()
{
    // Never destroyed: filters that outlive static destruction still leave it safely.
    static auto* index = new TqbHeaderTermIndex;
    return *index;
}

TqbHeaderTermIndex& TqbHeaderTermIndex::ForField(TqbTestField field)
{
    static TqbHeaderTermIndex* indices[qbTestFieldCount] = {};
    TqbHeaderTermIndex*& index = indices[static_cast<size_t>(field)];
    if (!index) index = new TqbHeaderTermIndex(field);  // never destroyed, as the header's
    return *index;
}

void TqbHeaderTermIndex::Add(const TKvXBTFilterItem* node)
{
    nodes_.push_back(node);
    dirty_ = true;
}

void TqbHeaderTermIndex::Remove(const TKvXBTFilterItem* node)
{
    const auto it = std::find(nodes_.begin(), nodes_.end(), node);
    if (it == nodes_.end()) return;
    *it = nodes_.back();
    nodes_.pop_back();
    slotOf_.Clear();
    dirty_ = true;
}

void TqbHeaderTermIndex::Changed(const TKvXBTFilterItem*) { dirty_ = true; }

// The union of every node's terms, node after node, each node's terms in its list order.
void TqbHeaderTermIndex::rebuild()
{
    std::vector<std::string> all;
    slotOf_.Assign(nodes_);
    slotOfTerm_.clear();
    slotBegin_.clear();
    for (size_t slot = 0; slot < nodes_.size(); ++slot) {
        slotBegin_.push_back(static_cast<int32_t>(all.size()));
        std::vector<std::string> terms = nodes_[slot]->TextList()->ToVector();
        for (std::string& t : terms) {
            all.push_back(std::move(t));
            slotOfTerm_.push_back(static_cast<int32_t>(slot));
        }
    }
    matcher_ = std::make_unique<TqbTermMatcher>(std::move(all));
    stamp_.assign(slotOfTerm_.size(), 0);
    mark_ = 0;
    ++version_;
    dirty_ = false;
}

int TqbHeaderTermIndex::FirstContained(const TKvXBTFilterItem& node, const TqbMailLogItem& item)
{
    const TqbHeaderAnswers* answers = nullptr;
    const int32_t slot = answer(node, item, answers);
    if (slot < 0) return node.Terms().FirstContained(text(item));
    return answers->Slots[static_cast<size_t>(slot)].First;
}

bool TqbHeaderTermIndex::AllContained(const TKvXBTFilterItem& node, const TqbMailLogItem& item)
{
    const TqbHeaderAnswers* answers = nullptr;
    const int32_t slot = answer(node, item, answers);
    if (slot < 0) return node.Terms().AllContained(text(item));
    // An empty term is never found, so a list holding one never has all its terms found.
    const auto s = static_cast<size_t>(slot);
    const int32_t end = s + 1 < slotBegin_.size() ? slotBegin_[s + 1] : static_cast<int32_t>(slotOfTerm_.size());
    const int32_t count = end - slotBegin_[s];
    return count > 0 && answers->Slots[s].Found == count;
}

std::string_view TqbHeaderTermIndex::text(const TqbMailLogItem& item) const
{
    return forField_ ? item.FoldedField(field_) : item.FoldedHeaderText();
}

// The node's slot, with what one scan of the message's text found for every slot made
// current in answers; -1 when the node is not in the index.
int32_t TqbHeaderTermIndex::answer(const TKvXBTFilterItem& node, const TqbMailLogItem& item,
                                   const TqbHeaderAnswers*& result)
{
    if (dirty_) rebuild();
    const int32_t slot = slotOf_.Find(&node);
    if (slot < 0) return -1;
    TqbHeaderAnswers& answers = forField_ ? item.FieldAnswers(field_) : item.HeaderAnswers();
    result = &answers;
    if (answers.Version != version_) {
        if (++mark_ == 0) {  // the marks went round: forget the old ones
            std::fill(stamp_.begin(), stamp_.end(), 0);
            mark_ = 1;
        }
        found_.clear();
        matcher_->CollectContained(text(item), found_, stamp_, mark_);
        answers.Slots.assign(nodes_.size(), TqbHeaderAnswers::TSlot{});
        for (const int32_t term : found_) {  // each term once
            const auto s = static_cast<size_t>(slotOfTerm_[static_cast<size_t>(term)]);
            const int32_t own = term - slotBegin_[s];
            TqbHeaderAnswers::TSlot& a = answers.Slots[s];
            if (a.First < 0 || own < a.First) a.First = own;
            ++a.Found;
        }
        answers.Version = version_;
    }
    return slot;
}
