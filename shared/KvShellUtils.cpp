/*
 * Keeps the user's documents, application-data and home folders in globals, expands path macros
 * against those and other folders, starts files, web addresses and mail links, and writes
 * desktop-entry launchers. OpenURL and SendMail both go through OpenWith: a given program receives
 * the target as its only argument, otherwise the target is started directly and then through the
 * protocol's registered command. Failures are shown through ShowFailure only when the caller asks.
 * The globals start empty, so InitKvShellUtils has to run before ExpandPathMacros reads them.
 */
#include "shared/KvShellUtils.h"

#include "foundation/XErrors.h"
#include "foundation/XExceptions.h"
#include "foundation/XSafeFormat.h"
#include "platform/DesktopEntry.h"
#include "platform/Shell.h"
#include "platform/SpecialFolders.h"
#include "shared/KvString.h"
#include "shared/KvSysUtils.h"
#include "shared/KvXLang.h"
#include "shared/KvXRes.h"

namespace kv {

std::string MyDocumentsDir;
std::string AppDataDir;
std::string HomeDir;

namespace {

constexpr int32_t kIconExclamation = 32515;

void ShowFailure(const char* messageKey, const std::string& target)
{
    // The language word for messageKey is used as a format string with target filled in; the
    // caption is the CapError word.
    MessageDialog(SafeFormat(CurrentLanguage.GetWord(messageKey), target), CurrentLanguage.GetWord(kvres::CapError),
                  kIconExclamation, 0, KvMsgButtonsOK);
}

// Starts the registered open command of the protocol with target as one argument more.
bool StartAssociated(const char* protocol, const std::string& target)
{
    std::string program, params;
    // Short-circuits, so nothing is started when the protocol has no registered program; the
    // association's own parameters come before target.
    return GetAssociatedProgram(protocol, program, params) && ShellExecWithTarget(program, params, target);
}

// Opens target (already checked) with program, or with the desktop's helper and then the
// protocol's association.
bool OpenWith(const std::string& target, const std::string& program, const char* protocol)
{
    if (!program.empty()) return ShellExecArgs(program, {target});
    // The protocol's registered command is only a fallback, tried after starting the target
    // directly has failed.
    return ShellExecArgs(target, {}) || StartAssociated(protocol, target);
}

std::string BaseNameWithoutExt(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // The check dot > 0 keeps a leading dot: "/home/u/Mail.desktop" gives "Mail", ".hidden" stays
    // ".hidden", and "a.b.c" gives "a.b".
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

std::string GetHomeDir()
{
    const std::string dir = GetSpecialFolder(platform::sfProfile);
    // This reads the documents folder through GetMyDocumentsDir, not through the global, so it
    // works before InitKvShellUtils has run.
    return dir.empty() ? GetMyDocumentsDir() : dir;
}

std::string ExpandPathMacros(const std::string& text)
{
    // Each callable holds a reference to a global folder string, so it returns the folder's
    // contents at expansion time. The list order must match the macro order given in the header.
    const auto value = [](const std::string& folder) { return [&folder] { return folder; }; };
    return ExpandPathMacrosWith(text, {value(ProgramFilesDir), value(TempDir), value(WindowsDir), value(SystemDir),
                                       value(MyDocumentsDir), value(ExeDir), value(AppDataDir)});
}

bool ShellOpen(const std::string& verb, const std::string& fileName, const std::string& params,
               const std::string& dir)
{
    // Only fileName is trimmed; params and dir are passed as they are.
    return ShellExec(verb, Trim(fileName), params, dir);
}

namespace {

// The picture of a program: the file beside it with its name and ".svg" or ".png".
std::string IconBeside(const std::string& target)
{
    for (const char* ext : {".svg", ".png"}) {
        const std::string picture = target + ext;
        // ".svg" is tried before ".png": "/opt/app/mail" yields "/opt/app/mail.svg" when that file
        // exists. An empty target yields no icon.
        if (!target.empty() && IsFile(picture)) return picture;
    }
    return std::string();
}

}  // namespace

void CreateShellLink(const std::string& linkFile, const std::string& description, const std::string& target,
                     const std::string& arguments, const std::string& workDir, const std::string& iconFile,
                     int iconIndex, const std::string& categories)
{
    (void)iconIndex;
    const std::string file = platform::ShellLinkFileName(linkFile);
    platform::TDesktopEntry entry;
    // The name comes from the mapped file name, so "Mail.lnk" becomes "Mail.desktop" with the name
    // "Mail".
    entry.Name = BaseNameWithoutExt(file);
    entry.Comment = description;
    entry.Program = target;
    entry.Arguments = platform::SplitArgumentText(arguments);
    entry.Path = workDir;
    entry.Icon = iconFile.empty() ? IconBeside(target) : iconFile;
    // An empty categories string leaves the Categories key out entirely.
    if (!categories.empty()) entry.Extra.emplace_back("Categories", categories);
    std::string error;
    int reason = 0;
    // Executable, as desktops ask of a launcher they are to trust.
    if (!platform::WriteDesktopEntry(file, entry, 0755, error, &reason)) {
        // The system's reason, recorded as the program's saves record theirs (XErrorReason).
        if (reason > 0) XError.SetError(xeWrite, reason, file, false);
        // The exception text is the file name followed by the writer's error text.
        throw EFCreateError(file + ": " + error);
    }
}

bool OpenURL(const std::string& url, const std::string& program, bool showError)
{
    // IsWebAddress is checked first, so no process is started for an address that is not a web
    // address.
    const bool ok = IsWebAddress(url) && OpenWith(url, program, "http");
    if (!ok && showError) ShowFailure(kvres::MsgErrorNoDefaultBrowser, url);
    return ok;
}

bool SendMail(const std::string& address, const std::string& program, bool showError)
{
    const std::string mailto = MailToAddress(address);
    // Unlike OpenURL, the address is not validated; a failure message shows the "mailto:" form
    // rather than the raw address.
    const bool ok = OpenWith(mailto, program, "mailto");
    if (!ok && showError) ShowFailure(kvres::MsgErrorNoDefaultMail, mailto);
    return ok;
}

}  // namespace kv

void InitKvShellUtils()
{
    kv::MyDocumentsDir = GetMyDocumentsDir();
    kv::AppDataDir = GetAppDataDir();
    // Every call reads the folders again and overwrites the earlier values.
    kv::HomeDir = kv::GetHomeDir();
}
