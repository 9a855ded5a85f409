/*
 * Reads a setup package in a fixed order: the command line, the languages at the given offset, the
 * setup data at the offset they moved it to, the rights check, then the macros and the search for
 * earlier versions. Each failing step shows its message through Show and returns at once, so later
 * steps never run. LoadSetupData also opens the package file and keeps that stream in the package
 * for the payload reads.
 */
#include "installer/KvSetupRead.h"

#include <exception>

#include "installer/KvPackageLanguages.h"
#include "installer/KvXInst.h"
#include "shared/KvMessageBox.h"
#include "shared/KvMessageText.h"
#include "shared/KvString.h"
#include "shared/KvXRes.h"

namespace kvinst {

namespace {

constexpr int32_t kStopIcon = 32513;
constexpr int32_t kExclamationIcon = 32515;

// arg is a text of the system, or a file name (the package's path).
void Show(const char* textKey, const TKvMessageText& arg, const char* captionKey, int32_t icon)
{
    NamedMessageDialog(LanguageMessage(textKey, {arg}), CurrentLanguage.GetWord(captionKey), icon, 0, KvMsgButtonsOK);
}

// The setup data at offset of the package, and the package opened for the payloads.
bool LoadSetupData(TKvSetupPackage& package, int64_t offset)
{
    TKvXInstall& setup = package.SetupData;
    setup.BaseOffset = offset;
    const bool loaded = setup.LoadFromFile(package.PackagePath, true);
    // The load result is kept while the stream is still opened, so a failed load and a stream that
    // will not open both end in false.
    try {
        package.PackageStream = std::make_unique<TFileStream>(package.PackagePath, fmOpenRead | fmShareDenyWrite);
    } catch (const std::exception&) {
        package.PackageStream.reset();
    }
    // Set whatever the outcome, even when false is returned.
    setup.UndoVersion = TKvXInstall::kLogVersion;
    return loaded && package.PackageStream && setup.Version == TKvXInstall::kSetupVersion &&
           setup.Objects.Count() > 0;
}

}  // namespace

std::string SetupAppName(const TKvXInstall& setup)
{
    // When the tag is empty, the first display name is used; with neither, the name is empty.
    std::string name = GetTagValue("app name", setup.GetText(setup.DefaultLanguage, "data"));
    if (name.empty() && setup.DisplayNameList.Count() > 0) name = setup.DisplayNameList[0];
    return name;
}

TKvSetupReadResult ReadSetupPackage(const std::vector<std::string>& args, TKvSetupPackage& package)
{
    TKvSetupCommandLine line;
    if (!ParseSetupCommandLine(args, line)) {
        Show(kvres::MsgSetupInvalidParameters, "", kvres::CapErrorStartingSetup, kStopIcon);
        return TKvSetupReadResult::InvalidParameters;
    }
    package.PackagePath = line.PackagePath;
    int64_t offset = line.Offset;
    // The language count is ignored: a package without languages goes on, and offset stays put
    // when no container opens there.
    ReadPackageLanguages(package.PackagePath, offset, package.Languages);

    if (!LoadSetupData(package, offset)) {
        Show(kvres::MsgSetupDataCorrupted, TKvMessageText::Name(package.PackagePath), kvres::CapErrorStartingSetup, kStopIcon);
        return TKvSetupReadResult::DataCorrupted;
    }
    TKvXInstall& setup = package.SetupData;
    if (setup.RequiresAdmin && !IsAdministratorAtStart) {
        Show(kvres::MsgSetupAdministratorNeeded, SetupAppName(setup), kvres::CapWarning, kExclamationIcon);
        return TKvSetupReadResult::AdministratorNeeded;
    }
    setup.InitMacros();
    setup.SearchPreviousVersions();
    return TKvSetupReadResult::Ready;
}

}  // namespace kvinst
