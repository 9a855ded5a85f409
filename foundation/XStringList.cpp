/*
 * Stores lines and their attached objects in one vector of TStringItem and implements the TStrings
 * primitives over it. When sorted_ is set, single-line insertions go through Find and
 * SortedInsertIndex so the vector stays ordered by CompareStrings, while AddItems merges a sorted
 * batch in one pass; duplicates_ decides whether an equal line is dropped, placed after its equals
 * or refused with EListError. Each mutating method brackets its change with Changing and Changed,
 * which fire OnChanging and OnChange only while no update is open. Objects are deleted by
 * FreeObject only when ownsObjects_ is set.
 */
#include "foundation/XStringList.h"

#include <algorithm>
#include <numeric>

#include "foundation/Win1252.h"

QB_IMPLEMENT_CLASS(TStringList, TStrings)
QB_IMPLEMENT_CLASS(TObjStringList, TStringList)

namespace {

// Both helpers are [[noreturn]], so the dupError case in SortedInsertIndex cannot fall through
// into the dupAccept case.
[[noreturn]] void SortedListError() { throw EListError("Operation not allowed on a sorted list"); }
[[noreturn]] void DuplicateError() { throw EListError("The list does not allow duplicates"); }

}  // namespace

TStringList::TStringList(bool sorted, TDuplicates duplicates, bool caseSensitive)
    : sorted_(sorted), caseSensitive_(caseSensitive), duplicates_(duplicates)
{
}

// The attached objects are deleted only when ownsObjects_ is set; no change events fire during
// destruction.
TStringList::~TStringList()
{
    for (TStringItem& it : items_) FreeObject(it.Object);
}

