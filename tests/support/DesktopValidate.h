// Test support: desktop-file-validate (package desktop-file-utils) on a desktop entry.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qbtest {

inline bool HaveDesktopValidator() { return std::system("command -v desktop-file-validate >/dev/null 2>&1") == 0; }

// What desktop-file-validate says about the file: empty when it is valid without a warning
// (ok then true).
inline std::string ValidateDesktopFile(const std::string& file, bool& ok)
{
    ok = false;
    std::string out;
    FILE* p = ::popen(("desktop-file-validate '" + file + "' 2>&1").c_str(), "r");
    if (!p) return "cannot run desktop-file-validate";
    char buf[256];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    ok = ::pclose(p) == 0 && out.empty();
    return out;
}

}  // namespace qbtest
