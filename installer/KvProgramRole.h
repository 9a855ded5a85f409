// Which of its two roles the installer program plays: started under its own file name it is
// the uninstaller, under any other name (the setup launcher starts a copy named "setup") it is
// the setup program. Pure; any thread.
#pragma once

#include <string>

namespace kvinst {

enum class TKvProgramRole { Setup, Uninstall };

// Uninstall when the file name of path (without its folder) equals "kvuinst3" or
// "KVUINST3.EXE", ignoring case; Setup otherwise.
TKvProgramRole ProgramRole(const std::string& path);

}  // namespace kvinst
