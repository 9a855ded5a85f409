/*
 * Holds the registry tree in memory and converts it to and from text. TRegistryTree owns three
 * root nodes, one for each known HKEY; each TRegistryNode owns its sub-keys under their
 * upper-cased names and keeps its values in the order first written. Serialize writes a header
 * line, then "key" lines carrying a full quoted path, each followed by "value" lines for that key.
 * Parse reads the same format back through AddKey and SetValue and resets to empty roots on any
 * error. SplitRegistryPath breaks a backslash path into names within the length and depth limits.
 */
#include "platform/RegistryTree.h"

#include <algorithm>

namespace platform {

namespace {

constexpr std::string_view kHeader = "QuellboxRegistry 1";
constexpr HKEY kRoots[3] = {HKEY_CLASSES_ROOT, HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE};

// Upper-cases ASCII letters only; the result is the sub-key lookup name, so "Software" and
// "SOFTWARE" share one slot.
std::string Fold(std::string_view s)
{
    std::string r(s);
    for (char& c : r) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    }
    return r;
}

// The same folding rule as Fold without building strings, used for value names, which are searched
// in a list.
bool SameName(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 32);
        if (x != y) return false;
    }
    return true;
}

int RootIndex(HKEY root)
{
    for (int i = 0; i < 3; ++i) {
        if (kRoots[i] == root) return i;
    }
    return -1;
}

const char* kHex = "0123456789abcdef";

// Escapes quote and backslash with a backslash and writes bytes outside 0x20 to 0x7e as \x plus
// two lowercase hex digits, so a"b followed by a tab becomes "a\"b\x09"; LineReader::Quoted
// reverses exactly these escapes.
void AppendQuoted(std::string& out, std::string_view s)
{
    out += '"';
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += ch;
        } else if (c < 0x20 || c > 0x7e) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += ch;
        }
    }
    out += '"';
}

const char* TypeName(TRegDataType t)
{
    switch (t) {
    case TRegDataType::rdString: return "sz";
    case TRegDataType::rdExpandString: return "expand_sz";
    case TRegDataType::rdBinary: return "binary";
    case TRegDataType::rdInteger: return "dword";
    default: return nullptr;
    }
}

