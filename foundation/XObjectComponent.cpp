/*
 * Wraps one persistent object as the published Obj property of a component, so that any such
 * object can be stored as object text. Saving hands the object to SetObj, which takes its class
 * name, and then writes the whole text of the wrapper. Loading reads the text and parses it into a
 * tree. It then picks the class, which is the given class, the preset object's class, or the one
 * the ObjClassName line names. fill makes or reuses the object and applies the tree's lines to the
 * wrapper, and the Obj.* paths reach the object through that property. Every load ends in endLoad,
 * which frees an object a failed load made and records the result in XError.
 */
#include "foundation/XObjectComponent.h"

#include "foundation/Win1252.h"
#include "foundation/XErrors.h"
#include "foundation/XObjectText.h"

QB_IMPLEMENT_CLASS_PUBLISHED(TXObjectComponent, TComponent)

namespace {

// The registered persistent class of that name, or nullptr.
const TClassInfo* findPersistentClass(const std::string& name)
{
    const TClassInfo* cls = FindClass(name);
    // A registered class that does not descend from TPersistent counts as not found, so
    // SetObjClassName raises for it just as for an unknown name.
    if (!cls || !cls->InheritsFrom(TPersistent::StaticClass())) return nullptr;
    return cls;
}

// The bytes from the current position to the end, so size 100 at position 40 gives 60 bytes. A
// negative position, or one at or past the end, gives an empty text. The string shrinks to the
// count Read returns, so a short read leaves no trailing zero bytes.
std::string readRest(TStream& stream)
{
    std::string text;
    const int64_t pos = stream.Position();
    const int64_t size = stream.Size();
    if (pos < 0 || size <= pos) return text;
    text.resize(static_cast<size_t>(size - pos));
    text.resize(static_cast<size_t>(stream.Read(text.data(), size - pos)));
    return text;
}

// Parses wrapped object text; raises EObjectTextError when it is not object text.
TOTObject parseWrapped(const std::string& text)
{
    TOTObject tree;
    std::string error;
    if (!ParseObjectText(text, tree, error)) throw EObjectTextError("Wrapped object: " + error);
    return tree;
}

// The parsed form of text. Wrapped objects are mostly flat (one line per property), and a
// load may follow many thousands of others: the flat reader refills the tree of the last
// load in place, the general parser takes everything else.
TOTObject parseWrapped(const std::string& text, TOTObject&& reuse)
{
    // Takes the spare tree's storage. When the flat reader refuses the text, the general parser
    // builds a fresh tree and the reused one is dropped.
    TOTObject tree = std::move(reuse);
    if (ParseFlatObjectText(text, tree)) return tree;
    return parseWrapped(text);
}

// The tree kept for the next load (taken by the running one, so a load inside a load gets
// an empty one).
TOTObject& spareTree()
{
    // thread_local, so each thread keeps its own spare.
    static thread_local TOTObject spare;
    return spare;
}

// The ObjClassName value of a parsed wrapper, empty when there is none.
std::string wrappedClassName(const TOTObject& tree)
{
    for (const TOTProperty& p : tree.props) {
        // Names match ignoring case, and the first such line wins. Only a string value counts, so
        // ObjClassName = 7 gives an empty name.
        if (AnsiSameText(p.name, "ObjClassName") && p.value.kind == TOTValue::String) return p.value.s;
    }
    return std::string();
}

}  // namespace

TXObjectComponent::~TXObjectComponent() = default;

void TXObjectComponent::Publish(TPublisher<TXObjectComponent>& p)
{
    p.String("ObjClassName", &TXObjectComponent::ObjClassName, &TXObjectComponent::SetObjClassName);
    // Obj has only a getter, so read lines reach the object through Obj.<property> paths and never
    // replace it.
    p.Object("Obj", [](const TXObjectComponent& o) { return o.obj_; });
}

