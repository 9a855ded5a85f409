/*
 * Keeps the filter base's active spam-filter list and its stored id list SpFilters in step with
 * the tick marks of the filter windows. Loading reads the ids, ticks the matching marks and
 * rebuilds the active list; saving reads the marks, writes the ids and rebuilds the list the same
 * way. The active list is built as: the size filter when DeleteSize50 is set, the filters of each
 * ticked simple row, then the ticked prebuilt and complex filters, then sorted. Windows register
 * their marks through FilterWindowMarks; any role left unset is played by a state bound to the
 * current filter base.
 */
#include "app/qbFilterSets.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <string>

#include "foundation/XMessageDialog.h"
#include "mail/qbDataFiles.h"
#include "mail/qbFilterBase.h"
#include "mail/qbFilterItem.h"
#include "mail/qbFilters.h"

void ApplySizeLimit(TqbFilters& filters)
{
    TKvXSkinTFilterBase* size = filters.BuiltinSpamFilters(qbSizeFilterIndex);
    const int64_t kb = filters.FilterIni()->DeleteSizeKB;
    // 50 KB gives 51200 bytes; a limit above the largest 32-bit count is held there, and a
    // negative one becomes 0.
    const int64_t bytes = std::clamp<int64_t>(kb * 1024, 0, std::numeric_limits<int32_t>::max());
    // Only the size filter's first rule takes the limit; with no rules nothing changes.
    if (size->Data()->Count() > 0) size->Data()->GetItem(0)->Bytes = static_cast<int32_t>(bytes);
}

int SimpleFilterRowOf(int32_t id)
{
    for (int row = 0; row < qbSimpleFilterCount; ++row) {
        if (SimpleFilterRows[static_cast<size_t>(row)].FilterID == id) return row;
    }
    return -1;
}

void TqbFilterMarksState::FillPrebuilt(const std::vector<TKvXSkinTFilterBase*>& filters)
{
    rows_.clear();
    // Every prebuilt filter starts unticked.
    for (TKvXSkinTFilterBase* f : filters) rows_.push_back({f, false});
}

int TqbFilterMarksState::ComplexCount() const
{
    // Without a filter base there are no complex filters.
    return filters_ ? filters_->CustomFilters()->Count() : 0;
}

TKvXSkinTFilterBase* TqbFilterMarksState::ComplexFilter(int index) const
{
    return filters_->CustomFilters()->GetItem(index);
}

bool TqbFilterMarksState::ComplexTicked(int index) const
{
    // A filter that is not a custom filter counts as unticked.
    const auto* f = dynamic_cast<const TKvXSkinTCustomFilterBase*>(ComplexFilter(index));
    return f && f->FilterActive;
}

namespace {

// Empties the active set and, when DeleteSize50 is set, puts the large-message filter in it
// with its limit in bytes. A limit beyond the range of the rule's byte count is held at the
// largest count (the shift would wrap it into a small or negative limit that would hit
// every message); a negative limit counts as 0.
void startActiveSet(TqbFilters& filters)
{
    TqbFilterList* active = filters.ActiveSpamFilters();
    // Both loading and saving rebuild the list from empty.
    active->Clear();
    const TqbFilterIni* ini = filters.FilterIni();
    if (!ini->DeleteSize50) return;
    ApplySizeLimit(filters);
    active->Add(filters.BuiltinSpamFilters(qbSizeFilterIndex));
}

void addSimpleRow(TqbFilters& filters, int row)
{
    const TqbSimpleFilterRow& r = SimpleFilterRows[static_cast<size_t>(row)];
    filters.ActiveSpamFilters()->Add(filters.BuiltinSpamFilters(r.Normal));
    // A negative Aggressive means the row has no aggressive filter.
    if (r.Aggressive >= 0) filters.ActiveSpamFilters()->Add(filters.BuiltinSpamFilters(r.Aggressive));
}

// Copies the stored switches of the first PrebuiltFiltersIni entry with the filter's id.
void applyStoredSwitches(const TqbFilterIni& ini, TKvXSkinTFilterBase& filter)
{
    const TqbFilterIniCollection* items = ini.PrebuiltFiltersIni();
    for (int i = 0; i < items->Count(); ++i) {
        const TqbFilterIniItem* item = items->GetItem(i);
        if (item->FilterID != filter.FilterID) continue;
        filter.DoubleCheckFriends = item->DoubleCheckFriends;
        filter.AlwaysDelete = item->AlwaysDelete;
        return;
    }
}

void tickPrebuilt(TqbPrebuiltMarks& marks, int32_t id)
{
    for (int i = 0; i < marks.PrebuiltCount(); ++i) {
        // An id among no prebuilt filter ticks nothing.
        if (marks.PrebuiltFilter(i)->FilterID == id) {
            marks.SetPrebuiltTicked(i, true);
            return;
        }
    }
}

}  // namespace

