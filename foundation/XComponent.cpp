/*
 * Carries out the component model declared in the header. Each component keeps its children in
 * components_ and its parent in owner_, and InsertComponent and RemoveComponent are the only code
 * that changes both together. Renames and inserts are checked by the owner's ValidateRename, which
 * UniqueComponentName also uses to search for a free name. Component lists add themselves as free
 * listeners of what they hold, so a component deleted elsewhere drops out of every list.
 * TXStoredStream carries its byte block through DefineStoredBytes as "Data" or "CData".
 */
#include "foundation/XComponent.h"

#include <algorithm>

#include "foundation/Win1252.h"
#include "foundation/XErrors.h"
#include "foundation/XZStreams.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TComponent, TPersistent)
QB_IMPLEMENT_CLASS(TComponentList, TObject)
QB_IMPLEMENT_CLASS(TXComponentList, TComponentList)
QB_IMPLEMENT_CLASS(TXComponent, TComponent)
QB_IMPLEMENT_CLASS_PUBLISHED(TXStoredStream, TXComponent)

TMemoryStream EmptyStream;

void TComponent::Publish(TPublisher<TComponent>& p)
{
    // The name is written in an object's first line, not as a property line.
    p.String("Name", &TComponent::Name, &TComponent::SetName).StoredIf([](const TComponent&) { return false; });
    // Tag declares 0 as its default value.
    p.Integer("Tag", &TComponent::Tag).WithDefault(0);
}

TComponent::TComponent(TComponent* owner)
{
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Iterates over a copy, so a listener that removes itself or others during ComponentFreed does
    // not break the loop.
    for (TFreeListener* l : std::vector<TFreeListener*>(freeListeners_)) l->ComponentFreed(this);
    while (!components_.empty()) delete components_.back();
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::SetName(const std::string& name)
{
    // Setting the same name again skips validation. A change in case only, such as "edit1" to
    // "Edit1", is validated and passes because the match found is the component itself.
    if (name == name_) return;
    if (owner_) {
        owner_->ValidateRename(this, name_, name);
    } else {
        // Without an owner, the check runs against the component's own children.
        ValidateRename(nullptr, name_, name);
    }
    name_ = name;
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount()) throw EListError("Component index out of bounds");
    return components_[static_cast<size_t>(index)];
}

void TComponent::InsertComponent(TComponent* component)
{
    if (!component || component->owner_ == this) return;
    // The name is checked against this owner's children before the old owner is left. A clash
    // therefore throws while the component is still in its old owner.
    if (!component->name_.empty()) ValidateRename(component, std::string(), component->name_);
    if (component->owner_) component->owner_->RemoveComponent(component);
    components_.push_back(component);
    component->owner_ = this;
}

void TComponent::RemoveComponent(TComponent* component)
{
    auto it = std::find(components_.begin(), components_.end(), component);
    if (it == components_.end()) return;
    components_.erase(it);
    component->owner_ = nullptr;
}

TComponent* TComponent::FindComponent(const std::string& name) const
{
    if (name.empty()) return nullptr;
    for (TComponent* c : components_) {
        // The match ignores case, so "Button1" and "BUTTON1" count as the same name.
        if (AnsiSameText(c->name_, name)) return c;
    }
    return nullptr;
}