void SerializeNode(const TRegistryNode& node, const std::string& keyLine, bool isRoot, std::string& out)
{
    // A key is written when it holds values, or when it is a leaf below a root; inner keys are
    // implied by their children.
    if (!node.Values().empty() || (!isRoot && !node.HasKeys())) {
        // A root with values writes a bare "key HKEY_CURRENT_USER" line; an inner key with
        // children and no values writes no line, and neither does a root with no values.
        out += keyLine;
        out += '\n';
    }
    for (const TRegValue& v : node.Values()) {
        out += "value ";
        AppendQuoted(out, v.Name);
        out += ' ';
        out += TypeName(v.Type);
        out += ' ';
        if (v.Type == TRegDataType::rdInteger) {
            // Written as the unsigned decimal number, which ParseValue reads back with at most ten
            // digits.
            out += std::to_string(v.Number);
        } else if (v.Type == TRegDataType::rdBinary) {
            // Empty binary data becomes "-" because an empty word would not parse.
            if (v.Data.empty()) out += '-';
            for (char ch : v.Data) {
                const auto c = static_cast<unsigned char>(ch);
                out += kHex[c >> 4];
                out += kHex[c & 15];
            }
        } else {
            AppendQuoted(out, v.Data);
        }
        out += '\n';
    }
    // Each child's line extends its parent's line by one quoted name, so every key line carries
    // the full path, such as key HKEY_CURRENT_USER "Software" "App".
    for (const TRegistryNode* child : node.Keys()) {
        std::string line = keyLine;
        line += ' ';
        AppendQuoted(line, child->Name());
        SerializeNode(*child, line, false, out);
    }
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the tokens of one line: bare words and quoted texts, separated by single blanks.
class LineReader {
public:
    explicit LineReader(std::string_view line) : s_(line) {}
    bool AtEnd() const { return pos_ >= s_.size(); }

    bool Word(std::string& w)
    {
        if (!Separator()) return false;
        // Reads up to the next blank or the line end; a token that starts with a quote is consumed
        // but rejected, so a quoted text never passes as a word.
        const size_t end = std::min(s_.find(' ', pos_), s_.size());
        w.assign(s_.substr(pos_, end - pos_));
        pos_ = end;
        return !w.empty() && w[0] != '"';
    }

    bool Quoted(std::string& out, size_t maxLen)
    {
        out.clear();
        if (!Separator() || pos_ >= s_.size() || s_[pos_] != '"') return false;
        ++pos_;
        while (pos_ < s_.size()) {
            char c = s_[pos_++];
            if (c == '"') return true;
            if (c == '\\') {
                if (pos_ >= s_.size()) return false;
                c = s_[pos_++];
                // Hex digits may be upper or lower case; exactly two must follow the x.
                if (c == 'x') {
                    if (pos_ + 2 > s_.size()) return false;
                    const int hi = HexDigit(s_[pos_]), lo = HexDigit(s_[pos_ + 1]);
                    if (hi < 0 || lo < 0) return false;
                    c = static_cast<char>(hi * 16 + lo);
                    pos_ += 2;
                } else if (c != '"' && c != '\\') {
                    return false;
                }
            }
            // Length counts unescaped characters, so \x41 counts as one toward maxLen.
            if (out.size() >= maxLen) return false;
            out += c;
        }
        return false;  // no closing quote
    }

private:
    // Every token but the first is preceded by exactly one blank.
    bool Separator()
    {
        // The first token needs no blank; each later one needs exactly one blank followed by at
        // least one more character, so a trailing blank or a double blank fails.
        if (pos_ == 0) return true;
        if (pos_ >= s_.size() || s_[pos_] != ' ') return false;
        ++pos_;
        return pos_ < s_.size();
    }

    std::string_view s_;
    size_t pos_ = 0;
};

bool ParseValue(LineReader& r, TRegValue& v, std::string& why)
{
    std::string type, word;
    if (!r.Quoted(v.Name, kRegMaxValueName)) return why = "bad value name", false;
    if (!r.Word(type)) return why = "missing value type", false;
    if (type == "sz" || type == "expand_sz") {
        v.Type = type == "sz" ? TRegDataType::rdString : TRegDataType::rdExpandString;
        if (!r.Quoted(v.Data, kRegMaxValueData)) return why = "bad string data", false;
    } else if (type == "dword") {
        // At most ten digits, summed in 64 bits so nothing overflows before the range check;
        // "4294967296" has ten digits but is above 0xFFFFFFFF and is refused.
        if (!r.Word(word) || word.size() > 10) return why = "bad number", false;
        uint64_t n = 0;
        for (char c : word) {
            if (c < '0' || c > '9') return why = "bad number", false;
            n = n * 10 + static_cast<uint64_t>(c - '0');
        }
        if (n > 0xFFFFFFFFull) return why = "number out of range", false;
        v.Type = TRegDataType::rdInteger;
        v.Number = static_cast<uint32_t>(n);
    } else if (type == "binary") {
        v.Type = TRegDataType::rdBinary;
        if (!r.Word(word)) return why = "missing binary data", false;
        if (word != "-") {
            // Needs an even number of hex digits, one byte per pair, and no more bytes than string
            // data may hold.
            if (word.size() % 2 != 0 || word.size() / 2 > kRegMaxValueData) return why = "bad binary data", false;
            for (size_t i = 0; i < word.size(); i += 2) {
                const int hi = HexDigit(word[i]), lo = HexDigit(word[i + 1]);
                if (hi < 0 || lo < 0) return why = "bad binary data", false;
                v.Data += static_cast<char>(hi * 16 + lo);
            }
        }
    } else {
        return why = "unknown value type \"" + type + "\"", false;
    }
    // Any token after the data makes the line invalid.
    if (!r.AtEnd()) return why = "text after the value", false;
    return true;
}

}  // namespace

// Any other handle gives "", which SetRootKey and Resolve test to reject unknown roots.
const char* RegistryRootName(HKEY root)
{
    switch (root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    default: return "";
    }
}

TRegistryNode* TRegistryNode::FindKey(std::string_view name) const
{
    const auto it = keys_.find(Fold(name));
    return it == keys_.end() ? nullptr : it->second.get();
}

TRegistryNode* TRegistryNode::AddKey(const std::string& name)
{
    // An existing key with the same folded name is returned as it is and keeps its first spelling;
    // a new key stores the name as given.
    auto& slot = keys_[Fold(name)];
    if (!slot) slot = std::make_unique<TRegistryNode>(name);
    return slot.get();
}

bool TRegistryNode::RemoveKey(std::string_view name) { return keys_.erase(Fold(name)) > 0; }

// The order follows keys_ iteration over folded names, not the order in which keys were added.
std::vector<const TRegistryNode*> TRegistryNode::Keys() const
{
    std::vector<const TRegistryNode*> r;
    r.reserve(keys_.size());
    for (const auto& [folded, node] : keys_) r.push_back(node.get());
    return r;
}

const TRegValue* TRegistryNode::FindValue(std::string_view name) const
{
    for (const TRegValue& v : values_) {
        if (SameName(v.Name, name)) return &v;
    }
    return nullptr;
}

void TRegistryNode::SetValue(TRegValue value)
{
    for (TRegValue& v : values_) {
        if (SameName(v.Name, value.Name)) {
            // Replacing a value keeps the stored spelling of its name; a new name is appended at
            // the end.
            value.Name = v.Name;
            v = std::move(value);
            return;
        }
    }
    values_.push_back(std::move(value));
}

bool TRegistryNode::RemoveValue(std::string_view name)
{
    const auto it = std::find_if(values_.begin(), values_.end(), [&](const TRegValue& v) { return SameName(v.Name, name); });
    if (it == values_.end()) return false;
    values_.erase(it);
    return true;
}

TRegistryTree::TRegistryTree()
{
    for (int i = 0; i < 3; ++i) roots_[i] = std::make_unique<TRegistryNode>(RegistryRootName(kRoots[i]));
}

