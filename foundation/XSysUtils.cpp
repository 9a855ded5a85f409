/*
 * Gathers path, file, directory-listing, command-line and bit helpers. Paths use '/' as the
 * separator: IncludeTrailingPathDelimiter, AppDir and the listing code append it. Names are
 * matched through win1252::UpperTable and the Ansi compare helpers, so masks and lookups ignore
 * case. Errors from std::filesystem are taken as error codes and become false or empty results,
 * while CopyFileTo's outcome goes to XError, which may raise. Listing recurses through ListInto
 * and sorts each folder's entries with NameBefore, so the output order does not depend on the
 * order the system returns.
 */
#include "foundation/XSysUtils.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "foundation/Win1252.h"
#include "foundation/XErrors.h"
#include "foundation/XProgress.h"
#include "foundation/XStrUtils.h"
#include "foundation/XStringList.h"
#include "platform/PlatformFiles.h"
#include "platform/ProcessInfo.h"
#include "platform/SpecialFolders.h"

namespace fs = std::filesystem;

bool CardModeActive = false;

namespace {

// Caps the numeric suffix tried by CreateUniqueDir and UniqueFileName; at this bound, ++n on
// int32_t stays in range.
constexpr int32_t kMaxUniqueTries = 2147483646;
// Bounds how deep ListInto recurses below the starting folder.
constexpr int kMaxListDepth = 128;
// The longest result ExpandEnvironmentText returns; a longer expansion gives back the input
// unchanged.
constexpr size_t kMaxExpanded = 260;

// A variable that is unset and one that is set but empty both give an empty string.
std::string EnvValue(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

// Position of the extension's dot in the last component of a path, or npos.
size_t ExtensionDot(const std::string& path)
{
    // A dot before the last '/' belongs to a folder name: a.b/c gives npos, while a/b.c gives 3.
    const size_t dot = path.find_last_of("./");
    return dot != std::string::npos && path[dot] == '.' ? dot : std::string::npos;
}

// Names are ordered without regard to case, with ties broken by the case-sensitive compare, so
// names differing only in case still sort in a fixed order.
bool NameBefore(const std::string& a, const std::string& b)
{
    const int c = AnsiCompareText(a, b);
    return c != 0 ? c < 0 : AnsiCompareStr(a, b) < 0;
}

// '*' matches any run of bytes, '?' matches one byte, and other bytes compare through the
// upper-case table. On a mismatch, the last '*' swallows one more byte and matching resumes. For
// example, abcbd against a*bd succeeds once '*' takes bc.
bool MatchFrom(const unsigned char* up, const std::string& name, const std::string& mask)
{
    // Greedy match with one back-track point for the last "*".
    size_t n = 0, m = 0, starM = std::string::npos, starN = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == '*') {
            starM = m++;
            starN = n;
        } else if (m < mask.size() &&
                   (mask[m] == '?' || up[static_cast<unsigned char>(mask[m])] == up[static_cast<unsigned char>(name[n])])) {
            ++m;
            ++n;
        } else if (starM != std::string::npos) {
            m = starM + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    // Trailing stars match the empty rest of the name; any other mask bytes left over mean the
    // name ran out.
    return m == mask.size();
}

// An unreadable folder adds nothing. Symlinked folders are not descended into. Subfolder files are
// added before this folder's own files, each group sorted by NameBefore, and each entry is added
// as folder plus name.
void ListInto(const std::string& folder, const std::string& mask, TStrings& list, bool recurse,
              int depth)
{
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) return;
    std::vector<std::string> folders, files;
    for (const fs::directory_entry& e : it) {
        const std::string name = e.path().filename().string();
        std::error_code ec2;
        if (e.is_directory(ec2)) {
            if (!e.is_symlink(ec2)) folders.push_back(name);
        } else if (e.is_regular_file(ec2)) {
            if (MatchesMask(name, mask)) files.push_back(name);
        }
    }
    if (recurse && depth < kMaxListDepth) {
        std::sort(folders.begin(), folders.end(), NameBefore);
        for (const std::string& f : folders) ListInto(folder + f + "/", mask, list, recurse, depth + 1);
    }
    std::sort(files.begin(), files.end(), NameBefore);
    for (const std::string& f : files) list.Add(folder + f);
}

}  // namespace

