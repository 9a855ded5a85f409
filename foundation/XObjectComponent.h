// TXObjectComponent: the wrapper that carries one persistent object (a header object, a
// collection item, a member of an object list) inside the object text of a component, so
// that any persistent object can be stored where the formats expect object text:
//
//   object TXObjectComponent
//     ObjClassName = 'TXB'
//     Obj.Name = 'and'
//     Obj.Ping.PingInterval = 7
//   end
//
// Ownership: the wrapper never owns Obj. An object created by a load (LoadFromText,
// LoadFromStream, LoadObj without a preset object) belongs to the caller, who takes it from
// Obj(); when such a load fails the wrapper frees what it created and Obj() is nil.
// A wrapper lives for one wrap or unwrap. GUI thread (reports through XError).
// Failure: the operations return false and record code 14 (saving) or 13 (loading);
// SetObjClassName raises EClassNotFound for a class that is not registered.
#pragma once

#include <string>

#include "foundation/XCollection.h"
#include "foundation/XComponent.h"
#include "foundation/XObjectTextParse.h"
#include "foundation/XStreams.h"

class TXObjectComponent : public TComponent {
    QB_DECLARE_CLASS(TXObjectComponent)
public:
    TXObjectComponent() = default;
    explicit TXObjectComponent(TComponent* owner) : TComponent(owner) {}
    ~TXObjectComponent() override;

    const std::string& ObjClassName() const { return className_; }
    // Ignored while loading or when the name is the current one (ignoring case). Otherwise
    // forgets Obj and looks the class up among the registered persistent classes; an empty
    // name clears the class. Raises EClassNotFound for a name that is not registered.
    void SetObjClassName(const std::string& name);
    const TClassInfo* ObjClass() const { return class_; }
    // Ignored while loading or when the class is the current one; else forgets Obj and
    // takes the class and its name.
    void SetObjClass(const TClassInfo* cls);
    TPersistent* Obj() const { return obj_; }
    // Takes the object's class and class name (empty and nil for nil).
    void SetObj(TPersistent* obj);
    // Puts an existing object in Obj to be filled by the next load instead of a new one.
    // The preset stays for the wrapper's life.
    void PresetObj(TPersistent* obj);
    bool Preset() const { return preset_; }
    bool Loading() const { return loading_; }
    // When set, a load that would create an object (not fill a preset one) accepts only this
    // class and its descendants: a text naming another class fails like an unknown one.
    const TClassInfo* RequiredClass = nullptr;

    // A new instance of cls into Obj (true at once when an object is preset). The class's
    // factory makes it (a collection item without a collection). False for nil, for a class
    // that is no persistent class or cannot be made, and on any exception.
    virtual bool CreateObj(const TClassInfo* cls);

    // Empties the stream and writes the wrapper's object text into it. Code 14.
    bool SaveObj(TStream& stream, bool raise);
    bool SaveObject(TPersistent* obj, TStream& stream, bool raise);
    // Reads the object text of the whole stream (from position 0) into Obj: the preset
    // object, or a new instance of cls. Code 13.
    bool LoadObj(TStream& stream, const TClassInfo* cls, bool raise);
    // The same for the object text itself.
    bool LoadObjText(const std::string& text, const TClassInfo* cls, bool raise);
    // Reads text into Obj: the preset object, or a new object of the class the text names in
    // its ObjClassName line (which must be registered). Code 13.
    bool LoadFromText(const std::string& text, bool raise);
    // XError.Clear, then LoadFromText of the rest of the stream from its position.
    bool LoadFromStream(TStream& stream, bool raise);
    // Adds a new item to the collection and reads the stream into it; on failure the item is
    // deleted again and the collection holds what it held before. Obj() is the new item.
    bool LoadCollectionItem(TCollection& collection, TStream& stream, bool raise);
    // The same for the object text itself.
    bool LoadCollectionItem(TCollection& collection, const std::string& text, bool raise);

    static void Publish(TPublisher<TXObjectComponent>& p);

private:
    // Frees Obj when this wrapper made it and no caller has taken it yet.
    void dropCreated();
    // Makes Obj (unless preset) and applies the parsed properties to the wrapper; raises
    // EClassNotFound when no object can be made.
    void fill(const TOTObject& tree);
    // The common end of the loads: a failed load frees what it made; code 13.
    bool endLoad(bool ok, const std::string& message, bool raise);

    std::string className_;
    const TClassInfo* class_ = nullptr;
    TPersistent* obj_ = nullptr;
    bool created_ = false;  // obj_ was made by CreateObj during the running load
    bool preset_ = false;
    bool loading_ = false;
};

// Wraps object into its object text: the text is written into stream (emptied first).
// Code 14 on failure.
bool SaveWrappedObject(TPersistent* object, TStream& stream, bool raise);
// Reads the object text of the whole stream into the existing object. Code 13.
bool LoadWrappedObject(TPersistent& object, TStream& stream, bool raise);
