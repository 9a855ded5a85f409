// The uninstall entry of the setup data: choosing the entry's key name under the uninstall
// key of the chosen root.
#include <string>
#include <vector>

#include "foundation/Win1252.h"
#include "foundation/XStrUtils.h"
#include "installer/KvXInstall.h"
#include "platform/Registry.h"

namespace {

bool StartsWithText(const std::string& s, const std::string& prefix)
{
    return s.size() >= prefix.size() && AnsiSameText(std::string_view(s).substr(0, prefix.size()), prefix);
}

bool ContainsText(const std::vector<std::string>& names, const std::string& name)
{
    for (const std::string& n : names) {
        if (AnsiSameText(n, name)) return true;
    }
    return false;
}

// The log file an uninstall entry's command names: the text between the first blank that is
// followed by a double quote and the next double quote.
std::string LogOfEntry(uint32_t root, const std::string& name)
{
    platform::TRegistry reg(root);
    std::string command;
    if (!reg.OpenKeyReadOnly(std::string(TKvXInstall::kUninstallKey) + "\\" + name) ||
        !reg.ReadString("UninstallString", command) || command.empty())
        return std::string();
    return Between(" \"", "\"", command, 1, true);
}

}  // namespace

void TKvXInstall::ReadUninstallKeys(uint32_t root, TStringList& keys)
{
    keys.Clear();
    TStringList sorted(true, TDuplicates::dupIgnore);
    platform::TRegistry reg(root);
    std::vector<std::string> names;
    if (reg.OpenKeyReadOnly(kUninstallKey) && reg.GetKeyNames(names)) {
        for (const std::string& n : names) sorted.Add(n);
    }
    keys.Assign(&sorted);
}

std::string TKvXInstall::ChooseUninstallKey(const std::string& name, const std::string& logName, uint32_t root,
                                            const TStringList& keys)
{
    std::vector<std::string> candidates;
    for (int i = 0; i < keys.Count(); ++i) {
        const std::string& key = keys[i];
        if (AnsiSameText(key, name) || StartsWithText(key, name + "_i")) candidates.push_back(key);
    }
    for (const std::string& candidate : candidates) {
        const std::string log = LogOfEntry(root, candidate);
        if (!log.empty() && AnsiSameText(log, logName)) return candidate;
    }
    std::string key = name;
    for (int n = 1; ContainsText(candidates, key); ++n) key = name + "_i" + std::to_string(n);
    return key;
}
