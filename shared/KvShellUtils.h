// The shell side of the shared library: the user's folders, the path macros of the install
// scripts, starting documents and programs, web and mail links, and shell links.
//
// Folders come from the platform layer (QUELLBOX_ROOT) and end in "/". The special-folder
// routines GetSpecialFolder, GetMyDocumentsDir and GetAppDataDir are the foundation's own
// (foundation/XShellUtils.h). Programs are started with an argument vector, never through a
// shell; only "http" and "https" addresses are opened as web pages. A shell link is a desktop
// entry (".desktop" file, see platform/DesktopEntry.h).
//
// GUI thread. ShellOpen, OpenURL and SendMail answer false on failure (OpenURL and SendMail
// show a message box when asked); CreateShellLink throws.
#pragma once

#include <string>

#include "foundation/XShellUtils.h"

namespace kv {

// Filled by InitKvShellUtils, each with a trailing "/" (empty when the system has none): the
// documents folder, the application data folder and the user's home folder, the last two
// falling back to the documents folder.
extern std::string MyDocumentsDir;
extern std::string AppDataDir;
extern std::string HomeDir;

// The home folder (the profile special folder); the documents folder when there is none.
std::string GetHomeDir();

// The text with each path macro replaced, ignoring case and in this order: "<pf>"
// kv::ProgramFilesDir, "<tmp>" kv::TempDir, "<win>" kv::WindowsDir, "<sys>" kv::SystemDir
// (KvSysUtils.h), "<mydoc>" kv::MyDocumentsDir, "<exe>" kv::ExeDir, "<appdata>"
// kv::AppDataDir. Any other text between angle brackets stays.
std::string ExpandPathMacros(const std::string& text);

// Opens fileName: a document or folder with the desktop's program for it, an executable
// with params split into arguments and dir as working folder (empty: the current one), an
// "http", "https" or "mailto" address with the desktop's helpers. The verb is "open" (others
// are taken as "open"). True when it was started.
bool ShellOpen(const std::string& verb, const std::string& fileName, const std::string& params = std::string(),
               const std::string& dir = std::string());

// Creates the shell link linkFile (a name ending in ".lnk" is kept as ".desktop", see
// platform::ShellLinkFileName) that starts target with the arguments text (split as a
// command line) in workDir. Its name is the link file's name without extension, its comment
// description; iconFile, when given, is its icon (the index is not used: a desktop icon file
// holds one picture); otherwise the picture beside the target with the target's name and the
// extension ".svg" or ".png", when there is one (a program file here carries no icon of its
// own). The links of this system are the mail program's: their categories are "Network" and
// "Email", unless categories says otherwise (empty: the link names no categories and is found
// only in its own folder). The folder must exist. Throws EFCreateError when the link cannot be
// written, a value holds a control character or a file name is not UTF-8; a write the system
// refused leaves its reason in XError first (code 14, the system error number: XErrorReason).
void CreateShellLink(const std::string& linkFile, const std::string& description, const std::string& target,
                     const std::string& arguments, const std::string& workDir, const std::string& iconFile,
                     int iconIndex, const std::string& categories = "Network;Email;");

// Opens the web address: with program, as that program's one argument; without, with the
// desktop's default browser, then the registered "http" command (GetAssociatedProgram) with
// its parameters and the address as one argument more. Anything but an "http" or "https"
// address is refused. On failure with showError: MsgErrorNoDefaultBrowser with the address,
// caption CapError, exclamation icon, KvMsgButtonsOK.
bool OpenURL(const std::string& url, const std::string& program = std::string(), bool showError = false);
// Writes a mail to the address ("mailto:" put in front unless it starts with it, see
// MailToAddress) in the same way, with the "mailto" association and MsgErrorNoDefaultMail.
bool SendMail(const std::string& address, const std::string& program = std::string(), bool showError = false);

}  // namespace kv

// The unit's start: fills kv::MyDocumentsDir, kv::AppDataDir and kv::HomeDir (again, e.g.
// after QUELLBOX_ROOT changed). InitKvSysUtils fills the other macro folders.
void InitKvShellUtils();