void LoadFilterSets(TqbFilters& filters, const TqbFilterMarks& marks)
{
    std::vector<TKvXSkinTFilterBase*> prebuilt = filters.PrebuiltFilters()->ToVector();
    for (TKvXSkinTFilterBase* f : prebuilt) f->UpdateBodyNeed();
    // The marks are refilled from the base's current prebuilt filters, so mark i stands for
    // PrebuiltFilter(i).
    if (marks.Prebuilt) marks.Prebuilt->FillPrebuilt(prebuilt);
    startActiveSet(filters);
    const TqbFilterIni& ini = *filters.FilterIni();
    if (marks.Prebuilt) {
        for (int i = 0; i < marks.Prebuilt->PrebuiltCount(); ++i) {
            // All marks are cleared first, so only ids stored in SpFilters end up ticked.
            marks.Prebuilt->SetPrebuiltTicked(i, false);
            applyStoredSwitches(ini, *marks.Prebuilt->PrebuiltFilter(i));
        }
    }
    if (marks.Simple) {
        for (int row = 0; row < qbSimpleFilterCount; ++row) marks.Simple->SetSimpleTicked(row, false);
    }
    for (int32_t id : ActiveFilterIds(ini.SpFilters)) {
        // Positive ids name prebuilt filters; the others are looked up among the simple rows, and
        // ids matching neither are dropped.
        if (id > 0) {
            if (marks.Prebuilt) tickPrebuilt(*marks.Prebuilt, id);
            continue;
        }
        const int row = SimpleFilterRowOf(id);
        if (row < 0) continue;
        if (marks.Simple) marks.Simple->SetSimpleTicked(row, true);
        // Simple rows are added here because CollectActiveFilters adds only prebuilt and complex
        // filters.
        addSimpleRow(filters, row);
    }
    CollectActiveFilters(filters, marks);
}

void CollectActiveFilters(TqbFilters& filters, const TqbFilterMarks& marks)
{
    TqbFilterList* active = filters.ActiveSpamFilters();
    if (marks.Prebuilt) {
        for (int i = 0; i < marks.Prebuilt->PrebuiltCount(); ++i) {
            if (marks.Prebuilt->PrebuiltTicked(i)) active->Add(marks.Prebuilt->PrebuiltFilter(i));
        }
    }
    if (marks.Complex) {
        for (int i = 0; i < marks.Complex->ComplexCount(); ++i) {
            if (marks.Complex->ComplexTicked(i)) active->Add(marks.Complex->ComplexFilter(i));
        }
    }
    // Sorting after all adds makes the final order independent of the order of adding.
    filters.SortActiveSpamFilters();
}

bool SaveFilterSets(TqbFilters& filters, const TqbFilterMarks& marks)
{
    startActiveSet(filters);
    std::vector<int32_t> ids;
    if (marks.Prebuilt) {
        for (int i = 0; i < marks.Prebuilt->PrebuiltCount(); ++i) {
            // Prebuilt ids are stored first, then the simple rows' ids in row order.
            if (marks.Prebuilt->PrebuiltTicked(i)) ids.push_back(marks.Prebuilt->PrebuiltFilter(i)->FilterID);
        }
    }
    if (marks.Simple) {
        for (int row = 0; row < qbSimpleFilterCount; ++row) {
            if (!marks.Simple->SimpleTicked(row)) continue;
            ids.push_back(SimpleFilterRows[static_cast<size_t>(row)].FilterID);
            addSimpleRow(filters, row);
        }
    }
    filters.FilterIni()->SpFilters = ActiveFilterIdsText(ids);
    CollectActiveFilters(filters, marks);
    // Set so that SaveFiltersIfModified writes the file even when nothing else marked it changed.
    FiltersModified = true;
    return SaveFiltersAsking();
}

namespace {

// The registered windows, and the state standing in for the missing ones; the stand-in
// belongs to one filter base and goes with it.
TqbFilterMarks registeredMarks;

// Holds one marks state bound to one filter base; the free listener drops the state when that base
// is freed, and For replaces it when a different base is asked for.
class TStandIn : private TFreeListener {
public:
    ~TStandIn() { drop(); }
    TqbFilterMarksState& For(TqbFilters& filters)
    {
        if (!state_ || filters_ != &filters) {
            drop();
            filters_ = &filters;
            filters.AddFreeListener(this);
            state_ = std::make_unique<TqbFilterMarksState>(&filters);
        }
        return *state_;
    }

private:
    void ComponentFreed(TComponent*) override
    {
        filters_ = nullptr;
        state_.reset();
    }
    void drop()
    {
        if (filters_) filters_->RemoveFreeListener(this);
        filters_ = nullptr;
        state_.reset();
    }
    TqbFilters* filters_ = nullptr;
    std::unique_ptr<TqbFilterMarksState> state_;
};

TqbFilterMarks windowMarks(TqbFilters& filters)
{
    static TStandIn standIn;
    TqbFilterMarksState& state = standIn.For(filters);
    TqbFilterMarks marks = registeredMarks;
    if (!marks.Prebuilt) marks.Prebuilt = &state;
    if (!marks.Simple) marks.Simple = &state;
    if (!marks.Complex) marks.Complex = &state;
    return marks;
}

}  // namespace

TqbFilterMarks& FilterWindowMarks()
{
    return registeredMarks;
}

void LoadFilterSets(TqbFilters& filters)
{
    LoadFilterSets(filters, windowMarks(filters));
}

bool SaveFilterSets(TqbFilters& filters)
{
    return SaveFilterSets(filters, windowMarks(filters));
}

bool SaveFiltersAsking()
{
    // Retries until the save succeeds; any answer but Retry gives false.
    while (!SaveFiltersIfModified()) {
        const std::string text = SaveFailureText(FiltersFileName);
        if (XMessageDialog(text, std::string(), miWarning, 0, MsgButtonsRetryCancel) != mrRetry) return false;
    }
    return true;
}
