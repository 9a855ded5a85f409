/*
 * Implements collections whose items point back to their collection. Every change of membership
 * passes through insertItem and removeItem. An item's destructor calls removeItem, so deleting an
 * item is how it leaves. These steps call Changed, which reaches Update only while no update level
 * is open, and each inserted item gets the collection's next id. The TX classes add named items,
 * copying by Assign and lookup by display name.
 */
#include "foundation/XCollection.h"

#include <algorithm>

#include "foundation/Win1252.h"

QB_IMPLEMENT_CLASS(TCollectionItem, TPersistent)
QB_IMPLEMENT_CLASS(TCollection, TPersistent)
QB_IMPLEMENT_CLASS_PUBLISHED(TXCollectionItem, TCollectionItem)
QB_IMPLEMENT_CLASS(TXCollection, TCollection)
QB_IMPLEMENT_CLASS_PUBLISHED(TXStringItem, TXCollectionItem)
QB_IMPLEMENT_CLASS(TXStringCollection, TXCollection)

TCollectionItem::~TCollectionItem()
{
    // Unlinks the item so the collection never keeps a pointer to a destroyed item.
    if (collection_) collection_->removeItem(this);
}

void TCollectionItem::SetCollection(TCollection* c)
{
    if (c == collection_) return;
    if (collection_) collection_->removeItem(this);
    // insertItem sets collection_ and gives the item a new id, so moving an item between
    // collections changes its id.
    if (c) c->insertItem(this, c->Count());
}

int TCollectionItem::Index() const
{
    if (!collection_) return -1;
    const auto& items = collection_->items_;
    // collection_ is set only while the item is in items_, so the search finds it.
    return static_cast<int>(std::find(items.begin(), items.end(), this) - items.begin());
}

void TCollectionItem::SetIndex(int index)
{
    const int cur = Index();
    if (cur < 0 || index == cur) return;
    auto& items = collection_->items_;
    // The target is clamped. With 5 items, moving item 1 to 10 puts it at index 4, which is the
    // end after the erase.
    index = std::clamp(index, 0, static_cast<int>(items.size()) - 1);
    items.erase(items.begin() + cur);
    items.insert(items.begin() + index, this);
    // Passing true makes Update receive nullptr, meaning the whole collection, since the order of
    // items changed.
    Changed(true);
}

TPersistent* TCollectionItem::GetOwner() const { return collection_; }

void TCollectionItem::Changed(bool allItems)
{
    if (collection_ && collection_->updateCount_ == 0) collection_->Update(allItems ? nullptr : this);
}

TCollection::TCollection(TPersistent* owner, const TClassInfo& itemClass) : owner_(owner), itemClass_(&itemClass) {}

TCollection::~TCollection()
{
    // The count stays raised. Clear's own BeginUpdate and EndUpdate bring it back to 1, not 0, so
    // Update is never called during destruction.
    ++updateCount_;  // no notifications while tearing down
    Clear();
}

void TCollection::SetItemClass(const TClassInfo& itemClass)
{
    if (!items_.empty()) throw EListError("Cannot change the item class of a collection that holds items");
    itemClass_ = &itemClass;
}

void TCollection::checkItem(const TObject* made) const
{
    if (!dynamic_cast<const TCollectionItem*>(made)) {
        // The made object is freed before the throw so that it does not leak.
        delete made;
        throw EConvertError("Class " + itemClass_->Name() + " is not a collection item class");
    }
}

TCollectionItem* TCollection::Add() { return Insert(Count()); }

TCollectionItem* TCollection::Insert(int index)
{
    TObject* made = itemClass_->Create();
    checkItem(made);
    auto* item = static_cast<TCollectionItem*>(made);
    // An index out of range is clamped; for example, -3 inserts at the front.
    insertItem(item, std::clamp(index, 0, Count()));
    return item;
}

void TCollection::insertItem(TCollectionItem* item, int index)
{
    items_.insert(items_.begin() + index, item);
    item->collection_ = this;
    // nextId_ only grows, so ids are not reused within one collection.
    item->id_ = nextId_++;
    Changed();
}

