// The in-memory form of the registry store and its file format. A tree per root (HKCR,
// HKCU, HKLM) of keys, each with named values (string, expandable string, DWORD, binary) in
// the order they were created and sub-keys sorted by name. Key and value names keep their
// letter case but are compared ignoring ASCII case, as the registry's names are.
//
// File layout (ASCII text, one record per line, "\n" line ends):
//   QuellboxRegistry 1
//   key HKEY_CURRENT_USER "Software" "Korvane" "Quellbox"
//   value "DataFolder" sz "/home/user/.local/share/Korvane/Quellbox/"
//   value "" dword 42
//   value "Raw" binary 00ff10
// A "key" line names a key by its root and its path, one quoted name per level; the "value"
// lines after it belong to that key. Quoted texts escape '"' and '\' with a backslash and
// every byte outside 0x20..0x7e as \xHH. Parent keys are implied by their children.
//
// Parse is a pure function of the bytes with explicit limits (sizes, depth, counts); it
// never throws. Not thread-safe: one tree belongs to one caller at a time.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Predefined root key handles (the numbers setup data stores).
using HKEY = uint32_t;
inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;

enum class TRegDataType { rdUnknown = 0, rdString = 1, rdExpandString = 2, rdBinary = 3, rdInteger = 4 };

// Limits of the store.
inline constexpr size_t kRegMaxKeyName = 255;
inline constexpr size_t kRegMaxValueName = 16383;
inline constexpr size_t kRegMaxValueData = 1u << 24;  // 16 MiB
inline constexpr size_t kRegMaxDepth = 512;           // levels below a root
inline constexpr int64_t kRegMaxFileSize = 64ll << 20;

struct TRegValue {
    std::string Name;
    TRegDataType Type = TRegDataType::rdString;
    std::string Data;     // strings and binary data
    uint32_t Number = 0;  // DWORD values
};

class TRegistryNode {
public:
    explicit TRegistryNode(std::string name) : name_(std::move(name)) {}

    const std::string& Name() const { return name_; }
    TRegistryNode* FindKey(std::string_view name) const;
    // The sub-key of that name, created when missing.
    TRegistryNode* AddKey(const std::string& name);
    bool RemoveKey(std::string_view name);
    // Sub-keys in name order (ignoring case).
    std::vector<const TRegistryNode*> Keys() const;
    bool HasKeys() const { return !keys_.empty(); }

    const TRegValue* FindValue(std::string_view name) const;
    // Replaces the value of that name (keeping its place and the name's spelling) or adds it.
    void SetValue(TRegValue value);
    bool RemoveValue(std::string_view name);
    const std::vector<TRegValue>& Values() const { return values_; }

private:
    std::string name_;
    std::vector<TRegValue> values_;
    std::map<std::string, std::unique_ptr<TRegistryNode>> keys_;  // by upper-cased name
};

class TRegistryTree {
public:
    TRegistryTree();
    // The top key of a root; nullptr for a handle that is not one of the three roots.
    TRegistryNode* Root(HKEY root);
    const TRegistryNode* Root(HKEY root) const;

    // The key at that path below the root (path already split); nullptr when missing.
    TRegistryNode* Find(HKEY root, const std::vector<std::string>& path);
    // The key at that path, created with its missing parents; nullptr for a bad root.
    TRegistryNode* Create(HKEY root, const std::vector<std::string>& path);

    std::string Serialize() const;
    // Replaces the tree by the file's content. False (tree emptied, error says where and
    // what) when the text is not a well-formed registry file within the limits.
    [[nodiscard]] bool Parse(std::string_view text, std::string& error);

private:
    std::unique_ptr<TRegistryNode> roots_[3];
};

// Splits a key path at backslashes; empty parts (leading, trailing or doubled backslashes)
// are skipped. False (with error) when a part is longer than kRegMaxKeyName or the path is
// deeper than kRegMaxDepth.
[[nodiscard]] bool SplitRegistryPath(std::string_view key, std::vector<std::string>& parts, std::string& error);

// The name of a root handle ("HKEY_CURRENT_USER"); empty for any other number.
const char* RegistryRootName(HKEY root);

}  // namespace platform
