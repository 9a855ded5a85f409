// The roots of the system's data objects: TXObject (named persistent object with general
// slots), TXChangeableObject (reports changes, with update nesting), TXThreadableObject
// (with a lock), and the object lists that clone their members by class. Includes the
// collections and components so one include gives the whole family.
// All but TXThreadableObject belong to the GUI thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/XCollection.h"
#include "foundation/XComponent.h"
#include "foundation/XPersistent.h"
#include "foundation/XTypes.h"

class TXObject : public TPersistent {
    QB_DECLARE_CLASS(TXObject)
public:
    TXObject() = default;
    std::string Text;
    std::string Name;
    bool Flag = true;
    int32_t Number = -1;
    uint32_t Value = 0;

    // Copies Text, Flag, Number and Value (never Name) from a TXObject.
    void Assign(const TPersistent* source) override;
    // Puts the object's own fields back to their initial state (descendants).
    virtual void Reset() {}
};

class TXChangeableObject : public TXObject {
    QB_DECLARE_CLASS(TXChangeableObject)
public:
    TNotifyEvent OnChange;
    int32_t UpdateCount() const { return updateCount_; }

    // Fires OnChange unless an update is pending.
    virtual void Changed();
    virtual void BeginUpdate();
    // Ends one level of updating and calls Changed: the outermost EndUpdate always fires
    // OnChange once, whether or not anything changed in between.
    virtual void EndUpdate();

private:
    int32_t updateCount_ = 0;
};

class TXThreadableObject : public TXChangeableObject {
    QB_DECLARE_CLASS(TXThreadableObject)
public:
    void Lock();
    void Unlock();
    // May be read without the lock.
    int32_t LockCount() const { return lockCount_.load(); }

private:
    std::recursive_mutex lock_;
    std::atomic<int32_t> lockCount_{0};
};

// A list of objects that frees its members when it owns them.
class TObjectList : public TObject {
    QB_DECLARE_CLASS(TObjectList)
public:
    explicit TObjectList(bool ownsObjects = true) : ownsObjects_(ownsObjects) {}
    ~TObjectList() override;

    int Add(TObject* o);
    void Insert(int index, TObject* o);
    void Delete(int index);
    int Remove(TObject* o);
    TObject* Extract(TObject* o);
    // Puts o in place of member index and returns the member it replaced, which is not freed.
    TObject* Replace(int index, TObject* o);
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    TObject* Items(int index) const;
    int IndexOf(const TObject* o) const;
    bool OwnsObjects() const { return ownsObjects_; }
    void SetOwnsObjects(bool v) { ownsObjects_ = v; }

private:
    bool ownsObjects_;
    std::vector<TObject*> items_;
};

class TXObjectList : public TObjectList {
    QB_DECLARE_CLASS(TXObjectList)
public:
    explicit TXObjectList(bool ownsObjects = true) : TObjectList(ownsObjects) {}
    // For each TXObject member of source, in order, appends a new instance of the member's
    // own class assigned from it; other members are skipped.
    virtual void AddFrom(const TObjectList* source);
    // Clear, then AddFrom.
    virtual void Assign(const TObjectList* source);
};
