// TPersistent: an object that can be assigned from another and that persists through its
// published properties (see XRtti.h) and through binary properties of its own.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "foundation/XRtti.h"

class TStream;

// A binary property defined in code rather than published: the persistence layer writes it
// (as a block of bytes) when HasData is true, and hands the stored bytes to Read.
struct TDefinedProperty {
    std::string Name;
    std::function<void(TStream& from)> Read;
    std::function<void(TStream& to)> Write;
    bool HasData = false;
};
using TDefinedProperties = std::vector<TDefinedProperty>;

class TPersistent : public TObject {
    QB_DECLARE_CLASS(TPersistent)
public:
    // Copies the source's state. The base asks the source to assign itself to this object
    // (AssignTo) and raises EConvertError when neither side knows the other's class.
    virtual void Assign(const TPersistent* source);
    // Adds the binary properties of this object (after those of its base class).
    virtual void DefineProperties(TDefinedProperties& props);
    // The object that owns this one (a collection's owner, an item's collection), if any.
    virtual TPersistent* GetOwner() const { return nullptr; }

protected:
    virtual void AssignTo(TPersistent* dest) const;
    [[noreturn]] void AssignError(const TPersistent* source) const;
};
