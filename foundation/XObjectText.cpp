/*
 * Writes components as indented object text and reads that text back into objects. Writing walks
 * each object's published properties and leaves out unstored and default values. Nested objects
 * become dotted names such as Obj.Name, collections become <item … end> blocks, string lists
 * become ( … ) lists, and DefineProperties data becomes {hex}. Child components follow as nested
 * object blocks. Reading parses the text into a tree and applies each property line by its path,
 * creating named children that do not exist yet. A thread-local table caches how each line
 * position resolved, and values an object refuses are skipped.
 */
#include "foundation/XObjectText.h"

#include "foundation/Win1252.h"
#include "foundation/XCollection.h"
#include "foundation/XStrUtils.h"
#include "foundation/XStringList.h"

namespace {

constexpr size_t LineChunk = 64;

void indent(std::string& out, int level) { out.append(static_cast<size_t>(level) * 2, ' '); }

// Appends the encoded form of s[from, to).
void encodeRun(const std::string& s, size_t from, size_t to, std::string& out)
{
    bool inQuotes = false;
    for (size_t i = from; i < to; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Printable bytes, including those of 128 and above, stay inside quotes. Control bytes and
        // the apostrophe close the quotes and are written as #code. Example: a'b gives 'a'#39'b'.
        if (c >= 32 && c != '\'') {
            if (!inQuotes) out += '\'';
            inQuotes = true;
            out += static_cast<char>(c);
        } else {
            if (inQuotes) out += '\'';
            inQuotes = false;
            out += '#';
            out += std::to_string(c);
        }
    }
    if (inQuotes) out += '\'';
}

// A string value after "Name = ": short ones on the same line, long ones on new lines one
// level deeper, at most 64 characters of the value per line, joined by " +".
void writeString(const std::string& s, std::string& out, int level)
{
    if (s.empty()) {
        // An empty value needs an explicit '', because encodeRun would write nothing.
        out += "''";
        return;
    }
    if (s.size() <= LineChunk) {
        encodeRun(s, 0, s.size(), out);
        return;
    }
    // Example: 150 characters give chunks 0–63, 64–127 and 128–149. Each chunk starts a new line
    // at level+1, and the chunks are joined by " +". Each chunk is encoded on its own, so quotes
    // never span a break.
    for (size_t from = 0; from < s.size(); from += LineChunk) {
        if (from > 0) out += " +";
        out += "\r\n";
        indent(out, level + 1);
        encodeRun(s, from, std::min(s.size(), from + LineChunk), out);
    }
}

// A block of bytes in hexadecimal: on the property's line while its digits fit in one line
// of 64, else from a new line one level deeper, 64 digits a line, like a long string.
void writeBinary(const std::string& bytes, std::string& out, int level)
{
    static const char hex[] = "0123456789ABCDEF";
    const size_t bytesPerLine = LineChunk / 2;
    // 32 bytes make 64 digits. Example: 40 bytes start a new line and give lines of 32 and 8
    // bytes, with '}' right after the last digit. 32 bytes or fewer stay on the property's line.
    const bool multiLine = bytes.size() > bytesPerLine;
    out += '{';
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (multiLine && i % bytesPerLine == 0) {
            out += "\r\n";
            indent(out, level + 1);
        }
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        out += hex[c >> 4];
        out += hex[c & 15];
    }
    out += '}';
}

void writeProperties(const TPersistent& obj, const std::string& prefix, std::string& out, int level);

void writeCollection(const TCollection& c, std::string& out, int level)
{
    out += '<';
    // Each item sits between 'item' and 'end' one level deeper, with its properties two levels
    // deeper. An empty collection gives <>.
    for (int i = 0; i < c.Count(); ++i) {
        out += "\r\n";
        indent(out, level + 1);
        out += "item";
        writeProperties(*c.Items(i), std::string(), out, level + 2);
        out += "\r\n";
        indent(out, level + 1);
        out += "end";
    }
    out += '>';
}

void writeStrings(const TStrings& list, std::string& out, int level)
{
    out += '(';
    for (int i = 0; i < list.Count(); ++i) {
        out += "\r\n";
        indent(out, level + 1);
        // Each string starts on its own line, so a long one continues one level deeper again.
        writeString(list.Get(i), out, level + 1);
    }
    out += ')';
}

