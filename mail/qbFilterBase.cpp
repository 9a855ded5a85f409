/*
 * Implements the filter settings objects. A filter owns a collection of rule nodes and caches from
 * them whether any node is a body test and how many body lines they need. Assign and Reset refresh
 * that cache. Node 0's term list serves as a word list: AddWords moves terms into it and takes
 * them out of the sibling filters.
 */
#include "mail/qbFilterBase.h"

#include <string>
#include <string_view>
#include <vector>

QB_IMPLEMENT_CLASS_PUBLISHED(TKvXSkinTFilterBase, TXIni)
QB_IMPLEMENT_CLASS_PUBLISHED(TKvXSkinTCustomFilterBase, TKvXSkinTFilterBase)

namespace {

const char* const kFilterDocType = "Korvane Quellbox Filter";
const char* const kCustomFilterDocType = "Korvane Quellbox Custom Filter";
constexpr int32_t kFilterDocVer = 1;

// True for an empty view too, so both "" and " \t" count as blank.
bool isBlank(std::string_view s) { return s.find_first_not_of(" \t") == std::string_view::npos; }

}  // namespace

// ---------------------------------------------------------------------------------------------
// TKvXSkinTFilterBase

TKvXSkinTFilterBase::TKvXSkinTFilterBase(TComponent* owner)
    : TXIni(owner), data_(std::make_unique<TKvXBTFilterCollection>(this))
{
}

// The owner link is cut so the collection no longer points at this filter while its nodes are
// destroyed after this body.
TKvXSkinTFilterBase::~TKvXSkinTFilterBase()
{
    data_->SetOwner(nullptr);  // no body-need updates while the nodes go
}

void TKvXSkinTFilterBase::Publish(TPublisher<TKvXSkinTFilterBase>& p)
{
    p.Integer("FilterID", &TKvXSkinTFilterBase::FilterID);
    p.Integer("FilterPriority", &TKvXSkinTFilterBase::FilterPriority);
    p.String("FilterName", &TKvXSkinTFilterBase::FilterName);
    p.String("FilterDescription", &TKvXSkinTFilterBase::FilterDescription);
    p.Object("Data", [](const TKvXSkinTFilterBase& o) -> TPersistent* { return o.Data(); });
}

// Starts from none (false, -1) and looks only at body tests. Counts 5 then 20 give 20, the
// largest. A count of 0 or below means the whole message, is stored as 0 and ends the scan.
void TKvXSkinTFilterBase::UpdateBodyNeed()
{
    hasBodyRules_ = false;
    bodyLinesNeeded_ = -1;
    for (int i = 0; i < data_->Count(); ++i) {
        const TKvXBTFilterItem* node = data_->GetItem(i);
        if (!IsBodyTest(node->TFAction())) continue;
        hasBodyRules_ = true;
        const int32_t lines = node->BodyLines();
        if (bodyLinesNeeded_ == -1 || lines <= 0 || lines > bodyLinesNeeded_) bodyLinesNeeded_ = lines < 0 ? 0 : lines;
        if (bodyLinesNeeded_ == 0) break;  // the whole message: nothing needs more
    }
}

void TKvXSkinTFilterBase::Assign(const TPersistent* source)
{
    // Sources that are not filters go to the base class, and assigning a filter to itself changes
    // nothing.
    auto* src = dynamic_cast<const TKvXSkinTFilterBase*>(source);
    if (!src) {
        TXIni::Assign(source);
        return;
    }
    if (src == this) return;
    // The rules are copied before the fields, and the body need is recomputed last from the new
    // rules.
    data_->Assign(src->data_.get());
    FilterName = src->FilterName;
    FilterDescription = src->FilterDescription;
    FilterID = src->FilterID;
    FilterPriority = src->FilterPriority;
    DoubleCheckFriends = src->DoubleCheckFriends;
    AlwaysDelete = src->AlwaysDelete;
    SiblingFilters[0] = src->SiblingFilters[0];
    SiblingFilters[1] = src->SiblingFilters[1];
    UpdateBodyNeed();
}

void TKvXSkinTFilterBase::Reset()
{
    FilterName.clear();
    FilterDescription.clear();
    FilterID = 0;
    FilterPriority = 1;
    DoubleCheckFriends = false;
    AlwaysDelete = false;
    UpdateBodyNeed();  // the rules stay, so does what they need
}

void TKvXSkinTFilterBase::BeforeSave()
{
    DocType = kFilterDocType;
    DocVer = kFilterDocVer;
}

