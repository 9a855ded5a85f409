// Application services that need no window: the single-instance guard, the autostart
// value, reading registered open commands, file and library versions, version comparison
// and screen scaling.
//
// The registry is the platform layer's store (platform/Registry.h); the autostart value is
// mirrored as an XDG autostart entry. In portable mode (CardModeActive) the autostart
// routines leave both alone. GUI thread. Failures answer false (or a default) as each
// routine says; nothing here throws.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
class TRegistry;
}

// The key below HKEY_CURRENT_USER where the online services keep their HTTP settings.
inline constexpr const char* XRegistryRoot = "Software\\X";
// The key of the autostart values below HKEY_CURRENT_USER.
inline constexpr const char* RunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Single instance. True when this is the first instance: the named mutex is created and held
// until the process ends (or when it cannot be created at all). When another holder has it,
// ActivateRunningInstanceProc is called with the title (the mutex name when the title is
// empty) and the result is false. A second call with the same name in one process is false.
bool CheckSingleInstance(const std::string& mutexName, const std::string& title);
// Brings the running copy forward; set by the window layer. Empty: nothing is activated.
using TActivateRunningInstanceProc = bool (*)(const std::string& title);
extern TActivateRunningInstanceProc ActivateRunningInstanceProc;

// Autostart. enable: writes the value valueName under RunKey as "\"" + programPath + "\" /a "
// + parameters (so with no parameters it ends with a blank) and the matching autostart
// entry; true when both were written. !enable: RemoveAutoRun(programPath). In portable mode
// nothing is done and the result is false.
bool SetAutoRun(bool enable, const std::string& valueName, const std::string& programPath,
                const std::string& parameters);
// Deletes every value under RunKey whose program part is programPath, ignoring case (the
// quoted text at the start of the value; unquoted, the path followed by a blank or the
// end), with its autostart entry; values of other programs stay, even when their text
// contains the path. True unless a matching value could not be deleted
// (a missing key is true); in portable mode nothing is done and the result is true.
bool RemoveAutoRun(const std::string& programPath);

// The string value of the open key when it exists, else def.
std::string RegReadStringDef(platform::TRegistry& registry, const std::string& valueName, const std::string& def);

// The registered open command of a class ("http", "mailto"): the default value of
// class + "\shell\open\command" under HKEY_CURRENT_USER "Software\Classes\", else under
// HKEY_CLASSES_ROOT (read-only), split by SplitCommandLine. True when a command was found.
bool GetShellCommand(const std::string& className, std::string& program, std::string& parameters);

// Versions of files: a Windows program file's version resource, else the file's what-string
// version (platform/FileVersion.h). All four are 0 when the file has none (result false).
bool GetFileVersion(const std::string& fileName, uint16_t& major, uint16_t& minor, uint16_t& release,
                    uint16_t& build);
// "major.minor.release.build", or "0.0.0.0" when the file has no version.
std::string GetFileVersionStr(const std::string& fileName);

struct TDllVersionInfo {
    uint32_t Size = 20;
    uint32_t MajorVersion = 0;
    uint32_t MinorVersion = 0;
    uint32_t BuildNumber = 0;
    uint32_t PlatformID = 0;
};
// The major and minor version that a library reports through its "DllGetVersion" export;
// false when the library or the export is missing.
bool GetDllVersion(const std::string& libraryName, TDllVersionInfo& info);

// Compares two version texts number by number (major, minor, release, build): -1, 0 or 1.
int CompareVersionText(const std::string& a, const std::string& b);
// minimum <= version <= maximum.
bool IsVersionBetween(const std::string& version, const std::string& minimum, const std::string& maximum);
// The version of the running program ("0.0.0.0" when it carries none; empty when it could
// not be determined at all). Computed once.
const std::string& AppVersion();

// number * numerator / denominator, rounded half away from zero, with a 64-bit product;
// -1 when denominator is 0 or the result does not fit in 32 bits.
int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator);

// Dialog distances are given for 96 pixels per inch: n * pixelsPerInch / 96, rounded half
// away from zero (MulDiv). The one-argument form uses ScreenPixelsPerInch, which the window
// layer sets from the screen (96 until then).
int ScalePixels(int n, int pixelsPerInch);
int ScalePixels(int n);
extern int ScreenPixelsPerInch;
