/*
 * Picks the role from the file name after the last '/' or '\', matching just the two uninstaller
 * names without regard to case.
 */
#include "installer/KvProgramRole.h"

#include "foundation/Win1252.h"

namespace kvinst {

TKvProgramRole ProgramRole(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (AnsiSameText(name, "kvuinst3") || AnsiSameText(name, "KVUINST3.EXE")) return TKvProgramRole::Uninstall;
    return TKvProgramRole::Setup;
}

}  // namespace kvinst
