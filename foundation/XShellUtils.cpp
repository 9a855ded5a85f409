/*
 * Every start goes through ShellExecArgs, which sends addresses by scheme to the desktop helpers,
 * opens folders and files the user may not run with the desktop's opener, and starts everything
 * else as a program with an argument vector. OpenURL, SendMail and the mail-client lookups add
 * their own fallback chains on top of it, reading the four program settings kept here. Folder
 * lookups go through the replaceable SpecialFolderProc, and the macro expansion asks each folder
 * only when its macro occurs.
 */
#include "foundation/XShellUtils.h"

#include "foundation/Win1252.h"
#include "foundation/XAppUtils.h"
#include "foundation/XLanguage.h"
#include "foundation/XMessageDialog.h"
#include "foundation/XSafeFormat.h"
#include "foundation/XStrUtils.h"
#include "foundation/XSysUtils.h"
#include "platform/FileSystem.h"
#include "platform/MimeApps.h"
#include "platform/Registry.h"
#include "platform/Shell.h"
#include "platform/SpecialFolders.h"

std::string BrowserPath;
std::string BrowserParams;
std::string MailProgramPath;
std::string MailProgramParams;

TSpecialFolderProc SpecialFolderProc = &platform::SpecialFolderPath;

namespace {

constexpr const char* kMailClientsKey = "Software\\Clients\\Mail";
constexpr const char* kMailToPrefix = "mailto:";

// These are ASCII-only tests, so scheme detection does not depend on the locale or on Windows-1252
// letters.
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The scheme of an address ("http", "mailto"), lower-cased; empty when the text has none. A
// single letter before ":" is a drive, not a scheme.
std::string SchemeOf(const std::string& s)
{
    if (s.empty() || !IsAsciiLetter(s[0])) return std::string();
    size_t i = 1;
    while (i < s.size() && (IsAsciiLetter(s[i]) || IsAsciiDigit(s[i]) || s[i] == '+' || s[i] == '-' || s[i] == '.'))
        ++i;
    if (i < 2 || i >= s.size() || s[i] != ':') return std::string();
    return AnsiLowerCase(s.substr(0, i));
}

bool StartsWithText(const std::string& s, const char* prefix)
{
    const std::string_view p(prefix);
    return s.size() >= p.size() && AnsiSameText(std::string_view(s).substr(0, p.size()), p);
}

// The failure message of OpenURL and SendMail.
void ShowOpenFailure(const std::string& target)
{
    // The translated message is a format taking the target as its text argument; when it does not
    // fit that argument, SafeFormat yields the message text unchanged.
    XMessageDialog(SafeFormat(Lg.Msg(xkey::ShellOpenFailed), target), Lg.Cap(xkey::ShellOpenFailedCaption), miWarning,
                   0, MsgButtonsOK);
}

// Starts the registered open command of the scheme with its parameters and then target.
bool StartShellCommand(const char* scheme, const std::string& target)
{
    std::string program, parameters;
    // Fails when no open command is found for the scheme; otherwise the target is appended as one
    // argument after the split parameters.
    if (!GetShellCommand(scheme, program, parameters)) return false;
    return ShellExecWithTarget(program, parameters, target);
}

// The mail client named in the registry's client list, as program and parameters text.
bool RegisteredMailClient(std::string& program, std::string& parameters)
{
    platform::TRegistry reg(platform::HKEY_LOCAL_MACHINE);
    std::string name, command;
    if (!reg.OpenKeyReadOnly(kMailClientsKey) || !reg.ReadString("", name) || name.empty()) return false;
    if (!reg.OpenKeyReadOnly(std::string("\\") + kMailClientsKey + "\\" + name + "\\shell\\open\\command") ||
        !reg.ReadString("", command))
        return false;
    // The stored command line is split into the program and the rest; only a non-empty program
    // counts as found.
    SplitCommandLine(command, program, parameters);
    return !program.empty();
}

std::string FolderOrEmpty(std::string folder) { return IncludeTrailingPathDelimiter(folder); }

}  // namespace

