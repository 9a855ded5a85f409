// The reflection core: the root class TObject, the class registry (name -> factory and
// parent, for virtual construction) and the ordered table of published properties of each
// class. Object text, the filers, property paths, Assign-by-name and CopyProperties all work
// through this one mechanism.
//
// How a class declares itself and its published properties:
//
//   // header
//   class TMyItem : public TXCollectionItem {
//       QB_DECLARE_CLASS(TMyItem)
//   public:
//       int32_t Size = 0;
//       TMyKind Kind = mkPlain;
//       std::string Subject() const;          // accessor pair, if needed
//       void SetSubject(const std::string&);
//       static void Publish(TPublisher<TMyItem>& p);
//   };
//
//   // source
//   QB_IMPLEMENT_CLASS_PUBLISHED(TMyItem, TXCollectionItem)
//   void TMyItem::Publish(TPublisher<TMyItem>& p)
//   {
//       p.Integer("Size", &TMyItem::Size);
//       p.Enum("Kind", &TMyItem::Kind, MyKindInfo);                // names in a TEnumInfo
//       p.String("Subject", &TMyItem::Subject, &TMyItem::SetSubject);
//       p.Boolean("Flag", &TMyItem::Flag).StoredIf([](const TMyItem& o) { return o.Size > 0; });
//   }
//
// A class without properties of its own uses QB_IMPLEMENT_CLASS(T, Parent). The properties of
// the base class come first, then each class's in the order Publish declares them. A class
// with a public default constructor gets a factory, so FindClass(name)->Create() makes one.
// Ownership: the registry holds class descriptions for the whole process; objects made by a
// factory belong to the caller. Not thread-safe after start-up registration (read-only then).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "foundation/XExceptions.h"

class TObject;
class TPersistent;
class TStream;
class TClassInfo;

// Kinds of published properties. Boolean and character values are ordinal; a date-time is a
// Float. An Object property holds a persistent object (a nested object, a collection or a
// string list) that is written through its own properties.
enum class TPropKind { Integer, Int64, Char, Enumeration, Set, Float, String, Object };

// The names of an enumeration's values, index = ordinal. Also describes the element type of
// a set property (bit n = value n).
struct TEnumInfo {
    std::string TypeName;
    std::vector<std::string> Names;
    // Ordinal of a name (case-insensitive), -1 when unknown.
    int IndexOf(std::string_view name) const;
};

extern const TEnumInfo BooleanInfo;  // False, True

// One published property: its name, kind and typed accessors on the generic object.
struct TPropInfo {
    std::string Name;
    TPropKind Kind = TPropKind::Integer;
    const TEnumInfo* Enum = nullptr;  // Enumeration and Set
    std::function<int64_t(const TObject&)> GetOrd;
    std::function<void(TObject&, int64_t)> SetOrd;
    std::function<double(const TObject&)> GetFloat;
    std::function<void(TObject&, double)> SetFloat;
    std::function<std::string(const TObject&)> GetStr;
    std::function<void(TObject&, const std::string&)> SetStr;
    std::function<TPersistent*(const TObject&)> GetObj;
    std::function<bool(const TObject&)> Stored;  // empty: always stored
    bool HasDefault = false;                     // ordinal kinds only
    int64_t Default = 0;

    bool IsStored(const TObject& o) const { return !Stored || Stored(o); }
    bool IsReadOnly() const { return !SetOrd && !SetFloat && !SetStr && Kind != TPropKind::Object; }
    // True when the value equals the default and so need not be written: ordinals only when a
    // default is declared; floats, 64-bit integers and strings when 0 or empty.
    bool IsDefault(const TObject& o) const;
};

// A chainable reference returned by the publisher to add conditions to a property.
template <class T>
class TPropBuilder {
public:
    explicit TPropBuilder(TPropInfo& p) : p_(p) {}
    TPropBuilder& StoredIf(std::function<bool(const T&)> f)
    {
        p_.Stored = [f = std::move(f)](const TObject& o) { return f(static_cast<const T&>(o)); };
        return *this;
    }
    TPropBuilder& WithDefault(int64_t v)
    {
        p_.HasDefault = true;
        p_.Default = v;
        return *this;
    }

private:
    TPropInfo& p_;
};

class TClassInfo {
public:
    using Factory = std::function<TObject*()>;
    TClassInfo(std::string name, const TClassInfo* parent, Factory factory,
               const std::function<void(TClassInfo&)>& publish);
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;

    const std::string& Name() const { return name_; }
    const TClassInfo* Parent() const { return parent_; }
    bool CanCreate() const { return static_cast<bool>(factory_); }
    // A new instance of this class; throws EClassNotFound when the class is abstract.
    TObject* Create() const;
    bool InheritsFrom(const TClassInfo& ancestor) const;

    // All published properties, the base classes' first.
    const std::vector<const TPropInfo*>& Properties() const { return all_; }
    // Case-insensitive lookup by hash; nullptr when the class has no such property.
    const TPropInfo* FindProperty(std::string_view name) const;