// A next link usually names the node at its own index, so that node is tried first. Id 3 returns
// at once when node 3 has ActionID 3; otherwise every node is scanned in order.
TKvXBTFilterItem* TKvXSkinTFilterBase::FindRule(int32_t id) const
{
    if (id < 0) return nullptr;
    if (id < data_->Count()) {
        TKvXBTFilterItem* atIndex = data_->GetItem(id);
        if (atIndex->ActionID == id) return atIndex;
    }
    for (int i = 0; i < data_->Count(); ++i) {
        TKvXBTFilterItem* node = data_->GetItem(i);
        if (node->ActionID == id) return node;
    }
    return nullptr;
}

TStringList* TKvXSkinTFilterBase::firstTerms() const
{
    // Null when there are no nodes, which makes AddWords and RemoveWords do nothing.
    return data_->Count() > 0 ? data_->GetItem(0)->TextList() : nullptr;
}

void TKvXSkinTFilterBase::AddWords(const std::string& text)
{
    TStringList* terms = firstTerms();
    if (text.empty() || !terms) return;  // without a list here, the siblings keep their terms
    TStringList lines;
    lines.SetText(text);
    std::vector<std::string> add;
    for (int i = 0; i < lines.Count(); ++i) {
        // Lines are kept as written, indentation included; only lines made of spaces and tabs are
        // left out.
        if (!isBlank(lines[i])) add.push_back(lines[i]);
    }
    terms->AddStrings(add);
    // Each sibling gets the whole text. The check against this keeps a filter listed as its own
    // sibling from removing what was just added.
    for (TKvXSkinTFilterBase* sibling : SiblingFilters) {
        if (sibling && sibling != this) sibling->RemoveWords(text);
    }
}

void TKvXSkinTFilterBase::RemoveWords(const std::string& text)
{
    TStringList* terms = firstTerms();
    if (text.empty() || !terms) return;
    TStringList lines;
    lines.SetText(text);
    // Found first, then taken out in one step: deleting terms one by one from a long list
    // moves the rest of it each time.
    std::vector<bool> drop(static_cast<size_t>(terms->Count()), false);
    bool any = false;
    // Each line marks only the position IndexOf reports, and at most once, so a term listed twice
    // keeps its other copies.
    for (int i = 0; i < lines.Count(); ++i) {
        const int at = terms->IndexOf(lines[i]);
        if (at < 0 || drop[static_cast<size_t>(at)]) continue;
        drop[static_cast<size_t>(at)] = true;
        any = true;
    }
    if (!any) return;
    std::vector<std::string> keep;
    keep.reserve(drop.size());
    for (int i = 0; i < terms->Count(); ++i) {
        if (!drop[static_cast<size_t>(i)]) keep.push_back(terms->Get(i));
    }
    // The list is rebuilt from the kept terms, in their old order, inside one update bracket.
    terms->BeginUpdate();
    terms->Clear();
    terms->AddStrings(keep);
    terms->EndUpdate();
}

// ---------------------------------------------------------------------------------------------
// TKvXSkinTCustomFilterBase

void TKvXSkinTCustomFilterBase::Publish(TPublisher<TKvXSkinTCustomFilterBase>& p)
{
    p.Boolean("FilterActive", &TKvXSkinTCustomFilterBase::FilterActive);
    p.Boolean("SpamFilter", &TKvXSkinTCustomFilterBase::SpamFilter);
    p.Boolean("AnyRuleSatisfied", &TKvXSkinTCustomFilterBase::AnyRuleSatisfied);
    p.Boolean("DoubleCheckFriends", &TKvXSkinTCustomFilterBase::DoubleCheckFriends);
    p.Boolean("AlwaysDelete", &TKvXSkinTCustomFilterBase::AlwaysDelete);
}

void TKvXSkinTCustomFilterBase::Assign(const TPersistent* source)
{
    // The filter's own switches are copied only from a complex filter; the base Assign then brings
    // the rules and the shared fields.
    if (auto* src = dynamic_cast<const TKvXSkinTCustomFilterBase*>(source)) {
        FilterActive = src->FilterActive;
        SpamFilter = src->SpamFilter;
        AnyRuleSatisfied = src->AnyRuleSatisfied;
    }
    TKvXSkinTFilterBase::Assign(source);
}

void TKvXSkinTCustomFilterBase::Reset()
{
    TKvXSkinTFilterBase::Reset();
    FilterActive = false;
    SpamFilter = true;
    AnyRuleSatisfied = true;
    Data()->Clear();
}

void TKvXSkinTCustomFilterBase::BeforeSave()
{
    // Replaces the base stamp rather than adding to it, so complex filters are saved under their
    // own document type.
    DocType = kCustomFilterDocType;
    DocVer = kFilterDocVer;
}