std::string ProgramFilesDir() { return GetProgramFilesDir(); }
std::string MyDocumentsDir() { return GetMyDocumentsDir(); }
std::string AppDataDir() { return GetAppDataDir(); }

bool ShellExecArgs(const std::string& file, const std::vector<std::string>& args, const std::string& folder)
{
    if (file.empty()) return false;
    std::string error;
    // The checks run in this order: any scheme (only mailto and web addresses go on, every other
    // scheme is refused), then a path holding a slash (it must exist; a folder, a non-regular file
    // or one the user may not run opens with the desktop), and last a plain program start, where a
    // name without a slash is passed on as it stands.
    const std::string scheme = SchemeOf(file);
    if (!scheme.empty()) {
        if (scheme == "mailto") return platform::ComposeMailWithDesktop(file, error);
        if (IsWebAddress(file)) return platform::OpenWithDesktop(file, error);
        return false;
    }
    if (file.find('/') != std::string::npos) {
        platform::TFileStatus st;
        if (!platform::FileStatus(file, st)) return false;
        // A folder or a document opens with the desktop's program for it.
        if (!st.Regular() || !platform::MayAccess(file, platform::kMayRun))
            return platform::OpenWithDesktop(file, error);
    }
    // The error text the platform calls fill is not reported; only the boolean comes back.
    return platform::StartProgram({file, args, folder}, error);
}

bool ShellExec(const std::string& verb, const std::string& file, const std::string& parameters,
               const std::string& folder)
{
    (void)verb;
    // The verb is ignored; the parameters text is split into arguments before the shared start
    // path.
    return ShellExecArgs(file, platform::SplitArgumentText(parameters), folder);
}

bool IsWebAddress(const std::string& url)
{
    return StartsWithText(url, "http://") || StartsWithText(url, "https://");
}

bool OpenURL(const std::string& url, const std::string& browser, bool showError)
{
    bool ok = false;
    if (IsWebAddress(url)) {
        // An explicit browser gets the address as its only argument and BrowserParams is not
        // passed. Without any browser the desktop opener is tried first and the registered http
        // command second.
        const std::string program = browser.empty() ? BrowserPath : browser;
        if (program.empty())
            ok = ShellExecArgs(url, {}) || StartShellCommand("http", url);
        else
            ok = ShellExecArgs(program, {url});
    }
    // A text that is not a web address leaves ok false, so it is reported like a failed start.
    if (!ok && showError) ShowOpenFailure(url);
    return ok;
}

std::string MailToAddress(const std::string& address)
{
    // An address already in mailto form is returned untouched, any headers included.
    if (StartsWithText(address, kMailToPrefix)) return address;
    // Letters, digits, "@" and the marks that separate nothing in a mailto address; a ","
    // would add a recipient and "?" headers, so both are encoded with the rest.
    static const std::string_view keep = "-._~!$'()*+@";
    static const char* hex = "0123456789ABCDEF";
    std::string text = kMailToPrefix;
    for (char c : address) {
        if (IsAsciiLetter(c) || IsAsciiDigit(c) || keep.find(c) != std::string_view::npos) {
            text += c;
            continue;
        }
        const auto b = static_cast<unsigned char>(c);
        text += '%';
        text += hex[b >> 4];
        // Each other byte becomes %XX in upper-case hexadecimal: a blank gives %20 and the byte
        // 0xE9 gives %E9.
        text += hex[b & 15];
    }
    return text;
}

bool SendMail(const std::string& address, const std::string& mailProgram, bool showError)
{
    const std::string mailto = MailToAddress(address);
    const std::string program = mailProgram.empty() ? MailProgramPath : mailProgram;
    bool ok = false;
    if (program.empty()) {
        ok = ShellExecArgs(mailto, {}) || StartShellCommand("mailto", mailto);
    } else if (MailProgramParams.find('%') == std::string::npos) {
        std::vector<std::string> args = platform::SplitArgumentText(MailProgramParams);
        args.push_back(mailto);
        ok = ShellExecArgs(program, args);
    }
    if (!ok && showError) ShowOpenFailure(mailto);
    return ok;
}

