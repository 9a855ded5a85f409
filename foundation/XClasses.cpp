/*
 * Implements the roots of the data objects and two pointer lists. TXObject copies its general
 * slots, and TXChangeableObject fires OnChange only when no update level is open.
 * TXThreadableObject wraps a recursive mutex with a counter. TObjectList holds raw pointers and
 * frees them when it owns them, handling a pointer held in more than one slot, while TXObjectList
 * clones members by their runtime class.
 */
#include "foundation/XClasses.h"

#include <algorithm>
#include <unordered_set>

QB_IMPLEMENT_CLASS(TXObject, TPersistent)
QB_IMPLEMENT_CLASS(TXChangeableObject, TXObject)
QB_IMPLEMENT_CLASS(TXThreadableObject, TXChangeableObject)
QB_IMPLEMENT_CLASS(TObjectList, TObject)
QB_IMPLEMENT_CLASS(TXObjectList, TObjectList)

void TXObject::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXObject*>(source)) {
        Text = src->Text;
        Flag = src->Flag;
        Number = src->Number;
        Value = src->Value;
        return;
    }
    TPersistent::Assign(source);
}

void TXChangeableObject::Changed()
{
    // After BeginUpdate twice and EndUpdate twice, only the second EndUpdate fires OnChange, once
    // the count is back at 0.
    if (updateCount_ == 0 && OnChange) OnChange(this);
}

void TXChangeableObject::BeginUpdate() { ++updateCount_; }

void TXChangeableObject::EndUpdate()
{
    --updateCount_;
    Changed();
}

void TXThreadableObject::Lock()
{
    // The count rises before waiting on the mutex, so LockCount includes threads still waiting as
    // well as the holder.
    ++lockCount_;
    lock_.lock();
}

void TXThreadableObject::Unlock()
{
    lock_.unlock();
    --lockCount_;
}

TObjectList::~TObjectList() { Clear(); }

int TObjectList::Add(TObject* o)
{
    items_.push_back(o);
    return Count() - 1;
}

void TObjectList::Insert(int index, TObject* o)
{
    if (index < 0 || index > Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    items_.insert(items_.begin() + index, o);
}

void TObjectList::Delete(int index)
{
    TObject* o = Items(index);
    items_.erase(items_.begin() + index);
    // A pointer still held in another slot is not freed here; it is freed when its last slot is
    // deleted.
    if (ownsObjects_ && IndexOf(o) < 0) delete o;
}

int TObjectList::Remove(TObject* o)
{
    const int i = IndexOf(o);
    if (i >= 0) Delete(i);
    return i;
}

TObject* TObjectList::Extract(TObject* o)
{
    const int i = IndexOf(o);
    if (i < 0) return nullptr;
    // Never frees, and removes only the first slot that holds o.
    items_.erase(items_.begin() + i);
    return o;
}

TObject* TObjectList::Replace(int index, TObject* o)
{
    TObject* old = Items(index);
    items_[static_cast<size_t>(index)] = o;
    return old;
}

void TObjectList::Clear()
{
    // From the last member to the first, as repeated Delete would, but in linear time: a
    // member held more than once is freed once.
    std::vector<TObject*> items;
    // The list is emptied before any destructor runs, so members see an empty list while they are
    // being freed.
    items.swap(items_);
    if (!ownsObjects_) return;
    // Members are almost always held once: a sorted copy finds that without a node per member.
    std::vector<TObject*> sorted(items);
    std::sort(sorted.begin(), sorted.end());
    // When the sorted copy has no adjacent equal pointers there are no duplicates, so each member
    // is deleted without tracking.
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) {
        for (auto it = items.rbegin(); it != items.rend(); ++it) delete *it;
        return;
    }
    std::unordered_set<TObject*> freed;
    freed.reserve(items.size());
    // For example, with items [a, b, a], deleting from the end frees a, then b, and skips the
    // first a as already freed.
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if (freed.insert(*it).second) delete *it;
}

TObject* TObjectList::Items(int index) const
{
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)];
}

int TObjectList::IndexOf(const TObject* o) const
{
    auto it = std::find(items_.begin(), items_.end(), o);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TXObjectList::AddFrom(const TObjectList* source)
{
    if (!source) return;
    const int n = source->Count();
    for (int i = 0; i < n; ++i) {
        auto* member = dynamic_cast<const TXObject*>(source->Items(i));
        if (!member || !member->ClassType().CanCreate()) continue;
        TObject* made = member->ClassType().Create();
        auto* copy = dynamic_cast<TXObject*>(made);
        if (!copy) {
            delete made;
            continue;
        }
        // The copy is added before Assign so that an owning list frees it with its other members
        // if Assign throws.
        Add(copy);
        copy->Assign(member);
    }
}

void TXObjectList::Assign(const TObjectList* source)
{
    // Without the self test, Clear would free the very members that AddFrom is about to copy.
    if (!source || source == this) return;
    Clear();
    AddFrom(source);
}