    // Used by TPublisher while the class is described.
    TPropInfo& AddProperty(TPropInfo p);

private:
    std::string name_;
    const TClassInfo* parent_;
    Factory factory_;
    std::vector<std::unique_ptr<TPropInfo>> own_;
    std::vector<const TPropInfo*> all_;
    std::unordered_map<std::string, const TPropInfo*> index_;  // upper-cased name
    // The same by the name as published: most texts spell names so, and are found without
    // folding.
    struct TNameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, const TPropInfo*, TNameHash, std::equal_to<>> exact_;
};

// The process-wide class registry.
void RegisterClass(const TClassInfo& info);
const TClassInfo* FindClass(std::string_view name);  // case-insensitive; nullptr when unknown
const TClassInfo& GetClass(std::string_view name);   // throws EClassNotFound

struct TClassRegistrar {
    explicit TClassRegistrar(const TClassInfo& info) { RegisterClass(info); }
};

// The root of every class of the system.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    static const TClassInfo& StaticClass();
    virtual const TClassInfo& ClassType() const;
    const std::string& ClassName() const { return ClassType().Name(); }
    bool InheritsFrom(const TClassInfo& c) const { return ClassType().InheritsFrom(c); }
};

// Builds the property table of class T.
template <class T>
class TPublisher {
public:
    explicit TPublisher(TClassInfo& ci) : ci_(ci) {}

    template <class F>
    TPropBuilder<T> Integer(const char* name, F T::*field)
    {
        static_assert(std::is_integral_v<F>);
        return Ord(name, TPropKind::Integer, nullptr, [field](const T& o) { return int64_t(o.*field); },
                   [field](T& o, int64_t v) { o.*field = static_cast<F>(v); });
    }
    TPropBuilder<T> Integer(const char* name, std::function<int64_t(const T&)> get,
                            std::function<void(T&, int64_t)> set)
    {
        return Ord(name, TPropKind::Integer, nullptr, std::move(get), std::move(set));
    }
    template <class F>
    TPropBuilder<T> Int64(const char* name, F T::*field)
    {
        return Ord(name, TPropKind::Int64, nullptr, [field](const T& o) { return int64_t(o.*field); },
                   [field](T& o, int64_t v) { o.*field = static_cast<F>(v); });
    }
    TPropBuilder<T> Char(const char* name, char T::*field)
    {
        return Ord(name, TPropKind::Char, nullptr,
                   [field](const T& o) { return int64_t(static_cast<unsigned char>(o.*field)); },
                   [field](T& o, int64_t v) { o.*field = static_cast<char>(v); });
    }
    TPropBuilder<T> Boolean(const char* name, bool T::*field)
    {
        return Ord(name, TPropKind::Enumeration, &BooleanInfo, [field](const T& o) { return int64_t(o.*field); },
                   [field](T& o, int64_t v) { o.*field = v != 0; });
    }
    TPropBuilder<T> Boolean(const char* name, std::function<bool(const T&)> get, std::function<void(T&, bool)> set)
    {
        std::function<void(T&, int64_t)> s;
        if (set) s = [set](T& o, int64_t v) { set(o, v != 0); };
        return Ord(name, TPropKind::Enumeration, &BooleanInfo, [get](const T& o) { return int64_t(get(o)); }, s);
    }
    template <class E>
    TPropBuilder<T> Enum(const char* name, E T::*field, const TEnumInfo& info)
    {
        return Ord(name, TPropKind::Enumeration, &info, [field](const T& o) { return int64_t(o.*field); },
                   [field](T& o, int64_t v) { o.*field = static_cast<E>(v); });
    }
    TPropBuilder<T> Enum(const char* name, const TEnumInfo& info, std::function<int64_t(const T&)> get,
                         std::function<void(T&, int64_t)> set)
    {
        return Ord(name, TPropKind::Enumeration, &info, std::move(get), std::move(set));
    }
    // A set held as a bit mask (bit n = the enumeration value n).
    template <class F>
    TPropBuilder<T> Set(const char* name, F T::*field, const TEnumInfo& info)
    {
        static_assert(std::is_integral_v<F>);
        return Ord(name, TPropKind::Set, &info, [field](const T& o) { return int64_t(o.*field); },
                   [field](T& o, int64_t v) { o.*field = static_cast<F>(v); });
    }
    TPropBuilder<T> Set(const char* name, const TEnumInfo& info, std::function<int64_t(const T&)> get,
                        std::function<void(T&, int64_t)> set)
    {
        return Ord(name, TPropKind::Set, &info, std::move(get), std::move(set));
    }
    TPropBuilder<T> Float(const char* name, double T::*field)
    {
        TPropInfo p;
        p.Name = name;
        p.Kind = TPropKind::Float;
        p.GetFloat = [field](const TObject& o) { return static_cast<const T&>(o).*field; };
        p.SetFloat = [field](TObject& o, double v) { static_cast<T&>(o).*field = v; };
        return TPropBuilder<T>(ci_.AddProperty(std::move(p)));
    }
    TPropBuilder<T> Float(const char* name, std::function<double(const T&)> get, std::function<void(T&, double)> set)
    {
        TPropInfo p;
        p.Name = name;
        p.Kind = TPropKind::Float;
        p.GetFloat = [get](const TObject& o) { return get(static_cast<const T&>(o)); };
        if (set) p.SetFloat = [set](TObject& o, double v) { set(static_cast<T&>(o), v); };
        return TPropBuilder<T>(ci_.AddProperty(std::move(p)));
    }
    TPropBuilder<T> String(const char* name, std::string T::*field)
    {
        return Str(name, [field](const T& o) { return o.*field; },
                   [field](T& o, const std::string& v) { o.*field = v; });
    }
    template <class G, class S>
    TPropBuilder<T> String(const char* name, G get, S set)
    {
        std::function<void(T&, const std::string&)> s;
        if constexpr (!std::is_same_v<S, std::nullptr_t>) s = [set](T& o, const std::string& v) { std::invoke(set, o, v); };
        return Str(name, [get](const T& o) { return std::string(std::invoke(get, o)); }, s);
    }
    // A persistent object owned by the instance (nested object, collection, string list).
    template <class F>
    TPropBuilder<T> Object(const char* name, F* T::*field)
    {
        static_assert(std::is_base_of_v<TPersistent, F>);
        return Obj(name, [field](const T& o) -> TPersistent* { return o.*field; });
    }
    TPropBuilder<T> Object(const char* name, std::function<TPersistent*(const T&)> get)
    {
        return Obj(name, std::move(get));
    }

private:
    TPropBuilder<T> Ord(const char* name, TPropKind kind, const TEnumInfo* info, std::function<int64_t(const T&)> get,
                        std::function<void(T&, int64_t)> set)
    {
        TPropInfo p;
        p.Name = name;
        p.Kind = kind;
        p.Enum = info;
        p.GetOrd = [get](const TObject& o) { return get(static_cast<const T&>(o)); };
        if (set) p.SetOrd = [set](TObject& o, int64_t v) { set(static_cast<T&>(o), v); };
        return TPropBuilder<T>(ci_.AddProperty(std::move(p)));
    }
    TPropBuilder<T> Str(const char* name, std::function<std::string(const T&)> get,
                        std::function<void(T&, const std::string&)> set)
    {
        TPropInfo p;
        p.Name = name;
        p.Kind = TPropKind::String;
        p.GetStr = [get](const TObject& o) { return get(static_cast<const T&>(o)); };
        if (set) p.SetStr = [set](TObject& o, const std::string& v) { set(static_cast<T&>(o), v); };
        return TPropBuilder<T>(ci_.AddProperty(std::move(p)));
    }
    TPropBuilder<T> Obj(const char* name, std::function<TPersistent*(const T&)> get)
    {
        TPropInfo p;
        p.Name = name;
        p.Kind = TPropKind::Object;
        p.GetObj = [get](const TObject& o) { return get(static_cast<const T&>(o)); };
        return TPropBuilder<T>(ci_.AddProperty(std::move(p)));
    }

