/*
 * Application helpers built over the platform wrappers. They keep one running instance through a
 * named mutex held for the life of the process, and write or remove autostart entries in both the
 * registry Run key and the platform autostart list. They also read the shell open command of a
 * class and the versions of files and libraries, compare version texts, and scale pixels with
 * rounded integer arithmetic. The functions are independent of each other. The state they share is
 * the map of held mutexes, the activation callback that CheckSingleInstance calls, and
 * ScreenPixelsPerInch, which the one-argument ScalePixels reads.
 */
#include "foundation/XAppUtils.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "foundation/Win1252.h"
#include "foundation/XStrUtils.h"
#include "foundation/XSysUtils.h"
#include "platform/Autostart.h"
#include "platform/FileVersion.h"
#include "platform/NamedMutex.h"
#include "platform/ProcessInfo.h"
#include "platform/Shell.h"
#include "platform/Registry.h"

TActivateRunningInstanceProc ActivateRunningInstanceProc = nullptr;
// With 96, ScalePixels(n) returns n unchanged until this value is set.
int ScreenPixelsPerInch = 96;

namespace {

// The mutexes this process holds, by name, until it ends.
std::map<std::string, std::unique_ptr<platform::TNamedMutex>>& HeldMutexes()
{
    // Held mutexes stay in this map until it is destroyed at exit; no function here removes them.
    static std::map<std::string, std::unique_ptr<platform::TNamedMutex>> held;
    return held;
}

// True when a Run value's program part is the path (ignoring case): the quoted text at its
// start, or, unquoted, the path followed by a blank or the end (a path may hold blanks, so
// the whole path is compared, not the first word).
bool NamesProgram(const std::string& data, const std::string& programPath)
{
    const size_t b = data.find_first_not_of(' ');
    // An empty path, or a value made only of blanks, names no program.
    if (programPath.empty() || b == std::string::npos) return false;
    if (data[b] == '"') {
        const size_t close = data.find('"', b + 1);
        // With no closing quote, everything after the opening one is compared.
        return AnsiSameText(data.substr(b + 1, close == std::string::npos ? std::string::npos : close - b - 1),
                            programPath);
    }
    const std::string rest = data.substr(b);
    // The character after the path must be a blank or nothing, so with the path C:\app the value
    // C:\app.exe /a does not match.
    return rest.size() >= programPath.size() && AnsiSameText(rest.substr(0, programPath.size()), programPath) &&
           (rest.size() == programPath.size() || rest[programPath.size()] == ' ');
}

}  // namespace

bool CheckSingleInstance(const std::string& mutexName, const std::string& title)
{
    auto& held = HeldMutexes();
    // A name this process already holds counts as held elsewhere, so a second call returns false
    // and calls the activation callback.
    bool elsewhere = held.count(mutexName) > 0;
    if (!elsewhere) {
        auto mutex = std::make_unique<platform::TNamedMutex>();
        std::string error;
        if (mutex->TryAcquire(mutexName, elsewhere, error)) {
            held[mutexName] = std::move(mutex);
            return true;
        }
    }
    // Reached when TryAcquire failed without reporting another holder.
    if (!elsewhere) return true;  // the guard could not be set up: run as the first instance
    // The callback gets the title, or the mutex name when the title is empty.
    if (ActivateRunningInstanceProc) ActivateRunningInstanceProc(title.empty() ? mutexName : title);
    return false;
}

bool SetAutoRun(bool enable, const std::string& valueName, const std::string& programPath,
                const std::string& parameters)
{
    if (!enable) return RemoveAutoRun(programPath);
    if (CardModeActive) return false;
    platform::TRegistry reg(platform::HKEY_CURRENT_USER);
    if (!reg.OpenKey(RunKey, true)) return false;
    // The registry value is the quoted path, then /a, then the parameters as one text. The
    // autostart entry gets /a and the parameters split into separate arguments.
    if (!reg.WriteString(valueName, "\"" + programPath + "\" /a " + parameters)) return false;
    std::vector<std::string> args{"/a"};
    for (std::string& a : platform::SplitArgumentText(parameters)) args.push_back(std::move(a));
    std::string error;
    return platform::WriteAutostartEntry(valueName, programPath, args, error);
}

bool RemoveAutoRun(const std::string& programPath)
{
    if (CardModeActive) return true;
    platform::TRegistry reg(platform::HKEY_CURRENT_USER);
    // A missing Run key, or value names that cannot be read, means there is nothing to remove,
    // which counts as success.
    if (!reg.OpenKey(RunKey, false)) return true;
    std::vector<std::string> names;
    if (!reg.GetValueNames(names)) return true;
    bool ok = true;
    for (const std::string& name : names) {
        std::string data;
        if (!reg.ReadString(name, data) || !NamesProgram(data, programPath)) continue;
        std::string error;
        // Every value naming the program is removed, whatever its name. A failure is remembered,
        // but the loop goes on.
        if (!reg.DeleteValue(name) || !platform::RemoveAutostartEntry(name, error)) ok = false;
    }
    return ok;
}