void TXObjectComponent::SetObjClassName(const std::string& name)
{
    // While loading, the text's own ObjClassName line is applied to the wrapper as well. Ignoring
    // it here keeps the class chosen before fill, and the object fill made.
    if (loading_ || AnsiSameText(name, className_)) return;
    // Obj is forgotten, not freed.
    obj_ = nullptr;
    created_ = false;
    if (name.empty()) {
        class_ = nullptr;
        className_.clear();
        return;
    }
    const TClassInfo* cls = findPersistentClass(name);
    if (!cls) throw EClassNotFound("Class " + name + " not found");
    class_ = cls;
    // The registered name is stored, not the spelling that was given.
    className_ = cls->Name();
}

void TXObjectComponent::SetObjClass(const TClassInfo* cls)
{
    // Classes are compared by pointer. A nil class clears both the class and the name.
    if (loading_ || cls == class_) return;
    obj_ = nullptr;
    created_ = false;
    class_ = cls;
    className_ = cls ? cls->Name() : std::string();
}

void TXObjectComponent::SetObj(TPersistent* obj)
{
    obj_ = obj;
    // An object handed in is marked as not made here, so dropCreated never frees it.
    created_ = false;
    class_ = obj ? &obj->ClassType() : nullptr;
    className_ = obj ? obj->ClassName() : std::string();
}

void TXObjectComponent::PresetObj(TPersistent* obj)
{
    SetObj(obj);
    // A nil object turns preset off again. This is the only place preset_ is set.
    preset_ = obj != nullptr;
}