std::string AppDir()
{
    // Computed on the first call and kept for the process. It includes the trailing '/', and is
    // empty when the program path has no '/'.
    static const std::string dir = [] {
        const std::string exe = platform::ProgramPath();
        const size_t slash = exe.find_last_of('/');
        return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    }();
    return dir;
}

std::string WinDir() { return GetWindowsDir(); }
std::string SysDir() { return GetSystemDir(); }
std::string TempDir() { return GetTempDir(); }

bool IsAutoStartRun(const std::vector<std::string>& parameters)
{
    // A whole argument must match without regard to case: /a and /A count, /auto does not.
    return std::any_of(parameters.begin(), parameters.end(), [](const std::string& p) { return AnsiUpperCase(p) == "/A"; });
}

bool IsAutoStartRun()
{
    std::vector<std::string> args = platform::CommandLineArgs();
    if (!args.empty()) args.erase(args.begin());
    return IsAutoStartRun(args);
}

std::string GetWindowsDir() { return platform::WindowsFolder(); }
std::string GetSystemDir() { return platform::SystemFolder(); }

// The platform folder is tried first; TMP, TEMP and HOMEPATH are tried in that order only while
// the result is still empty. An empty result stays empty.
std::string GetTempDir()
{
    std::string dir = platform::TempFolder();
    for (const char* name : {"TMP", "TEMP", "HOMEPATH"}) {
        if (!dir.empty()) break;
        dir = EnvValue(name);
    }
    return IncludeTrailingPathDelimiter(dir);
}

std::string IncludeTrailingPathDelimiter(const std::string& path)
{
    if (path.empty() || path.back() == '/') return path;
    return path + '/';
}

// Success is judged by the folder existing afterwards, so an existing folder gives true and a path
// naming a file gives false.
bool ForceDirs(const std::string& folder)
{
    if (folder.empty()) return false;
    std::error_code ec;
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec);
}