// count is an exclusive upper bound: InsertObject passes Count()+1, so on a list of 3 lines index
// 3 is accepted there but rejected by operator[] and Delete.
void TStringList::CheckIndex(int index, int count) const
{
    if (index < 0 || index >= count) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

void TStringList::FreeObject(TObject* obj) const
{
    if (ownsObjects_) delete obj;
}

int TStringList::CompareStrings(std::string_view a, std::string_view b) const
{
    return caseSensitive_ ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

// Suppressed while UpdateCount is nonzero, so a batch inside BeginUpdate and EndUpdate fires only
// the pair sent through SetUpdateState.
void TStringList::Changed()
{
    if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing()
{
    if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

// TStrings::BeginUpdate calls this before the count rises and EndUpdate after it falls to zero, so
// Changing and Changed see a count of zero and fire.
void TStringList::SetUpdateState(bool updating)
{
    if (updating) Changing();
    else Changed();
}

const std::string& TStringList::operator[](int index) const
{
    CheckIndex(index, Count());
    return items_[static_cast<size_t>(index)].S;
}

TObject* TStringList::GetObject(int index) const
{
    CheckIndex(index, Count());
    return items_[static_cast<size_t>(index)].Object;
}

// On a sorted list lower_bound gives the first line not less than s, which is both the first equal
// line and the insert point. For example, with lines a,c,c,e and s = c the result is index 1 and
// true; with s = d it is index 3 and false.
bool TStringList::Find(std::string_view s, int& index) const
{
    if (!sorted_) {
        for (size_t i = 0; i < items_.size(); ++i) {
            if (CompareStrings(items_[i].S, s) == 0) {
                index = static_cast<int>(i);
                return true;
            }
        }
        index = Count();
        return false;
    }
    const auto it = std::lower_bound(items_.begin(), items_.end(), s, [this](const TStringItem& a, std::string_view b) {
        return CompareStrings(a.S, b) < 0;
    });
    index = static_cast<int>(it - items_.begin());
    return it != items_.end() && CompareStrings(it->S, s) == 0;
}

int TStringList::IndexOf(std::string_view s) const
{
    // On a miss this returns -1 rather than the insert point that Find stored in index.
    int index = -1;
    return Find(s, index) ? index : -1;
}

// This relies on Find returning the first equal line. dupIgnore reports that line through existing
// and returns -1, and dupError throws before anything changes. For example, with lines a,c,c,e and
// s = c under dupAccept, Find gives 1 and the loop stops at 3.
int TStringList::SortedInsertIndex(std::string_view s, int* existing) const
{
    int index = 0;
    if (!Find(s, index)) return index;
    switch (duplicates_) {
    case TDuplicates::dupIgnore: *existing = index; return -1;
    case TDuplicates::dupError: DuplicateError();
    case TDuplicates::dupAccept: break;
    }
    // After the equal lines, so equal lines keep the order they were added in.
    while (index < Count() && CompareStrings(items_[static_cast<size_t>(index)].S, s) == 0) ++index;
    return index;
}

// OnChanging fires before the vector changes. The caller has already checked or computed index.
void TStringList::InsertItem(int index, std::string s, TObject* obj)
{
    Changing();
    items_.insert(items_.begin() + index, TStringItem{std::move(s), obj});
    Changed();
}

// Under dupIgnore nothing is inserted and the index of the equal line comes back; obj is not
// stored, so it stays with the caller even in an owning list.
int TStringList::AddObject(const std::string& s, TObject* obj)
{
    if (!sorted_) {
        InsertItem(Count(), s, obj);
        return Count() - 1;
    }
    int existing = -1;
    const int at = SortedInsertIndex(s, &existing);
    if (at < 0) return existing;
    InsertItem(at, s, obj);
    return at;
}

void TStringList::InsertObject(int index, const std::string& s, TObject* obj)
{
    // A positional insert would break the order, so a sorted list refuses it before the index is
    // checked.
    if (sorted_) SortedListError();
    CheckIndex(index, Count() + 1);  // Count itself appends
    InsertItem(index, s, obj);
}

// On a sorted list the line is taken out and inserted again at its sorted place, inside
// BeginUpdate and EndUpdate so listeners see one change.
void TStringList::Put(int index, const std::string& s)
{
    CheckIndex(index, Count());
    if (!sorted_) {
        Changing();
        items_[static_cast<size_t>(index)].S = s;
        Changed();
        return;
    }
    // Another line equal to s (this line itself does not count)?
    int first = 0;
    bool dup = false;
    // This scans the run of lines equal to s. The line at index is skipped, so renaming a line to
    // a value equal to itself (for example a case change under a case-insensitive compare) is not
    // a duplicate.
    if (Find(s, first)) {
        for (int i = first; i < Count() && CompareStrings(items_[static_cast<size_t>(i)].S, s) == 0; ++i) {
            if (i != index) dup = true;
        }
    }
    // The check runs before the item is removed, so a refused duplicate leaves the list untouched.
    if (dup && duplicates_ == TDuplicates::dupError) DuplicateError();
    BeginUpdate();
    TStringItem item = std::move(items_[static_cast<size_t>(index)]);
    items_.erase(items_.begin() + index);
    // Under dupIgnore the line being set is dropped, its object is freed if owned, and the
    // existing equal line stays.
    if (dup && duplicates_ == TDuplicates::dupIgnore) {
        FreeObject(item.Object);
    } else {
        int existing = -1;
        // The old line has already been erased, so it no longer counts; Find misses unless dup was
        // set.
        const int at = SortedInsertIndex(s, &existing);  // dupAccept: never -1
        InsertItem(at < 0 ? existing : at, s, item.Object);
    }
    EndUpdate();
}

// The old object is replaced without being freed, even in an owning list.
void TStringList::PutObject(int index, TObject* obj)
{
    CheckIndex(index, Count());
    Changing();
    items_[static_cast<size_t>(index)].Object = obj;
    Changed();
}

// The pointer is read before the erase and freed after it, so the list no longer refers to it when
// it is deleted.
void TStringList::Delete(int index)
{
    CheckIndex(index, Count());
    Changing();
    TObject* obj = items_[static_cast<size_t>(index)].Object;
    items_.erase(items_.begin() + index);
    FreeObject(obj);
    Changed();
}

// An empty list returns before Changing, so clearing it fires no events. The vector is swapped out
// first, so the list is already empty while the objects are freed.
void TStringList::Clear()
{
    if (items_.empty()) return;
    Changing();
    std::vector<TStringItem> old;
    old.swap(items_);
    for (TStringItem& it : old) FreeObject(it.Object);
    Changed();
}

void TStringList::Exchange(int index1, int index2)
{
    if (sorted_) SortedListError();
    CheckIndex(index1, Count());
    CheckIndex(index2, Count());
    Changing();
    std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
    Changed();
}

// Moving forward, rotate shifts the lines in between left by one; moving back, it shifts them
// right. For example, a,b,c,d with Move(0,2) gives b,c,a,d, and Move(3,1) gives a,d,b,c.
void TStringList::Move(int curIndex, int newIndex)
{
    if (sorted_) SortedListError();
    CheckIndex(curIndex, Count());
    CheckIndex(newIndex, Count());
    if (curIndex == newIndex) return;
    Changing();
    const auto cur = items_.begin() + curIndex;
    const auto dst = items_.begin() + newIndex;
    if (curIndex < newIndex) std::rotate(cur, cur + 1, dst + 1);
    else std::rotate(dst, cur, cur + 1);
    Changed();
}

// Under dupError on a sorted list, lines added before the first duplicate stay added. An empty
// unsorted list takes the whole vector.
void TStringList::AddItems(std::vector<TStringItem>&& items)
{
    if (items.empty()) return;
    if (sorted_ && duplicates_ == TDuplicates::dupError) {
        for (TStringItem& it : items) AddObject(it.S, it.Object);  // refuses at the first duplicate
        return;
    }
    Changing();
    if (!sorted_) {
        if (items_.empty()) {
            items_ = std::move(items);
        } else {
            items_.reserve(items_.size() + items.size());
            for (TStringItem& it : items) items_.push_back(std::move(it));
        }
        Changed();
        return;
    }
    // Sort the new lines once and merge them in; an equal line already present comes first.
    auto less = [this](const TStringItem& a, const TStringItem& b) { return CompareStrings(a.S, b.S) < 0; };
    // stable_sort keeps equal new lines in batch order, and the merge takes the present line
    // whenever the new one is not less, so equal lines keep the order they were added in.
    std::stable_sort(items.begin(), items.end(), less);
    const bool ignore = duplicates_ == TDuplicates::dupIgnore;
    std::vector<TStringItem> merged;
    merged.reserve(items_.size() + items.size());
    size_t i = 0, j = 0;
    while (i < items_.size() || j < items.size()) {
        // For example, with present lines a,c and new lines b,c, the merge yields a, b, the
        // present c, then the new c.
        if (j == items.size() || (i < items_.size() && !less(items[j], items_[i]))) {
            merged.push_back(std::move(items_[i++]));
            continue;
        }
        TStringItem& it = items[j++];
        // Under dupIgnore, a new line equal to the last kept line is skipped; its object is not
        // freed.
        if (ignore && !merged.empty() && CompareStrings(merged.back().S, it.S) == 0) continue;
        merged.push_back(std::move(it));
    }
    items_.swap(merged);
    Changed();
}

void TStringList::SortItems()
{
    std::stable_sort(items_.begin(), items_.end(),
                     [this](const TStringItem& a, const TStringItem& b) { return CompareStrings(a.S, b.S) < 0; });
}

// Keeps the first of each run of equal lines under dupIgnore, freeing the others' objects if
// owned. It returns true only when equal lines remain under the other rules.
bool TStringList::Resort()
{
    Changing();
    SortItems();
    bool duplicates = false;
    std::vector<TStringItem> kept;
    kept.reserve(items_.size());
    for (TStringItem& it : items_) {
        if (!kept.empty() && CompareStrings(kept.back().S, it.S) == 0) {
            duplicates = true;
            if (duplicates_ == TDuplicates::dupIgnore) {
                FreeObject(it.Object);
                continue;
            }
        }
        kept.push_back(std::move(it));
    }
    items_.swap(kept);
    Changed();
    return duplicates && duplicates_ != TDuplicates::dupIgnore;
}

void TStringList::Sort()
{
    Changing();
    SortItems();
    Changed();
}

// An index vector is sorted instead of the items, so compare reads lines through *this at their
// current positions; the items move only afterwards. Fewer than two lines fire no events.
void TStringList::CustomSort(const TStringListSortCompare& compare)
{
    if (sorted_) SortedListError();
    if (items_.size() < 2) return;
    std::vector<int> order(items_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
    std::vector<TStringItem> sorted;
    sorted.reserve(items_.size());
    for (int k : order) sorted.push_back(std::move(items_[static_cast<size_t>(k)]));
    Changing();
    items_.swap(sorted);
    Changed();
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted == sorted_) return;
    // When Resort reports duplicates under dupError, the lines are already sorted and sorted_ is
    // left unchanged.
    if (sorted && Resort() && duplicates_ == TDuplicates::dupError) DuplicateError();
    sorted_ = sorted;
}

// A new comparison changes the order, so a sorted list is resorted; under dupIgnore, lines that
// now compare equal are dropped. The result is discarded, so dupError does not throw here.
void TStringList::SetCaseSensitive(bool caseSensitive)
{
    if (caseSensitive == caseSensitive_) return;
    caseSensitive_ = caseSensitive;
    if (sorted_) (void)Resort();
}
