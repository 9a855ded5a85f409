// The packer: builds a setup package of Quellbox, the file KVUINST3 installs from. A package
// is a KvFX container of language files (raw entries of kind 23) and, directly behind it,
// the setup data (KvXInstall.h) with the payloads. The build runs it through the program
// kvpack; tests call the routines with variants of the description.
//
// QuellboxSetupData fills a setup data from a package description: the 3002 header of
// Quellbox, its data text, component 0, the folders "<install>" and "<kvui>", one file
// object (replace when newer) per payload, the start-menu and desktop icons, CreateUndo on
// every object that creates something. WriteSetupPackage writes the two containers.
// Failures answer false with a text in error; GUI thread (the error object of the shared
// library).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TKvXInstall;

struct TKvXPackPayload {
    std::string SourceFile;     // the file on this machine
    std::string Target;         // where it goes, with macros ("<install>quellbox")
    uint8_t OverwriteMode = 3;  // replace when newer
};

struct TKvXPackDescription {
    int32_t Version[4] = {0, 0, 0, 0};  // product version
    std::vector<TKvXPackPayload> Payloads;
    // The file that the start-menu and desktop icons and the Finish page start, and the
    // uninstall entry shows as icon (a Target of Payloads).
    std::string ProgramTarget = "<install>quellbox";
    // Language files (KvFX containers of their own) carried in the language container.
    std::vector<std::string> LanguageFiles;
};

// The description of the Quellbox package: payloads quellbox and kvuinst3 (the programs or
// their stand-ins) and the files shipped beside them, each copied to "<install>" + its name.
TKvXPackDescription QuellboxPackage(const std::string& version, const std::string& quellbox,
                                    const std::string& kvuinst3, const std::vector<std::string>& besides);

// Fills setup (which should be new) from the description.
void QuellboxSetupData(TKvXInstall& setup, const TKvXPackDescription& description);

// Writes the package to fileName (through a temporary file renamed over it): the language
// container with the description's language files, then setup saved by SaveToStream.
// setupOffset: where the setup data starts (the language container's size).
bool WriteSetupPackage(const std::string& fileName, const std::vector<std::string>& languageFiles,
                       TKvXInstall& setup, int64_t& setupOffset, std::string& error);