void propLine(const std::string& name, std::string& out, int level)
{
    out += "\r\n";
    indent(out, level);
    out += name;
    out += " = ";
}

void writeProperties(const TPersistent& obj, const std::string& prefix, std::string& out, int level)
{
    for (const TPropInfo* p : obj.ClassType().Properties()) {
        // A property reported as not stored writes nothing, whatever its kind.
        if (!p->IsStored(obj)) continue;
        const std::string name = prefix + p->Name;
        if (p->Kind == TPropKind::Object) {
            TPersistent* value = p->GetObj(obj);
            // Nil objects are skipped, and so are component values. Components are written only as
            // child object blocks by writeComponent.
            if (!value || dynamic_cast<const TComponent*>(value)) continue;
            if (auto* c = dynamic_cast<const TCollection*>(value)) {
                propLine(name, out, level);
                writeCollection(*c, out, level);
            } else if (auto* list = dynamic_cast<const TStrings*>(value)) {
                // An empty string list writes no line at all, so reading leaves the list as it
                // was.
                if (list->Count() == 0) continue;
                propLine(name + ".Strings", out, level);
                writeStrings(*list, out, level);
            } else {
                // Any other object is flattened into dotted names under this one, as in
                // Obj.Ping.PingInterval.
                writeProperties(*value, name + ".", out, level);
            }
            continue;
        }
        // Object properties are handled above whatever IsDefault says. A plain value equal to its
        // default is left out.
        if (p->IsDefault(obj)) continue;
        propLine(name, out, level);
        if (p->Kind == TPropKind::String) {
            writeString(p->GetStr(obj), out, level);
        } else if (p->Kind == TPropKind::Char) {
            encodeRun(std::string(1, static_cast<char>(p->GetOrd(obj))), 0, 1, out);
        } else {
            std::string text;
            // All other kinds take their text from GetPropText.
            GetPropText(obj, *p, text);
            out += text;
        }
    }
    TDefinedProperties defined;
    // DefineProperties is not const, hence the const_cast. Only entries that have data and a
    // writer are saved, each as a hex block under the prefixed name.
    const_cast<TPersistent&>(obj).DefineProperties(defined);
    for (const TDefinedProperty& d : defined) {
        if (!d.HasData || !d.Write) continue;
        TMemoryStream bytes;
        d.Write(bytes);
        propLine(prefix + d.Name, out, level);
        writeBinary(bytes.DataString(), out, level);
    }
}

void writeComponent(const TComponent& c, std::string& out, int level)
{
    indent(out, level);
    out += "object ";
    // An unnamed component writes only its class, as in "object TXObjectComponent".
    if (!c.Name().empty()) {
        out += c.Name();
        out += ": ";
    }
    out += c.ClassName();
    writeProperties(c, std::string(), out, level + 1);
    out += "\r\n";
    // Properties come first, then a line break, then the children one level deeper, then 'end'.
    for (int i = 0; i < c.ComponentCount(); ++i) writeComponent(*c.Components(i), out, level + 1);
    indent(out, level);
    out += "end\r\n";
}

// --- reading ---

bool setOrdinal(TPersistent& obj, const TPropInfo& p, const TOTValue& v)
{
    if (!p.SetOrd) return false;
    switch (p.Kind) {
    case TPropKind::Integer:
        // Accepts the range of both int32 and uint32, from -2147483648 to 4294967295, so an
        // unsigned value reads back as written. Int64 below takes any integer.
        if (v.kind != TOTValue::Integer || v.i < INT32_MIN || v.i > UINT32_MAX) return false;
        p.SetOrd(obj, v.i);
        return true;
    case TPropKind::Int64:
        if (v.kind != TOTValue::Integer) return false;
        p.SetOrd(obj, v.i);
        return true;
    case TPropKind::Char:
        // Accepts a one-character string or a code from 0 to 255. Anything else rejects the value.
        if (v.kind == TOTValue::String && v.s.size() == 1) p.SetOrd(obj, static_cast<unsigned char>(v.s[0]));
        else if (v.kind == TOTValue::Integer && v.i >= 0 && v.i < 256) p.SetOrd(obj, v.i);
        else return false;
        return true;
    case TPropKind::Enumeration: {
        if (v.kind != TOTValue::Ident || !p.Enum) return false;
        const int idx = p.Enum->IndexOf(v.s);
        // An unknown enumeration name leaves the property unchanged.
        if (idx < 0) return false;
        p.SetOrd(obj, idx);
        return true;
    }
    case TPropKind::Set: {
        if (v.kind != TOTValue::Set || !p.Enum) return false;
        uint64_t mask = 0;
        for (const std::string& n : v.names) {
            const int idx = p.Enum->IndexOf(n);
            // An unknown name, or an index of 64 or more, rejects the whole set. Example: [b, d]
            // with b at 1 and d at 3 gives mask 10.
            if (idx < 0 || idx >= 64) return false;
            mask |= uint64_t(1) << idx;
        }
        p.SetOrd(obj, static_cast<int64_t>(mask));
        return true;
    }
    default:
        return false;
    }
}

