/*
 * Defines the process-wide install state and keeps the stage progress texts in step with the
 * current language. InitKvXInst registers FillStageTexts as a language callback, which fills
 * InstallTexts and UninstallTexts from the key tables by position. The stage lookups then turn a
 * stage number into a slot of those arrays.
 */
#include "installer/KvXInst.h"

#include "shared/KvSysUtils.h"
#include "shared/KvXLang.h"
#include "shared/KvXRes.h"

namespace kvinst {

int32_t CurrentLanguageId = 0;
TKvXComponentSet SelectedComponents;
bool CreateDesktopShortcut = false;
bool IsAdministratorAtStart = false;

std::string MacroInstall;
std::string MacroGroup;
std::string MacroOld;
std::string MacroPrevious;
std::string MacroLogExe;
std::string MacroLogName;

TKvVersion OldVersion;

std::array<std::string, 10> InstallTexts;
std::array<std::string, 9> UninstallTexts;

namespace {

// The keys of the progress texts, stage by stage from the first stage of each run.
constexpr std::array<const char*, 10> kInstallKeys = {
    kvres::TxtImporting,        kvres::TxtCreatingFolders,        kvres::TxtCopyingFiles,
    kvres::TxtCreatingIcons,    kvres::TxtCreatingIcons,          kvres::TxtInitializing,
    kvres::TxtWritingRegistryEntries, kvres::TxtRegisteringFiles, kvres::TxtInitializing,
    kvres::TxtInitializing,
};
constexpr std::array<const char*, 9> kUninstallKeys = {
    kvres::TxtRemovingProgramFolders, kvres::TxtRemovingProgramFiles,
    kvres::TxtRemovingProgramIcons,   kvres::TxtRemovingProgramIcons,
    kvres::TxtInitializing,           kvres::TxtRemovingProgramRegistryEntries,
    kvres::TxtUnregisteringFiles,     kvres::TxtInitializing,
    kvres::TxtInitializing,
};

// Non-null while the callback is registered. It stops InitKvXInst registering twice and tells
// DoneKvXInst whether there is anything to undo.
TLanguageInitObject* textsListener = nullptr;

void FillStageTexts()
{
    // Key i fills text i; each key table has its text array's size, so the indices line up.
    for (size_t i = 0; i < kInstallKeys.size(); ++i) InstallTexts[i] = CurrentLanguage.GetWord(kInstallKeys[i]);
    for (size_t i = 0; i < kUninstallKeys.size(); ++i)
        UninstallTexts[i] = CurrentLanguage.GetWord(kUninstallKeys[i]);
}

template <size_t N>
std::string StageText(const std::array<std::string, N>& texts, int first, int stage)
{
    // Example: install stage 6 gives index 6 - 4 = 2, the copying-files text. Stage 14 gives 10
    // and stage 3 gives -1, and both answer an empty string.
    const int index = stage - first;
    return index >= 0 && index < static_cast<int>(N) ? texts[static_cast<size_t>(index)] : std::string();
}

}  // namespace

std::string InstallStageText(int stage) { return StageText(InstallTexts, kInstallFirstStage, stage); }
std::string UninstallStageText(int stage) { return StageText(UninstallTexts, kUninstallFirstStage, stage); }

void InitKvXInst()
{
    IsAdministratorAtStart = IsAdministrator();
    if (!textsListener) textsListener = RegisterLanguageProc(FillStageTexts);
}

void DoneKvXInst()
{
    // Calling it without InitKvXInst, or a second time, does nothing.
    if (!textsListener) return;
    UnregisterLanguageObject(textsListener);
    textsListener = nullptr;
}

}  // namespace kvinst
