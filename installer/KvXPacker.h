// The packer: builds a setup package of Quellbox, the file KVUINST3 installs from. A package
// is a KvFX container of language files (raw entries of kind 23) and, directly behind it,
// the setup data (KvXInstall.h) with the payloads. The build runs it through the program
// kvpack; tests call the routines with variants of the description.
//
// QuellboxSetupData fills a setup data from a package description: the 3002 header of
// Quellbox (DefaultLanguage, GroupName, WindowTitles, OfferCleanFolders from the description),
// the texts ("data" with the tags "app name", "inst folder" and "clean folder"; "readme",
// "license", "copyright", "welcome" when not empty; any further texts), the components, the
// version searches, the import objects, the folders "<install>" and "<kvui>", one file object
// (replace when newer) per payload, the start-menu and desktop icons, CreateUndo on every
// object that creates something. WriteSetupPackage writes the two containers. Failures answer
// false with a text in error; GUI thread (the error object of the shared library).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/RegistryTree.h"

class TKvXInstall;

struct TKvXPackPayload {
    std::string SourceFile;     // the file on this machine
    std::string Target;         // where it goes, with macros ("<install>quellbox")
    uint8_t OverwriteMode = 3;  // replace when newer
    uint8_t Component = 0;      // installed when this component is chosen (0: always)
};

// A text of the setup data, looked up by key and language (0: every language).
struct TKvXPackText {
    std::string Key;
    std::string Value;
    int32_t Language = 0;
};

// A component the user can choose in the wizard; Index is the number its payloads carry.
struct TKvXPackComponent {
    std::string Name;
    std::string Description;  // rich text or plain text
    bool Fixed = false;       // stays ticked
    uint8_t Index = 0;
    int32_t Language = 0;
};

// A search for an installed version: a file at FileName (a full path), or, with Registry,
// the file FileName in the program folder named by the value ValueName of Key under Root.
struct TKvXPackSearch {
    bool Registry = false;
    std::string FileName;
    std::string MinVersion = "0.0.0.0";
    std::string MaxVersion;
    uint8_t SearchKind = 0;  // 0 the previous installation, 1 a folder of another version
    uint8_t CompareMode = 0;
    uint32_t Root = platform::HKEY_CURRENT_USER;
    std::string Key;
    std::string ValueName;
};

// An import of an earlier version's files: the files matching Masks are copied from
// SourceFolder into Folder when the previous version lies in VersionFrom..VersionTo
// ("major.minor" each).
struct TKvXPackImport {
    std::string SourceFolder = "<old>";
    std::string Folder = "<install>";
    std::string Masks;  // ";"-separated
    bool SubFolders = false;
    uint8_t OverwriteMode = 1;  // keep what the install put there
    std::string VersionFrom;
    std::string VersionTo;
};

struct TKvXPackDescription {
    int32_t Version[4] = {0, 0, 0, 0};  // product version
    std::vector<TKvXPackPayload> Payloads;
    // The file that the start-menu and desktop icons and the Finish page start, and the
    // uninstall entry shows as icon (a Target of Payloads).
    std::string ProgramTarget = "<install>quellbox";
    // What the program does: the comment of its start-menu and desktop links.
    std::string ProgramComment = "Keeps spam out of your POP3 mailboxes";
    // Language files (KvFX containers of their own) carried in the language container.
    std::vector<std::string> LanguageFiles;
    int32_t DefaultLanguage = 9;  // preselected in the start window (English)
    std::string AppName = "Quellbox";
    std::string DefaultFolder = "<pf>Korvane\\Quellbox";
    std::string GroupName = "Korvane Quellbox";  // empty: no start-menu page, no icons
    std::string WindowTitles = "Quellbox";       // windows asked to close before the install
    // Colours of the wizard's header (0x00BBGGRR): panel, caption, caption's shadow.
    int32_t HeaderColor = 0x00FFFFFF;
    int32_t CaptionColor = 0x00800000;
    int32_t ShadowColor = 0x00C0C0C0;
    // Folders the uninstaller offers to delete when they are left over (with macros).
    bool OfferCleanFolders = true;
    std::vector<std::string> CleanFolders;
    // Texts of the wizard's pages (empty: the page or line is left out).
    std::string Readme;
    std::string License;
    std::string Copyright;
    std::string Welcome;
    std::vector<TKvXPackText> Texts;  // further texts: other keys or other languages
    std::vector<TKvXPackComponent> Components;
    std::vector<TKvXPackSearch> Searches;
    std::vector<TKvXPackImport> Imports;
};

// The number of the component that holds the notice sounds in the Quellbox package.
inline constexpr uint8_t kSoundsComponent = 1;

// The description of the Quellbox package: payload quellbox and the files shipped beside it,
// each copied to "<install>" + its name (the uninstaller is the setup program itself, which
// the install copies to the uninstall information folder);
// component 0 "Quellbox" (fixed) and, when sounds are given, component 1 with the sound files;
// the copyright and welcome texts; the search for an installed copy of an earlier major version
// in the default folder and the import of its prebuilt filters and language files (none for
// major version 0); the install folder and the data
// folder as folders to clean. Readme and licence are the caller's (kvpack reads them from
// files).
TKvXPackDescription QuellboxPackage(const std::string& version, const std::string& quellbox,
                                    const std::vector<std::string>& besides,
                                    const std::vector<std::string>& sounds = {});

// The data text of the description: "app name", "inst folder" and, when there are clean
// folders, "clean folder" with one folder a line (CR LF).
std::string PackageDataText(const TKvXPackDescription& description);

// Fills setup (which should be new) from the description.
void QuellboxSetupData(TKvXInstall& setup, const TKvXPackDescription& description);

// Writes the package to fileName (through a temporary file renamed over it): the language
// container with the description's language files, then setup saved by SaveToStream.
// setupOffset: where the setup data starts (the language container's size).
bool WriteSetupPackage(const std::string& fileName, const std::vector<std::string>& languageFiles,
                       TKvXInstall& setup, int64_t& setupOffset, std::string& error);

// QuellboxSetupData and WriteSetupPackage in one step, with the description's language files.
bool WriteQuellboxPackage(const std::string& fileName, const TKvXPackDescription& description,
                          int64_t& setupOffset, std::string& error);
