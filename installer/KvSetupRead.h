// Reading a setup package for the setup role: the command line ("-setup", "-s:", "-f:"), the
// package's languages, the setup data behind them, the package kept open for the payloads,
// the usability and rights checks, the install macros and the search for earlier versions.
// The start window runs it through the setup window; the fuzz target runs it on any bytes.
//
// Ownership: TKvSetupPackage owns its languages, setup data and open package. A failure is
// shown through MessageDialog (KvMessageBox.h) before the result says which one it was; the
// caller then ends the program. GUI thread (the error object and the message box).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/XStreams.h"
#include "installer/KvXInstall.h"
#include "shared/KvXLang.h"

namespace kvinst {

// What a setup window reads and keeps for the install run.
struct TKvSetupPackage {
    TKvXLanguageList Languages{true};
    TKvXInstall SetupData;
    std::string PackagePath;
    std::unique_ptr<TFileStream> PackageStream;  // open read-only for the payloads
};

enum class TKvSetupReadResult {
    Ready,                // the setup can be offered
    InvalidParameters,    // not the "-setup" command line
    DataCorrupted,        // no setup data of format 3002 with objects behind the languages
    AdministratorNeeded,  // the setup requires rights the user does not have
};

// args: the command line without the program's name. Reads into package (set
// package.SetupData.OnLoadProgress first to follow the load): the languages at the offset,
// the setup data at the offset moved behind them (UndoVersion := 3000), the open package;
// with a usable setup and the needed rights the install macros are set and the earlier
// versions searched. Each failure shows its message box first:
//   InvalidParameters     MsgSetupInvalidParameters, CapErrorStartingSetup, stop icon
//   DataCorrupted         MsgSetupDataCorrupted with the package path, the same caption
//   AdministratorNeeded   MsgSetupAdministratorNeeded with SetupAppName, CapWarning,
//                         exclamation icon.
TKvSetupReadResult ReadSetupPackage(const std::vector<std::string>& args, TKvSetupPackage& package);

// The application's name for a message shown before a language is chosen: the "app name" tag
// of the data text in the setup's DefaultLanguage, else the first display name.
std::string SetupAppName(const TKvXInstall& setup);

}  // namespace kvinst