void TCollection::removeItem(TCollectionItem* item)
{
    // Items mostly leave from the end (Clear, the last one added): search from there.
    auto it = std::find(items_.rbegin(), items_.rend(), item);
    if (it == items_.rend()) return;
    // std::next(it).base() is the forward iterator to the same element as the reverse iterator it.
    items_.erase(std::next(it).base());
    item->collection_ = nullptr;
    Changed();
}

void TCollection::Delete(int index) { delete Items(index); }

void TCollection::Clear()
{
    if (items_.empty()) return;
    BeginUpdate();
    while (!items_.empty()) delete items_.back();
    EndUpdate();
}

TCollectionItem* TCollection::Items(int index) const
{
    if (index < 0 || index >= Count()) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return items_[static_cast<size_t>(index)];
}

TCollectionItem* TCollection::FindItemID(int id) const
{
    for (TCollectionItem* item : items_) {
        if (item->id_ == id) return item;
    }
    return nullptr;
}

void TCollection::EndUpdate()
{
    // Stops at zero, so an extra EndUpdate leaves the count at 0 and still calls Changed.
    if (updateCount_ > 0) --updateCount_;
    Changed();
}

void TCollection::Changed()
{
    if (updateCount_ == 0) Update(nullptr);
}

void TCollection::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TCollection*>(source)) {
        if (src == this) return;
        // The bracket folds Clear and every Add into one Update at the end; the catch closes the
        // level before the exception leaves.
        BeginUpdate();
        try {
            Clear();
            for (TCollectionItem* item : src->items_) Add()->Assign(item);
        } catch (...) {
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    TPersistent::Assign(source);
}

void TXCollectionItem::Publish(TPublisher<TXCollectionItem>& p) { p.String("Name", &TXCollectionItem::Name); }

void TXCollectionItem::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXCollectionItem*>(source)) {
        Text = src->Text;
        // Name is taken from the source's display name.
        Name = src->GetDisplayName();
        Flag = src->Flag;
        Number = src->Number;
        Value = src->Value;
        return;
    }
    TCollectionItem::Assign(source);
}

void TXCollection::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXCollection*>(source)) {
        if (src == this) return;
        // There is no update bracket here, so Clear notifies once and each Add notifies once more.
        Clear();
        AddFrom(src);
        return;
    }
    TCollection::Assign(source);
}

void TXCollection::AddFrom(const TPersistent* source)
{
    auto* src = dynamic_cast<const TXCollection*>(source);
    if (!src) return;
    const int n = src->Count();  // the source may be this collection
    // Add appends, so indices below n still hold the original items; a collection of 3 copied into
    // itself ends with 6.
    for (int i = 0; i < n; ++i) Add()->Assign(src->Items(i));
}

TCollectionItem* TXCollection::FindByName(const std::string& name) const { return FindCollectionItem(this, name); }

int TXCollection::IndexOfName(const std::string& name) const
{
    TCollectionItem* item = FindByName(name);
    return item ? item->Index() : -1;
}

void TXCollection::UniqueName(const std::string& base, std::string& name) const
{
    name = base;
    // The counter is appended to base, not to the previous try. If "Item" is taken, the next tries
    // are "Item1", then "Item2", until no display name matches under AnsiSameText.
    for (int counter = 1; IndexOfName(name) != -1; ++counter) name = base + std::to_string(counter);
}

TCollectionItem* FindCollectionItem(const TCollection* collection, const std::string& name)
{
    if (!collection) return nullptr;
    for (int i = 0; i < collection->Count(); ++i) {
        TCollectionItem* item = collection->Items(i);
        if (AnsiSameText(item->GetDisplayName(), name)) return item;
    }
    return nullptr;
}

void TXStringItem::Publish(TPublisher<TXStringItem>& p) { p.String("s", &TXStringItem::s); }

void TXStringItem::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXStringItem*>(source)) s = src->s;
    // s is copied first; TXCollectionItem::Assign then copies the shared slots, or falls back to
    // its base for other sources.
    TXCollectionItem::Assign(source);
}

TXStringItem* TXStringCollection::Add(const std::string& name, const std::string& s)
{
    // The item is made from the collection's item class and used as a TXStringItem.
    auto* item = static_cast<TXStringItem*>(TCollection::Add());
    item->SetDisplayName(name);
    item->s = s;
    return item;
}