    TClassInfo& ci_;
};

namespace xrtti {
template <class T>
TClassInfo::Factory FactoryFor()
{
    if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
        return [] { return static_cast<TObject*>(new T()); };
    else
        return {};
}
}  // namespace xrtti

// Text form of a property's value: integers in decimal, enumerations by name, sets as
// "[a, b]", floats in the shortest form that reads back exactly with ".", strings as they
// are, characters as the one byte. False when the property is an object or cannot be read.
bool GetPropText(const TObject& obj, const TPropInfo& prop, std::string& text);
// Sets a property from that text form. False when the text does not convert or the
// property is read-only or an object.
bool SetPropText(TObject& obj, const TPropInfo& prop, const std::string& text);

// Shortest decimal text of a double that reads back to the same value, with "." always.
std::string FloatToStoredText(double v);
// Reads a number written with "."; false when the text is not one whole number.
bool StoredTextToFloat(std::string_view text, double& v);

#define QB_DECLARE_CLASS(T)                        \
public:                                            \
    static const TClassInfo& StaticClass();        \
    const TClassInfo& ClassType() const override;

#define QB_IMPLEMENT_CLASS_WITH(T, P, PUBLISH)                                                            \
    const TClassInfo& T::StaticClass()                                                                    \
    {                                                                                                     \
        static const TClassInfo info(#T, &P::StaticClass(), xrtti::FactoryFor<T>(), PUBLISH);             \
        return info;                                                                                      \
    }                                                                                                     \
    const TClassInfo& T::ClassType() const { return StaticClass(); }                                      \
    static const TClassRegistrar qbClassRegistrar_##T(T::StaticClass());

#define QB_IMPLEMENT_CLASS(T, P) QB_IMPLEMENT_CLASS_WITH(T, P, [](TClassInfo&) {})
#define QB_IMPLEMENT_CLASS_PUBLISHED(T, P) \
    QB_IMPLEMENT_CLASS_WITH(T, P, [](TClassInfo& ci) { TPublisher<T> p(ci); T::Publish(p); })