std::string RegReadStringDef(platform::TRegistry& registry, const std::string& valueName, const std::string& def)
{
    std::string value;
    return registry.ReadString(valueName, value) ? value : def;
}

bool GetShellCommand(const std::string& className, std::string& program, std::string& parameters)
{
    const std::string key = className + "\\shell\\open\\command";
    std::string command;
    platform::TRegistry reg(platform::HKEY_CURRENT_USER);
    // Per-user classes are tried first, then HKEY_CLASSES_ROOT. The default value (the empty name)
    // holds the command.
    bool found = reg.OpenKeyReadOnly("Software\\Classes\\" + key) && reg.ReadString("", command);
    if (!found) {
        reg.SetRootKey(platform::HKEY_CLASSES_ROOT);
        found = reg.OpenKeyReadOnly(key) && reg.ReadString("", command);
    }
    if (!found) return false;
    SplitCommandLine(command, program, parameters);
    return true;
}

bool GetFileVersion(const std::string& fileName, uint16_t& major, uint16_t& minor, uint16_t& release,
                    uint16_t& build)
{
    platform::TFileVersion v;
    // A Windows program file (older data) carries a version resource; ours a what-string.
    const bool ok = platform::ReadPeVersion(fileName, v) || platform::ReadWhatVersion(fileName, v);
    // The fields are copied whether or not a reader succeeded.
    major = v.Major;
    minor = v.Minor;
    release = v.Release;
    build = v.Build;
    return ok;
}

std::string GetFileVersionStr(const std::string& fileName)
{
    uint16_t v[4];
    GetFileVersion(fileName, v[0], v[1], v[2], v[3]);
    return VersionToStr(v[0], v[1], v[2], v[3]);
}

bool GetDllVersion(const std::string& libraryName, TDllVersionInfo& info)
{
    uint32_t major = 0, minor = 0;
    if (!platform::LibraryVersion(libraryName, major, minor)) return false;
    info.MajorVersion = major;
    info.MinorVersion = minor;
    return true;
}

int CompareVersionText(const std::string& a, const std::string& b)
{
    uint16_t va[4], vb[4];
    StrToVersion(a, va[0], va[1], va[2], va[3]);
    StrToVersion(b, vb[0], vb[1], vb[2], vb[3]);
    for (int i = 0; i < 4; ++i) {
        // Fields compare in order, major first, so the first field that differs decides.
        if (va[i] != vb[i]) return va[i] < vb[i] ? -1 : 1;
    }
    return 0;
}

bool IsVersionBetween(const std::string& version, const std::string& minimum, const std::string& maximum)
{
    return CompareVersionText(version, minimum) >= 0 && CompareVersionText(maximum, version) >= 0;
}

const std::string& AppVersion()
{
    static const std::string version = []() -> std::string {
        // Computed once; any exception or an empty program path leaves an empty version.
        try {
            const std::string exe = platform::ProgramPath();
            return exe.empty() ? std::string() : GetFileVersionStr(exe);
        } catch (const std::exception&) {
            return std::string();
        }
    }();
    return version;
}

int32_t MulDiv(int32_t number, int32_t numerator, int32_t denominator)
{
    if (denominator == 0) return -1;
    // The 64-bit product cannot overflow for any two int32 values.
    int64_t product = int64_t(number) * numerator;
    int64_t div = denominator;
    // A negative divisor moves its sign to the product, so the division below is always by a
    // positive number.
    if (div < 0) {
        product = -product;
        div = -div;
    }
    // Half the divisor is added to the magnitude, which rounds halves away from zero: MulDiv(5, 3,
    // 2) is (15 + 1) / 2 = 8, and MulDiv(-5, 3, 2) is -8.
    const int64_t magnitude = (product < 0 ? -product : product) + div / 2;
    const int64_t result = (product < 0 ? -1 : 1) * (magnitude / div);
    return result > INT32_MAX || result < INT32_MIN ? -1 : static_cast<int32_t>(result);
}

// For example, ScalePixels(10, 144) is (1440 + 48) / 96 = 15.
int ScalePixels(int n, int pixelsPerInch) { return MulDiv(n, pixelsPerInch, 96); }

int ScalePixels(int n) { return ScalePixels(n, ScreenPixelsPerInch); }
