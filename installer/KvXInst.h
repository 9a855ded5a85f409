// The process-wide state of an install or uninstall: the language and components the user
// chose, the desktop-shortcut box, the rights at start, the six install macro values, the
// version of a previous installation and the progress texts of the run stages. The setup and
// uninstall windows set it, the install-script objects and the runs read it.
//
// Paths held here use this system's form ("/", folders ending in "/").
// GUI thread only; nothing here fails.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <string>

#include "shared/KvSysUtils.h"
#include "shared/KvString.h"

namespace kvinst {

// Language chosen for the install or uninstall.
extern int32_t CurrentLanguageId;
// Component numbers the user ticked; bit n = component n.
using TKvXComponentSet = std::bitset<256>;
extern TKvXComponentSet SelectedComponents;
// The user ticked the desktop-shortcut box.
extern bool CreateDesktopShortcut;
// IsAdministrator() as taken by InitKvXInst; tests may set it.
extern bool IsAdministratorAtStart;
// Always true here: the uninstall entry's root follows RegisterInLocalMachine alone.
using ::IsWinXP;

// The six macro values, empty at start and cleared by InitMacros (KvXMacros.h).
extern std::string MacroInstall;   // "<install>": the install folder, ending in "/"
extern std::string MacroGroup;     // "<group>": the program group name
extern std::string MacroOld;       // "<old>": folder of the previous installation
extern std::string MacroPrevious;  // (no macro) folder of another installed version
extern std::string MacroLogExe;    // "<logexe>": path of the uninstaller copy
extern std::string MacroLogName;   // "<logname>": the uninstall log the current object writes to

// Version of the previous installation found by the version search; all zero when none.
// Compared with CompareVersions (major, then minor as whole numbers), so 5.10 is newer than
// 5.2.
extern TKvVersion OldVersion;

// Progress texts of install stages 4 to 13 (index stage - 4) and uninstall stages 5 to 13
// (index stage - 5), in the current language.
inline constexpr int kInstallFirstStage = 4;
inline constexpr int kUninstallFirstStage = 5;
extern std::array<std::string, 10> InstallTexts;
extern std::array<std::string, 9> UninstallTexts;
// The text of a stage; empty for a stage without one.
std::string InstallStageText(int stage);
std::string UninstallStageText(int stage);

// The unit's start: takes IsAdministratorAtStart and registers the filling of the progress
// texts with the current language (which fills them at once). Calling it again only takes the
// rights again.
void InitKvXInst();
// The unit's end: unregisters the progress texts from the current language.
void DoneKvXInst();

}  // namespace kvinst