bool IsFile(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

bool FileOrDirExists(const std::string& path)
{
    if (path.empty()) return false;
    std::error_code ec;
    return fs::exists(path, ec);
}

// Tries name, then name1, name2 and so on until nothing exists at that path; for example, with
// Data and Data1 present it creates Data2. path is empty on failure.
bool CreateUniqueDir(const std::string& parent, const std::string& name, std::string& path)
{
    const std::string base = IncludeTrailingPathDelimiter(parent) + name;
    path = base;
    for (int32_t n = 1; FileOrDirExists(path); ++n) {
        if (n > kMaxUniqueTries) {
            path.clear();
            return false;
        }
        path = base + std::to_string(n);
    }
    if (!ForceDirs(path)) path.clear();
    return !path.empty();
}

// ext is appended as given, so it carries its own dot: a/b.txt with .log gives a/b.log, and a/b
// gives a/b.log.
std::string ChangeFileExt(const std::string& path, const std::string& ext)
{
    const size_t dot = ExtensionDot(path);
    return (dot == std::string::npos ? path : path.substr(0, dot)) + ext;
}

// The number goes before the extension: report.txt becomes report1.txt, report2.txt and so on.
// name is cleared when every suffix up to the cap exists.
void UniqueFileName(const std::string& fileName, std::string& name)
{
    name = fileName;
    if (!FileOrDirExists(name)) return;
    const size_t dot = ExtensionDot(fileName);
    const std::string stem = dot == std::string::npos ? fileName : fileName.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : fileName.substr(dot);
    for (int32_t n = 1; n <= kMaxUniqueTries; ++n) {
        name = stem + std::to_string(n) + ext;
        if (!FileOrDirExists(name)) return;
    }
    name.clear();
}

bool IsFolderWritable(const std::string& folder)
{
    // The result of ForceDirs is not used; the platform check decides.
    ForceDirs(folder);
    return platform::IsFolderWritable(folder);
}

// The same name is joined to both folders. The outcome and raise are passed to XError.SetResult;
// when it returns, the result is ok.
bool CopyFileTo(const std::string& name, const std::string& fromFolder, const std::string& toFolder, bool raise)
{
    const std::string target = IncludeTrailingPathDelimiter(toFolder) + name;
    int err = 0;
    std::string error;
    const bool ok = platform::CopyFileReplacing(IncludeTrailingPathDelimiter(fromFolder) + name, target, err, error);
    XError.SetResult(ok, xeFileCopy, err, target, raise);
    return ok;
}

// Names that are not regular files in fromFolder are skipped but still step the progress. The
// first failed copy returns false without stepping for that name.
bool CopyFiles(const TStrings& names, const std::string& fromFolder, const std::string& toFolder, bool raise,
               TXProgressItem* progress)
{
    ProgressSetTotal(progress, static_cast<uint32_t>(names.Count()));
    const std::string from = IncludeTrailingPathDelimiter(fromFolder);
    for (int i = 0; i < names.Count(); ++i) {
        const std::string name = names.Get(i);
        if (IsFile(from + name) && !CopyFileTo(name, fromFolder, toFolder, raise)) return false;
        ProgressStepIt(progress);
    }
    return true;
}

bool MatchesMask(const std::string& name, const std::string& mask)
{
    const unsigned char* up = win1252::UpperTable();
    // For example, readme matches readme.* only through the second try below.
    if (MatchFrom(up, name, mask)) return true;
    // "name.*" also matches the name without an extension.
    return mask.size() >= 2 && mask.compare(mask.size() - 2, 2, ".*") == 0 &&
           name.find('.') == std::string::npos && MatchFrom(up, name, mask.substr(0, mask.size() - 2));
}

void ListFilesIn(const std::string& folder, const std::string& mask, TStrings& list, bool recurse)
{
    // Adds to list without clearing it; an empty folder name lists nothing.
    if (folder.empty()) return;
    ListInto(IncludeTrailingPathDelimiter(folder), mask, list, recurse, 0);
}

void ListFiles(const std::string& folder, const std::string& mask, TStrings& list, bool recurse)
{
    list.Clear();
    ListFilesIn(folder, mask, list, recurse);
}

void ExtractFileNames(TStrings& list)
{
    // Runs inside one update so listeners see one change; lines without '/' are left as they are.
    list.BeginUpdate();
    for (int i = 0; i < list.Count(); ++i) {
        const std::string s = list.Get(i);
        const size_t slash = s.find_last_of('/');
        if (slash != std::string::npos) list.Put(i, s.substr(slash + 1));
    }
    list.EndUpdate();
}

// Walks relative one component at a time, skipping empty components. A component that exists as
// written is taken as is. Otherwise the folder is scanned for a match ignoring case, with the
// byte-wise smallest name winning among several. Returns empty when a component has no match.
std::string FindPathIgnoringCase(const std::string& folder, const std::string& relative)
{
    if (folder.empty()) return {};
    std::string path = IncludeTrailingPathDelimiter(folder);
    // The trailing '/' is dropped so each step can add "/part"; for folder "/" the path becomes
    // empty and the scan uses "/".
    path.pop_back();
    size_t pos = 0;
    while (pos <= relative.size()) {
        size_t slash = relative.find('/', pos);
        if (slash == std::string::npos) slash = relative.size();
        const std::string part = relative.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty()) continue;
        std::error_code ec;
        const std::string exact = path + "/" + part;
        // symlink_status also finds a link whose target is missing, which exists() on the link
        // alone would not.
        if (fs::exists(fs::symlink_status(exact, ec)) || fs::exists(exact, ec)) {
            path = exact;
            continue;
        }
        std::string best;
        fs::directory_iterator it(path.empty() ? "/" : path, ec);
        for (const fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (AnsiSameText(name, part) && (best.empty() || name < best)) best = name;
        }
        if (best.empty()) return {};
        path += "/" + best;
    }
    return path;
}

