// Starting the user's browser and mail program, the standard folders of the user, and the
// path macros that settings and data may contain.
//
// The user may name a browser and a mail program of their own (the four program settings
// below, set by the settings code and the programs dialog); otherwise the desktop's default
// programs are used (xdg-open and xdg-email, then the registered open command of the
// scheme). Only "http" and "https" addresses are ever opened as web pages. Programs are
// started with an argument vector, never through a shell: an address is always one argument
// of its own.
//
// Folders come from the platform layer (QUELLBOX_ROOT, see platform/SpecialFolders.h), are
// read on each call and end in "/". GUI thread. Failures answer false or an empty text;
// only OpenURL and SendMail show a message, and only when asked. Nothing throws.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

// The translation keys of the failure message (a format with one "%s" for the address) and
// its caption.
namespace xkey {
inline constexpr const char* ShellOpenFailed = "ymqekvzorwtb";         // message: cannot open the address %s
inline constexpr const char* ShellOpenFailedCaption = "ycqekvzorwtb";  // caption of that message
}  // namespace xkey

// The program settings: the browser chosen by the user (empty: the desktop's default) and
// its parameters (kept with the settings, not passed by OpenURL); the mail program chosen by
// the user (empty: the default) and the parameters for writing to an address with it.
extern std::string BrowserPath;
extern std::string BrowserParams;
extern std::string MailProgramPath;
extern std::string MailProgramParams;

// GetProgramFilesDir, GetMyDocumentsDir and GetAppDataDir; the default working folder lies
// below AppDataDir().
std::string ProgramFilesDir();
std::string MyDocumentsDir();
std::string AppDataDir();

// Starts file: an "http" or "https" address or a document or folder through the desktop's
// opener, a "mailto:" address through its mail helper, an executable file (a path, or a
// name looked up in PATH) with the parameters split into arguments (platform/Shell.h) and
// folder as working folder (empty: the current one). The verb is "open" (others are taken
// as "open"). Other schemes are refused. True when the program was started (for the
// desktop's helpers: when they did not report a failure).
bool ShellExec(const std::string& verb, const std::string& file, const std::string& parameters = std::string(),
               const std::string& folder = std::string());
// The same with the arguments already split.
bool ShellExecArgs(const std::string& file, const std::vector<std::string>& args,
                   const std::string& folder = std::string());

// Starts program (ShellExecArgs) with the parameters text split into arguments and target as
// one argument more, whatever blanks or quotes it holds. False when program is empty.
bool ShellExecWithTarget(const std::string& program, const std::string& parameters, const std::string& target);

// True for a web address that may be opened: it begins with "http://" or "https://"
// (ignoring case).
bool IsWebAddress(const std::string& url);

// Opens the web address with browser (empty: BrowserPath; empty again: the desktop's
// default, then the registered "http" command with its parameters and the address). Any
// text that is no web address is refused like a failed start. On failure with showError,
// the failure message with the address is shown (warning, OK).
bool OpenURL(const std::string& url, const std::string& browser = std::string(), bool showError = false);

// The "mailto:" address of an address: a text that begins with "mailto:" (ignoring case)
// stays as it is; otherwise the address is put after "mailto:" with every character that
// could mean more than the recipient ("?", "&", "#", "%", "/", ",", ";", blanks, ...)
// %-encoded.
std::string MailToAddress(const std::string& address);

// Writes a mail to the address with mailProgram (empty: MailProgramPath; empty again: the
// desktop's mail helper, then the registered "mailto" command). A mail program is started
// with MailProgramParams split into arguments and the "mailto:" address as one more; when
// those parameters hold a "%" nothing is started and the result is false. On failure with
// showError, the failure message with the "mailto:" text is shown.
bool SendMail(const std::string& address, const std::string& mailProgram = std::string(), bool showError = false);

// Starts the mail program without an address: mailProgram (empty: MailProgramPath) without
// parameters, else the default mail client with its parameters. The parameters argument is
// not used.
bool RunMailProgram(const std::string& mailProgram = std::string(), const std::string& parameters = std::string());

// The default mail client: the client named by the default value of HKEY_LOCAL_MACHINE
// "Software\Clients\Mail" and its "shell\open\command", split into program and parameters;
// when none is named there, the desktop's default handler of "mailto" addresses (its Exec
// line without field codes). True when a program was found.
bool GetDefaultMailClient(std::string& program, std::string& parameters);

// The folder of a special folder id (platform/SpecialFolders.h) with a trailing "/"; empty
// when the system has none.
std::string GetSpecialFolder(int id);
// Where GetSpecialFolder asks; platform::SpecialFolderPath unless replaced (tests do).
using TSpecialFolderProc = std::string (*)(int id);
extern TSpecialFolderProc SpecialFolderProc;

// The program files folder; else %ProgramFiles% when it expands to a folder; else
// "Program Files/" in the root of the file system (platform::FileSystemRoot).
std::string GetProgramFilesDir();
// The documents folder.
std::string GetMyDocumentsDir();
// The application data folder; the documents folder when there is none.
std::string GetAppDataDir();

// The text with each path macro replaced, ignoring case and in this order: "<pf>"
// ProgramFilesDir, "<tmp>" TempDir, "<win>" WinDir, "<sys>" SysDir, "<mydoc>"
// MyDocumentsDir, "<exe>" AppDir, "<appdata>" AppDataDir.
std::string ExpandPathMacros(const std::string& text);

// The folders of the seven macros in the order above, each asked only when its macro occurs.
using TPathMacroFolders = std::array<std::function<std::string()>, 7>;
// The text with each macro replaced, ignoring case and in that order, by its folder.
std::string ExpandPathMacrosWith(const std::string& text, const TPathMacroFolders& folders);
