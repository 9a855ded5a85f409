/*
 * Holds the run-time descriptions of classes and properties used to read and write objects as
 * text. Each TClassInfo copies its parent's property tables when built and then publishes its own,
 * so lookups on a class cover inherited properties without walking the chain. A process-wide
 * registry, guarded by a mutex, maps upper-cased class names to their descriptions. GetPropText
 * and SetPropText turn a published property into its stored text and back, answering failures with
 * false instead of raising.
 */
#include "foundation/XRtti.h"

#include <charconv>
#include <cmath>
#include <map>
#include <mutex>

#include "foundation/Win1252.h"

const TEnumInfo BooleanInfo{"Boolean", {"False", "True"}};

int TEnumInfo::IndexOf(std::string_view name) const
{
    // Names are compared without case; the first match wins, and -1 means there is none.
    for (size_t i = 0; i < Names.size(); ++i) {
        if (AnsiSameText(Names[i], name)) return static_cast<int>(i);
    }
    return -1;
}

bool TPropInfo::IsDefault(const TObject& o) const
{
    // Ordinal kinds count as default only when a default is declared. Int64, Float and String are
    // default at zero or empty, and an Object property never is.
    switch (Kind) {
    case TPropKind::Integer:
    case TPropKind::Char:
    case TPropKind::Enumeration:
    case TPropKind::Set:
        return HasDefault && GetOrd(o) == Default;
    case TPropKind::Int64:
        return GetOrd(o) == 0;
    case TPropKind::Float:
        return GetFloat(o) == 0.0;
    case TPropKind::String:
        return GetStr(o).empty();
    case TPropKind::Object:
        return false;
    }
    return false;
}

TClassInfo::TClassInfo(std::string name, const TClassInfo* parent, Factory factory,
                       const std::function<void(TClassInfo&)>& publish)
    : name_(std::move(name)), parent_(parent), factory_(std::move(factory))
{
    // The tables are copies, so properties a descendant adds or republishes never reach its
    // parent.
    if (parent_) {
        all_ = parent_->all_;
        index_ = parent_->index_;
        exact_ = parent_->exact_;
    }
    publish(*this);
}

TObject* TClassInfo::Create() const
{
    // A class described without a factory can be found and inspected but not made.
    if (!factory_) throw EClassNotFound("Class " + name_ + " cannot be created");
    return factory_();
}

bool TClassInfo::InheritsFrom(const TClassInfo& ancestor) const
{
    // A class inherits from itself, since the walk starts at this.
    for (const TClassInfo* c = this; c; c = c->parent_) {
        if (c == &ancestor) return true;
    }
    return false;
}

const TPropInfo* TClassInfo::FindProperty(std::string_view name) const
{
    // Looked up once per property line of every object read: no allocation per call.
    if (auto it = exact_.find(name); it != exact_.end()) return it->second;
    // exact_ catches names spelled as published. Other spellings are upper-cased into a per-thread
    // buffer that keeps its storage between calls.
    thread_local std::string key;
    win1252::UpperInto(name, key);
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : it->second;
}

TPropInfo& TClassInfo::AddProperty(TPropInfo p)
{
    own_.push_back(std::make_unique<TPropInfo>(std::move(p)));
    TPropInfo* added = own_.back().get();
    const std::string key = AnsiUpperCase(added->Name);
    auto it = index_.find(key);
    // For example, a base publishes Width and a descendant adds WIDTH. The upper-cased key
    // matches, so the new entry takes the old one's slot in all_ and index_, and the old spelling
    // leaves exact_.
    if (it != index_.end()) {
        exact_.erase(it->second->Name);
        // A descendant republishes a property of its base: it takes the base's place.
        for (auto& slot : all_) {
            if (slot == it->second) slot = added;
        }
        it->second = added;
    } else {
        // A new name goes to the end of all_, which keeps publication order.
        all_.push_back(added);
        index_.emplace(key, added);
    }
    exact_[added->Name] = added;
    return *added;
}

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::string, const TClassInfo*> classes;  // upper-cased name
};

Registry& registry()
{
    static Registry r;
    return r;
}

}  // namespace

void RegisterClass(const TClassInfo& info)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    // Registering a second class under a name that is equal without case replaces the first.
    r.classes[AnsiUpperCase(info.Name())] = &info;
}

const TClassInfo* FindClass(std::string_view name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> g(r.lock);
    auto it = r.classes.find(AnsiUpperCase(name));
    return it == r.classes.end() ? nullptr : it->second;
}

const TClassInfo& GetClass(std::string_view name)
{
    const TClassInfo* c = FindClass(name);
    if (!c) throw EClassNotFound("Class " + std::string(name) + " not found");
    return *c;
}

const TClassInfo& TObject::StaticClass()
{
    static const TClassInfo info("TObject", nullptr, xrtti::FactoryFor<TObject>(), [](TClassInfo&) {});
    return info;
}

const TClassInfo& TObject::ClassType() const { return StaticClass(); }

static const TClassRegistrar qbClassRegistrar_TObject(TObject::StaticClass());

