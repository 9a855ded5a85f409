// Test support for whole installs and uninstalls: the state of the machine below a test root
// as sets of lines (every file and folder; every registry key and value of HKCU and HKLM),
// to compare before and after.
#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "platform/SpecialFolders.h"

namespace insttest {

// Every key and value of a root as lines "root\key" and "root\key\name=kind:data".
inline void DumpKey(platform::TRegistry& reg, const std::string& prefix, const std::string& path,
                    std::set<std::string>& out)
{
    if (!reg.OpenKeyReadOnly(path.empty() ? "\\" : "\\" + path)) return;
    out.insert(prefix + path);
    std::vector<std::string> values, keys;
    reg.GetValueNames(values);
    for (const std::string& v : values) {
        std::string bytes;
        if (!reg.ReadString(v, bytes)) {
            int32_t n = 0;
            if (reg.ReadInteger(v, n))
                bytes = std::to_string(n);
            else
                reg.ReadBinaryData(v, bytes);
        }
        out.insert(prefix + path + "\\" + v + "=" + bytes);
    }
    reg.GetKeyNames(keys);
    for (const std::string& k : keys) DumpKey(reg, prefix, path.empty() ? k : path + "\\" + k, out);
}

inline std::set<std::string> Registry()
{
    std::set<std::string> out;
    for (auto [root, name] : {std::pair{platform::HKEY_CURRENT_USER, "HKCU\\"},
                              std::pair{platform::HKEY_LOCAL_MACHINE, "HKLM\\"}}) {
        platform::TRegistry reg(root);
        DumpKey(reg, name, "", out);
    }
    return out;
}

// Every file and folder below the root (folders end in "/"), apart from the stores of the
// platform layer.
inline std::set<std::string> Files(const std::string& root)
{
    std::set<std::string> out;
    const std::string registry = platform::RegistryFolder();
    const std::string runtime = platform::RuntimeFolder();
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        const std::string p = e.path().string() + (e.is_directory() ? "/" : "");
        if (p.rfind(registry, 0) == 0 || p.rfind(runtime, 0) == 0) continue;
        out.insert(p);
    }
    return out;
}

// The lines of a that b lacks, in order.
inline std::vector<std::string> Minus(const std::set<std::string>& a, const std::set<std::string>& b)
{
    std::vector<std::string> out;
    for (const std::string& s : a)
        if (!b.count(s)) out.push_back(s);
    return out;
}

}  // namespace insttest