void readCollection(TCollection& c, const TOTValue& v)
{
    c.BeginUpdate();
    try {
        // The collection is cleared and rebuilt. EndUpdate is called on both paths, so a throwing
        // item still ends the update before the exception is rethrown.
        c.Clear();
        for (const TOTItem& item : v.items) ApplyObjectTextProperties(*c.Add(), item.props);
    } catch (...) {
        c.EndUpdate();
        throw;
    }
    c.EndUpdate();
}

void readStrings(TStrings& list, const TOTValue& v)
{
    // All lines at once: a sorted list sorts them once instead of inserting each.
    std::vector<std::string> lines;
    lines.reserve(v.list.size());
    for (const TOTValue& s : v.list) {
        // Entries that are neither strings nor identifiers are dropped without notice.
        if (s.kind == TOTValue::String || s.kind == TOTValue::Ident) lines.push_back(s.s);
    }
    list.BeginUpdate();
    list.Clear();
    list.AddStrings(lines);
    list.EndUpdate();
}

bool setValue(TPersistent& obj, const TPropInfo& p, const TOTValue& v)
{
    switch (p.Kind) {
    case TPropKind::Float:
        if (!p.SetFloat) return false;
        // An integer literal is also accepted, so 3 becomes 3.0.
        if (v.kind == TOTValue::Float) p.SetFloat(obj, v.f);
        else if (v.kind == TOTValue::Integer) p.SetFloat(obj, static_cast<double>(v.i));
        else return false;
        return true;
    case TPropKind::String:
        if (!p.SetStr || v.kind != TOTValue::String) return false;
        p.SetStr(obj, v.s);
        return true;
    case TPropKind::Object: {
        TPersistent* value = p.GetObj(obj);
        // The object is never replaced. Only an existing collection or string list is refilled,
        // and other objects are reached through dotted paths.
        if (!value) return false;
        if (auto* c = dynamic_cast<TCollection*>(value); c && v.kind == TOTValue::Collection) {
            readCollection(*c, v);
            return true;
        }
        if (auto* list = dynamic_cast<TStrings*>(value); list && v.kind == TOTValue::List) {
            readStrings(*list, v);
            return true;
        }
        return false;
    }
    default:
        return setOrdinal(obj, p, v);
    }
}

bool applyDefined(TPersistent& obj, const std::string& name, const TOTValue& v)
{
    if (v.kind != TOTValue::Binary) return false;
    TDefinedProperties defined;
    obj.DefineProperties(defined);
    for (const TDefinedProperty& d : defined) {
        // Names match ignoring case, and only entries with a reader count. The bytes are handed
        // over in a memory stream.
        if (!AnsiSameText(d.Name, name) || !d.Read) continue;
        TMemoryStream bytes(v.s);
        d.Read(bytes);
        return true;
    }
    return false;
}

void applyProperty(TPersistent& obj, std::string_view path, const TOTValue& v)
{
    const size_t dot = path.find('.');
    const std::string_view head = path.substr(0, dot);
    const TPropInfo* p = obj.ClassType().FindProperty(head);
    // A name without a dot is a property or, failing that, a defined property. A value the setter
    // refuses leaves the property as it was.
    if (dot == std::string_view::npos) {
        if (p) {
            setValue(obj, *p, v);
        } else {
            applyDefined(obj, std::string(head), v);
        }
        return;
    }
    // A path through an unknown name, a non-object property or a nil object is dropped.
    if (!p || p->Kind != TPropKind::Object) return;
    TPersistent* sub = p->GetObj(obj);
    if (!sub) return;
    const std::string_view rest = path.substr(dot + 1);
    // The name first: most nested properties are no string list, and the cast costs more.
    if (AnsiSameText(rest, "Strings")) {
        if (auto* list = dynamic_cast<TStrings*>(sub)) {
            // A value that is not a list leaves the string list untouched.
            if (v.kind == TOTValue::List) readStrings(*list, v);
            return;
        }
    }
    applyProperty(*sub, rest, v);
}