std::string FloatToStoredText(double v)
{
    // NaN and infinities are stored as 0; other values get the shortest text that std::from_chars
    // reads back to the same double.
    if (std::isnan(v) || std::isinf(v)) return "0";
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

bool StoredTextToFloat(std::string_view text, double& v)
{
    // One leading plus is allowed; the rest must parse in full, and v is left unchanged on
    // failure.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    double r = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), r);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
    v = r;
    return true;
}

namespace {

bool parseInt(std::string_view t, int64_t& v)
{
    while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    // Surrounding spaces and a leading plus are already dropped; a leading $ switches to
    // hexadecimal, so $FF gives 255.
    int base = 10;
    if (t.front() == '$') {
        base = 16;
        t.remove_prefix(1);
    }
    auto res = std::from_chars(t.data(), t.data() + t.size(), v, base);
    return res.ec == std::errc() && res.ptr == t.data() + t.size();
}

}  // namespace

bool GetPropText(const TObject& obj, const TPropInfo& prop, std::string& text)
{
    switch (prop.Kind) {
    case TPropKind::Integer:
    case TPropKind::Int64:
        text = std::to_string(prop.GetOrd(obj));
        return true;
    case TPropKind::Char:
        text = std::string(1, static_cast<char>(prop.GetOrd(obj)));
        return true;
    case TPropKind::Enumeration: {
        const int64_t v = prop.GetOrd(obj);
        // An ordinal without enum names, or outside their range, is written as its number.
        if (!prop.Enum || v < 0 || v >= static_cast<int64_t>(prop.Enum->Names.size())) {
            text = std::to_string(v);
        } else {
            text = prop.Enum->Names[static_cast<size_t>(v)];
        }
        return true;
    }
    case TPropKind::Set: {
        const uint64_t v = static_cast<uint64_t>(prop.GetOrd(obj));
        text.assign(1, '[');
        bool first = true;
        // Bit i stands for name i, up to 64 names: with names A, B and C and the value 5, the text
        // is [A, C].
        for (size_t i = 0; prop.Enum && i < prop.Enum->Names.size() && i < 64; ++i) {
            if (v & (uint64_t(1) << i)) {
                if (!first) text += ", ";
                text += prop.Enum->Names[i];
                first = false;
            }
        }
        text += "]";
        return true;
    }
    case TPropKind::Float:
        text = FloatToStoredText(prop.GetFloat(obj));
        return true;
    case TPropKind::String:
        text = prop.GetStr(obj);
        return true;
    case TPropKind::Object:
        break;
    }
    text.clear();
    return false;
}

bool SetPropText(TObject& obj, const TPropInfo& prop, const std::string& text)
{
    switch (prop.Kind) {
    case TPropKind::Integer:
    case TPropKind::Int64: {
        int64_t v = 0;
        if (!prop.SetOrd || !parseInt(text, v)) return false;
        // Integer accepts the signed and the unsigned 32-bit ranges together, so both -1 and
        // 4294967295 pass.
        if (prop.Kind == TPropKind::Integer && (v < INT32_MIN || v > UINT32_MAX)) return false;
        prop.SetOrd(obj, v);
        return true;
    }
    case TPropKind::Char:
        if (!prop.SetOrd || text.size() != 1) return false;
        prop.SetOrd(obj, static_cast<unsigned char>(text[0]));
        return true;
    case TPropKind::Enumeration: {
        if (!prop.SetOrd || !prop.Enum) return false;
        // The text is tried first as a name, then as a number within the range of the names.
        int idx = prop.Enum->IndexOf(text);
        if (idx < 0) {
            int64_t v = 0;
            if (!parseInt(text, v) || v < 0 || v >= static_cast<int64_t>(prop.Enum->Names.size())) return false;
            idx = static_cast<int>(v);
        }
        prop.SetOrd(obj, idx);
        return true;
    }
    case TPropKind::Set: {
        if (!prop.SetOrd || !prop.Enum) return false;
        std::string_view t = text;
        while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
        while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
        if (t.size() < 2 || t.front() != '[' || t.back() != ']') return false;
        t = t.substr(1, t.size() - 2);
        uint64_t mask = 0;
        while (!t.empty()) {
            size_t comma = t.find(',');
            std::string_view item = t.substr(0, comma);
            t = comma == std::string_view::npos ? std::string_view() : t.substr(comma + 1);
            while (!item.empty() && item.front() == ' ') item.remove_prefix(1);
            while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
            // Empty items, as in [] or after a trailing comma, are skipped. An unknown name fails
            // the whole set before SetOrd, leaving the property unchanged.
            if (item.empty()) continue;
            const int idx = prop.Enum->IndexOf(item);
            if (idx < 0 || idx >= 64) return false;
            mask |= uint64_t(1) << idx;
        }
        prop.SetOrd(obj, static_cast<int64_t>(mask));
        return true;
    }
    case TPropKind::Float: {
        double v = 0;
        if (!prop.SetFloat || !StoredTextToFloat(text, v)) return false;
        prop.SetFloat(obj, v);
        return true;
    }
    case TPropKind::String:
        if (!prop.SetStr) return false;
        prop.SetStr(obj, text);
        return true;
    // Object properties have no text form, so both directions answer false.
    case TPropKind::Object:
        break;
    }
    return false;
}
