#include "installer/KvXMacros.h"

#include <chrono>
#include <cmath>
#include <functional>

#include "foundation/XStringList.h"
#include "installer/KvXInst.h"
#include "platform/Clock.h"
#include "platform/ProcessInfo.h"
#include "platform/SpecialFolders.h"
#include "shared/KvShellUtils.h"
#include "shared/KvString.h"
#include "shared/KvSysUtils.h"

namespace kvinst {

namespace {

// Where the installer keeps its own files (the uninstallers and their languages) below the
// program-files folder.
constexpr const char* kKvuiFolder = "Uninstall Information/Korvane/";
constexpr int64_t kDaysFrom1899To1970 = 25569;

std::string ReplaceAll(const std::string& s, const char* macro, const std::string& value)
{
    return ReplaceText(macro, value, s, false);
}

std::string RunningProgramName()
{
    const std::string path = platform::ProgramPath();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Now as days since 1899-12-30 in local time; 0 when the clock cannot be read.
double LocalNow()
{
    platform::TCivilTime t;
    if (!platform::UnixToLocal(platform::UnixNow(), t)) return 0;
    using namespace std::chrono;
    const int64_t days =
        sys_days(year(t.Year) / month(static_cast<unsigned>(t.Month)) / day(static_cast<unsigned>(t.Day)))
            .time_since_epoch()
            .count();
    const int seconds = t.Hour * 3600 + t.Minute * 60 + std::min(t.Second, 59);
    return static_cast<double>(days + kDaysFrom1899To1970) + seconds / 86400.0;
}

// A case operator: when the text holds the operator in exactly this writing, every writing of
// it is removed and the letters of the whole text are converted.
std::string ApplyCaseOperator(const std::string& s, const char* op, char from, char to)
{
    if (s.find(op) == std::string::npos) return s;
    std::string r = ReplaceText(op, "", s, false);
    for (char& c : r) {
        if (c >= from && c <= to) c = static_cast<char>(c ^ 0x20);
    }
    return r;
}

// A line operator: every line holding the operator (any writing) keeps its part before the
// first operator, followed by convert(the rest of the line); then the lines are joined with
// CR LF and the whole text trimmed. A text without the operator is returned as it is.
std::string ApplyLineOperator(const std::string& s, const char* op,
                              const std::function<std::string(const std::string&)>& convert)
{
    if (PosEx(op, s, 1, false) == 0) return s;
    const size_t opLength = std::char_traits<char>::length(op);
    TStringList lines;
    lines.SetText(s);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string line = lines.Get(i);
        const int64_t pos = PosEx(op, line, 1, false);
        if (pos == 0) continue;
        const size_t at = static_cast<size_t>(pos - 1);
        lines.Put(i, line.substr(0, at) + convert(line.substr(at + opLength)));
    }
    return Trim(lines.Text());
}

// No file system here has short (8.3) names: the short form of an existing path is the path,
// and a path that does not exist has none, as on a system that has them.
std::string ShortPathName(const std::string& path)
{
    return FileOrDirExists(platform::MapWindowsPath(path)) ? path : std::string();
}

}  // namespace

std::string FormatNowMacro(double localDateTime)
{
    const double days = std::floor(localDateTime);
    const auto units = static_cast<int64_t>((localDateTime - days) * 10000);
    return std::to_string(static_cast<int64_t>(days)) + "." + std::to_string(std::min<int64_t>(units, 9999));
}

std::string ExpandMacros(const std::string& text)
{
    std::string s = kv::ExpandPathMacros(text);
    s = ReplaceAll(s, "<kvui>", kv::ProgramFilesDir + kKvuiFolder);
    s = ReplaceAll(s, "<install>", MacroInstall);
    s = ReplaceAll(s, "<group>", IncludeBackslash(MacroGroup));
    s = ReplaceAll(s, "<setup>", kv::ExeDir);
    s = ReplaceAll(s, "<setupexe>", RunningProgramName());
    s = ReplaceAll(s, "<old>", MacroOld);
    s = ReplaceAll(s, "<logexe>", MacroLogExe);
    s = ReplaceAll(s, "<logname>", MacroLogName);
    if (s.find("<now>") != std::string::npos) s = ReplaceAll(s, "<now>", FormatNowMacro(LocalNow()));
    s = ApplyCaseOperator(s, "<lowcase>", 'A', 'Z');
    s = ApplyCaseOperator(s, "<upcase>", 'a', 'z');
    s = ApplyLineOperator(s, "<short>", ShortPathName);
    s = ApplyLineOperator(s, "<reg>", [](const std::string& name) { return MakeValidName(name); });
    return s;
}

std::string ExpandMacroPath(const std::string& text) { return platform::MapWindowsPath(ExpandMacros(text)); }

void InitMacros()
{
    MacroInstall.clear();
    MacroGroup.clear();
    MacroOld.clear();
    MacroPrevious.clear();
    MacroLogExe.clear();
    MacroLogName.clear();
}

}  // namespace kvinst
