// Components: named objects that own other components (deleting an owner deletes what it
// owns), the non-owning-by-choice component list that forgets components when they are
// deleted, the system's TXComponent and TXStoredStream (a block of bytes carried in a
// component's stored form, raw as "Data" or zlib-compressed as "CData").
// GUI thread only. Renaming to an invalid or taken name raises EComponentError.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/XPersistent.h"
#include "foundation/XStreams.h"
#include "foundation/XTypes.h"

class TComponent;

// Told when a component it watches is deleted.
class TFreeListener {
public:
    virtual void ComponentFreed(TComponent* component) = 0;

protected:
    ~TFreeListener() = default;
};

class TComponent : public TPersistent {
    QB_DECLARE_CLASS(TComponent)
public:
    TComponent() = default;
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    const std::string& Name() const { return name_; }
    // Renames after ValidateRename (by the owner, or by the component itself without one).
    void SetName(const std::string& name);
    int32_t Tag = 0;

    TComponent* Owner() const { return owner_; }
    TPersistent* GetOwner() const override { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const;
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    // The owned component of that name (ignoring case); nullptr when none.
    TComponent* FindComponent(const std::string& name) const;

    // Raises EComponentError when newName is not a valid identifier or another owned
    // component holds it already.
    virtual void ValidateRename(TComponent* component, const std::string& curName, const std::string& newName) const;

    void AddFreeListener(TFreeListener* l);
    void RemoveFreeListener(TFreeListener* l);

    static void Publish(TPublisher<TComponent>& p);

private:
    std::string name_;
    TComponent* owner_ = nullptr;
    std::vector<TComponent*> components_;
    std::vector<TFreeListener*> freeListeners_;
};

// True when s is a valid identifier: a letter or "_" first, then letters, digits or "_".
bool IsValidIdent(const std::string& s);

// A list of components that, by default, owns them; a component deleted elsewhere leaves
// the list by itself.
class TComponentList : public TObject, private TFreeListener {
    QB_DECLARE_CLASS(TComponentList)
public:
    explicit TComponentList(bool ownsObjects = true) : ownsObjects_(ownsObjects) {}
    ~TComponentList() override;

    int Add(TComponent* c);
    void Insert(int index, TComponent* c);
    void Delete(int index);
    // Takes the component out without deleting it.
    TComponent* Extract(TComponent* c);
    int Remove(TComponent* c);
    void Clear();
    int Count() const { return static_cast<int>(items_.size()); }
    TComponent* Items(int index) const;
    int IndexOf(const TComponent* c) const;
    bool OwnsObjects() const { return ownsObjects_; }

private:
    void ComponentFreed(TComponent* component) override;
    bool ownsObjects_;
    std::vector<TComponent*> items_;
};

class TXComponentList : public TComponentList {
    QB_DECLARE_CLASS(TXComponentList)
public:
    using TComponentList::TComponentList;
    // Adds the component unless the list holds it already; returns its index.
    int AddUnique(TComponent* c);
};

class TXComponent : public TComponent {
    QB_DECLARE_CLASS(TXComponent)
public:
    TXComponent() = default;
    explicit TXComponent(TComponent* owner) : TComponent(owner) {}
    std::string Text;
    bool Flag = true;
    int32_t Number = -1;
    uint32_t Value = 0;

    void Assign(const TPersistent* source) override;
    virtual void Reset() {}
};

// Tries base, base1, base2, ... until the rename check of the component's owner (or of the
// component itself) accepts one. A base that is no valid identifier, or no accepted
// candidate within the bound, records code 2 in XError and returns false with name empty.
bool UniqueComponentName(TComponent* component, const std::string& base, std::string& name);

class TXStoredStream : public TXComponent {
    QB_DECLARE_CLASS(TXStoredStream)
public:
    TXStoredStream() = default;
    explicit TXStoredStream(TComponent* owner) : TXComponent(owner) {}

    TMemoryStream& BinStream() { return bin_; }
    const TMemoryStream& BinStream() const { return bin_; }
    bool Compressed = false;
    std::string Version;
    TDateTime TimeStamp = 0;

    void Assign(const TPersistent* source) override;
    void DefineProperties(TDefinedProperties& props) override;
    static void Publish(TPublisher<TXStoredStream>& p);

private:
    TMemoryStream bin_;
};

// The two binary properties of a block of bytes carried in a component's stored form: "Data"
// holds the bytes as they are, "CData" one zlib stream of them at the default level. Only the
// one that compressed selects is written, and neither when bin is empty; reading either
// replaces the bytes of bin. bin must outlive the property table.
inline constexpr int64_t MaxStoredBytes = int64_t(256) << 20;  // the most "CData" may inflate to
void DefineStoredBytes(TDefinedProperties& props, TMemoryStream& bin, bool compressed);

// A shared empty stream handed out where a stream must be returned and none exists.
// Never freed or written by callers.
extern TMemoryStream EmptyStream;