bool TXObjectComponent::CreateObj(const TClassInfo* cls)
{
    if (!cls) return false;
    // With a preset object the class is not checked at all, and fill applies the text to the
    // preset object whatever its class.
    if (preset_) return true;
    if (!cls->InheritsFrom(TPersistent::StaticClass()) || !cls->CanCreate()) return false;
    // Each failed check returns false, which fill turns into EClassNotFound. A text naming a class
    // outside RequiredClass therefore fails like an unknown one.
    if (RequiredClass && !cls->InheritsFrom(*RequiredClass)) return false;
    try {
        // The static_cast relies on the InheritsFrom(TPersistent) check above.
        obj_ = static_cast<TPersistent*>(cls->Create());
        created_ = true;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void TXObjectComponent::dropCreated()
{
    // Only an object this wrapper made is deleted. A preset or handed-in object is just forgotten.
    if (created_) delete obj_;
    created_ = false;
    obj_ = nullptr;
}

bool TXObjectComponent::SaveObj(TStream& stream, bool raise)
{
    bool ok = false;
    try {
        // The stream is emptied first, so a longer earlier content leaves no tail after the new
        // text.
        stream.SetSize(0);
        stream.SetPosition(0);
        ComponentToTextStream(*this, stream);
        ok = true;
    } catch (const std::exception&) {
        ok = false;
    }
    // XError gets the outcome under xeWrite on success as well as on failure, and raise is passed
    // on to it.
    XError.SetResult(ok, xeWrite, 0, std::string(), raise);
    return ok;
}

bool TXObjectComponent::SaveObject(TPersistent* obj, TStream& stream, bool raise)
{
    // SetObj also sets the class name that the saved text carries for LoadFromText.
    SetObj(obj);
    return SaveObj(stream, raise);
}

void TXObjectComponent::fill(const TOTObject& tree)
{
    if (!CreateObj(class_)) {
        const std::string name = className_.empty() ? std::string("no class") : "class " + className_;
        throw EClassNotFound("Wrapped object: cannot make an object of " + name + " here");
    }
    // loading_ blocks SetObjClassName and SetObjClass while the tree's lines, ObjClassName among
    // them, are applied to the wrapper. If the apply throws, endLoad resets the flag.
    loading_ = true;
    ApplyObjectTextProperties(*this, tree.props);
    loading_ = false;
}

bool TXObjectComponent::endLoad(bool ok, const std::string& message, bool raise)
{
    // A preset object survives a failure because the caller owns it. Only an object made during
    // this load is freed.
    if (!ok && !preset_) dropCreated();
    loading_ = false;
    XError.SetResult(ok, xeRead, 0, message, raise);
    return ok;
}

bool TXObjectComponent::LoadObj(TStream& stream, const TClassInfo* cls, bool raise)
{
    std::string text;
    try {
        // Reads the whole stream from position 0, unlike LoadFromStream, which starts at the
        // current position.
        stream.SetPosition(0);
        text = readRest(stream);
    } catch (const std::exception& e) {
        return endLoad(false, e.what(), raise);
    }
    return LoadObjText(text, cls, raise);
}

bool TXObjectComponent::LoadObjText(const std::string& text, const TClassInfo* cls, bool raise)
{
    bool ok = true;
    std::string failure;
    try {
        // The class is taken before parsing, so a text that fails to parse still leaves the
        // wrapper set to cls.
        if (!preset_) SetObjClass(cls);
        // The spare tree is taken for the parse and given back only when the load succeeds. After
        // an exception the next load starts with an empty spare.
        TOTObject tree = parseWrapped(text, std::move(spareTree()));
        fill(tree);
        spareTree() = std::move(tree);
    } catch (const std::exception& e) {
        ok = false;
        failure = e.what();
    }
    return endLoad(ok, failure, raise);
}

bool TXObjectComponent::LoadFromText(const std::string& text, bool raise)
{
    bool ok = true;
    std::string failure;
    try {
        TOTObject tree = parseWrapped(text, std::move(spareTree()));
        // An unknown name raises EClassNotFound, which is caught below as a failed load. A missing
        // or empty ObjClassName leaves no class, and fill then fails with 'no class'.
        if (!preset_) SetObjClassName(wrappedClassName(tree));
        fill(tree);
        spareTree() = std::move(tree);
    } catch (const std::exception& e) {
        ok = false;
        failure = e.what();
    }
    return endLoad(ok, failure, raise);
}

bool TXObjectComponent::LoadFromStream(TStream& stream, bool raise)
{
    // XError is cleared first. The inner load reports with DefaultRaise, and the caller's raise
    // applies only to the final SetResultFirst.
    XError.Clear();
    bool ok = false;
    try {
        ok = LoadFromText(readRest(stream), DefaultRaise);
    } catch (const std::exception&) {
        ok = false;
    }
    XError.SetResultFirst(ok, xeRead, 0, std::string(), raise);
    return ok;
}

bool TXObjectComponent::LoadCollectionItem(TCollection& collection, TStream& stream, bool raise)
{
    std::string text;
    try {
        stream.SetPosition(0);
        text = readRest(stream);
    } catch (const std::exception&) {
        // The result is recorded here directly, because no item has been added yet and there is
        // nothing for a load to undo.
        XError.SetResult(false, xeRead, 0, std::string(), raise);
        return false;
    }
    return LoadCollectionItem(collection, text, raise);
}

bool TXObjectComponent::LoadCollectionItem(TCollection& collection, const std::string& text, bool raise)
{
    bool ok = false;
    TCollectionItem* item = nullptr;
    try {
        item = collection.Add();
        // The new item is preset, so LoadObjText fills it instead of making an object, and the
        // item class is only passed along.
        PresetObj(item);
        ok = LoadObjText(text, &collection.ItemClass(), DefaultRaise);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok && item) {
        delete item;
        // Obj is cleared so it no longer points at the deleted item. preset_ stays set.
        obj_ = nullptr;
    }
    XError.SetResult(ok, xeRead, 0, std::string(), raise);
    return ok;
}

bool SaveWrappedObject(TPersistent* object, TStream& stream, bool raise)
{
    TXObjectComponent wrapper;
    return wrapper.SaveObject(object, stream, raise);
}

bool LoadWrappedObject(TPersistent& object, TStream& stream, bool raise)
{
    TXObjectComponent wrapper;
    // The preset makes the load fill the given object itself, so the class argument is not used to
    // make one.
    wrapper.PresetObj(&object);
    return wrapper.LoadObj(stream, &object.ClassType(), raise);
}