TRegistryNode* TRegistryTree::Root(HKEY root)
{
    const int i = RootIndex(root);
    return i < 0 ? nullptr : roots_[i].get();
}

const TRegistryNode* TRegistryTree::Root(HKEY root) const
{
    const int i = RootIndex(root);
    return i < 0 ? nullptr : roots_[i].get();
}

TRegistryNode* TRegistryTree::Find(HKEY root, const std::vector<std::string>& path)
{
    TRegistryNode* node = Root(root);
    // Returns nullptr at the first missing name or for an unknown root; an empty path returns the
    // root itself.
    for (size_t i = 0; node && i < path.size(); ++i) node = node->FindKey(path[i]);
    return node;
}

TRegistryNode* TRegistryTree::Create(HKEY root, const std::vector<std::string>& path)
{
    TRegistryNode* node = Root(root);
    for (size_t i = 0; node && i < path.size(); ++i) node = node->AddKey(path[i]);
    return node;
}

std::string TRegistryTree::Serialize() const
{
    std::string out(kHeader);
    out += '\n';
    for (int i = 0; i < 3; ++i) {
        const std::string keyLine = std::string("key ") + RegistryRootName(kRoots[i]);
        SerializeNode(*roots_[i], keyLine, true, out);
    }
    return out;
}

bool TRegistryTree::Parse(std::string_view text, std::string& error)
{
    // The roots start empty, so a parse never merges into an earlier tree.
    for (int i = 0; i < 3; ++i) roots_[i] = std::make_unique<TRegistryNode>(RegistryRootName(kRoots[i]));
    auto fail = [&](size_t line, const std::string& why) {
        error = "registry line " + std::to_string(line) + ": " + why;
        for (int i = 0; i < 3; ++i) roots_[i] = std::make_unique<TRegistryNode>(RegistryRootName(kRoots[i]));
        return false;
    };
    if (static_cast<int64_t>(text.size()) > kRegMaxFileSize) return fail(0, "file larger than the limit");
    size_t pos = 0;
    size_t lineNo = 0;
    TRegistryNode* current = nullptr;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // The first line must equal the header exactly; a CR left over from a CR LF line end makes
        // it fail.
        if (lineNo == 1) {
            if (line != kHeader) return fail(lineNo, "not a registry file");
            continue;
        }
        if (line.empty()) continue;
        LineReader r(line);
        std::string word;
        if (!r.Word(word)) return fail(lineNo, "missing record name");
        if (word == "key") {
            std::string rootName;
            if (!r.Word(rootName)) return fail(lineNo, "missing root");
            // Every key line starts again at a root. AddKey reuses keys made by earlier lines and
            // creates the unwritten inner keys along the way.
            current = nullptr;
            for (HKEY h : kRoots) {
                if (rootName == RegistryRootName(h)) current = Root(h);
            }
            if (!current) return fail(lineNo, "unknown root \"" + rootName + "\"");
            size_t depth = 0;
            std::string name;
            while (!r.AtEnd()) {
                // Empty names and names holding a backslash are refused, since a backslash path
                // could not name them.
                if (!r.Quoted(name, kRegMaxKeyName) || name.empty() || name.find('\\') != std::string::npos)
                    return fail(lineNo, "bad key name");
                if (++depth > kRegMaxDepth) return fail(lineNo, "key path too deep");
                current = current->AddKey(name);
            }
        } else if (word == "value") {
            if (!current) return fail(lineNo, "value before any key");
            TRegValue v;
            std::string why;
            if (!ParseValue(r, v, why)) return fail(lineNo, why);
            // A value belongs to the key of the latest key line; a repeated name replaces the
            // earlier value.
            current->SetValue(std::move(v));
        } else {
            return fail(lineNo, "unknown record \"" + word + "\"");
        }
    }
    // Empty text counts as damage, while a file holding only the header parses as an empty
    // registry.
    if (lineNo == 0) return fail(1, "empty file");
    return true;
}

bool SplitRegistryPath(std::string_view key, std::vector<std::string>& parts, std::string& error)
{
    parts.clear();
    size_t pos = 0;
    // pos may equal the size so the last piece is read; empty pieces from leading, trailing or
    // doubled backslashes are skipped, so "\A\\B\" gives {"A","B"} and "" gives no parts.
    while (pos <= key.size()) {
        size_t end = key.find('\\', pos);
        if (end == std::string_view::npos) end = key.size();
        if (end > pos) {
            if (end - pos > kRegMaxKeyName) {
                error = "registry key name longer than " + std::to_string(kRegMaxKeyName) + " characters";
                return false;
            }
            // Refuses a name that would go past kRegMaxDepth parts, so parts never holds more than
            // that.
            if (parts.size() >= kRegMaxDepth) {
                error = "registry key path deeper than " + std::to_string(kRegMaxDepth) + " levels";
                return false;
            }
            parts.emplace_back(key.substr(pos, end - pos));
        }
        pos = end + 1;
    }
    return true;
}

}  // namespace platform
