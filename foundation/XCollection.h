// Owned collections of items: the class library's TCollection/TCollectionItem and the
// system's TXCollection/TXCollectionItem with name lookup, plus the string collection.
// A collection owns its items: deleting the collection deletes them, deleting an item
// removes it from its collection. New items are made through the item class's factory, so a
// collection of a descendant class makes descendants. GUI thread only.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/XPersistent.h"

class TCollection;

class TCollectionItem : public TPersistent {
    QB_DECLARE_CLASS(TCollectionItem)
public:
    TCollectionItem() = default;
    ~TCollectionItem() override;

    TCollection* Collection() const { return collection_; }
    // Moves the item into another collection (nullptr: detaches; the caller then owns it).
    void SetCollection(TCollection* c);
    int Index() const;
    void SetIndex(int index);
    int ID() const { return id_; }

    virtual std::string GetDisplayName() const { return ClassName(); }
    virtual void SetDisplayName(const std::string&) {}
    TPersistent* GetOwner() const override;

protected:
    void Changed(bool allItems);

private:
    friend class TCollection;
    TCollection* collection_ = nullptr;
    int id_ = 0;
};

class TCollection : public TPersistent {
    QB_DECLARE_CLASS(TCollection)
public:
    TCollection() : TCollection(nullptr, TCollectionItem::StaticClass()) {}
    TCollection(TPersistent* owner, const TClassInfo& itemClass);
    ~TCollection() override;

    const TClassInfo& ItemClass() const { return *itemClass_; }
    // Only while the collection is empty (used after virtual construction).
    void SetItemClass(const TClassInfo& itemClass);
    void SetOwner(TPersistent* owner) { owner_ = owner; }
    TPersistent* GetOwner() const override { return owner_; }

    // A new item of the item class, appended (Add) or placed at index (Insert).
    TCollectionItem* Add();
    TCollectionItem* Insert(int index);
    void Delete(int index);
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    // The item at index; raises EListError when out of range.
    TCollectionItem* Items(int index) const;
    template <class T>
    T* ItemsAs(int index) const { return static_cast<T*>(Items(index)); }
    TCollectionItem* FindItemID(int id) const;
    // Puts the items in the order of less (a strict weak ordering).
    template <class Less>
    void Sort(Less less) { std::stable_sort(items_.begin(), items_.end(), less); Changed(); }

    void BeginUpdate() { ++updateCount_; }
    void EndUpdate();
    int UpdateCount() const { return updateCount_; }

    // Replaces the items by copies of the source's items.
    void Assign(const TPersistent* source) override;

protected:
    // Called when an item (nullptr: the whole collection) changed and no update is pending.
    virtual void Update(TCollectionItem*) {}
    void Changed();

private:
    friend class TCollectionItem;
    void insertItem(TCollectionItem* item, int index);
    void removeItem(TCollectionItem* item);
    void checkItem(const TObject* made) const;

    TPersistent* owner_ = nullptr;
    const TClassInfo* itemClass_;
    std::vector<TCollectionItem*> items_;
    int nextId_ = 0;
    int updateCount_ = 0;
};

// The system's collection item: a Name (published; it is the display name), a second text
// that descendants republish under their own name, and three general slots.
class TXCollectionItem : public TCollectionItem {
    QB_DECLARE_CLASS(TXCollectionItem)
public:
    std::string Name;
    std::string Text;
    bool Flag = true;
    int32_t Number = -1;
    uint32_t Value = 0;

    void Assign(const TPersistent* source) override;
    std::string GetDisplayName() const override { return Name; }
    void SetDisplayName(const std::string& v) override { Name = v; }
    virtual void Reset() {}

    static void Publish(TPublisher<TXCollectionItem>& p);
};

class TXCollection : public TCollection {
    QB_DECLARE_CLASS(TXCollection)
public:
    TXCollection() : TCollection(nullptr, TXCollectionItem::StaticClass()) {}
    TXCollection(TPersistent* owner, const TClassInfo& itemClass) : TCollection(owner, itemClass) {}

    void Assign(const TPersistent* source) override;
    // Appends a copy of every item of source (a TXCollection; anything else is ignored).
    virtual void AddFrom(const TPersistent* source);
    // The first item whose display name equals name, ignoring case; nullptr when none.
    TCollectionItem* FindByName(const std::string& name) const;
    int IndexOfName(const std::string& name) const;
    // base, or base followed by 1, 2, ... : the first that no item is named (ignoring case).
    void UniqueName(const std::string& base, std::string& name) const;
};

// FindByName for any collection.
TCollectionItem* FindCollectionItem(const TCollection* collection, const std::string& name);

class TXStringItem : public TXCollectionItem {
    QB_DECLARE_CLASS(TXStringItem)
public:
    std::string s;
    void Assign(const TPersistent* source) override;
    static void Publish(TPublisher<TXStringItem>& p);
};

class TXStringCollection : public TXCollection {
    QB_DECLARE_CLASS(TXStringCollection)
public:
    TXStringCollection() : TXCollection(nullptr, TXStringItem::StaticClass()) {}
    explicit TXStringCollection(TPersistent* owner) : TXCollection(owner, TXStringItem::StaticClass()) {}
    TXStringItem* Items(int index) const { return ItemsAs<TXStringItem>(index); }
    TXStringItem* Add(const std::string& name, const std::string& s);
};