// What the property lines of the last object read resolved to, line by line: objects of one
// class are mostly read one after another with the same lines (the items of a list), and a
// line whose name and object class are those of the same line last time resolves the same
// way without a lookup. Only names of one property, or of a property of an object property
// ("Obj.Name"), are kept.
struct TResolvedLine {
    std::string Name;
    // The class of the object the line was applied to.
    const TClassInfo* Class = nullptr;
    const TPropInfo* Head = nullptr;      // the object property of a dotted name
    // The class found through Head. It is checked again on use, because the property may hold an
    // object of another class by then.
    const TClassInfo* SubClass = nullptr;
    const TPropInfo* Leaf = nullptr;      // the property set
};

std::vector<TResolvedLine>& resolvedLines()
{
    // Indexed by the line's position within one object's property list. All nesting levels share
    // it, which is why applyLine copies an entry out before using it.
    static thread_local std::vector<TResolvedLine> lines;
    return lines;
}

// How path resolves on obj when it is one of the kept shapes; false otherwise.
bool resolveLine(TPersistent& obj, std::string_view path, TResolvedLine& out)
{
    out.Class = &obj.ClassType();
    const size_t dot = path.find('.');
    if (dot == std::string_view::npos) {
        out.Head = nullptr;
        out.SubClass = nullptr;
        out.Leaf = out.Class->FindProperty(path);
        return out.Leaf != nullptr;
    }
    const std::string_view rest = path.substr(dot + 1);
    // Deeper paths and .Strings lines are not kept, so they go through applyProperty every time.
    if (rest.find('.') != std::string_view::npos || AnsiSameText(rest, "Strings")) return false;
    out.Head = out.Class->FindProperty(path.substr(0, dot));
    if (!out.Head || out.Head->Kind != TPropKind::Object) return false;
    TPersistent* sub = out.Head->GetObj(obj);
    if (!sub) return false;
    out.SubClass = &sub->ClassType();
    out.Leaf = out.SubClass->FindProperty(rest);
    return out.Leaf != nullptr;
}

// applyProperty for line `index` of the properties being read, through the kept resolution.
void applyLine(TPersistent& obj, size_t index, const TOTProperty& prop)
{
    std::vector<TResolvedLine>& lines = resolvedLines();
    // A hit needs the same index to have held a line of the same name on an object of the same
    // class. For example, the third line of item 2 reuses what the third line of item 1 found.
    if (index < lines.size() && lines[index].Class == &obj.ClassType() && lines[index].Name == prop.name) {
        // Taken out: setting a value may read nested objects, which use the lines too.
        const TPropInfo* head = lines[index].Head;
        const TClassInfo* subClass = lines[index].SubClass;
        const TPropInfo* leaf = lines[index].Leaf;
        if (!head) {
            setValue(obj, *leaf, prop.value);
            return;
        }
        TPersistent* sub = head->GetObj(obj);
        // The sub-object is fetched anew and its class compared. On a mismatch the line is
        // resolved again below.
        if (sub && &sub->ClassType() == subClass) {
            setValue(*sub, *leaf, prop.value);
            return;
        }
    }
    TResolvedLine resolved;
    const bool keep = resolveLine(obj, prop.name, resolved);
    // Entries added by resize have no class and so never match.
    if (index >= lines.size()) lines.resize(index + 1);
    if (keep) {
        resolved.Name = prop.name;
        lines[index] = std::move(resolved);
    } else {
        lines[index] = TResolvedLine();
    }
    // The value is applied by the general path, not through the resolution just made.
    applyProperty(obj, prop.name, prop.value);
}

