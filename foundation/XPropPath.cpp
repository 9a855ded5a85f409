/*
 * Resolves text paths from a root object to a published property, then reads or writes that
 * property as text through the property tables. ResolvePropertyPath walks the path and leaves only
 * the final property name in its argument. resolveProperty looks that name up on the object
 * reached. The get, set and copy functions build on these two and turn exceptions into a false
 * result.
 */
#include "foundation/XPropPath.h"

#include "foundation/XCollection.h"
#include "foundation/XComponent.h"
#include "foundation/XStrUtils.h"
#include "foundation/XStringList.h"

namespace {

// Null when the class has no property of that name or the property does not hold an object.
TPersistent* objectProperty(TPersistent* obj, const std::string& name)
{
    const TPropInfo* p = obj->ClassType().FindProperty(name);
    if (!p || p->Kind != TPropKind::Object) return nullptr;
    return p->GetObj(*obj);
}

}  // namespace

TPersistent* ResolvePropertyPath(TPersistent* root, std::string& path)
{
    if (!root) return nullptr;
    try {
        TPersistent* cur = root;
        const size_t colon = path.find(':');
        // A colon at position 0 skips the component step, and the colon stays in the path.
        if (colon != std::string::npos && colon > 0) {
            auto* comp = dynamic_cast<TComponent*>(root);
            if (!comp) return nullptr;
            cur = comp->FindComponent(path.substr(0, colon));
            if (!cur) return nullptr;
            path.erase(0, colon + 1);
        }
        // Each step erases the consumed prefix and searches again from the start. For
        // "Accounts[0].Server", '[' at 8 precedes '.' at 11, so item 0 of the collection in
        // Accounts is taken and "Server" remains.
        for (size_t d = path.find('.'); d != std::string::npos; d = path.find('.')) {
            const size_t b = path.find('[');
            // A bracket after the dot belongs to a later step, so this step is a plain property.
            if (b != std::string::npos && b < d) {
                auto* coll = dynamic_cast<TCollection*>(objectProperty(cur, path.substr(0, b)));
                if (!coll) return nullptr;
                const size_t close = path.find(']', b);
                if (close == std::string::npos) return nullptr;
                const int index = StrToIntDef(path.substr(b + 1, close - b - 1), 0);
                if (index < 0 || index >= coll->Count()) return nullptr;
                cur = coll->Items(index);
            } else {
                cur = objectProperty(cur, path.substr(0, d));
            }
            if (!cur) return nullptr;
            path.erase(0, d + 1);
        }
        return cur;
    } catch (const std::exception&) {
        return nullptr;
    }
}

namespace {

// The object and property a path names; false when it does not resolve.
bool resolveProperty(TPersistent* root, const std::string& path, TPersistent*& obj, const TPropInfo*& prop)
{
    // A copy, because ResolvePropertyPath cuts its argument down to the property name.
    std::string name = path;
    obj = ResolvePropertyPath(root, name);
    prop = obj ? obj->ClassType().FindProperty(name) : nullptr;
    return prop != nullptr;
}

}  // namespace

bool GetPropertyPathValue(TPersistent* root, const std::string& path, std::string& value)
{
    value.clear();
    TPersistent* obj = nullptr;
    const TPropInfo* p = nullptr;
    if (!resolveProperty(root, path, obj, p)) return false;
    try {
        if (GetPropText(*obj, *p, value)) return true;
    } catch (const std::exception&) {
    }
    // Clears any partial text left by a false or throwing GetPropText.
    value.clear();
    return false;
}

bool SetPropertyPathValue(TPersistent* root, const std::string& path, const std::string& value)
{
    TPersistent* obj = nullptr;
    const TPropInfo* p = nullptr;
    if (!resolveProperty(root, path, obj, p)) return false;
    try {
        return SetPropText(*obj, *p, value);
    } catch (const std::exception&) {
        return false;
    }
}

void GetPublishedPropertyNames(const TPersistent& obj, TStrings& list)
{
    list.Clear();
    for (const TPropInfo* p : obj.ClassType().Properties()) {
        if (p->Kind != TPropKind::Object && p->IsStored(obj)) list.Add(p->Name);
    }
}

void CopyProperties(TPersistent* dest, TPersistent* source, const TStrings& names)
{
    for (int i = 0; i < names.Count(); ++i) {
        std::string value;
        // The result of the write is ignored, so a failed write does not stop the remaining names.
        if (GetPropertyPathValue(source, names.Get(i), value)) SetPropertyPathValue(dest, names.Get(i), value);
    }
}