bool RunMailProgram(const std::string& mailProgram, const std::string& parameters)
{
    (void)parameters;
    const std::string program = mailProgram.empty() ? MailProgramPath : mailProgram;
    // A chosen program starts without parameters; the registry client comes next, and last the
    // desktop's default mailto handler, whose first vector entry is the program.
    if (!program.empty()) return ShellExecArgs(program, {});
    std::string client, clientParameters;
    if (RegisteredMailClient(client, clientParameters))
        return ShellExecArgs(client, platform::SplitArgumentText(clientParameters));
    std::vector<std::string> argv;
    if (!platform::DefaultApplicationCommand("x-scheme-handler/mailto", argv)) return false;
    return ShellExecArgs(argv[0], std::vector<std::string>(argv.begin() + 1, argv.end()));
}

bool GetDefaultMailClient(std::string& program, std::string& parameters)
{
    if (RegisteredMailClient(program, parameters)) return true;
    std::vector<std::string> argv;
    if (!platform::DefaultApplicationCommand("x-scheme-handler/mailto", argv)) {
        // On failure both outputs are cleared, so neither keeps a partial result; on success the
        // handler's remaining arguments are joined back into one parameters text.
        program.clear();
        parameters.clear();
        return false;
    }
    program = argv[0];
    parameters = platform::JoinArgumentText(std::vector<std::string>(argv.begin() + 1, argv.end()));
    return true;
}

std::string GetSpecialFolder(int id)
{
    return SpecialFolderProc ? FolderOrEmpty(SpecialFolderProc(id)) : std::string();
}

std::string GetProgramFilesDir()
{
    std::string dir = GetSpecialFolder(platform::sfProgramFiles);
    if (dir.empty()) {
        const std::string expanded = ExpandEnvironmentText("%ProgramFiles%");
        // A text still holding '%' is not taken as a folder; an expanded one is mapped from its
        // Windows form before the trailing delimiter is added.
        if (!expanded.empty() && expanded.find('%') == std::string::npos)
            dir = IncludeTrailingPathDelimiter(platform::MapWindowsPath(expanded));
    }
    if (dir.empty()) dir = platform::FileSystemRoot() + "Program Files/";
    return dir;
}

std::string GetMyDocumentsDir() { return GetSpecialFolder(platform::sfPersonal); }

std::string GetAppDataDir()
{
    const std::string dir = GetSpecialFolder(platform::sfAppData);
    return dir.empty() ? GetMyDocumentsDir() : dir;
}

bool ShellExecWithTarget(const std::string& program, const std::string& parameters, const std::string& target)
{
    if (program.empty()) return false;
    std::vector<std::string> args = platform::SplitArgumentText(parameters);
    args.push_back(target);
    return ShellExecArgs(program, args);
}

std::string ExpandPathMacrosWith(const std::string& text, const TPathMacroFolders& folders)
{
    static const char* const macros[] = {"<pf>", "<tmp>", "<win>", "<sys>", "<mydoc>", "<exe>", "<appdata>"};
    std::string s = text;
    for (size_t i = 0; i < folders.size(); ++i) {
        // The macros are replaced one after another on the running text, every occurrence of each,
        // so a folder text holding a later macro is expanded too; a macro absent from the text
        // costs no folder lookup.
        if (PosEx(macros[i], s, 1, false) == 0) continue;  // the folder is only looked up when needed
        s = ReplaceText(macros[i], folders[i](), s, false);
    }
    return s;
}

std::string ExpandPathMacros(const std::string& text)
{
    return ExpandPathMacrosWith(text, {&ProgramFilesDir, &TempDir, &WinDir, &SysDir, &MyDocumentsDir, &AppDir,
                                       &AppDataDir});
}