void applyObject(TComponent& c, const TOTObject& o)
{
    // Properties are applied before children.
    ApplyObjectTextProperties(c, o.props);
    for (const TOTObject& child : o.children) {
        TComponent* target = child.name.empty() ? nullptr : c.FindComponent(child.name);
        // An unnamed child, or one with no match, is made from its class. A class that is unknown,
        // not creatable or not a component skips the whole child block.
        if (!target) {
            const TClassInfo* cls = FindClass(child.className);
            if (!cls || !cls->CanCreate() || !cls->InheritsFrom(TComponent::StaticClass())) continue;
            auto* made = static_cast<TComponent*>(cls->Create());
            try {
                made->SetName(child.name);
                c.InsertComponent(made);
            } catch (const std::exception&) {
                // A new component that cannot be named or inserted is deleted, and its block is
                // skipped.
                delete made;
                continue;
            }
            target = made;
        }
        applyObject(*target, child);
    }
}

std::string readAll(TStream& stream)
{
    // Starts at position 0 whatever the current position is. The text shrinks to the bytes
    // actually read.
    stream.SetPosition(0);
    std::string text(static_cast<size_t>(stream.Size()), '\0');
    text.resize(static_cast<size_t>(stream.Read(text.data(), static_cast<int64_t>(text.size()))));
    return text;
}

}  // namespace

std::string EncodeObjectTextString(const std::string& s)
{
    // Uses the same encoding as property values, with '' for an empty string.
    if (s.empty()) return "''";
    std::string out;
    encodeRun(s, 0, s.size(), out);
    return out;
}

void WritePropertiesText(const TPersistent& obj, std::string& out, int level)
{
    writeProperties(obj, std::string(), out, level);
}

void ComponentToString(const TComponent& component, std::string& text)
{
    text.clear();
    writeComponent(component, text, 0);
}

void ComponentToTextStream(const TComponent& component, TStream& stream)
{
    std::string text;
    ComponentToString(component, text);
    stream.WriteString(text);
}

void ApplyObjectTextProperties(TPersistent& obj, const std::vector<TOTProperty>& props)
{
    // The line index is the key into the resolved-line table, so objects with the same line layout
    // hit it line for line. Only Exception descendants are caught, and any other exception
    // propagates.
    for (size_t i = 0; i < props.size(); ++i) {
        try {
            applyLine(obj, i, props[i]);
        } catch (const Exception&) {
            // A value the object refuses is skipped; reading goes on with the next line.
        }
    }
}

TComponent* StringToComponent(const std::string& text, TComponent* component)
{
    TOTObject tree;
    std::string error;
    // Text that does not parse raises EObjectTextError with the parser's message.
    if (!ParseObjectText(text, tree, error)) throw EObjectTextError("Object text: " + error);
    if (component) {
        // The text's class name is not checked against the given component, and the tree is
        // applied as it stands.
        applyObject(*component, tree);
        return component;
    }
    const TClassInfo* cls = FindClass(tree.className);
    // Only a creatable component class registered under the text's class name is made.
    if (!cls || !cls->CanCreate() || !cls->InheritsFrom(TComponent::StaticClass()))
        throw EObjectTextError("Object text: class " + tree.className + " not found");
    auto* made = static_cast<TComponent*>(cls->Create());
    try {
        made->SetName(tree.name);
        applyObject(*made, tree);
    } catch (...) {
        // A failure while naming or filling frees the new component and rethrows.
        delete made;
        throw;
    }
    return made;
}

TComponent* TextStreamToComponent(TStream& stream, TComponent* component)
{
    return StringToComponent(readAll(stream), component);
}

TComponent* ReadComponentTolerant(TStream& stream, TComponent* component)
{
    // Same path as TextStreamToComponent: the whole stream from position 0, raising on text that
    // does not parse.
    return StringToComponent(readAll(stream), component);
}

std::string GetObjectTextValue(const std::string& text, const std::string& name)
{
    // The raw text after "name =" up to the line break, trimmed of spaces and not decoded. A
    // string value keeps its quotes, so ObjClassName = 'TXB' gives 'TXB' with the apostrophes.
    std::string v = Between(name + " =", "\r\n", text, 1, false);
    const size_t b = v.find_first_not_of(' ');
    // Only spaces, or nothing, after the name gives an empty result.
    if (b == std::string::npos) return {};
    v.erase(0, b);
    v.erase(v.find_last_not_of(' ') + 1);
    return v;
}