// Each %NAME% pair is replaced by the variable's value. An unknown or empty name keeps the first
// '%' and the text up to the second, then restarts at the second '%'. For example, 100%%HOME%%
// with HOME=/h gives 100%/h%.
std::string ExpandEnvironmentText(const std::string& text)
{
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find('%', pos);
        const size_t close = open == std::string::npos ? open : text.find('%', open + 1);
        if (close == std::string::npos) {
            out.append(text, pos, std::string::npos);
            break;
        }
        out.append(text, pos, open - pos);
        const std::string name = text.substr(open + 1, close - open - 1);
        const char* value = name.empty() ? nullptr : std::getenv(name.c_str());
        if (value) {
            out += value;
            pos = close + 1;
        } else {
            out += '%';  // not a variable: keep the "%", the closing one may open the next name
            pos = open + 1;
            out.append(text, pos, close - pos);
            pos = close;
        }
        // Checked after each step as well as at the end, so an over-long expansion returns the
        // whole input, not a cut result.
        if (out.size() > kMaxExpanded) return text;
    }
    return out.size() > kMaxExpanded ? text : out;
}

namespace {

// The parameters part of a command: without quotes and placeholders, trimmed.
std::string CleanParameters(const std::string& rest)
{
    // All double quotes are removed, then each '%' together with everything up to the next blank
    // is dropped; for example, a %1 gives a.
    std::string s = Trim(rest);
    s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
    std::string out;
    for (size_t i = 0; i < s.size();) {
        if (s[i] == '%') {
            const size_t blank = s.find(' ', i);
            i = blank == std::string::npos ? s.size() : blank;
        } else {
            out += s[i++];
        }
    }
    return Trim(out);
}

// End (exclusive) of the last ".EXE", ".BAT" or ".COM" in the command, or 0.
size_t ProgramEnd(const std::string& command)
{
    // The comparison runs on the upper-cased text, so case is ignored. The extension ending
    // furthest right wins: run.bat x.exe gives the end of x.exe.
    const std::string up = AnsiUpperCase(command);
    size_t best = 0;
    for (const char* ext : {".EXE", ".BAT", ".COM"}) {
        const size_t at = up.rfind(ext);
        if (at != std::string::npos) best = std::max(best, at + 4);
    }
    return best;
}

}  // namespace

void SplitCommandLine(const std::string& command, std::string& program, std::string& parameters)
{
    // For example, "C:/Prog/app.exe" -x %1 gives program C:/Prog/app.exe and parameters -x.
    size_t end = ProgramEnd(command);
    if (end == 0) {
        // No known extension: a quoted program ends at its closing quote; an unquoted one
        // (whose blanks may belong to the path) is the whole text.
        const std::string t = Trim(command);
        const size_t close = !t.empty() && t[0] == '"' ? t.find('"', 1) : std::string::npos;
        if (close == std::string::npos) {
            program = t;
            parameters.clear();
        } else {
            program = t.substr(0, close);
            parameters = CleanParameters(t.substr(close + 1));
        }
    } else {
        program = command.substr(0, end);
        parameters = end < command.size() ? CleanParameters(command.substr(end)) : std::string();
    }
    // Both branches already exclude a closing quote, so only a leading quote is left to strip.
    if (!program.empty() && program[0] == '"') program.erase(0, 1);
    if (program.find('%') != std::string::npos) program = ExpandEnvironmentText(program);
}

uint32_t SetBit32(uint32_t set, int bit, bool value)
{
    // An out-of-range bit leaves the set unchanged instead of shifting by 32 or more, which C++
    // leaves undefined.
    if (bit < 0 || bit >= 32) return set;
    const uint32_t mask = uint32_t(1) << bit;
    return value ? set | mask : set & ~mask;
}

uint32_t SetBits32(uint32_t set, std::initializer_list<int> bits, bool value)
{
    for (int bit : bits) set = SetBit32(set, bit, value);
    return set;
}

// Out-of-range bits read as clear.
bool BitIsSet32(uint32_t set, int bit) { return bit >= 0 && bit < 32 && (set >> bit) & 1u; }

void SetBit64(int bit, bool value, uint64_t& set)
{
    // Uses the same range rule as SetBit32, but updates set in place.
    if (bit < 0 || bit >= 64) return;
    const uint64_t mask = uint64_t(1) << bit;
    set = value ? set | mask : set & ~mask;
}