bool IsValidIdent(const std::string& s)
{
    if (s.empty()) return false;
    // Only ASCII letters and "_" may start a name, so "_1" is valid while "1a" and "Ä" are not.
    auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; };
    if (!alpha(s[0])) return false;
    return std::all_of(s.begin() + 1, s.end(), [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

void TComponent::ValidateRename(TComponent* component, const std::string&, const std::string& newName) const
{
    // An empty name is always allowed and never clashes.
    if (newName.empty()) return;
    if (!IsValidIdent(newName)) throw EComponentError("\"" + newName + "\" is not a valid component name");
    TComponent* other = FindComponent(newName);
    // Letting the component's own entry pass allows it to keep its name.
    if (other && other != component) throw EComponentError("A component named " + newName + " already exists");
}

void TComponent::AddFreeListener(TFreeListener* l)
{
    // A listener is added only once, however often it is registered.
    if (std::find(freeListeners_.begin(), freeListeners_.end(), l) == freeListeners_.end()) freeListeners_.push_back(l);
}

void TComponent::RemoveFreeListener(TFreeListener* l)
{
    freeListeners_.erase(std::remove(freeListeners_.begin(), freeListeners_.end(), l), freeListeners_.end());
}

TComponentList::~TComponentList() { Clear(); }

int TComponentList::Add(TComponent* c)
{
    Insert(Count(), c);
    return Count() - 1;
}

void TComponentList::Insert(int index, TComponent* c)
{
    if (index < 0 || index > Count()) throw EListError("Component list index out of bounds");
    items_.insert(items_.begin() + index, c);
    // The same component may sit in the list more than once. Re-adding the listener has no effect
    // because AddFreeListener ignores duplicates.
    if (c) c->AddFreeListener(this);
}

void TComponentList::Delete(int index)
{
    TComponent* c = Items(index);
    items_.erase(items_.begin() + index);
    if (!c) return;
    // Another entry for the same component keeps the listener alive and stops the delete. This
    // avoids a double delete when the component appears twice.
    if (IndexOf(c) < 0) c->RemoveFreeListener(this);
    if (ownsObjects_ && IndexOf(c) < 0) delete c;
}

TComponent* TComponentList::Extract(TComponent* c)
{
    const int i = IndexOf(c);
    if (i < 0) return nullptr;
    items_.erase(items_.begin() + i);
    // Only the first occurrence is taken out. The component is returned even when other entries
    // remain.
    if (c && IndexOf(c) < 0) c->RemoveFreeListener(this);
    return c;
}

int TComponentList::Remove(TComponent* c)
{
    const int i = IndexOf(c);
    if (i >= 0) Delete(i);
    return i;
}

void TComponentList::Clear()
{
    while (!items_.empty()) Delete(Count() - 1);
}

TComponent* TComponentList::Items(int index) const
{
    if (index < 0 || index >= Count()) throw EListError("Component list index out of bounds");
    return items_[static_cast<size_t>(index)];
}

int TComponentList::IndexOf(const TComponent* c) const
{
    auto it = std::find(items_.begin(), items_.end(), c);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

void TComponentList::ComponentFreed(TComponent* component)
{
    // Removes every entry of the freed component without deleting it, since its destructor is
    // already running.
    items_.erase(std::remove(items_.begin(), items_.end(), component), items_.end());
}

int TXComponentList::AddUnique(TComponent* c)
{
    const int i = IndexOf(c);
    return i >= 0 ? i : Add(c);
}

void TXComponent::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXComponent*>(source)) {
        Text = src->Text;
        Flag = src->Flag;
        Number = src->Number;
        Value = src->Value;
        return;
    }
    TComponent::Assign(source);
}

bool UniqueComponentName(TComponent* component, const std::string& base, std::string& name)
{
    // Candidates are base + counter; a base that is no identifier can never pass, and a
    // bound keeps a rename check that refuses everything from looping for ever.
    constexpr int MaxTries = 100000;
    name.clear();
    if (!component || !IsValidIdent(base)) {
        XError.SetError(xeUnspecified, 0, "No valid component name from \"" + base + "\"", false);
        return false;
    }
    std::string candidate = base;
    // With base "Edit" and Edit and Edit1 taken, the loop tries Edit, then Edit1, then settles on
    // Edit2.
    for (int counter = 1; counter <= MaxTries; ++counter) {
        try {
            if (component->Owner()) {
                component->Owner()->ValidateRename(component, component->Name(), candidate);
            } else {
                component->ValidateRename(nullptr, component->Name(), candidate);
            }
            name = candidate;
            return true;
        } catch (const std::exception&) {
            candidate = base + std::to_string(counter);
        }
    }
    XError.SetError(xeUnspecified, 0, "No free component name for \"" + base + "\"", false);
    return false;
}

void TXStoredStream::Publish(TPublisher<TXStoredStream>& p)
{
    p.Boolean("Compressed", &TXStoredStream::Compressed);
    p.String("Version", &TXStoredStream::Version);
    p.Float("TimeStamp", &TXStoredStream::TimeStamp);
}

void TXStoredStream::Assign(const TPersistent* source)
{
    if (auto* src = dynamic_cast<const TXStoredStream*>(source)) {
        // Assigning from itself would clear the bytes it is about to copy, so the copy is skipped.
        // The fields after the copy are still set.
        if (src != this) {
            bin_.Clear();
            bin_.WriteString(src->bin_.DataString());
            bin_.SetPosition(0);
        }
        Compressed = src->Compressed;
        Version = src->Version;
        TimeStamp = src->TimeStamp;
    }
    // This also copies Text, Flag, Number and Value. For a source that is not a TXStoredStream, it
    // is the only step taken.
    TXComponent::Assign(source);
}

void TXStoredStream::DefineProperties(TDefinedProperties& props)
{
    TXComponent::DefineProperties(props);
    DefineStoredBytes(props, bin_, Compressed);
}

void DefineStoredBytes(TDefinedProperties& props, TMemoryStream& bin, bool compressed)
{
    props.push_back({"Data",
                     [&bin](TStream& from) {
                         bin.Clear();
                         bin.CopyFrom(from, 0);
                         // Rewinds so that later reads of bin start at its first byte.
                         bin.SetPosition(0);
                     },
                     [&bin](TStream& to) { to.WriteString(bin.DataString()); },
                     bin.Size() > 0 && !compressed});
    // "CData": one zlib stream at the default level. A damaged or cut-off stream, or one that
    // would inflate beyond MaxStoredBytes, raises EDecompressionError to the reader.
    props.push_back({"CData",
                     [&bin](TStream& from) {
                         bin.Clear();
                         TXDecompressionStream z(from);
                         z.SetOutputLimit(MaxStoredBytes);
                         z.ReadToStream(bin, nullptr, 0);
                         bin.SetPosition(0);
                     },
                     [&bin](TStream& to) {
                         TXCompressionStream z(2, to);
                         z.CopyFrom(bin, nullptr, 0);
                         // Finish completes the zlib stream. After the copy, bin is rewound so its
                         // next reader starts at the first byte.
                         z.Finish();
                         bin.SetPosition(0);
                     },
                     bin.Size() > 0 && compressed});
}
